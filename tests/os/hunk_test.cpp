// The hunk loader through dos's LoadSeg and UnLoadSeg: executables written
// by the hunk writer onto a floppy in DF0, loaded by name, and every way a
// file can break the format.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/os/dos.h"
#include "core/os/hle.h"
#include "core/os/vectors.h"
#include "tests/support/adf_builder.h"
#include "tests/support/hunk_writer.h"
#include "tests/support/machine_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t OPEN = 30, CLOSE = 36, SEEK = 66, IOERR = 132, LOADSEG = 150, UNLOADSEG = 156;
constexpr uint32_t NAME = 0x70000; // where name arguments are written, in chip RAM
constexpr int32_t OFFSET_BEGINNING = -1;

Bytes longs(const std::vector<uint32_t>& values)
{
    HunkWriter w;
    for (uint32_t value : values)
        hunk_long(w, value);
    return w.bytes;
}

struct Hunks : ::testing::Test {
    MachinePtr m;
    Bytes disk;
    uint32_t process = 0; // the current Process
    uint32_t baseline = 0; // AvailMem once the machine is ready

    // A new machine whose DF0 holds the files in its root, mounted, with a
    // Process as the current task.
    void boot(const std::vector<std::pair<std::string, Bytes>>& files)
    {
        AdfDate date{7000, 0, 0};
        AdfBuilder b = adf_create(AdfFs::ofs, {"Programs", date, date, date});
        adf_add_dir(b, ADF_ROOT, "dir");
        for (const auto& [name, bytes] : files)
            adf_add_file(b, ADF_ROOT, name, bytes);
        adf_finish(b);
        disk = b.image;
        m = make_machine();
        amiga_attach(*m, 0, disk.data(), 0);
        amiga_insert(*m, 0, 0);
        hle_build(*m);
        process = hle_alloc(*m, DOS_PROCESS_SIZE, DOS_MEMF, 0);
        hle_w8(*m, process + 8, 13); // NT_PROCESS
        hle_w32(*m, EXEC_THIS_TASK, process);
        hle_dos_mount(*m);
        m->hle.dos_up = 1;
        ASSERT_EQ(m->fatal, 0u) << m->fatal_message;
        baseline = hle_avail(*m, 0);
    }
    void boot_one(const Bytes& file) { boot({{"prog", file}}); }

    uint32_t call(uint32_t offset, uint32_t d1, uint32_t d2 = 0, uint32_t d3 = 0)
    {
        m->cpu.d[0] = 0xDEADBEEF;
        m->cpu.d[1] = d1;
        m->cpu.d[2] = d2;
        m->cpu.d[3] = d3;
        EXPECT_EQ(hle_vector_call(*m, HLE_PAGE_DOS, offset), 0);
        return m->cpu.d[0];
    }
    uint32_t name(const std::string& text)
    {
        poke_bytes(*m, NAME, (const unsigned char*)text.c_str(), text.size() + 1);
        return NAME;
    }
    uint32_t loadseg(const std::string& path = "prog") { return call(LOADSEG, name(path)); }
    uint32_t ioerr() { return call(IOERR, 0); }
    std::string fatal() { return m->fatal ? m->fatal_message : ""; }
    static std::string hex(uint32_t address)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%06X", address);
        return text;
    }
    int open_handles()
    {
        int count = 0;
        for (const DosHandleSlot& slot : m->hle.handles)
            count += slot.used;
        return count;
    }
    // The contents of the segment a BPTR names, and its allocation size.
    uint32_t contents(uint32_t segment) { return segment * 4 + 4; }
    uint32_t allocated(uint32_t segment) { return peek32(*m, segment * 4 - 4); }
    uint32_t next(uint32_t segment) { return peek32(*m, segment * 4); }
};

