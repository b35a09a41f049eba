// The generator of asset tables and known-dump tables: the tables it made
// from the fixtures, its reading of dumps files, and its refusals.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game_dumps.h"
#include "sdl/asset.h"
#include "tools/dumps_file.h"

// Gives the file's bytes unchanged, or an empty string when it cannot be opened.
static std::string read_fixture(const std::string& name)
{
    std::string bytes;
    FILE* f = std::fopen((std::string(OSK_FIXTURES) + "/" + name).c_str(), "rb");
    if (!f)
        return bytes;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

// The expected order puts zeta.rml before alpha.bin, so a generator that sorted its rows would
// fail. The name is the last part of the path: menu/zeta.rml becomes zeta.rml.
TEST(EmbedAssets, RowsFollowTheFilesInOrderAndEndWithoutAName)
{
    struct Row {
        const char* name;
        const char* path;
    };
    const Row rows[] = {{"zeta.rml", "menu/zeta.rml"}, {"alpha.bin", "alpha.bin"},
                        {"empty.bin", "empty.bin"}};
    for (int i = 0; i < 3; i++) {
        const SdlAsset& a = sdl_menu_game[i];
        // Asserted rather than expected, because a null name means the table ended too early and
        // the rest of the row holds nothing to compare.
        ASSERT_NE(a.name, nullptr) << "row " << i;
        EXPECT_STREQ(a.name, rows[i].name);
        // This holds for empty.bin too: an empty file has a data pointer and size 0, which sets it
        // apart from the closing row with its null pointers.
        ASSERT_NE(a.data, nullptr) << rows[i].name;
        std::string file = read_fixture(rows[i].path);
        ASSERT_EQ(a.size, file.size()) << rows[i].name;
        // The string is built from pointer and size, so zero bytes inside a binary file are
        // compared as well.
        EXPECT_EQ(std::string((const char*)a.data, a.size), file) << rows[i].name;
    }
    EXPECT_EQ(sdl_menu_game[2].size, 0u);
    EXPECT_EQ(sdl_menu_game[3].name, nullptr);
    EXPECT_EQ(sdl_menu_game[3].data, nullptr);
    EXPECT_EQ(sdl_menu_game[3].size, 0u);
}

TEST(EmbedDumps, GeneratedTablesHoldTheFixtureRows)
{
    ASSERT_EQ(sdl_dump_count, 3u);
    struct Row {
        uint32_t crc;
        const char* role;
        const char* set;
        uint32_t status;
        const char* name;
    };
    // The second name carries quotes, a backslash and a two-byte UTF-8 character, which the
    // generator must escape so that the compiled string gives the same bytes back. The CRCs run
    // from the short 0xABC to the full 32 bits of 0xFFFFFFFF.
    const Row rows[] = {
        {0x1234ABCD, "disk1", nullptr, DUMP_VERIFIED, "Sample (Disk 1 of 2)"},
        {0xABC, "disk2", "Retail 1.1", DUMP_KNOWN, "Disk \"two\" \\ caf\xc3\xa9"},
        {0xFFFFFFFF, "save", nullptr, DUMP_REJECTED,
         "This image holds a Microsoft Cabinet file, not an Amiga disk."},
    };
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(sdl_dumps[i].crc, rows[i].crc) << "row " << i;
        EXPECT_STREQ(sdl_dumps[i].role, rows[i].role) << "row " << i;
        // A row without a set note must hold a null pointer, not an empty string.
        if (rows[i].set) {
            EXPECT_STREQ(sdl_dumps[i].set, rows[i].set) << "row " << i;
        } else {
            EXPECT_EQ(sdl_dumps[i].set, nullptr) << "row " << i;
        }
        EXPECT_EQ(sdl_dumps[i].status, rows[i].status) << "row " << i;
        EXPECT_STREQ(sdl_dumps[i].name, rows[i].name) << "row " << i;
    }

    ASSERT_EQ(expected_track_count, 2u);
    EXPECT_EQ(expected_track[0], 0x1u);
    EXPECT_EQ(expected_track[1], 0xDEADBEEFu);
    ASSERT_EQ(expected_boot_count, 1u);
    EXPECT_EQ(expected_boot[0], 2u);
    // A declared list that gets no values still has its count, so code that names the list
    // compiles and finds it empty.
    EXPECT_EQ(expected_unused_count, 0u);

    EXPECT_EQ(guard_a.address, 0x23FC6u);
    EXPECT_EQ(guard_a.length, 8u);
    EXPECT_EQ(guard_a.crc, 0x11223344u);
    EXPECT_EQ(guard_b.address, 0xC0FFF0u);
    EXPECT_EQ(guard_b.length, 16u);
    EXPECT_EQ(guard_b.crc, 0x55667788u);
    // An anchor that was declared but got no row is still generated, and its zero length is what
    // marks it as unset.
    EXPECT_EQ(guard_unset.length, 0u) << "an anchor without a row must never match";
}

