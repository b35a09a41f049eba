// A program on a test-built Disk 1, loaded by the test game's bootblock with
// LoadSeg, run and unloaded in a headless run: what it writes to Output
// reaches the run's log as the host prints guest text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asm/boot_loadseg.h"
#include "asm/hunk_hello.h"
#include "tests/support/adf_builder.h"
#include "tests/support/files.h"
#include "tests/support/hunk_writer.h"
#include "tests/support/process.h"

namespace {

constexpr uint32_t SIGNATURE = 0x7FF00; // where the bootblock leaves its results

uint32_t be32(const std::vector<uint8_t>& bytes, uint32_t at)
{
    return (uint32_t)bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

TEST(LoadSegRun, BootblockLoadsRunsAndUnloadsAProgram)
{
    // The text: an escape sequence and a byte that is no UTF-8, as a
    // program might write them.
    const std::string text = "Hello from a hunk \x1b[7m\xff\n";
    std::vector<uint8_t> data = {0, 0, 0, (uint8_t)text.size()};
    data.insert(data.end(), text.begin(), text.end());
    HunkWriter w;
    hunk_header(w, {hunk_longs(asm_hunk_hello_size), hunk_longs(data.size())});
    hunk_code(w, {asm_hunk_hello, asm_hunk_hello_size});
    hunk_reloc32(w, {{1, {2}}});
    hunk_end(w);
    hunk_data(w, data);
    hunk_end(w);

    AdfBuilder disk = adf_create(AdfFs::ofs, {"LoadSeg", {7000, 0, 0}, {7000, 0, 0}, {7000, 0, 0}});
    adf_add_file(disk, ADF_ROOT, "hello", w.bytes);
    adf_finish(disk);
    ASSERT_EQ(asm_boot_loadseg_size, 1024u);
    std::copy(asm_boot_loadseg, asm_boot_loadseg + asm_boot_loadseg_size, disk.image.begin());

    TempDir dir;
    std::string disk1 = dir.at("disk1.adf");
    write_file(disk1, disk.image);
    std::string dump = dir.at("chip.bin");
    ProcessRun r = process_run(OSK_TESTGAME_PROGRAM,
                               {"--pref", dir.at("pref"), "--headless", "--frames", "3", "--dump",
                                dump, disk1},
                               dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\ndos: LoadSeg(\"hello\") DF0 " + std::to_string(w.bytes.size()) +
                         " bytes\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\ndos: console: Hello from a hunk \\x1b[7m\\xff\\x0a\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);

    std::vector<uint8_t> chip = read_file(dump);
    ASSERT_EQ(chip.size(), 524288u);
    EXPECT_EQ(be32(chip, SIGNATURE), 0x4F534B4Cu); // "OSKL": the program ran and was unloaded
    EXPECT_NE(be32(chip, SIGNATURE + 4), 0u);
    EXPECT_EQ(be32(chip, SIGNATURE + 8), be32(chip, SIGNATURE + 12)); // AvailMem before and after
}

} // namespace
