// exec's library vectors: the fixed bases of the emulated libraries, the
// libraries on LibList with their Open routines, and stub libraries for the
// ones that are not emulated, whose every vector ends the run with a message
// naming them, so that a program which opens a library it never calls runs.
// A library's 68000 routines run through continuations; the dispatcher pops
// their frames into hle_exec_lib_continue.
#include <cstring>

#include "core/machine/amiga.h"
#include "core/os/hle.h"

// Library fields beyond the Node.
constexpr uint32_t LIB_FLAGS = 14;   // lib_Flags
constexpr uint32_t LIB_NEGSIZE = 16; // lib_NegSize
constexpr uint32_t LIB_POSSIZE = 18; // lib_PosSize
constexpr uint32_t LIB_VERSION = 20; // lib_Version
constexpr uint32_t LIB_OPENCNT = 32; // lib_OpenCnt
constexpr uint8_t LIBF_CHANGED = 2;
constexpr uint8_t NT_LIBRARY = 9;
constexpr uint16_t JMP_ABSOLUTE = 0x4EF9;

// A stub is one block: 682 JMP slots into its page, the Library, and its
// name right behind the Library.
constexpr int MAX_STUBS = 7;
constexpr uint32_t STUB_NEGSIZE = 4092;
constexpr uint32_t STUB_POSSIZE = 34;
constexpr uint32_t STUB_BLOCK = STUB_NEGSIZE + STUB_POSSIZE + 64;

// A guest list that loops back on itself would keep a walk going for ever;
// no list of a running system comes near this many nodes.
constexpr int LIST_WALK_LIMIT = 0x10000;

struct FixedLibrary {
    const char* name; // ln_Name
    uint32_t base;    // its base in the system image
};

// Opened without calling any Open routine. dos.library is handed out only
// once DOS has booted.
static const FixedLibrary fixed_libraries[] = {
    {"exec.library", HLE_EXEC_BASE},           {"graphics.library", HLE_GFX_BASE},
    {"intuition.library", HLE_INTUITION_BASE}, {"dos.library", HLE_DOS_BASE},
    {"expansion.library", HLE_EXPANSION_BASE}, {"layers.library", HLE_LAYERS_BASE},
};

static void return_to_caller(Machine& m)
{
    m.cpu.pc = hle_r32(m, m.cpu.a[7]);
    m.cpu.a[7] += 4;
}

static void add_open_count(Machine& m, uint32_t base, int delta)
{
    hle_w16(m, base + LIB_OPENCNT, (uint16_t)(hle_r16(m, base + LIB_OPENCNT) + delta));
}

static bool is_stub(Machine& m, uint32_t node)
{
    for (int i = 0; i < m.hle.stub_count && i < MAX_STUBS; i++)
        if (m.hle.stub_bases[i] == node)
            return true;
    return false;
}

// The library on LibList named name, stubs passed over; 0 when none, or
// after the fatal for a list that does not end.
static uint32_t find_library(Machine& m, const char* name)
{
    char seen[64];
    uint32_t node = hle_r32(m, EXEC_LIBLIST);
    for (int steps = 0; hle_r32(m, node); steps++) {
        if (steps == LIST_WALK_LIMIT) {
            amiga_fatal(m, "exec list at 0x%06X does not end", EXEC_LIBLIST);
            return 0;
        }
        uint32_t node_name = hle_r32(m, node + 10);
        if (node_name && !is_stub(m, node)) {
            hle_name(m, node_name, seen);
            if (std::strcmp(seen, name) == 0)
                return node;
        }
        node = hle_r32(m, node);
    }
    return 0;
}

// A library that is ready to be opened: its Open vector is called with the
// version asked for, 1 returned, and the continuation returns Open's D0 to
// the caller. 0 (with D0 = 0) when its version is too low.
static int call_open(Machine& m, uint32_t library, uint32_t version, uint32_t caller_a6)
{
    if (hle_r16(m, library + LIB_VERSION) < version) {
        m.cpu.d[0] = 0;
        return 0;
    }
    HleFrame frame{};
    frame.kind = HLE_FRAME_LIBOPEN;
    frame.stage = 1;
    frame.node = library;
    frame.save[0] = version;
    frame.save[1] = caller_a6;
    if (hle_call(m, frame, library - 6)) {
        m.cpu.d[0] = version;
        m.cpu.a[6] = library;
    }
    return 1;
}