// The declarations the parsing tests use: as the fixture's, with small lists.
static DumpsFile declared()
{
    DumpsFile file;
    // The second value is the most CRCs a list takes: 4 for track and 1 for boot. The refusal
    // cases go one past each.
    file.lists.push_back({"track", 4, {}, {}});
    file.lists.push_back({"boot", 1, {}, {}});
    file.anchors.push_back({"hack_a", "guard_a", 0, 0, 0, 0});
    return file;
}

TEST(DumpsParse, ReadsRowsWithTabsCrLfAndCommentsAndFillsOnlyWhatItNames)
{
    DumpsFile file = declared();
    std::string error;
    const char* text = "\xEF\xBB\xBF# comment after a byte-order mark\n"
                       "\n"
                       "  \t\n"
                       "dump\t0xabc\tdisk1\t\"The set\"\tknown\tName  with  spaces \t\r\n"
                       "expect boot 0x0\n"
                       "dump 0x1 disk2 set_1 rejected  Refused: # not a comment";
    ASSERT_TRUE(dumps_parse(text, "d.txt", file, error)) << error;
    ASSERT_EQ(file.dumps.size(), 2u);
    const DumpRow& a = file.dumps[0];
    EXPECT_EQ(a.crc, 0xABCu);
    EXPECT_EQ(a.role, "disk1");
    EXPECT_TRUE(a.has_set);
    EXPECT_EQ(a.set, "The set");
    // The parser keeps the status as a number: known is 1 here and rejected, below, is 2.
    EXPECT_EQ(a.status, 1u);
    // Blanks and the carriage return at the end are cut, while double spaces inside the name stay.
    EXPECT_EQ(a.name, "Name  with  spaces");
    EXPECT_EQ(a.line, 4u);
    const DumpRow& b = file.dumps[1];
    EXPECT_EQ(b.set, "set_1");
    EXPECT_EQ(b.status, 2u);
    EXPECT_EQ(b.name, "Refused: # not a comment");
    EXPECT_EQ(b.line, 6u);
    EXPECT_TRUE(file.lists[0].crcs.empty());
    // The count is checked before the value because 0 is a valid CRC and could not be told from a
    // missing one.
    ASSERT_EQ(file.lists[1].crcs.size(), 1u);
    EXPECT_EQ(file.lists[1].crcs[0], 0u);
    EXPECT_EQ(file.anchors[0].line, 0u);
}

