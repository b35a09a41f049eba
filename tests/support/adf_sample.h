// A sample floppy written with the ADF builder, with a record of everything
// put on it: files whose sizes lie around block and extension-block
// boundaries, nested directories, names that share a hash chain, a name of 30
// characters, comments and distinct dates. The builder test checks it with
// unadf; reader tests read it back.
#pragma once
#include <string>
#include <vector>

#include "tests/support/adf_builder.h"

struct AdfSampleEntry {
    std::string path;          // path from the root, "/" between names
    std::string name;          // the last name of the path
    uint32_t block;            // its header block
    uint32_t parent;           // the header block of its directory
    bool dir;                  // a directory
    std::vector<uint8_t> data; // a file's contents
    AdfEntry entry;            // its date, comment and protection
};

struct AdfSample {
    AdfBuilder disk;                     // the finished image
    AdfVolume volume;                    // what the root block holds
    std::vector<AdfSampleEntry> entries; // every directory and file
    std::vector<std::string> colliding;  // root names that share one hash chain, in chain order
};

AdfSample adf_sample(AdfFs fs);
// The entry of the sample at path; throws when there is none.
const AdfSampleEntry& adf_sample_find(const AdfSample& sample, const std::string& path);

// The data bytes of one data block of fs.
uint32_t adf_payload(AdfFs fs);