// Hunk 0: code with relocations against hunks 0 and 1; hunk 1: data in chip
// memory; hunk 2: BSS in fast memory.
TEST_F(Hunks, ThreeHunksWithRelocations)
{
    HunkWriter w;
    hunk_header(w, {4, 2 | HUNK_CHIP, 3 | HUNK_FAST});
    hunk_code(w, longs({0x4E754E75, 0x00000010, 0x00000004, 0x11223344}));
    hunk_reloc32(w, {{1, {4}}, {0, {8, 12}}});
    hunk_end(w);
    hunk_data(w, longs({0xCAFEF00D}));
    hunk_end(w);
    hunk_bss(w, 3);
    hunk_end(w);
    boot_one(w.bytes);
    uint32_t seglist = loadseg();
    ASSERT_NE(seglist, 0u) << fatal();
    EXPECT_EQ(log_recorder_count("dos: LoadSeg(\"prog\") DF0 " + std::to_string(w.bytes.size()) +
                                 " bytes"),
              1);

    uint32_t code = seglist, data = next(code), bss = next(data);
    ASSERT_NE(data, 0u);
    ASSERT_NE(bss, 0u);
    EXPECT_EQ(next(bss), 0u);
    EXPECT_EQ(allocated(code), 4 * 4 + 8u);
    EXPECT_EQ(allocated(data), 2 * 4 + 8u);
    EXPECT_EQ(allocated(bss), 3 * 4 + 8u);
    EXPECT_GE(contents(code), SLOW_BASE); // no memory bits: public memory, slow RAM first
    EXPECT_LT(contents(data), CHIP_SIZE);
    EXPECT_GE(contents(bss), SLOW_BASE); // slow RAM is the machine's fast memory

    EXPECT_EQ(peek32(*m, contents(code)), 0x4E754E75u);
    EXPECT_EQ(peek32(*m, contents(code) + 4), 0x10 + contents(data));
    EXPECT_EQ(peek32(*m, contents(code) + 8), 4 + contents(code));
    EXPECT_EQ(peek32(*m, contents(code) + 12), 0x11223344 + contents(code));
    EXPECT_EQ(peek32(*m, contents(data)), 0xCAFEF00Du);
    EXPECT_EQ(peek32(*m, contents(data) + 4), 0u); // the rest of a shorter body stays clear
    for (uint32_t i = 0; i < 12; i += 4)
        EXPECT_EQ(peek32(*m, contents(bss) + i), 0u);

    EXPECT_EQ(open_handles(), 0); // the file is closed, the hunk table freed
    EXPECT_EQ(call(UNLOADSEG, seglist), 0xFFFFFFFFu);
    EXPECT_EQ(hle_avail(*m, 0), baseline);
    EXPECT_EQ(fatal(), "");
}

// Blocks that the loader passes over or reads in a form of their own.
TEST_F(Hunks, LenientFormsLoad)
{
    HunkWriter w;
    hunk_header(w, {1, 1, 2});
    hunk_symbol(w, {{"start", 0}, {"a_longer_name", 4}});
    hunk_long(w, HUNK_CODE_TYPE | HUNK_CHIP); // the top bits of a type word are ignored
    hunk_long(w, 1);
    hunk_long(w, 0x11111111);
    hunk_debug(w, {1, 2, 3});
    hunk_code(w, longs({0x22222222})); // no HUNK_END: the next slot
    hunk_debug(w, {});
    hunk_end(w);
    hunk_long(w, HUNK_DATA_TYPE | HUNK_FAST);
    hunk_long(w, 2);
    hunk_long(w, 0x33333333);
    hunk_long(w, 0x44444444);
    hunk_reloc32(w, {{0, {4}}}); // the last longword of the hunk
    hunk_symbol(w, {});
    hunk_end(w);
    boot_one(w.bytes);
    uint32_t seglist = loadseg();
    ASSERT_NE(seglist, 0u) << fatal();
    uint32_t second = next(seglist), third = next(second);
    EXPECT_EQ(peek32(*m, contents(seglist)), 0x11111111u);
    EXPECT_EQ(peek32(*m, contents(second)), 0x22222222u);
    EXPECT_EQ(peek32(*m, contents(third)), 0x33333333u);
    EXPECT_EQ(peek32(*m, contents(third) + 4), 0x44444444 + contents(seglist));
    call(UNLOADSEG, seglist);
    EXPECT_EQ(hle_avail(*m, 0), baseline);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Hunks, NamesThatAreNoProgram)
{
    boot_one(Bytes{});
    struct Case {
        const char* path;
        uint32_t error;
    } cases[] = {
        {"NIL:", 212}, {"nil:", 212}, {"missing", 205}, {"dir", 212},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(loadseg(c.path), 0u);
        EXPECT_EQ(ioerr(), c.error);
        EXPECT_EQ(open_handles(), 0);
    }
    EXPECT_EQ(hle_avail(*m, 0), baseline);
    EXPECT_EQ(log_recorder_lines().size(), 0u); // NIL: opens without a log line
    EXPECT_EQ(fatal(), "");
}