TEST(DumpsParse, RefusesMalformedLinesNamingFileAndLine)
{
    struct Case {
        const char* text;
        unsigned line;      // the line the error names
        const char* reason; // a part of the reason
    };
    // Duplicates go by value, so 0x01 repeats 0x1. The control character case is split into two
    // literals because "\x01B" would be read as the single byte 0x1B. The UTF-8 cases are a
    // cut-off sequence, an overlong form, a surrogate and a byte that UTF-8 never uses. Of the
    // anchor ranges, 0x7FFFE + 4 ends at 0x80002, past 0x80000, and 0xC7FFFC + 8 ends at 0xC80004,
    // past 0xC80000. In 32 bits 0xFFFFFFFF + 4294967295 would wrap to 0xFFFFFFFE, so the check
    // must not rely on a plain 32-bit sum.
    const Case cases[] = {
        {"dmp 0x1 disk1 - verified A", 1, "unknown row kind \"dmp\""},
        {"# ok\n\xEF\xBB\xBF# a mark inside the file", 2, "unknown row kind"},
        {"# ok\ndump 0x1 disk1 - verified", 2, "needs the dump's name"},
        {"dump 0x1 disk1 - rejected   ", 1, "needs the message"},
        {"dump 0x1 disk1", 1, "a dump row is"},
        {"dump", 1, "a dump row is"},
        {"dump 1234 disk1 - verified A", 1, "CRC \"1234\""},
        {"dump 0x123456789 disk1 - verified A", 1, "CRC \"0x123456789\""},
        {"dump 0x disk1 - verified A", 1, "CRC \"0x\""},
        {"dump 0x12G4 disk1 - verified A", 1, "CRC \"0x12G4\""},
        {"dump 0x1 disk-1 - verified A", 1, "role \"disk-1\""},
        {"dump 0x1 disk1 - good A", 1, "status \"good\""},
        {"dump 0x1 disk1 \"open verified A", 1, "no closing quote"},
        {"dump 0x1 disk1 \"\" verified A", 1, "set note is empty"},
        {"dump 0x1 disk1 \"a\"b verified A", 1, "right after the set note"},
        {"dump 0x1 disk1 - verified A\n\ndump 0x01 disk2 - known B", 3,
         "CRC 0x00000001 is already listed on line 1"},
        {"dump 0x1 disk1 - verified A\x01" "B", 1, "control character"},
        {"dump 0x1 disk1 - verified A\rB", 1, "control character"},
        {"dump 0x1 disk1 - verified caf\xc3", 1, "not valid UTF-8"},
        {"dump 0x1 disk1 - verified \xc0\xaf", 1, "not valid UTF-8"},
        {"dump 0x1 disk1 - verified \xed\xa0\x80", 1, "not valid UTF-8"},
        {"dump 0x1 disk1 - verified \xff", 1, "not valid UTF-8"},
        {"expect nolist 0x1", 1, "no expected-value list \"nolist\" (lists: track, boot)"},
        {"expect track", 1, "an expect row is"},
        {"expect track 0x1 0x2", 1, "unexpected \"0x2\""},
        {"expect track 12", 1, "CRC \"12\""},
        {"expect boot 0x1\nexpect boot 0x2", 2, "boot holds at most 1 values"},
        {"expect track 0x1\nexpect track 0x2\nexpect track 0x3\nexpect track 0x4\n"
         "expect track 0x5",
         5, "track holds at most 4 values"},
        {"expect track 0x7\nexpect track 0x07", 2, "already in track on line 1"},
        {"anchor hack_a/nope 0x0 4 0x1", 1, "no anchor \"hack_a/nope\""},
        {"anchor guard_a 0x0 4 0x1", 1, "no anchor \"guard_a\""},
        {"anchor hack_b/guard_a 0x0 4 0x1", 1, "no anchor \"hack_b/guard_a\""},
        {"anchor hack_a/guard_a 0x0 4", 1, "an anchor row is"},
        {"anchor hack_a/guard_a 12x 4 0x1", 1, "address \"12x\""},
        {"anchor hack_a/guard_a 0x100000000 4 0x1", 1, "address \"0x100000000\""},
        {"anchor hack_a/guard_a 0x0 -4 0x1", 1, "length \"-4\""},
        {"anchor hack_a/guard_a 0x0 4 5", 1, "CRC \"5\""},
        {"anchor hack_a/guard_a 0x0 4 0x1 more", 1, "unexpected \"more\""},
        {"anchor hack_a/guard_a 0x100 0 0x1", 1, "does not lie inside"},
        {"anchor hack_a/guard_a 0x7FFFE 4 0x1", 1, "does not lie inside"},
        {"anchor hack_a/guard_a 0x80000 2 0x1", 1, "does not lie inside"},
        {"anchor hack_a/guard_a 0xC7FFFC 8 0x1", 1, "does not lie inside"},
        {"anchor hack_a/guard_a 0xFFFFFFFF 4294967295 0x1", 1, "does not lie inside"},
        {"anchor hack_a/guard_a 0x100 4 0x1\nanchor hack_a/guard_a 0x100 4 0x1", 2,
         "already given on line 1"},
    };
    for (const Case& c : cases) {
        // Each case gets fresh declarations, since rows kept from an earlier text would count as
        // duplicates or fill a list.
        DumpsFile file = declared();
        std::string error;
        EXPECT_FALSE(dumps_parse(c.text, "dir/dumps.txt", file, error)) << c.text;
        // The error must begin with this prefix, for example "dir/dumps.txt:2: ", with the path
        // just as it was passed in.
        std::string where = "dir/dumps.txt:" + std::to_string(c.line) + ": ";
        EXPECT_EQ(error.substr(0, where.size()), where) << c.text << "\n" << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "\n" << error;
    }
}

