// exec's library vectors: the fixed bases of the emulated libraries, the
// libraries on LibList with their Open routines, and stub libraries for the
// ones that are not emulated, whose every vector ends the run with a message
// naming them, so that a program which opens a library it never calls runs.
// A library that is not emulated is loaded from LIBS: and made from its
// ROMTag, as MakeLibrary and InitResident would. A library's 68000 routines
// run through continuations; the dispatcher pops their frames into
// hle_exec_lib_continue.
#include <cstdio>
#include <cstring>

#include "core/machine/amiga.h"
#include "core/machine/mem.h"
#include "core/os/exec.h"
#include "core/os/hle.h"
#include "core/os/dos.h"
#include "core/os/structs.h"
#include "core/os/vectors.h"

constexpr uint8_t LIBF_CHANGED = 2; // lib_Flags: a vector was changed

// A stub is one block: 682 JMP slots into its page, the Library, and its
// name right behind the Library.
constexpr uint32_t STUB_NEGSIZE = 4092;
constexpr uint32_t STUB_POSSIZE = 34;
constexpr uint32_t STUB_BLOCK = STUB_NEGSIZE + STUB_POSSIZE + 64;

// The most vectors whose slots lib_NegSize, a 16-bit field, can cover; a
// table without its end marker this far is not a vector table.
constexpr uint32_t MAX_VECTORS = 0xFFFF / 6;

// Opened without calling any Open routine. dos.library is handed out only
// once DOS has booted.
static const HleVectorTable* const fixed_libraries[] = {
    &hle_exec_vectors, &hle_gfx_vectors,       &hle_intuition_vectors,
    &hle_dos_vectors,  &hle_expansion_vectors, &hle_layers_vectors,
};

static void return_to_caller(Machine& m)
{
    m.cpu.pc = hle_r32(m, m.cpu.a[7]);
    m.cpu.a[7] += 4;
}

void hle_open_count_add(Machine& m, uint32_t base, int delta)
{
    hle_w16(m, base + LIB_OPENCNT, (uint16_t)(hle_r16(m, base + LIB_OPENCNT) + delta));
}

