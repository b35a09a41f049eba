// The system image: the AmigaOS structures that a bootblock expects to find,
// laid out in cleared RAM at every boot. The layout is fixed; programs see
// these addresses, and the order of the steps fixes the order of LibList
// and DeviceList.
#include <algorithm>

#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/build.h"
#include "core/os/structs.h"
#include "core/os/vectors.h"

const uint32_t hle_td_units[4] = {0xC02A80, 0xC02AC0, 0xC02B80, 0xC02BC0};

// Interrupt numbers whose IntVects entry owns a server list: PORTS, COPER,
// VERTB, EXTER and INTEN (the NMI).
static const int hle_server_bits[5] = {3, 4, 5, 13, 15};
constexpr uint32_t SERVER_LISTS = 0xC02B00; // five Lists, 16 bytes apart

// The system copper list at chip 0x420: bitplane 1 and the sprites pointed at
// harmless data, then a jump to COP2LC, which graphics sets every frame.
static const uint16_t hle_copinit[44] = {
    0x00E0, 0x0000, 0x00E2, 0x0000, // BPL1PT = 0
    0x0120, 0x0000, 0x0122, 0x0C80, // SPR0PT = 0x000C80
    0x0124, 0x0000, 0x0126, 0x0478, // SPR1PT-SPR7PT = the blank sprite
    0x0128, 0x0000, 0x012A, 0x0478,
    0x012C, 0x0000, 0x012E, 0x0478,
    0x0130, 0x0000, 0x0132, 0x0478,
    0x0134, 0x0000, 0x0136, 0x0478,
    0x0138, 0x0000, 0x013A, 0x0478,
    0x013C, 0x0000, 0x013E, 0x0478,
    0x0C01, 0xFFFE,                 // wait for line 12
    0x008A, 0x0000,                 // COPJMP2
    0xFFFE, 0xFFFF,                 // move to 0x1FE: no effect
    0xFFFF, 0xFFFE,                 // end of list
};
constexpr uint32_t COPINIT = 0x000420;
constexpr uint32_t BLANK_SPRITE = 0x000478;

const HleVectorTable hle_expansion_vectors = {"expansion.library", HLE_PAGE_STUB, HLE_EXPANSION_BASE,
                                              150, {}};

// Only the slots in slow RAM are written: exec's deepest ones lie below it,
// where the memory map answers them.
void hle_build_library(Machine& m, const HleLibrary& lib)
{
    const HleVectorTable& t = lib.vectors;
    hle_jump_table(m, t.base, std::min<uint32_t>(t.negsize, t.base - SLOW_BASE), t.page);
    hle_string(m, lib.name, t.name);
    hle_w8(m, t.base + LN_TYPE, lib.type);
    hle_w32(m, t.base + LN_NAME, lib.name);
    hle_w16(m, t.base + LIB_NEGSIZE, t.negsize);
    hle_w16(m, t.base + LIB_POSSIZE, lib.possize);
    hle_w16(m, t.base + LIB_VERSION, lib.version);
    hle_w16(m, t.base + LIB_REVISION, lib.revision);
}

void hle_build_interrupt(Machine& m, uint32_t node, uint8_t type, int8_t pri, uint32_t data,
                         uint32_t code)
{
    hle_w8(m, node + LN_TYPE, type);
    hle_w8(m, node + LN_PRI, (uint8_t)pri);
    hle_w32(m, node + IS_DATA, data);
    hle_w32(m, node + IS_CODE, code);
}

// A MsgPort's node type and its empty message list.
static void build_port(Machine& m, uint32_t port)
{
    hle_w8(m, port + LN_TYPE, NT_MSGPORT);
    hle_new_list(m, port + MP_MSGLIST, NT_MESSAGE);
}

static void build_vectors(Machine& m)
{
    for (uint32_t n = 2; n < 64; n++)
        hle_w32(m, 4 * n, 0xF0F000 + 4 * n);
    hle_w32(m, 4, HLE_EXEC_BASE);
}