TEST(DumpsParse, AnchorsMayFillChipAndSlowRamToTheirLastByte)
{
    // Both ranges end exactly on the limit: 0x7FFFC + 4 is 0x80000, and 0xC00000 + 0x80000 is
    // 0xC80000. Together with the refused ranges above they pin the end of each area as exclusive.
    const char* texts[] = {"anchor hack_a/guard_a 0x7FFFC 4 0x1",
                           "anchor hack_a/guard_a 0xC00000 0x80000 0x1"};
    for (const char* text : texts) {
        DumpsFile file = declared();
        std::string error;
        EXPECT_TRUE(dumps_parse(text, "d.txt", file, error)) << error;
    }
}

// Runs osk_embed with `args`; gives its exit status and what it printed.
static int run_embed(const std::string& args, std::string& output)
{
    // popen reads only standard output, so the shell joins standard error to it; otherwise the
    // messages would be lost.
    std::string command = std::string(OSK_EMBED) + " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buf[512];
    size_t n;
    output.clear();
    // The output is read to its end before pclose, so a command that prints a lot cannot block on
    // a full pipe while it is waited for.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        output.append(buf, n);
    int status = pclose(p);
    // A command that could not be opened or was ended by a signal gives -1, which no normal exit
    // status equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static std::string write_temp(const std::string& name, const std::string& text)
{
    // The files go to the test temp directory under fixed names, and a later call with the same
    // name replaces the text.
    std::string path = testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

TEST(EmbedCommand, FailsTheBuildOnBadInputWithAMessage)
{
    std::string bad = write_temp("embed_bad_dumps.txt", "# fine\ndump 0x1 disk1 - fine A\n");
    // This file is well formed but names list t, so whether it is accepted depends on the --expect
    // options of each run.
    std::string good = write_temp("embed_good_dumps.txt", "expect t 0x1\n");
    std::string out = testing::TempDir() + "embed_out";
    struct Case {
        std::string args;
        const char* message;
    };
    // Only the first case has a bad row; the next ones combine the good file with missing,
    // malformed, repeated or incomplete options. Anchors a/x and b/x collide because the part
    // after the slash must be unique. The two alpha.bin paths differ as text but end in the same
    // name, which an asset table may hold once.
    const Case cases[] = {
        {"dumps " + out + ".h " + out + ".cpp " + bad, "embed_bad_dumps.txt:2: status \"fine\""},
        {"dumps " + out + ".h " + out + ".cpp " + good, "no expected-value list \"t\""},
        {"dumps " + out + ".h " + out + ".cpp " + good + " --expect t 0", "bad --expect t 0"},
        {"dumps " + out + ".h " + out + ".cpp " + good + " --expect t 1 --expect t 2",
         "list t declared twice"},
        {"dumps " + out + ".h " + out + ".cpp " + good + " --expect t 1 --anchor x",
         "bad --anchor x"},
        {"dumps " + out + ".h " + out + ".cpp " + good + " --expect t 1 --anchor a/x --anchor b/x",
         "anchor x declared twice"},
        {"dumps " + out + ".h " + out + ".cpp " + good + " --expect t", "incomplete option"},
        {"dumps " + out + ".h " + out + ".cpp " + out + "_missing.txt", "cannot read"},
        {"assets table " + out + ".cpp " + std::string(OSK_FIXTURES) + "/alpha.bin "
             + std::string(OSK_FIXTURES) + "/menu/../alpha.bin",
         "two files named alpha.bin"},
        {"assets table " + out + ".cpp " + out + "_missing.bin", "cannot read"},
    };
    for (const Case& c : cases) {
        std::string output;
        // A nonzero status alone would also come from a command that never ran, so the message is
        // checked too.
        EXPECT_NE(run_embed(c.args, output), 0) << c.args;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.args << "\n" << output;
    }
    std::string output;
    // The same file with its list declared succeeds, which shows that the refusals above came from
    // the options and not from the file.
    EXPECT_EQ(run_embed("dumps " + out + ".h " + out + ".cpp " + good + " --expect t 1", output), 0)
        << output;
}
