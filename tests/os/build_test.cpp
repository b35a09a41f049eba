// The system image as a bootblock finds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/os/hle.h"
#include "tests/support/machine_fixture.h"

namespace {

struct SystemImage : ::testing::Test {
    MachinePtr m = make_machine();
    void SetUp() override { hle_build(*m); }

    uint8_t peek8(uint32_t address) const { return (uint8_t)(peek16(*m, address & ~1u) >> (address & 1 ? 0 : 8)); }

    std::string string_at(uint32_t address) const
    {
        std::string s;
        for (uint8_t c; (c = peek8(address)) != 0 && s.size() < 64; address++)
            s += (char)c;
        return s;
    }

    // The nodes of an exec List, head to tail.
    std::vector<uint32_t> nodes(uint32_t list) const
    {
        std::vector<uint32_t> out;
        for (uint32_t n = peek32(*m, list); peek32(*m, n) && out.size() < 32; n = peek32(*m, n))
            out.push_back(n);
        return out;
    }

    std::vector<std::string> names(uint32_t list) const
    {
        std::vector<std::string> out;
        for (uint32_t n : nodes(list))
            out.push_back(string_at(peek32(*m, n + 10)));
        return out;
    }
};

struct Base {
    const char* name;
    uint32_t base, page, slots;
    uint16_t negsize, possize;
    uint8_t type;
    uint16_t version, revision;
};

// exec's slots past the 105 in slow RAM are the memory map's.
const Base bases[] = {
    {"exec.library", 0xC00276, 0, 105, 720, 588, 9, 34, 2},
    {"expansion.library", 0xC03496, 8, 25, 150, 456, 9, 34, 1},
    {"graphics.library", 0xC0228E, 1, 148, 888, 328, 9, 34, 1},
    {"layers.library", 0xC03A2E, 6, 29, 174, 34, 9, 34, 0},
    {"intuition.library", 0xC032D4, 4, 78, 468, 80, 9, 34, 0},
    {"input.device", 0xC02E24, 3, 6, 36, 34, 3, 0, 0},
    {"trackdisk.device", 0xC02A24, 2, 6, 36, 64, 3, 0, 0},
    {"audio.device", 0xC03924, 7, 6, 36, 34, 3, 34, 0},
    {"dos.library", 0xC03E5A, 5, 143, 858, 54, 9, 34, 0},
};

TEST_F(SystemImage, ExceptionVectorsPointIntoPageFifteenAndVectorOneIsExecBase)
{
    EXPECT_EQ(peek32(*m, 0), 0u);
    EXPECT_EQ(peek32(*m, 4), 0xC00276u);
    for (uint32_t n = 2; n < 64; n++)
        EXPECT_EQ(peek32(*m, 4 * n), 0xF0F000 + 4 * n) << n;
}

TEST_F(SystemImage, EveryJumpSlotLeadsToItsPageAtItsOwnOffset)
{
    for (const Base& b : bases) {
        for (uint32_t k = 6; k <= 6 * b.slots; k += 6) {
            ASSERT_EQ(peek16(*m, b.base - k), 0x4EF9) << b.name << " -" << k;
            uint32_t target = peek32(*m, b.base - k + 2);
            EXPECT_EQ(target - HLE_BASE < HLE_SIZE, true) << b.name;
            EXPECT_EQ(target >> 12 & 0x1F, b.page) << b.name << " -" << k;
            EXPECT_EQ(target & 0xFFF, k) << b.name << " -" << k;
        }
    }
    EXPECT_EQ(peek32(*m, 0xC00276 - 4), 0xF00006u);
    EXPECT_EQ(peek16(*m, 0xC00000), 0x4EF9);
    EXPECT_EQ(peek32(*m, 0xC00002), 0xF00276u);
}

TEST_F(SystemImage, LibraryAndDeviceBasesCarryTheirFields)
{
    for (const Base& b : bases) {
        EXPECT_EQ(peek16(*m, b.base + 8) >> 8, b.type) << b.name;
        EXPECT_EQ(string_at(peek32(*m, b.base + 10)), b.name);
        EXPECT_EQ(peek16(*m, b.base + 16), b.negsize) << b.name;
        EXPECT_EQ(peek16(*m, b.base + 18), b.possize) << b.name;
        EXPECT_EQ(peek16(*m, b.base + 20), b.version) << b.name;
        EXPECT_EQ(peek16(*m, b.base + 22), b.revision) << b.name;
    }
    EXPECT_EQ(peek8(0xC00276 + 14), 4);  // exec lib_Flags
    EXPECT_EQ(peek16(*m, 0xC00276 + 32), 2); // exec lib_OpenCnt
    EXPECT_EQ(m->hle.stub_count, 1);
    EXPECT_EQ(m->hle.stub_bases[0], 0xC03496u);
}

TEST_F(SystemImage, LibListAndDeviceListHoldTheBasesInBuildOrder)
{
    std::vector<std::string> libs = {"exec.library", "expansion.library", "graphics.library",
                                     "layers.library", "intuition.library"};
    std::vector<std::string> devices = {"input.device", "trackdisk.device", "audio.device"};
    EXPECT_EQ(names(EXEC_LIBLIST), libs); // dos.library joins only when DOS boots
    EXPECT_EQ(names(EXEC_DEVICELIST), devices);
    for (uint32_t list : {EXEC_LIBLIST, EXEC_DEVICELIST}) {
        std::vector<uint32_t> n = nodes(list);
        EXPECT_EQ(peek32(*m, list + 8), n.back()); // lh_TailPred
        EXPECT_EQ(peek32(*m, n.front() + 4), list);
    }
}

TEST_F(SystemImage, ExecBaseChecksumAndFields)
{
    uint16_t sum = 0;
    for (uint32_t off = 34; off <= 82; off += 2)
        sum = (uint16_t)(sum + peek16(*m, 0xC00276 + off));
    EXPECT_EQ(sum, 0xFFFF);
    struct Field {
        uint32_t offset, value;
        int bytes;
    } fields[] = {
        {38, 0xFF3FFD89, 4}, {54, 0xC80000, 4}, {58, 0xC7E800, 4},  {62, 0x080000, 4},
        {78, 0xC80000, 4},   {276, 0xC01570, 4}, {288, 16, 2},       {294, 0xFFFF, 2},
        {296, 0, 2},         {316, 0xFFFF, 4},   {320, 0x8000, 2},   {530, 0x3232, 2},
    };
    for (const Field& f : fields) {
        uint32_t got = f.bytes == 4 ? peek32(*m, 0xC00276 + f.offset) : peek16(*m, 0xC00276 + f.offset);
        EXPECT_EQ(got, f.value) << "+" << f.offset;
    }
    struct ListType {
        uint32_t offset;
        uint8_t type;
    } lists[] = {{322, 10}, {336, 8}, {350, 3}, {364, 2}, {378, 9},
                 {392, 4},  {406, 1}, {420, 1}, {532, 15}};
    for (const ListType& l : lists) {
        uint32_t list = 0xC00276 + l.offset;
        EXPECT_EQ(peek8(list + 12), l.type) << "+" << l.offset;
        EXPECT_EQ(peek32(*m, list + 4), 0u);
    }
    for (uint32_t empty : {336u, 364u, 392u, 406u, 420u, 532u})
        EXPECT_TRUE(nodes(0xC00276 + empty).empty()) << "+" << empty;
}

TEST_F(SystemImage, InterruptVectorsAndServerChains)
{
    struct Server {
        int bit;
        uint32_t list;
        std::vector<uint32_t> servers;
    } chains[] = {
        {3, 0xC02B00, {0xC02D40}}, {4, 0xC02B10, {}}, {5, 0xC02B20, {0xC022D8}},
        {13, 0xC02B30, {0xC02D60}}, {15, 0xC02B40, {}},
    };
    for (const Server& s : chains) {
        uint32_t vector = EXEC_INTVECTS + 12 * (uint32_t)s.bit;
        EXPECT_EQ(peek32(*m, vector), s.list) << s.bit;
        EXPECT_EQ(peek32(*m, vector + 4), (uint32_t)HLE_SERVER_CHAIN) << s.bit;
        EXPECT_EQ(peek8(s.list + 12), 2) << s.bit;
        EXPECT_EQ(nodes(s.list), s.servers) << s.bit;
    }
    EXPECT_EQ(peek32(*m, EXEC_INTVECTS + 12 * 6), 0xC0228Eu); // BLIT: data only
    for (int bit : {0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 14})
        EXPECT_EQ(peek32(*m, EXEC_INTVECTS + 12 * (uint32_t)bit + 4), 0u) << bit;
    struct Node {
        uint32_t node, code;
        uint8_t type;
        int8_t pri;
        uint32_t data;
    } servers[] = {
        {0xC022D8, HLE_VERTB_SERVER, 0, 10, 0xC0228E},
        {0xC02D40, HLE_PORTS_SERVER, 2, 0, 0},
        {0xC02D60, HLE_EXTER_SERVER, 2, 0, 0},
        {0xC03A60, HLE_INPUT_HANDLER, 2, 50, 0},
    };
    for (const Node& n : servers) {
        EXPECT_EQ(peek8(n.node + 8), n.type) << std::hex << n.node;
        EXPECT_EQ((int8_t)peek8(n.node + 9), n.pri) << std::hex << n.node;
        EXPECT_EQ(peek32(*m, n.node + 14), n.data) << std::hex << n.node;
        EXPECT_EQ(peek32(*m, n.node + 18), n.code) << std::hex << n.node;
    }
    EXPECT_EQ(peek32(*m, 0xC03A60), 0u); // intuition's handler is on no list yet
    EXPECT_TRUE(nodes(HLE_INPUT_HANDLERS).empty());
}

TEST_F(SystemImage, CopperListBlankSpriteAndDisplayFigures)
{
    const uint16_t copinit[44] = {
        0x00E0, 0, 0x00E2, 0, 0x0120, 0, 0x0122, 0x0C80, 0x0124, 0, 0x0126, 0x0478,
        0x0128, 0, 0x012A, 0x0478, 0x012C, 0, 0x012E, 0x0478, 0x0130, 0, 0x0132, 0x0478,
        0x0134, 0, 0x0136, 0x0478, 0x0138, 0, 0x013A, 0x0478, 0x013C, 0, 0x013E, 0x0478,
        0x0C01, 0xFFFE, 0x008A, 0, 0xFFFE, 0xFFFF, 0xFFFF, 0xFFFE,
    };
    for (uint32_t i = 0; i < 44; i++)
        EXPECT_EQ(peek16(*m, 0x420 + 2 * i), copinit[i]) << i;
    EXPECT_EQ(peek32(*m, 0x478), 0xFE00FF00u);
    EXPECT_EQ(peek32(*m, 0x47C), 0u);
    EXPECT_EQ(m->copper.cop1lc, 0x420u);
    EXPECT_EQ(peek32(*m, 0xC0228E + 38), 0x420u);
    const uint16_t display[][2] = {{206, 4},   {212, 311},  {214, 465},   {216, 256},
                                   {218, 640}, {220, 1226}, {222, 1299},  {232, 16285},
                                   {234, 48}};
    for (const auto& d : display)
        EXPECT_EQ(peek16(*m, 0xC0228E + d[0]), d[1]) << "+" << d[0];
    // intuition's ViewLord as InitView leaves it
    EXPECT_EQ(peek16(*m, 0xC032F6 + 12), 44);
    EXPECT_EQ(peek16(*m, 0xC032F6 + 14), 129);
}

TEST_F(SystemImage, BootTaskRequestPortUnitsAndDosTag)
{
    EXPECT_EQ(peek8(0xC01570 + 8), 1);         // NT_TASK
    EXPECT_EQ(peek8(0xC01570 + 15), 2);        // TS_RUN
    EXPECT_EQ(peek32(*m, 0xC01570 + 18), 0xFFFFu);
    EXPECT_EQ(peek8(0xC02D00 + 8), 4);         // reply port: NT_MSGPORT
    EXPECT_EQ(peek16(*m, 0xC02D00 + 14), 0);   // PA_SIGNAL, signal bit 0
    EXPECT_EQ(peek32(*m, 0xC02D00 + 16), 0xC01570u);
    EXPECT_EQ(peek8(0xC02D00 + 20 + 12), 5);
    EXPECT_TRUE(nodes(0xC02D00 + 20).empty());
    EXPECT_EQ(peek8(0xC014E2 + 8), 7);         // NT_REPLYMSG
    EXPECT_EQ(peek32(*m, 0xC014E2 + 14), 0xC02D00u);
    EXPECT_EQ(peek16(*m, 0xC014E2 + 18), 56);
    EXPECT_EQ(peek32(*m, 0xC014E2 + 20), 0xC02A24u);
    EXPECT_EQ(peek32(*m, 0xC014E2 + 24), 0xC02A80u);
    for (uint32_t unit : hle_td_units) {
        EXPECT_EQ(peek8(unit + 8), 4) << std::hex << unit;
        EXPECT_EQ(peek8(unit + 20 + 12), 5) << std::hex << unit;
        EXPECT_TRUE(nodes(unit + 20).empty());
    }
    EXPECT_EQ(peek16(*m, 0xC03700), 0x4AFC);
    EXPECT_EQ(peek32(*m, 0xC03702), 0xC03700u);
    EXPECT_EQ(peek32(*m, 0xC03706), 0xC0371Au);
    EXPECT_EQ(peek16(*m, 0xC0370A), 0x0000);  // rt_Flags, rt_Version
    EXPECT_EQ(peek16(*m, 0xC0370C), 0x0900);  // rt_Type 9, rt_Pri 0
    EXPECT_EQ(string_at(peek32(*m, 0xC0370E)), "dos.library");
    EXPECT_EQ(peek32(*m, 0xC03712), 0u);
    EXPECT_EQ(peek32(*m, 0xC03716), (uint32_t)HLE_DOS_BOOT);
    EXPECT_EQ(peek32(*m, 0xC03E5A + 34), 0xC03860u);
    EXPECT_EQ(peek32(*m, 0xC03878), 0x300E20u);
}

TEST_F(SystemImage, FreeMemoryIsUntouched)
{
    // Every byte of every free chunk past its MemChunk header is still 0,
    // and so is the bootblock area that boot frees later.
    uint32_t checked = 0;
    for (uint32_t header : nodes(EXEC_MEMLIST)) {
        for (uint32_t c = peek32(*m, header + 16); c; c = peek32(*m, c)) {
            uint32_t size = peek32(*m, c + 4);
            for (uint32_t a = c + 8; a < c + size; a += 2)
                ASSERT_EQ(peek16(*m, a), 0) << std::hex << a;
            checked += size;
        }
    }
    EXPECT_EQ(checked, 0x79D40u + 0x7A618u);
    for (uint32_t a = 0x1558; a < 0x1558 + 1160; a += 2)
        ASSERT_EQ(peek16(*m, a), 0) << std::hex << a;
}

} // namespace
