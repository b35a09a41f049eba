// exec's library vectors: the fixed bases, libraries on LibList opened
// through their Open vector, libraries loaded from LIBS: with their ROMTag,
// init and Open routines, stub libraries, CloseLibrary, SetFunction and
// FindResident.
#include <algorithm>
#include <string>

#include "asm/exec_libs_open.h"
#include "asm/exec_openlib.h"
#include "asm/exec_setfunction.h"
#include "asm/lib_loadable.h"
#include "core/machine/interp.h"
#include "core/os/dos.h"
#include "tests/os/exec_fixture.h"
#include "tests/support/adf_builder.h"
#include "tests/support/hunk_writer.h"
#include "tests/support/log_recorder.h"

namespace {

constexpr uint32_t NAME = WORK + 0x800; // where library names are written
constexpr uint32_t PROGRAM = 0x30000;   // where the 68000 programs are linked
constexpr uint32_t RESULTS = PROGRAM + 0x800;

struct Library : Exec {
    // OpenLibrary (or OldOpenLibrary without a version) of a name.
    uint32_t open(const std::string& name, int version = -1)
    {
        poke_string(NAME, name);
        m.cpu.a[1] = NAME;
        m.cpu.d[0] = version < 0 ? 0xDEADBEEF : (uint32_t)version;
        call(version < 0 ? 408 : 552);
        return m.cpu.d[0];
    }
    uint16_t open_count(uint32_t base) const { return peek16(m, base + 32); }
    std::vector<std::string> lib_names() const
    {
        std::vector<std::string> out;
        for (uint32_t n : nodes(EXEC_LIBLIST)) {
            std::string s;
            for (uint32_t a = peek32(m, n + 10); peek8(a) && s.size() < 64; a++)
                s += (char)peek8(a);
            out.push_back(s);
        }
        return out;
    }
    // Runs a program started as a bootblock is, until it is done.
    void run(const unsigned char* code, size_t size)
    {
        interp_init(m);
        poke_bytes(m, PROGRAM, code, size);
        m.cpu.pc = PROGRAM;
        m.cpu.a[7] = 0xC014B2;
        for (int frames = 0; frames < 5 && !m.fatal && peek32(m, RESULTS) != 0x600D; frames++)
            EXPECT_EQ(amiga_run_frame(m), 0);
        ASSERT_EQ(peek32(m, RESULTS), 0x600Du) << m.fatal_message;
        EXPECT_EQ(m.cpu.a[7], 0xC014B2u);
        EXPECT_EQ(m.hle.frame_depth, 0);
    }
    uint32_t result(uint32_t offset) const { return peek32(m, RESULTS + offset); }
};

TEST_F(Library, FixedBasesOpenWhenTheirVersionIsHighEnough)
{
    struct Row {
        const char* name;
        int version; // -1: OldOpenLibrary
        uint32_t base;
        bool opened;
    } rows[] = {
        {"exec.library", 34, HLE_EXEC_BASE, true},
        {"exec.library", 35, HLE_EXEC_BASE, false},
        {"graphics.library", 34, HLE_GFX_BASE, true},
        {"graphics.library", 35, HLE_GFX_BASE, false},
        {"graphics.library", -1, HLE_GFX_BASE, true},
        {"intuition.library", 0, HLE_INTUITION_BASE, true},
        {"layers.library", 34, HLE_LAYERS_BASE, true},
        {"layers.library", 35, HLE_LAYERS_BASE, false},
        {"expansion.library", 0, HLE_EXPANSION_BASE, true},
    };
    for (const Row& r : rows) {
        uint16_t before = open_count(r.base);
        EXPECT_EQ(open(r.name, r.version), r.opened ? r.base : 0) << r.name << " " << r.version;
        expect_returned();
        EXPECT_EQ(open_count(r.base), before + (r.opened ? 1 : 0)) << r.name << " " << r.version;
    }
    EXPECT_EQ(m.hle.stub_count, 1) << "no stub was made";
    EXPECT_EQ(fatal(), "");
}

TEST_F(Library, DosLibraryIsAStubUntilDosHasBooted)
{
    uint32_t stub = open("dos.library", 0);
    expect_returned();
    ASSERT_NE(stub, 0u);
    EXPECT_NE(stub, HLE_DOS_BASE);
    EXPECT_EQ(m.hle.stub_count, 2);
    EXPECT_EQ(m.hle.stub_bases[1], stub);
    EXPECT_EQ(peek32(m, stub - 30 + 2), HLE_BASE + 9 * 0x1000 + 30) << "page 9";
    EXPECT_EQ(peek32(m, stub - 4092 + 2), HLE_BASE + 9 * 0x1000 + 4092) << "682 slots";
    EXPECT_EQ(peek16(m, stub + 8) >> 8, 9);    // NT_LIBRARY
    EXPECT_EQ(peek32(m, stub + 10), stub + 34); // the name behind the Library
    EXPECT_EQ(peek16(m, stub + 16), 4092);
    EXPECT_EQ(peek16(m, stub + 18), 34);
    EXPECT_EQ(peek16(m, stub + 20), 0);
    EXPECT_EQ(open_count(stub), 1);
    EXPECT_EQ(lib_names().back(), "dos.library");
    EXPECT_EQ(log_recorder_lines().back(),
              "OpenLibrary(\"dos.library\"): not emulated; stub library 9, every call is fatal");

    // Any call into it ends the run naming it.
    m.cpu.pc = peek32(m, stub - 30 + 2);
    m.cpu.a[7] -= 4;
    poke32(m, m.cpu.a[7], RETURN);
    EXPECT_EQ(hle_dispatch(m), 0);
    EXPECT_EQ(fatal(), "dos.library LVO -30 (0x01E) is not implemented, called from 0x012344");
}

TEST_F(Library, DosLibraryIsItsFixedBaseOnceDosIsUp)
{
    m.hle.dos_up = 1;
    EXPECT_EQ(open("dos.library", 34), HLE_DOS_BASE);
    EXPECT_EQ(open_count(HLE_DOS_BASE), 1);
    EXPECT_EQ(m.hle.stub_count, 1);
}

TEST_F(Library, StubsAreReusedByNameWhateverTheVersionAndRunOutAfterSeven)
{
    uint32_t foo = open("foo.library", 0);
    EXPECT_EQ(open("foo.library", 99), foo);
    EXPECT_EQ(open_count(foo), 2);
    for (int i = 2; i < 7; i++) {
        uint32_t base = open("lib" + std::to_string(i) + ".library", 0);
        EXPECT_EQ(peek32(m, base - 6 + 2), HLE_BASE + (8 + (uint32_t)i) * 0x1000 + 6) << i;
    }
    EXPECT_EQ(m.hle.stub_count, 7);
    EXPECT_EQ(open("foo.library", 0), foo);
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(open("bar.library", 0), 0u);
    EXPECT_EQ(fatal(), "OpenLibrary(\"bar.library\"): all 7 stub libraries are in use");
}

TEST_F(Library, CloseLibraryCountsDown)
{
    open("graphics.library", 0);
    open("graphics.library", 0);
    m.cpu.a[1] = HLE_GFX_BASE;
    call(414);
    expect_returned();
    EXPECT_EQ(open_count(HLE_GFX_BASE), 1);
    m.cpu.a[1] = 0;
    call(414);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Library, FindResidentKnowsOnlyDos)
{
    poke_string(NAME, "dos.library");
    m.cpu.a[1] = NAME;
    call(96);
    EXPECT_EQ(m.cpu.d[0], HLE_DOS_ROMTAG);
    poke_string(NAME, "intuition.library");
    call(96);
    EXPECT_EQ(fatal(), "FindResident(\"intuition.library\") is not implemented");
}

TEST_F(Library, SetFunctionReplacesAJumpSlot)
{
    run(asm_exec_setfunction, asm_exec_setfunction_size);
    EXPECT_EQ(result(4), 0xF000C6u) << "the old vector, still callable";
    EXPECT_EQ(result(8), 0x12340u) << "AllocMem runs the new routine";
    EXPECT_EQ(result(12), 1u);
    EXPECT_EQ(peek8(HLE_EXEC_BASE + 14) & 2, 2) << "LIBF_CHANGED";
}

TEST_F(Library, SetFunctionOfSomethingElseEndsTheRun)
{
    m.cpu.a[1] = HLE_GFX_BASE;
    m.cpu.a[0] = 0x0000FFFE; // -2: inside the last slot
    call(420);
    EXPECT_EQ(fatal(), "exec SetFunction: library 0xC0228E offset -2 is not a JMP slot");
}

// CreateMsgPort's slot lies below slow RAM, where a write changes nothing.
TEST_F(Library, SetFunctionOfASlotOutsideRamEndsTheRun)
{
    m.cpu.a[1] = HLE_EXEC_BASE;
    m.cpu.a[0] = 0x0000FD66; // -666
    m.cpu.d[0] = PROGRAM;
    call(420);
    EXPECT_EQ(fatal(), "exec SetFunction: library 0xC00276 offset -666 has its slot outside RAM");
    EXPECT_EQ(peek8(HLE_EXEC_BASE + 14) & 2, 0) << "LIBF_CHANGED";
}

TEST_F(Library, ALibraryOnLibListIsOpenedThroughItsOpenVector)
{
    constexpr uint32_t lib = 0x31006;
    poke16(m, lib - 6, 0x4EF9);
    poke32(m, lib - 4, PROGRAM + 0x400);
    poke32(m, lib + 10, PROGRAM + 0x500);
    poke16(m, lib + 20, 5); // lib_Version
    hle_add_tail(m, EXEC_LIBLIST, lib);
    run(asm_exec_openlib, asm_exec_openlib_size);
    EXPECT_EQ(result(4), lib);
    EXPECT_EQ(result(8), HLE_EXEC_BASE) << "the caller's A6 comes back";
    EXPECT_EQ(result(12), lib) << "OldOpenLibrary";
    EXPECT_EQ(result(16), 0u) << "version 9 of a version 5";
    EXPECT_EQ(result(20), 2u) << "Open is not called for a version too low";
    EXPECT_EQ(result(24), 0u) << "OldOpenLibrary asks for version 0";
    EXPECT_EQ(result(28), lib);
    EXPECT_EQ(open_count(lib), 2);
    EXPECT_EQ(m.hle.stub_count, 1);
}

TEST_F(Library, ALibListThatLoopsEndsTheRun)
{
    constexpr uint32_t node = WORK;
    uint32_t last = peek32(m, EXEC_LIBLIST + 8);
    poke32(m, last, node);
    poke32(m, node, node); // its successor is itself
    EXPECT_EQ(open("nowhere.library", 0), 0u);
    EXPECT_EQ(fatal(), "exec list at 0xC003F0 does not end");
}

// A disk in DF0 whose libs directory holds loadable.library, mounted, with
// the LIBS assign and a Process, as the DOS boot leaves them.
struct LibsLibrary : Library {
    std::vector<uint8_t> code{asm_lib_loadable, asm_lib_loadable + asm_lib_loadable_size};
    std::vector<uint8_t> disk;

