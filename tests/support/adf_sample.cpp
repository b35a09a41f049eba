/*
 * Fills a disk through the ADF builder and keeps a record of each entry beside it, so that tests
 * can compare what a reader returns with what was put in. adf_sample creates the disk, then
 * SampleWriter adds files and directories and appends one record per add. A directory must be
 * added before its contents, because its block number is their parent argument and its record
 * supplies their path prefix. adf_finish runs after the last add.
 */
#include "tests/support/adf_sample.h"

#include <map>
#include <stdexcept>

uint32_t adf_payload(AdfFs fs)
{
    // An OFS data block spends 24 of its 512 bytes on its own header, an FFS block none.
    return fs == AdfFs::ofs ? 488 : 512;
}

namespace {
struct SampleWriter {
    AdfSample& sample;
    uint32_t serial = 0; // makes every entry's date and data differ

    AdfEntry next_entry(const std::string& comment)
    {
        serial++;
        AdfEntry entry;
        // The remainders keep the second field below 1440 and the third below 3000; the first
        // entry, with serial 1, gets {4037, 97, 211}.
        entry.date = {4000 + serial * 37, (serial * 97) % 1440, (serial * 211) % 3000};
        entry.comment = comment;
        // Bit 3 set would deny reading; the others vary.
        entry.protection = (serial * 5) % 8 | (serial % 2) << 4;
        return entry;
    }

    // The returned reference may dangle after the next push_back into entries, so join copies the
    // path out of it.
    const AdfSampleEntry& parent_of(uint32_t parent) const
    {
        for (const auto& e : sample.entries)
            if (e.block == parent)
                return e;
        // The root has no record in entries, so it gets this one, whose empty path makes join
        // return the bare name.
        static const AdfSampleEntry root{"", "", ADF_ROOT, 0, true, {}, {}};
        return root;
    }

    std::string join(uint32_t parent, const std::string& name) const
    {
        std::string above = parent_of(parent).path;
        return above.empty() ? name : above + "/" + name;
    }

    uint32_t dir(uint32_t parent, const std::string& name, const std::string& comment = "")
    {
        AdfEntry entry = next_entry(comment);
        uint32_t block = adf_add_dir(sample.disk, parent, name, entry);
        sample.entries.push_back({join(parent, name), name, block, parent, true, {}, entry});
        return block;
    }

    uint32_t file(uint32_t parent, const std::string& name, uint32_t size,
                  const std::string& comment = "")
    {
        AdfEntry entry = next_entry(comment);
        // next_entry must run first: it advances serial, which seeds this file's data.
        auto data = adf_pattern(size, serial);
        uint32_t block = adf_add_file(sample.disk, parent, name, data, entry);
        sample.entries.push_back({join(parent, name), name, block, parent, false, data, entry});
        return block;
    }
};

// The first count names "Chain<n>" that fall into one hash bucket.
std::vector<std::string> colliding_names(size_t count)
{
    std::map<uint32_t, std::vector<std::string>> buckets;
    // The loop ends once some bucket holds count names, so count must be at least 1.
    for (int n = 0;; n++) {
        std::string name = "Chain" + std::to_string(n);
        auto& bucket = buckets[adf_hash(name)];
        bucket.push_back(name);
        if (bucket.size() == count)
            return bucket;
    }
}
} // namespace

AdfSample adf_sample(AdfFs fs)
{
    AdfSample sample;
    sample.volume = {fs == AdfFs::ofs ? "SampleOFS" : "SampleFFS", {5100, 61, 1234},
                     {5101, 700, 2999}, {5000, 1, 2}};
    sample.disk = adf_create(fs, sample.volume);
    SampleWriter w{sample};

    // Sizes around the end of a data block, of the header's 72 pointers and
    // of the first extension block's.
    uint32_t b = adf_payload(fs);
    // For OFS, 72 * b is 35136 bytes and fills the header's pointers; 150 * b + 7 needs 151
    // blocks, 72 + 72 + 7, and so a second extension block.
    for (uint32_t size : {0u, 1u, b - 1, b, b + 1, 72 * b - 1, 72 * b, 72 * b + 1, 144 * b,
                          144 * b + 1, 150 * b + 7})
        w.file(ADF_ROOT, "size-" + std::to_string(size), size);
    w.file(ADF_ROOT, "Big.Data", 200000, "the largest file");

    sample.colliding = colliding_names(3);
    for (const auto& name : sample.colliding)
        w.file(ADF_ROOT, name, 100 + (uint32_t)name.size(), "in a chain");

    w.file(ADF_ROOT, "MixedCase.Info", 77, std::string(79, 'c'));
    w.file(ADF_ROOT, std::string("Thirty_") + std::string(23, 'x'), 31);

    uint32_t dir = w.dir(ADF_ROOT, "Dir");
    w.file(dir, "ReadMe", 600, "a note");
    // These names may also exist in the root, which is no duplicate because each directory has its
    // own hash table.
    for (const auto& name : colliding_names(2))
        w.file(dir, name, 3);
    uint32_t sub = w.dir(dir, "Sub", "a directory note");
    w.file(sub, "deep.txt", 1000);
    w.dir(sub, "Empty");
    adf_finish(sample.disk);
    return sample;
}

const AdfSampleEntry& adf_sample_find(const AdfSample& sample, const std::string& path)
{
    for (const auto& e : sample.entries)
        if (e.path == path)
            return e;
    throw std::invalid_argument("no sample entry " + path);
}