// The words from +34 to +82 add up to 0xFFFF.
static void exec_checksum(Machine& m)
{
    uint16_t sum = 0;
    for (uint32_t off = 34; off <= 80; off += 2)
        sum = (uint16_t)(sum + hle_r16(m, HLE_EXEC_BASE + off));
    hle_w16(m, HLE_EXEC_BASE + 82, (uint16_t)~sum);
}

static void build_exec(Machine& m)
{
    constexpr uint32_t e = HLE_EXEC_BASE;
    hle_build_library(m, {hle_exec_vectors, 588, NT_LIBRARY, 34, 2, 0xC02C00});
    hle_w8(m, e + LIB_FLAGS, 4);
    hle_w16(m, e + LIB_OPENCNT, 2);
    hle_w32(m, e + 38, ~e);            // ChkBase
    hle_w32(m, e + 54, 0xC80000);      // SysStkUpper
    hle_w32(m, e + 58, 0xC7E800);      // SysStkLower
    hle_w32(m, e + 62, 0x080000);      // MaxLocMem
    hle_w32(m, e + 78, 0xC80000);      // MaxExtMem
    exec_checksum(m);
    hle_w32(m, e + 276, HLE_BOOT_TASK); // ThisTask
    hle_w16(m, e + 288, 16);           // Quantum
    hle_w8(m, e + 294, 0xFF);          // IDNestCnt -1: interrupts enabled
    hle_w8(m, e + 295, 0xFF);          // TDNestCnt -1: multitasking on
    hle_w32(m, e + 316, 0xFFFF);       // TaskSigAlloc
    hle_w16(m, e + 320, 0x8000);       // TaskTrapAlloc
    hle_new_list(m, e + 322, NT_MEMORY);   // MemList
    hle_new_list(m, e + 336, NT_RESOURCE); // ResourceList
    hle_new_list(m, e + 350, NT_DEVICE);   // DeviceList
    hle_new_list(m, e + 364, NT_INTERRUPT); // IntrList
    hle_new_list(m, e + 378, NT_LIBRARY);  // LibList
    hle_new_list(m, e + 392, NT_MSGPORT);  // PortList
    hle_new_list(m, e + 406, NT_TASK);     // TaskReady
    hle_new_list(m, e + 420, NT_TASK);     // TaskWait
    hle_w8(m, e + 530, 50);            // VBlankFrequency
    hle_w8(m, e + 531, 50);            // PowerSupplyFrequency
    hle_new_list(m, e + 532, NT_SIGNALSEM); // SemaphoreList
    hle_add_tail(m, EXEC_LIBLIST, e);
}

static void build_expansion(Machine& m)
{
    hle_build_library(m, {hle_expansion_vectors, 456, NT_LIBRARY, 34, 1, 0xC02CA0});
    hle_add_tail(m, EXEC_LIBLIST, HLE_EXPANSION_BASE);
    m.hle.stub_bases[0] = HLE_EXPANSION_BASE;
    m.hle.stub_count = 1;
}

static void build_server_lists(Machine& m)
{
    for (int i = 0; i < 5; i++) {
        uint32_t list = SERVER_LISTS + 16 * (uint32_t)i;
        uint32_t vector = EXEC_INTVECTS + IV_SIZE * (uint32_t)hle_server_bits[i];
        hle_new_list(m, list, NT_INTERRUPT);
        hle_w32(m, vector + IV_DATA, list);
        hle_w32(m, vector + IV_CODE, HLE_SERVER_CHAIN);
    }
}

static void build_task(Machine& m)
{
    hle_w8(m, HLE_BOOT_TASK + LN_TYPE, NT_TASK);
    hle_w8(m, HLE_BOOT_TASK + TC_STATE, TS_RUN);
    hle_w32(m, HLE_BOOT_TASK + TC_SIGALLOC, 0xFFFF);
}