    uint32_t code32(uint32_t offset) const
    {
        return (uint32_t)code[offset] << 24 | code[offset + 1] << 16 | code[offset + 2] << 8 |
               code[offset + 3];
    }
    // An entry of the fixture's directory of offsets.
    uint32_t place(uint32_t entry) const { return code32(entry); }
    void patch32(uint32_t offset, uint32_t value)
    {
        for (int i = 0; i < 4; i++)
            code[offset + (uint32_t)i] = (uint8_t)(value >> (24 - 8 * i));
    }
    // The library as a one-hunk executable, relocated against itself.
    std::vector<uint8_t> library_file() const
    {
        HunkRelocs relocs{0, {}};
        for (uint32_t at = place(4); code32(at); at += 4)
            relocs.offsets.push_back(code32(at));
        HunkWriter w;
        hunk_header(w, {hunk_longs(code.size())});
        hunk_code(w, code);
        hunk_reloc32(w, {relocs});
        hunk_end(w);
        return w.bytes;
    }
    void boot()
    {
        AdfBuilder b = adf_create(AdfFs::ofs, {"Libs", {7000, 0, 0}, {7000, 0, 0}, {7000, 0, 0}});
        uint32_t libs = adf_add_dir(b, ADF_ROOT, "libs");
        adf_add_file(b, libs, "loadable.library", library_file());
        adf_finish(b);
        disk = b.image;
        amiga_attach(m, 0, disk.data(), 0);
        ASSERT_EQ(amiga_insert(m, 0, 0), 0);
        uint32_t process = hle_alloc(m, DOS_PROCESS_SIZE, DOS_MEMF, 0);
        poke8(process + 8, 13); // NT_PROCESS
        poke32(m, EXEC_THIS_TASK, process);
        hle_dos_mount(m);
        m.hle.dos_up = 1;
        DosAssignSlot& assign = m.hle.assigns[m.hle.assign_count++];
        std::strcpy(assign.name, "LIBS");
        assign.volume = -1;
        for (int i = 0; i < m.hle.volume_count; i++)
            if (std::strcmp(m.hle.volumes[i].name, m.hle.volume_names[0]) == 0)
                assign.volume = (int8_t)i;
        ASSERT_GE(assign.volume, 0);
        assign.block = libs;
        ASSERT_EQ(fatal(), "");
    }
    // Runs the program that opens the library until it is done or the run ends.
    void run_opener()
    {
        interp_init(m);
        poke_bytes(m, PROGRAM, asm_exec_libs_open, asm_exec_libs_open_size);
        m.cpu.pc = PROGRAM;
        m.cpu.a[7] = 0xC014B2;
        for (int frames = 0; frames < 5 && !m.fatal && peek32(m, RESULTS) != 0x600D; frames++)
            amiga_run_frame(m);
    }
    std::string text_at(uint32_t address) const
    {
        std::string s;
        for (; peek8(address) && s.size() < 64; address++)
            s += (char)peek8(address);
        return s;
    }
};

TEST_F(LibsLibrary, IsLoadedOnceAndOpenedThroughInitAndOpen)
{
    boot();
    run_opener();
    ASSERT_EQ(result(0), 0x600Du) << fatal();
    uint32_t base = result(4);
    ASSERT_NE(base, 0u);
    EXPECT_EQ(result(8), HLE_EXEC_BASE) << "the caller's A6 comes back";
    EXPECT_EQ(result(12), base) << "found on LibList the second time";
    EXPECT_EQ(result(16), 42u) << "its function at -30";
    EXPECT_EQ(result(20), 0u) << "version 8 of a version 7";
    EXPECT_EQ(m.cpu.a[7], 0xC014B2u);
    EXPECT_EQ(m.hle.frame_depth, 0);

    // The Library as the ROMTag, InitStruct and the routines made it.
    uint32_t seglist = peek32(m, base + 48);
    uint32_t vectors = seglist * 4 + 4 + place(16);
    for (uint32_t n = 0; n < 5; n++) {
        EXPECT_EQ(peek16(m, base - 6 * (n + 1)), 0x4EF9) << n;
        EXPECT_EQ(peek32(m, base - 6 * (n + 1) + 2), vectors + peek16(m, vectors + 2 + 2 * n)) << n;
    }
    EXPECT_EQ(peek16(m, base + 16), 30);          // lib_NegSize: five vectors
    EXPECT_EQ(peek16(m, base + 18), 56);          // lib_PosSize
    EXPECT_EQ(peek8(base + 8), 9);                // NT_LIBRARY
    EXPECT_EQ(text_at(peek32(m, base + 10)), "loadable.library");
    EXPECT_EQ(peek16(m, base + 20), 7);           // lib_Version from the ROMTag
    EXPECT_EQ(peek16(m, base + 22), 3);           // lib_Revision from InitStruct
    EXPECT_EQ(text_at(peek32(m, base + 24)), "loadable 7.3");
    EXPECT_EQ(peek16(m, base + 32), 2);           // Open ran twice
    EXPECT_EQ(peek32(m, base + 36), 0x11111111u);
    EXPECT_EQ(peek32(m, base + 40), 0x22222222u);
    EXPECT_EQ(peek16(m, base + 44), 0x7788);
    EXPECT_EQ(peek16(m, base + 46), 0x5A5A);
    EXPECT_EQ(peek32(m, base + 52), HLE_EXEC_BASE) << "init ran with A6 = ExecBase";

    std::vector<std::string> names = lib_names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "loadable.library"), 1);
    const std::vector<std::string>& log = log_recorder_lines();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "OpenLibrary(\"loadable.library\"): loaded from LIBS:, version 7"),
              1);
    auto loadseg = [](const std::string& l) {
        return l.rfind("dos: LoadSeg(\"LIBS:loadable.library\") DF0 ", 0) == 0;
    };
    EXPECT_EQ(std::count_if(log.begin(), log.end(), loadseg), 1) << "loaded once";
    EXPECT_EQ(m.hle.stub_count, 1);
}