static bool is_stub(Machine& m, uint32_t node)
{
    for (int i = 0; i < m.hle.stub_count && i < HLE_MAX_STUBS; i++)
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
        uint32_t node_name = hle_r32(m, node + LN_NAME);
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
    for (int i = 0; i < h.stub_count && i < HLE_MAX_STUBS; i++) {
        hle_name(m, hle_r32(m, h.stub_bases[i] + LN_NAME), seen);
        if (std::strcmp(seen, name) == 0)
            return h.stub_bases[i];
    }
    if (h.stub_count < 0 || h.stub_count >= HLE_MAX_STUBS) {
        amiga_fatal(m, "OpenLibrary(\"%s\"): all %d stub libraries are in use", name, HLE_MAX_STUBS);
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
    hle_w8(m, base + LN_TYPE, NT_LIBRARY);
    hle_w32(m, base + LN_NAME, hle_string(m, base + STUB_POSSIZE, name));
    hle_w16(m, base + LIB_NEGSIZE, STUB_NEGSIZE);
    hle_w16(m, base + LIB_POSSIZE, STUB_POSSIZE);
    hle_add_tail(m, EXEC_LIBLIST, base);
    h.stub_bases[index] = base;
    h.stub_count++;
    amiga_logf(m, "OpenLibrary(\"%s\"): not emulated; stub library %u, every call is fatal", name, page);
    return base;
}

// The library made from a ROMTag is ready once its init routine has
// returned it: it joins LibList and is opened as any library there. 1 when
// its Open vector runs, 0 when its version is too low (D0 = 0).
static int library_ready(Machine& m, uint32_t base, uint32_t library, uint32_t version,
                         uint32_t caller_a6)
{
    if (!library) {
        amiga_fatal(m, "OpenLibrary: the init routine of the library at 0x%06X failed", base & 0xFFFFFF);
        return 1;
    }
    hle_w8(m, library + LN_TYPE, NT_LIBRARY);
    hle_enqueue(m, EXEC_LIBLIST, library);
    return call_open(m, library, version, caller_a6);
}

// The first ROMTag in a hunk: a match word followed by its own address.
static uint32_t find_romtag(Machine& m, uint32_t hunk, uint32_t size)
{
    for (uint32_t at = hunk; size >= RT_SIZE && at <= hunk + size - RT_SIZE; at += 2)
        if (hle_r16(m, at + RT_MATCHWORD) == RTC_MATCHWORD && hle_r32(m, at + RT_MATCHTAG) == at)
            return at;
    return 0;
}

// The vectors of a table: signed word offsets from the table after a first
// word 0xFFFF, else absolute longwords; each list ends with all ones. The
// count, or -1 for a table that does not end.
static int count_vectors(Machine& m, uint32_t table)
{
    bool relative = hle_r16(m, table) == 0xFFFF;
    for (uint32_t n = 0; n <= MAX_VECTORS; n++) {
        bool end = relative ? hle_r16(m, table + 2 + 2 * n) == 0xFFFF
                            : hle_r32(m, table + 4 * n) == 0xFFFFFFFF;
        if (end)
            return (int)n;
    }
    return -1;
}

static uint32_t vector_target(Machine& m, uint32_t table, uint32_t n)
{
    if (hle_r16(m, table) == 0xFFFF)
        return table + (uint32_t)(int32_t)(int16_t)hle_r16(m, table + 2 + 2 * n);
    return hle_r32(m, table + 4 * n);
}

// exec's InitStruct on the memory from base. A command byte: bits 7-6 what
// to do, bits 5-4 the item size, bits 3-0 the count less one:
//   00 copy count items here    01 write one item count times here
//   10 offset byte, then copy   11 24-bit offset, then copy
// A table ends at a command byte 0; unmapped memory reads as one.
static void init_struct(Machine& m, uint32_t table, uint32_t base)
{
    static const uint32_t sizes[3] = {4, 2, 1};
    uint32_t src = table;
    uint32_t dest = base;
    for (;;) {
        src = (src + 1) & ~1u;
        uint8_t command = hle_r8(m, src++);
        if (!command)
            return;
        uint32_t kind = command >> 6;
        uint32_t size_code = command >> 4 & 3;
        uint32_t count = (command & 15) + 1u;
        if (size_code == 3) {
            amiga_fatal(m, "InitStruct: source size 3 (exec would Alert)");
            return;
        }
        uint32_t size = sizes[size_code];
        if (kind == 2) {
            dest = base + hle_r8(m, src++);
        } else if (kind == 3) {
            dest = base + ((uint32_t)hle_r8(m, src) << 16 | (uint32_t)hle_r8(m, src + 1) << 8 |
                           hle_r8(m, src + 2));
            src += 3;
        }
        auto item = [&]() {
            if (size > 1)
                src = (src + 1) & ~1u;
            uint32_t value = size == 4 ? hle_r32(m, src) : size == 2 ? hle_r16(m, src) : hle_r8(m, src);
            src += size;
            return value;
        };
        uint32_t value = kind == 1 ? item() : 0;
        for (uint32_t i = 0; i < count; i++, dest += size) {
            if (kind != 1)
                value = item();
            if (size == 4)
                hle_w32(m, dest, value);
            else if (size == 2)
                hle_w16(m, dest, (uint16_t)value);
            else
                hle_w8(m, dest, (uint8_t)value);
        }
    }
}

// A library loaded from LIBS: made from the ROMTag in its first hunk, then
// its init routine called; 1 when 68000 code runs next, 0 when the call is
// done (D0 = 0 for a version too low, or the run has ended).
static int make_library(Machine& m, const char* name, uint32_t seglist, uint32_t version)
{
    CpuState& cpu = m.cpu;
    cpu.d[0] = 0;
    uint32_t segment = seglist << 2;
    uint32_t allocation = hle_r32(m, segment - 4);
    uint32_t tag = find_romtag(m, segment + 4, allocation >= 8 ? allocation - 8 : 0);
    if (!tag) {
        amiga_fatal(m, "OpenLibrary(\"%s\"): LIBS:%s has no ROMTag in its first hunk", name, name);
        return 0;
    }
    if (!(hle_r8(m, tag + RT_FLAGS) & RTF_AUTOINIT)) {
        amiga_fatal(m, "OpenLibrary(\"%s\"): a ROMTag without RTF_AUTOINIT is not implemented", name);
        return 0;
    }
    // With RTF_AUTOINIT a Resident's rt_Init names four longwords: the data
    // size, the vector table, the InitStruct table and the init routine.
    uint32_t init = hle_r32(m, tag + RT_INIT);
    uint32_t data_size = hle_r32(m, init);
    uint32_t vectors = hle_r32(m, init + 4);
    uint32_t structure = hle_r32(m, init + 8);
    uint32_t init_routine = hle_r32(m, init + 12);
    int count = count_vectors(m, vectors);
    if (count < 0) {
        amiga_fatal(m, "OpenLibrary(\"%s\"): the vector table at 0x%06X does not end", name,
                    vectors & 0xFFFFFF);
        return 0;
    }
    uint32_t negsize = 6 * (uint32_t)count;
    uint64_t total = (uint64_t)negsize + data_size;
    uint32_t block = total <= 0xFFFFFFFF ? hle_alloc(m, (uint32_t)total, MEMF_PUBLIC | MEMF_CLEAR, 0) : 0;
    if (!block) {
        amiga_fatal(m, "OpenLibrary(\"%s\"): no memory for the library", name);
        return 0;
    }
    uint32_t base = block + negsize;
    for (uint32_t n = 0; n < (uint32_t)count; n++) {
        hle_w16(m, base - 6 * (n + 1), JMP_ABSOLUTE);
        hle_w32(m, base - 6 * (n + 1) + 2, vector_target(m, vectors, n));
    }
    if (structure)
        init_struct(m, structure, base);
    if (m.fatal)
        return 0;
    hle_w16(m, base + LIB_NEGSIZE, (uint16_t)(negsize & 0xFFFE));
    hle_w16(m, base + LIB_POSSIZE, (uint16_t)data_size);
    if (!hle_r8(m, base + LN_TYPE))
        hle_w8(m, base + LN_TYPE, hle_r8(m, tag + RT_TYPE));
    if (!hle_r32(m, base + LN_NAME))
        hle_w32(m, base + LN_NAME, hle_r32(m, tag + RT_NAME));
    if (!hle_r16(m, base + LIB_VERSION))
        hle_w16(m, base + LIB_VERSION, hle_r8(m, tag + RT_VERSION));
    if (!hle_r32(m, base + LIB_IDSTRING))
        hle_w32(m, base + LIB_IDSTRING, hle_r32(m, tag + RT_IDSTRING));
    amiga_log_limited(m, LOG_KIND_LIBRARY, "OpenLibrary(\"%s\"): loaded from LIBS:, version %u",
                      name, hle_r16(m, base + LIB_VERSION));
    if (!init_routine)
        return library_ready(m, base, base, version, cpu.a[6]);
    HleFrame frame{};
    frame.kind = HLE_FRAME_LIBOPEN;
    frame.stage = 0;
    frame.node = base;
    frame.save[0] = version;
    frame.save[1] = cpu.a[6];
    if (hle_call(m, frame, init_routine)) {
        cpu.d[0] = base;
        cpu.a[0] = seglist;
        cpu.a[6] = HLE_EXEC_BASE;
    }
    return 1;
}

// OpenLibrary: A1 name, D0 version.
static int open_library(Machine& m, uint32_t version)
{
    CpuState& cpu = m.cpu;
    for (const HleVectorTable* lib : fixed_libraries) {
        if (lib->base == HLE_DOS_BASE && !m.hle.dos_up)
            continue;
        if (hle_strcmp(m, cpu.a[1], lib->name) == 0) {
            cpu.d[0] = 0;
            if (hle_r16(m, lib->base + LIB_VERSION) >= version) {
                hle_open_count_add(m, lib->base, 1);
                cpu.d[0] = lib->base;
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
    if (m.hle.dos_up) {
        char path[80];
        std::snprintf(path, sizeof path, "LIBS:%s", name);
        uint32_t seglist = hle_dos_loadseg(m, path);
        if (m.fatal)
            return 0;
        if (seglist)
            return make_library(m, name, seglist, version);
    }
    if (uint32_t stub = stub_library(m, name)) {
        hle_open_count_add(m, stub, 1);
        cpu.d[0] = stub;
    }
    return 0;
}

// SetFunction: A1 library, A0 offset (its low word, signed), D0 the new
// function; D0 = the old one.
void exec_vec_set_function(Machine& m)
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
    // exec's slots below slow RAM are answered by the memory map and stay as built.
    if (!mem_ram(m, slot + 2)) {
        amiga_fatal(m, "exec SetFunction: library 0x%06X offset %d has its slot outside RAM",
                    cpu.a[1] & 0xFFFFFF, offset);
        return;
    }
    hle_w32(m, slot + 2, cpu.d[0]);
    hle_w8(m, cpu.a[1] + LIB_FLAGS, hle_r8(m, cpu.a[1] + LIB_FLAGS) | LIBF_CHANGED);
    cpu.d[0] = old;
}

// FindResident: only dos.library's ROMTag, which a bootblock starts DOS from.
void exec_vec_find_resident(Machine& m)
{
    char name[64];
    hle_name(m, m.cpu.a[1], name);
    if (std::strcmp(name, "dos.library") != 0) {
        amiga_fatal(m, "FindResident(\"%s\") is not implemented", name);
        return;
    }
    m.cpu.d[0] = HLE_DOS_ROMTAG;
}

int exec_vec_old_open_library(Machine& m)
{
    return open_library(m, 0);
}

void exec_vec_close_library(Machine& m)
{
    if (m.cpu.a[1])
        hle_open_count_add(m, m.cpu.a[1], -1);
}

int exec_vec_open_library(Machine& m)
{
    return open_library(m, m.cpu.d[0]);
}

void hle_exec_lib_continue(Machine& m, const HleFrame& frame)
{
    switch (frame.stage) {
    case 0: // the init routine returned the library, or 0
        if (!library_ready(m, frame.node, m.cpu.d[0], frame.save[0], frame.save[1])) {
            m.cpu.a[6] = frame.save[1];
            return_to_caller(m);
        }
        break;
    case 1: // Open returned: its D0 goes to the caller
        m.cpu.a[6] = frame.save[1];
        return_to_caller(m);
        break;
    default:
        amiga_fatal(m, "library open continuation at stage %d", frame.stage);
        break;
    }
}