// Files that are not executables and sizes that no memory holds make
// LoadSeg fail with IoErr; every break of the format ends the run with a
// message that names it. Either way LoadSeg gives back all it took.
TEST_F(Hunks, RefusedFilesTable)
{
    auto header = [](std::vector<uint32_t> sizes) {
        HunkWriter w;
        hunk_header(w, sizes);
        return w;
    };
    auto raw = [](std::vector<uint32_t> values) {
        HunkWriter w;
        for (uint32_t value : values)
            hunk_long(w, value);
        return w;
    };
    struct Case {
        std::string what;
        HunkWriter file;
        std::string message; // the fatal message, or none
        uint32_t error;      // IoErr: the loader's error code, none once the run has ended
    };
    std::vector<Case> cases;
    auto add = [&](std::string what, HunkWriter w, std::string message, uint32_t error = 0) {
        cases.push_back({std::move(what), std::move(w), std::move(message), error});
    };
    add("text", raw({0x68656C6C, 0x6F0A0000}), "", 212);
    add("empty", HunkWriter{}, "", 212);
    {
        HunkWriter w = raw({HUNK_HEADER_TYPE});
        hunk_truncate(w, 3);
        add("three bytes", std::move(w), "", 212);
    }
    {
        HunkWriter w = header({0x3FFFFFFF}); // 4 GB, not 4 bytes
        hunk_code(w, longs({1}));
        add("huge hunk", std::move(w), "", 103);
    }
    add("huge table", raw({HUNK_HEADER_TYPE, 0, 0xFFFFFFFF, 0, 0, 1}), "", 103);
    add("wrapping table", raw({HUNK_HEADER_TYPE, 0, 0x40000000, 0, 0, 1}), "", 103); // 0 in 32 bits
    add("second hunk too big", header({2, 0x100000}), "", 103); // it needs 4 MB
    {
        HunkWriter w = header({8});
        hunk_code(w, {});
        hunk_end(w);
        hunk_long(w, HUNK_OVERLAY_TYPE);
        hunk_long(w, 0xFFFFFFFF);
        add("huge overlay table", std::move(w), "", 103);
    }
    add("resident names", raw({HUNK_HEADER_TYPE, 1}),
        "LoadSeg: resident library names in HUNK_HEADER are not implemented");
    add("header cut short", raw({HUNK_HEADER_TYPE, 0, 2, 0}),
        "LoadSeg: the file ends inside a hunk");
    add("sizes cut short", raw({HUNK_HEADER_TYPE, 0, 2, 0, 1, 4}),
        "LoadSeg: the file ends inside a hunk");
    add("last before first", raw({HUNK_HEADER_TYPE, 0, 2, 1, 0}),
        "LoadSeg: HUNK_HEADER slots 1-0 in a table of 2");
    add("last outside the table", raw({HUNK_HEADER_TYPE, 0, 2, 0, 2, 1, 1, 1}),
        "LoadSeg: HUNK_HEADER slots 0-2 in a table of 2");
    add("both memory bits", header({1 | HUNK_CHIP | HUNK_FAST}),
        "LoadSeg: a hunk size with both memory bits (extended attributes) is not implemented");
    add("no bodies", header({1}), "LoadSeg: the file ends before hunk 0");
    {
        HunkWriter w = header({1, 1});
        hunk_code(w, longs({1}));
        hunk_end(w);
        hunk_code(w, longs({2})); // no HUNK_END and the file ends
        add("second hunk without its end", std::move(w), "LoadSeg: the file ends before hunk 1");
    }
    {
        HunkWriter w = header({2});
        hunk_code(w, longs({1, 2, 3}));
        add("body larger than its size", std::move(w),
            "LoadSeg: hunk 0 holds 12 bytes, HUNK_HEADER gave it 8");
    }
    {
        HunkWriter w = header({2});
        hunk_long(w, HUNK_DATA_TYPE);
        hunk_long(w, 0xFFFFFFFF);
        add("body of 16 GB", std::move(w),
            "LoadSeg: hunk 0 holds 17179869180 bytes, HUNK_HEADER gave it 8");
    }
    {
        HunkWriter w = header({1});
        hunk_long(w, HUNK_BSS_TYPE);
        add("BSS without its size", std::move(w), "LoadSeg: the file ends inside a hunk");
    }
    {
        HunkWriter w = header({4});
        hunk_code(w, longs({1, 2, 3, 4}));
        hunk_truncate(w, w.bytes.size() - 2);
        add("body cut short", std::move(w), "LoadSeg: the file ends inside hunk 0");
    }
    {
        HunkWriter w = header({1});
        hunk_code(w, longs({1}));
        hunk_end(w);
        hunk_bss(w, 1);
        add("one body too many", std::move(w), "LoadSeg: more hunks than HUNK_HEADER lists");
    }
    {
        HunkWriter w = header({1});
        hunk_reloc32(w, {{0, {0}}});
        add("RELOC32 first", std::move(w), "LoadSeg: HUNK_RELOC32 before any hunk");
    }
    {
        HunkWriter w = header({1});
        hunk_code(w, longs({1}));
        hunk_reloc32(w, {{5, {0}}});
        add("RELOC32 outside the table", std::move(w),
            "LoadSeg: RELOC32 against hunk 5, which is not loaded");
    }
    {
        HunkWriter w;
        hunk_header(w, {1}, 1, 2); // slot 0 is never loaded
        hunk_code(w, longs({1}));
        hunk_reloc32(w, {{0, {0}}});
        add("RELOC32 against an empty slot", std::move(w),
            "LoadSeg: RELOC32 against hunk 0, which is not loaded");
    }
    {
        HunkWriter w = header({2});
        hunk_code(w, longs({1, 2}));
        hunk_reloc32(w, {{0, {5}}});
        add("RELOC32 offset past the last longword", std::move(w),
            "LoadSeg: RELOC32 offset 5 lies outside hunk 0 of 8 bytes");
    }
    {
        HunkWriter w = header({2});
        hunk_code(w, longs({1, 2}));
        hunk_reloc32(w, {{0, {0xFFFFFFFE}}});
        add("RELOC32 offset that wraps", std::move(w),
            "LoadSeg: RELOC32 offset 4294967294 lies outside hunk 0 of 8 bytes");
    }
    {
        HunkWriter w = header({2});
        hunk_bss(w, 2);
        hunk_long(w, HUNK_RELOC32_TYPE);
        hunk_long(w, 0xFFFFFFFF); // a count far beyond the file
        hunk_long(w, 0);
        hunk_long(w, 0);
        add("RELOC32 count beyond the file", std::move(w), "LoadSeg: the file ends inside a hunk");
    }
    {
        HunkWriter w = header({1});
        hunk_bss(w, 1);
        hunk_long(w, HUNK_RELOC32_TYPE);
        hunk_long(w, 1);
        add("RELOC32 cut short", std::move(w), "LoadSeg: the file ends inside a hunk");
    }
    {
        HunkWriter w = header({1});
        hunk_end(w);
        add("END first", std::move(w), "LoadSeg: HUNK_END before any hunk");
    }
    {
        HunkWriter w = header({1});
        hunk_bss(w, 1);
        hunk_long(w, HUNK_SYMBOL_TYPE);
        hunk_long(w, 0xFFFFFFFF); // a name of 64 MB
        add("symbol beyond the file", std::move(w), "LoadSeg: the file ends inside a hunk");
    }
    {
        HunkWriter w = header({1});
        hunk_bss(w, 1);
        hunk_long(w, HUNK_DEBUG_TYPE);
        hunk_long(w, 0x40000000);
        hunk_long(w, 0);
        add("debug block beyond the file", std::move(w), "LoadSeg: the file ends inside a hunk");
    }
    {
        HunkWriter w = header({1});
        hunk_overlay(w, {0, 0});
        add("overlay before the hunks", std::move(w), "LoadSeg: block 0x3F5 before hunk 0");
    }
    {
        HunkWriter w = header({8});
        hunk_bss(w, 8);
        hunk_end(w);
        hunk_break(w);
        add("break in a plain program", std::move(w),
            "LoadSeg: HUNK_BREAK outside an overlay node");
    }
    {
        HunkWriter w = header({8});
        hunk_bss(w, 8);
        hunk_end(w);
        hunk_overlay(w, {0, 0, 0});
        hunk_truncate(w, w.bytes.size() - 1);
        add("overlay table cut short", std::move(w), "LoadSeg: the file ends inside HUNK_OVERLAY");
    }
    {
        HunkWriter w = header({5});
        hunk_bss(w, 5);
        hunk_end(w);
        hunk_overlay(w, {0, 0});
        add("root too small for the supervisor's data", std::move(w),
            "LoadSeg: hunk 0 of 20 bytes has no room for the overlay supervisor's data");
    }
    for (uint32_t type : {HUNK_NAME_TYPE, HUNK_EXT_TYPE, HUNK_HEADER_TYPE, 0x3EDu, 0x3F4u, 0u}) {
        HunkWriter w = header({1});
        hunk_bss(w, 1);
        hunk_long(w, type);
        char message[64];
        std::snprintf(message, sizeof message, "LoadSeg: hunk type 0x%X is not implemented", type);
        add("block type " + std::to_string(type), std::move(w), message);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot_one(c.file.bytes);
        EXPECT_EQ(loadseg(), 0u);
        EXPECT_EQ(fatal(), c.message);
        EXPECT_EQ(ioerr(), c.error);
        EXPECT_EQ(open_handles(), 0);
        EXPECT_EQ(hle_avail(*m, 0), baseline);
    }
}