// A stub library of the name, made on first use.
static uint32_t stub_library(Machine& m, const char* name)
{
    HleState& h = m.hle;
    char seen[64];
    for (int i = 0; i < h.stub_count && i < MAX_STUBS; i++) {
        hle_name(m, hle_r32(m, h.stub_bases[i] + 10), seen);
        if (std::strcmp(seen, name) == 0)
            return h.stub_bases[i];
    }
    if (h.stub_count < 0 || h.stub_count >= MAX_STUBS) {
        amiga_fatal(m, "OpenLibrary(\"%s\"): all %d stub libraries are in use", name, MAX_STUBS);
        return 0;
    }
    uint32_t block = hle_alloc(m, STUB_BLOCK, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!block) {
        amiga_fatal(m, "OpenLibrary(\"%s\"): no memory for a stub library", name);
        return 0;
    }
    int index = h.stub_count;
    uint32_t page = HLE_PAGE_STUB + (uint32_t)index;
    uint32_t base = block + STUB_NEGSIZE;
    hle_jump_table(m, base, STUB_NEGSIZE, page);
    hle_w8(m, base + 8, NT_LIBRARY);
    hle_w32(m, base + 10, hle_string(m, base + STUB_POSSIZE, name));
    hle_w16(m, base + LIB_NEGSIZE, STUB_NEGSIZE);
    hle_w16(m, base + LIB_POSSIZE, STUB_POSSIZE);
    hle_add_tail(m, EXEC_LIBLIST, base);
    h.stub_bases[index] = base;
    h.stub_count++;
    amiga_logf(m, "OpenLibrary(\"%s\"): not emulated; stub library %u, every call is fatal", name, page);
    return base;
}

// OpenLibrary: A1 name, D0 version.
static int open_library(Machine& m, uint32_t version)
{
    CpuState& cpu = m.cpu;
    for (const FixedLibrary& lib : fixed_libraries) {
        if (lib.base == HLE_DOS_BASE && !m.hle.dos_up)
            continue;
        if (hle_strcmp(m, cpu.a[1], lib.name) == 0) {
            cpu.d[0] = 0;
            if (hle_r16(m, lib.base + LIB_VERSION) >= version) {
                add_open_count(m, lib.base, 1);
                cpu.d[0] = lib.base;
            }
            return 0;
        }
    }
    char name[64];
    hle_name(m, cpu.a[1], name);
    uint32_t found = find_library(m, name);
    if (found)
        return call_open(m, found, version, cpu.a[6]);
    cpu.d[0] = 0;
    if (m.fatal)
        return 0;
    if (uint32_t stub = stub_library(m, name)) {
        add_open_count(m, stub, 1);
        cpu.d[0] = stub;
    }
    return 0;
}

// SetFunction: A1 library, A0 offset (its low word, signed), D0 the new
// function; D0 = the old one.
static void set_function(Machine& m)
{
    CpuState& cpu = m.cpu;
    int16_t offset = (int16_t)(cpu.a[0] & 0xFFFF);
    uint32_t slot = cpu.a[1] + (uint32_t)(int32_t)offset;
    uint32_t old = hle_r32(m, slot + 2);
    if (hle_r16(m, slot) != JMP_ABSOLUTE || old == 0) {
        amiga_fatal(m, "exec SetFunction: library 0x%06X offset %d is not a JMP slot", cpu.a[1] & 0xFFFFFF,
                    offset);
        return;
    }
    hle_w32(m, slot + 2, cpu.d[0]);
    hle_w8(m, cpu.a[1] + LIB_FLAGS, hle_r8(m, cpu.a[1] + LIB_FLAGS) | LIBF_CHANGED);
    cpu.d[0] = old;
}

// FindResident: only dos.library's ROMTag, which a bootblock starts DOS from.
static void find_resident(Machine& m)
{
    char name[64];
    hle_name(m, m.cpu.a[1], name);
    if (std::strcmp(name, "dos.library") != 0) {
        amiga_fatal(m, "FindResident(\"%s\") is not implemented", name);
        return;
    }
    m.cpu.d[0] = HLE_DOS_ROMTAG;
}

int hle_exec_lib_call(Machine& m, uint32_t offset)
{
    switch (offset) {
    case 96: // FindResident
        find_resident(m);
        return 0;
    case 408: // OldOpenLibrary
        return open_library(m, 0);
    case 414: // CloseLibrary
        if (m.cpu.a[1])
            add_open_count(m, m.cpu.a[1], -1);
        return 0;
    case 420: // SetFunction
        set_function(m);
        return 0;
    case 552: // OpenLibrary
        return open_library(m, m.cpu.d[0]);
    default:
        return -1;
    }
}

void hle_exec_lib_continue(Machine& m, const HleFrame& frame)
{
    switch (frame.stage) {
    case 1: // Open returned: its D0 goes to the caller
        m.cpu.a[6] = frame.save[1];
        return_to_caller(m);
        break;
    default:
        amiga_fatal(m, "library open continuation at stage %d", frame.stage);
        break;
    }
}
