// Images identified by the known-dump table before the identifiers.
#include <gtest/gtest.h>

#include "core/machine/amiga.h"
#include "sdl/image.h"
#include "tests/host/hostgame.h"
#include "tests/support/disk_files.h"

TEST(ImageIdentify, KnownDumpsComeBeforeTheIdentifiers)
{
    struct Case {
        const char* what;
        const char* mark; // the identifiers' mark, or none
        uint32_t crc;     // the image's CRC-32, 0 for the unforged image
        int32_t role;
        int32_t kind;
        const char* name;
        const char* set;
        const char* message;
    };
    const Case cases[] = {
        {"verified", nullptr, HOST_DISK1_VERIFIED, 0, DUMP_KIND_VERIFIED,
         "Host Disk 1 (release)", nullptr, ""},
        {"known", nullptr, HOST_DISK1_KNOWN, 0, DUMP_KIND_KNOWN, "Host Disk 1 (budget)",
         nullptr, ""},
        {"known, though marked as the other disk", "TST1", HOST_DISK2_VERIFIED, 1,
         DUMP_KIND_VERIFIED, "Host Disk 2 (release)", nullptr, ""},
        {"with a set note", nullptr, HOST_DISK2_FRENCH, 1, DUMP_KIND_VERIFIED,
         "Host Disk 2 (French)", "French", ""},
        {"identifier only", "TST2", 0, 1, DUMP_KIND_IDENTIFIED, nullptr, nullptr, ""},
        {"rejected save disk", nullptr, HOST_SAVE_REJECTED, -1, DUMP_KIND_NONE, nullptr,
         nullptr, host_save_rejection},
        {"rejected though the identifier takes it", "TST1", HOST_DISK1_REJECTED, -1,
         DUMP_KIND_NONE, nullptr, nullptr, "a cracked copy; use an original"},
        {"a row naming the writable role", nullptr, HOST_SAVE_KNOWN, -1, DUMP_KIND_NONE,
         nullptr, nullptr, "dumps.txt names save, which is not a read-only role of Host Game"},
        {"a row naming no role", "TST1", HOST_STRAY_ROLE, -1, DUMP_KIND_NONE, nullptr, nullptr,
         "dumps.txt names disk9, which is not a read-only role of Host Game"},
        {"nothing", nullptr, 0, -1, DUMP_KIND_NONE, nullptr, nullptr, "not a disk of Host Game"},
    };
    for (const Case& c : cases) {
        Bytes image = c.crc ? adf_image_crc(c.mark, 1, c.crc) : adf_image(c.mark, 1);
        ImageIdentity identity;
        sdl_image_identify(image.data(), identity);
        EXPECT_EQ(identity.role, c.role) << c.what;
        EXPECT_EQ(identity.kind, c.kind) << c.what;
        if (c.name)
            EXPECT_STREQ(identity.name, c.name) << c.what;
        else
            EXPECT_EQ(identity.name, nullptr) << c.what;
        if (c.set)
            EXPECT_STREQ(identity.set, c.set) << c.what;
        else
            EXPECT_EQ(identity.set, nullptr) << c.what;
        EXPECT_STREQ(identity.message, c.message) << c.what;
    }
}

TEST(ImageKnownDump, FindsTheRowOfTheImage)
{
    Bytes image = adf_image_crc(nullptr, 2, HOST_SAVE_REJECTED);
    const KnownDump* row = sdl_image_known_dump(image.data());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->crc, HOST_SAVE_REJECTED);
    EXPECT_EQ(row->status, (uint32_t)DUMP_REJECTED);
    Bytes other = adf_image(nullptr, 2);
    EXPECT_EQ(sdl_image_known_dump(other.data()), nullptr);
}