// An overlaid program: a root of one hunk, the overlay table, then one
// node of two hunks for slots 1 and 2 that relocates against the root and
// against itself.
struct Overlays : Hunks {
    HunkWriter w;
    uint32_t node_at = 0; // byte offset of the node in the file

    void SetUp() override
    {
        hunk_header(w, {8}, 0, 3);
        hunk_code(w, longs({0x11111111, 0x22222222, 0, 0, 0, 0, 0, 0x88888888}));
        hunk_end(w);
        hunk_overlay(w, {0xAAAA0001, 0xAAAA0002, 0xAAAA0003});
        node_at = (uint32_t)w.bytes.size();
        node(w);
    }
    static void node(HunkWriter& w)
    {
        hunk_header(w, {2, 1}, 1, 3);
        hunk_code(w, longs({0x100, 0}));
        hunk_reloc32(w, {{0, {0}}, {2, {4}}});
        hunk_end(w);
        hunk_data(w, longs({7}));
        hunk_end(w);
        hunk_break(w);
    }
    uint32_t table() { return m->hle.overlays[0].hunk_table; }
    uint32_t load_node(uint32_t fh, uint32_t at)
    {
        EXPECT_NE(call(SEEK, fh, at, (uint32_t)OFFSET_BEGINNING), 0xFFFFFFFFu);
        return call(LOADSEG, 0, table() / 4, fh);
    }
};