static void build_graphics(Machine& m)
{
    constexpr uint32_t g = HLE_GFX_BASE;
    hle_build_library(m, {hle_gfx_vectors, 328, NT_LIBRARY, 34, 1, 0xC02C20});
    hle_add_tail(m, EXEC_LIBLIST, g);
    hle_w32(m, g + 38, COPINIT);  // copinit
    hle_w16(m, g + 206, 4);       // DisplayFlags: PAL
    hle_w16(m, g + 212, 311);     // MaxDisplayRow
    hle_w16(m, g + 214, 465);     // MaxDisplayColumn
    hle_w16(m, g + 216, 256);     // NormalDisplayRows
    hle_w16(m, g + 218, 640);     // NormalDisplayColumns
    hle_w16(m, g + 220, 1226);    // NormalDPMX
    hle_w16(m, g + 222, 1299);    // NormalDPMY
    hle_w16(m, g + 232, 16285);   // MicrosPerLine
    hle_w16(m, g + 234, 48);      // MinDisplayColumn
    for (uint32_t i = 0; i < 44; i++)
        hle_w16(m, COPINIT + 2 * i, hle_copinit[i]);
    hle_w32(m, BLANK_SPRITE, 0xFE00FF00);
    m.copper.cop1lc = COPINIT;
    // The vertical-blank server is the Interrupt inside GfxBase.
    uint32_t server = g + 74;
    hle_w8(m, server + LN_PRI, 10);
    hle_w32(m, server + IS_DATA, g);
    hle_w32(m, server + IS_CODE, HLE_VERTB_SERVER);
    hle_enqueue(m, SERVER_LISTS + 0x20, server);
    hle_w32(m, EXEC_INTVECTS + IV_SIZE * 6 + IV_DATA, g); // BLIT, no code
}

static void build_cia_servers(Machine& m)
{
    constexpr uint32_t ports = 0xC02D40;
    constexpr uint32_t exter = 0xC02D60;
    hle_build_interrupt(m, ports, NT_INTERRUPT, 0, 0, HLE_PORTS_SERVER);
    hle_enqueue(m, SERVER_LISTS + 0x00, ports);
    hle_build_interrupt(m, exter, NT_INTERRUPT, 0, 0, HLE_EXTER_SERVER);
    hle_enqueue(m, SERVER_LISTS + 0x30, exter);
}

static void build_input(Machine& m)
{
    hle_build_library(m, {hle_input_vectors, 34, NT_DEVICE, 0, 0, 0xC02C60});
    hle_add_tail(m, EXEC_DEVICELIST, HLE_INPUT_BASE);
    hle_new_list(m, HLE_INPUT_HANDLERS, NT_INTERRUPT);
}

static void build_trackdisk(Machine& m)
{
    hle_build_library(m, {hle_td_vectors, 64, NT_DEVICE, 0, 0, 0xC02C40});
    hle_add_tail(m, EXEC_DEVICELIST, HLE_TD_BASE);
    for (uint32_t unit : hle_td_units)
        build_port(m, unit);
}

static void build_intuition(Machine& m)
{
    hle_build_library(m, {hle_intuition_vectors, 80, NT_LIBRARY, 34, 0, 0xC02C80});
    hle_add_tail(m, EXEC_LIBLIST, HLE_INTUITION_BASE);
    hle_int_build(m);
}

// The bootblock's IOExtTD and its reply port, signalling the boot task.
static void build_boot_request(Machine& m)
{
    build_port(m, HLE_BOOT_PORT);
    hle_w32(m, HLE_BOOT_PORT + MP_SIGTASK, HLE_BOOT_TASK);
    hle_w8(m, HLE_BOOT_REQUEST + LN_TYPE, NT_REPLYMSG);
    hle_w32(m, HLE_BOOT_REQUEST + MN_REPLYPORT, HLE_BOOT_PORT);
    hle_w16(m, HLE_BOOT_REQUEST + MN_LENGTH, 56);            // an IOExtTD
    hle_w32(m, HLE_BOOT_REQUEST + IO_DEVICE, HLE_TD_BASE);
    hle_w32(m, HLE_BOOT_REQUEST + IO_UNIT, hle_td_units[0]); // DF0
}

void hle_build(Machine& m)
{
    build_vectors(m);
    build_exec(m);
    build_expansion(m);
    build_server_lists(m);
    build_task(m);
    build_graphics(m);
    build_cia_servers(m);
    build_input(m);
    build_trackdisk(m);
    hle_layers_build(m);
    hle_audio_build(m);
    build_intuition(m);
    build_boot_request(m);
    hle_dos_build(m);
    hle_mem_init(m);
}