TEST_F(LibsLibrary, ALibraryThatIsNotThereGetsAStub)
{
    boot();
    uint32_t stub = open("missing.library", 0);
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(m.hle.stub_count, 2);
    EXPECT_EQ(m.hle.stub_bases[1], stub);
    EXPECT_EQ(peek32(m, peek32(m, EXEC_THIS_TASK) + PR_RESULT2), 205u) << "IoErr of the LoadSeg";
}

struct BrokenLibrary {
    const char* what;
    void (*patch)(LibsLibrary& t);
    const char* message; // its start
};

const BrokenLibrary broken_libraries[] = {
    {"no ROMTag", [](LibsLibrary& t) { t.code[t.place(8)] = 0; },
     "OpenLibrary(\"loadable.library\"): LIBS:loadable.library has no ROMTag in its first hunk"},
    {"no RTF_AUTOINIT", [](LibsLibrary& t) { t.code[t.place(8) + 10] = 0; },
     "OpenLibrary(\"loadable.library\"): a ROMTag without RTF_AUTOINIT is not implemented"},
    {"vectors without an end", [](LibsLibrary& t) { t.code[t.place(16) + 13] = 2; },
     "OpenLibrary(\"loadable.library\"): the vector table at 0x"},
    {"InitStruct size 3", [](LibsLibrary& t) { t.code[t.place(20)] = 0x30; },
     "InitStruct: source size 3 (exec would Alert)"},
    {"init fails", [](LibsLibrary& t) { t.patch32(t.place(12) + 12, t.place(24)); },
     "OpenLibrary: the init routine of the library at 0x"},
};

struct BrokenLibraries : LibsLibrary, ::testing::WithParamInterface<size_t> {};

TEST_P(BrokenLibraries, EndTheRun)
{
    const BrokenLibrary& r = broken_libraries[GetParam()];
    r.patch(*this);
    boot();
    run_opener();
    EXPECT_EQ(fatal().substr(0, std::string(r.message).size()), r.message) << r.what;
    EXPECT_NE(result(0), 0x600Du);
}

INSTANTIATE_TEST_SUITE_P(Rows, BrokenLibraries, ::testing::Range<size_t>(0, std::size(broken_libraries)));

} // namespace