TEST_F(Overlays, RootKeepsItsFileAndTablesAndLoadsItsNode)
{
    boot_one(w.bytes);
    uint32_t root = loadseg();
    ASSERT_NE(root, 0u) << fatal();
    const OverlayRecord& record = m->hle.overlays[0];
    EXPECT_EQ(record.seglist, root);
    EXPECT_EQ(record.overlay_size, 12u);
    EXPECT_EQ(record.hunk_table_size, 12u);
    EXPECT_EQ(open_handles(), 1);
    uint32_t fh = record.fh;
    EXPECT_EQ(m->hle.handles[1].fh, fh);
    for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(peek32(*m, record.overlay_table + 4 * i), 0xAAAA0001 + i);
    EXPECT_EQ(peek32(*m, record.hunk_table), root);
    EXPECT_EQ(peek32(*m, record.hunk_table + 4), 0u);
    // The supervisor's data words, from byte 8 of the root's contents.
    uint32_t code = contents(root);
    EXPECT_EQ(peek32(*m, code), 0x11111111u);
    EXPECT_EQ(peek32(*m, code + 8), fh);
    EXPECT_EQ(peek32(*m, code + 12), record.overlay_table);
    EXPECT_EQ(peek32(*m, code + 16), record.hunk_table / 4);
    EXPECT_EQ(peek32(*m, code + 20), 0u);
    EXPECT_EQ(peek32(*m, code + 28), 0x88888888u);

    m->cpu.d[0] = 0xDEADBEEF;
    EXPECT_EQ(call(LOADSEG, 0, table() / 4, 0), 0xDEADBEEFu); // no file: nothing happens
    EXPECT_EQ(m->hle.handles[1].pos, node_at); // the root's load stops at the node
    call(SEEK, fh, 0, (uint32_t)OFFSET_BEGINNING);
    uint32_t node = load_node(fh, node_at);
    ASSERT_NE(node, 0u) << fatal();
    EXPECT_EQ(peek32(*m, table() + 4), node);
    EXPECT_EQ(peek32(*m, table() + 8), next(node));
    EXPECT_EQ(peek32(*m, contents(node)), 0x100 + code);
    EXPECT_EQ(peek32(*m, contents(node) + 4), contents(next(node)));
    EXPECT_EQ(peek32(*m, contents(next(node))), 7u);
    EXPECT_EQ(open_handles(), 1);

    call(UNLOADSEG, node); // the supervisor's business
    EXPECT_EQ(call(UNLOADSEG, root), 0xFFFFFFFFu);
    EXPECT_EQ(open_handles(), 0);
    EXPECT_EQ(m->hle.overlays[0].seglist, 0u);
    EXPECT_EQ(hle_avail(*m, 0), baseline);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Overlays, FourProgramsAtOnce)
{
    boot_one(w.bytes);
    uint32_t roots[4];
    for (uint32_t& root : roots)
        ASSERT_NE(root = loadseg(), 0u) << fatal();
    uint32_t taken = hle_avail(*m, 0);
    call(UNLOADSEG, roots[1]);
    EXPECT_EQ(m->hle.overlays[1].seglist, 0u);
    roots[1] = loadseg(); // the record is taken again
    EXPECT_EQ(m->hle.overlays[1].seglist, roots[1]);
    EXPECT_EQ(hle_avail(*m, 0), taken);
    EXPECT_EQ(open_handles(), 4);
    EXPECT_EQ(loadseg(), 0u);
    EXPECT_EQ(fatal(), "dos: more than 4 overlaid programs loaded");
    EXPECT_EQ(open_handles(), 4);
    EXPECT_EQ(hle_avail(*m, 0), taken);
}

// A node that breaks the rules gives back its segments and its slots.
TEST_F(Overlays, BrokenNodesTable)
{
    auto node_with = [](std::vector<uint32_t> head) {
        HunkWriter n;
        for (uint32_t value : head)
            hunk_long(n, value);
        return n;
    };
    HunkWriter no_break, overlay_end, too_wide, not_header, cut;
    hunk_header(no_break, {2, 1}, 1, 3);
    hunk_bss(no_break, 2);
    hunk_end(no_break);
    hunk_bss(no_break, 1);
    hunk_end(no_break);
    overlay_end = no_break;
    hunk_overlay(overlay_end, {0, 0});
    // The node claims a table of 100 slots; the program's has 3.
    too_wide = node_with({HUNK_HEADER_TYPE, 0, 100, 5, 5, 1});
    not_header = node_with({HUNK_CODE_TYPE, 0});
    hunk_header(cut, {2, 1}, 1, 3);
    hunk_code(cut, longs({1, 2}));
    hunk_truncate(cut, cut.bytes.size() - 3);
    struct Case {
        const char* what;
        HunkWriter file;
        const char* message;
    } cases[] = {
        {"ends at end of file", no_break, "LoadSeg: an overlay node ends without HUNK_BREAK"},
        {"ends at HUNK_OVERLAY", overlay_end, "LoadSeg: an overlay node ends without HUNK_BREAK"},
        {"slots beyond the table", too_wide, "LoadSeg: HUNK_HEADER slots 5-5 in a table of 3"},
        {"no header", not_header, "LoadSeg: an overlay node starts with 0x3E9, not HUNK_HEADER"},
        {"cut inside a hunk", cut, "LoadSeg: the file ends inside hunk 1"},
        {"empty", HunkWriter{}, "LoadSeg: the file ends inside a hunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HunkWriter file;
        hunk_header(file, {8}, 0, 3);
        hunk_bss(file, 8);
        hunk_end(file);
        hunk_overlay(file, {0, 0});
        uint32_t at = (uint32_t)file.bytes.size();
        file.bytes.insert(file.bytes.end(), c.file.bytes.begin(), c.file.bytes.end());
        boot_one(file.bytes);
        uint32_t root = loadseg();
        ASSERT_NE(root, 0u) << fatal();
        uint32_t loaded = hle_avail(*m, 0);
        EXPECT_EQ(load_node(m->hle.overlays[0].fh, at), 0u);
        EXPECT_EQ(fatal(), c.message);
        EXPECT_EQ(peek32(*m, table()), root);
        EXPECT_EQ(peek32(*m, table() + 4), 0u);
        EXPECT_EQ(peek32(*m, table() + 8), 0u);
        EXPECT_EQ(hle_avail(*m, 0), loaded);
    }
}

TEST_F(Overlays, NodeFormNeedsTheProgramsFileAndTable)
{
    boot_one(w.bytes);
    uint32_t root = loadseg();
    ASSERT_NE(root, 0u) << fatal();
    uint32_t fh = m->hle.overlays[0].fh;
    call(LOADSEG, 0, table() / 4 + 2, fh);
    EXPECT_EQ(fatal(),
              "LoadSeg: 0x" + hex(table() + 8) + " is not the hunk table of an overlaid program");
    boot_one(w.bytes);
    loadseg();
    call(LOADSEG, 0, table() / 4, 0x1234);
    EXPECT_EQ(fatal(), "dos: 0x0048D0 is not a FileHandle this runtime opened");
}

TEST_F(Hunks, UnLoadSegOfAListThatDoesNotEnd)
{
    boot_one(Bytes{});
    uint32_t a = hle_alloc(*m, 16, DOS_MEMF, 0), b = hle_alloc(*m, 16, DOS_MEMF, 0);
    poke32(*m, a, 16);
    poke32(*m, a + 4, (b + 4) / 4);
    poke32(*m, b, 16);
    poke32(*m, b + 4, (a + 4) / 4); // back to the first
    EXPECT_EQ(call(UNLOADSEG, (a + 4) / 4), 0xFFFFFFFFu);
    EXPECT_EQ(fatal(), "UnLoadSeg: the segment list at 0x" + hex(a + 4) + " does not end");
    EXPECT_EQ(hle_avail(*m, 0), baseline - 32); // nothing was freed twice
    m->fatal = 0;
    EXPECT_EQ(call(UNLOADSEG, 0), 0xFFFFFFFFu);
    EXPECT_EQ(fatal(), "");
}

} // namespace
