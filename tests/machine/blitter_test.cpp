// The blitter's area mode: minterms, shifts, masks, modulos, descending
// order, fills, the size field, the zero flag and interrupt, and DMA
// addresses that wrap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/machine/custom.h"
#include "tests/support/machine_fixture.h"

namespace {

using Words = std::vector<uint16_t>;

constexpr uint32_t A_BASE = 0x10000;
constexpr uint32_t B_BASE = 0x11000;
constexpr uint32_t C_BASE = 0x12000;
constexpr uint32_t D_BASE = 0x13000;

constexpr uint16_t size_of(uint32_t rows, uint32_t words)
{
    return (uint16_t)((rows & 0x3FF) << 6 | (words & 0x3F));
}

struct BlitFixture {
    MachinePtr m = make_machine();

    BlitFixture()
    {
        m->paula.dmacon = DMAF_DMAEN | DMAF_BLTEN;
        m->blit.afwm = 0xFFFF;
        m->blit.alwm = 0xFFFF;
    }

    void put(uint32_t address, const Words& words)
    {
        for (uint16_t word : words) {
            poke16(*m, address, word);
            address += 2;
        }
    }

    Words get(uint32_t address, size_t count) const
    {
        Words words;
        for (size_t i = 0; i < count; i++)
            words.push_back(peek16(*m, address + 2 * (uint32_t)i));
        return words;
    }

    // The words of a rectangle, row after row.
    Words get_rows(uint32_t address, uint32_t pitch, size_t rows, size_t words) const
    {
        Words all;
        for (size_t r = 0; r < rows; r++) {
            Words row = get(address + pitch * (uint32_t)r, words);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }
};

// The minterm as its definition gives it, one bit at a time.
uint16_t minterm_by_bits(uint8_t minterm, uint16_t a, uint16_t b, uint16_t c)
{
    uint16_t d = 0;
    for (int i = 0; i < 16; i++) {
        int index = (a >> i & 1) * 4 + (b >> i & 1) * 2 + (c >> i & 1);
        if (minterm >> index & 1)
            d |= (uint16_t)(1 << i);
    }
    return d;
}

// A small fixed pseudo-random sequence of words.
Words noise(size_t count, uint32_t seed)
{
    Words words;
    for (size_t i = 0; i < count; i++) {
        seed = seed * 1103515245u + 12345u;
        words.push_back((uint16_t)(seed >> 12));
    }
    return words;
}

TEST(BlitArea, EveryMintermMatchesItsTruthTable)
{
    const Words a = noise(12, 1), b = noise(12, 2), c = noise(12, 3);
    for (int minterm = 0; minterm < 256; minterm++) {
        BlitFixture f;
        f.put(A_BASE, a);
        f.put(B_BASE, b);
        f.put(C_BASE, c);
        f.m->blit.bltcon0 = (uint16_t)(BC0_USEA | BC0_USEB | BC0_USEC | BC0_USED | minterm);
        f.m->blit.apt = A_BASE;
        f.m->blit.bpt = B_BASE;
        f.m->blit.cpt = C_BASE;
        f.m->blit.dpt = D_BASE;
        blit_start(*f.m, size_of(3, 4));
        Words expected;
        for (size_t i = 0; i < a.size(); i++)
            expected.push_back(minterm_by_bits((uint8_t)minterm, a[i], b[i], c[i]));
        EXPECT_EQ(f.get(D_BASE, a.size()), expected) << "minterm 0x" << std::hex << minterm;
    }
}

TEST(BlitArea, UnusedSourcesSupplyTheirDataRegisters)
{
    const Words a = noise(6, 4);
    for (int minterm = 0; minterm < 256; minterm++) {
        BlitFixture f;
        f.put(A_BASE, a);
        f.put(B_BASE, noise(6, 5)); // not read
        f.m->blit.bltcon0 = (uint16_t)(BC0_USEA | BC0_USED | minterm);
        f.m->blit.apt = A_BASE;
        f.m->blit.bpt = B_BASE;
        f.m->blit.dpt = D_BASE;
        f.m->blit.bdat = 0x0FF0;
        f.m->blit.cdat = 0x3C3C;
        blit_start(*f.m, size_of(2, 3));
        Words expected;
        for (uint16_t word : a)
            expected.push_back(minterm_by_bits((uint8_t)minterm, word, 0x0FF0, 0x3C3C));
        EXPECT_EQ(f.get(D_BASE, a.size()), expected) << "minterm 0x" << std::hex << minterm;
        EXPECT_EQ(f.m->blit.bpt, B_BASE);
        EXPECT_EQ(f.m->blit.adat, a.back()); // the last A word read
        EXPECT_EQ(f.m->blit.bdat, 0x0FF0);
    }
}

const Words STREAM = {0x1234, 0x5678, 0x9ABC, 0xDEF0, 0x0F0F, 0xF0F0};

TEST(BlitArea, AscendingShiftsCarryAcrossWordsAndRows)
{
    struct Case {
        const char* name;
        uint16_t bltcon0, bltcon1;
        Words expected;
    };
    const Case cases[] = {
        // D = A shifted right by 4: the first word of the blit takes in zeros,
        // the first word of row 2 the low bits of row 1's last word.
        {"A by 4", 0x49F0, 0x0000, {0x0123, 0x4567, 0x89AB, 0xCDEF, 0x00F0, 0xFF0F}},
        {"B by 8", 0x05CC, 0x8000, {0x0012, 0x3456, 0x789A, 0xBCDE, 0xF00F, 0x0FF0}},
        {"A by 0", 0x09F0, 0x0000, STREAM},
        {"A by 15", 0xF9F0, 0x0000, {0x0000, 0x2468, 0xACF1, 0x3579, 0xBDE0, 0x1E1F}},
    };
    for (const Case& c : cases) {
        BlitFixture f;
        f.put(A_BASE, STREAM);
        f.put(B_BASE, STREAM);
        f.m->blit.bltcon0 = c.bltcon0;
        f.m->blit.bltcon1 = c.bltcon1;
        f.m->blit.apt = A_BASE;
        f.m->blit.bpt = B_BASE;
        f.m->blit.dpt = D_BASE;
        blit_start(*f.m, size_of(2, 3));
        EXPECT_EQ(f.get(D_BASE, 6), c.expected) << c.name;
        EXPECT_EQ(f.m->blit.dpt, D_BASE + 12) << c.name;
    }
}

TEST(BlitArea, DescendingRunsDownwardsShiftsLeftAndSubtractsModulos)
{
    // Two rows of three words, A at a pitch of four words and D at five.
    BlitFixture f;
    f.put(A_BASE, {0x1234, 0x5678, 0x9ABC, 0x1111, 0xDEF0, 0x0F0F, 0xF0F0, 0x2222});
    f.put(D_BASE, Words(10, 0xEEEE));
    f.m->blit.bltcon0 = 0x49F0; // ASH 4, USEA, USED, D = A
    f.m->blit.bltcon1 = BC1_DESC;
    f.m->blit.amod = 2;
    f.m->blit.dmod = 4;
    f.m->blit.apt = A_BASE + 8 + 4; // the last word of the last row
    f.m->blit.dpt = D_BASE + 10 + 4;
    blit_start(*f.m, size_of(2, 3));
    // Each word shifted left by 4, taking in the high bits of the word above it.
    EXPECT_EQ(f.get(D_BASE, 10), (Words{0x2345, 0x6789, 0xABCD, 0xEEEE, 0xEEEE, //
                                        0xEF00, 0xF0FF, 0x0F00, 0xEEEE, 0xEEEE}));
    EXPECT_EQ(f.m->blit.apt, A_BASE - 4);  // past the first word, less the modulo
    EXPECT_EQ(f.m->blit.dpt, D_BASE - 6);
    EXPECT_EQ(f.m->blit.a_prev, 0x1234);
}

TEST(BlitArea, ModulosStepEachChannelBetweenRows)
{
    // Three rows of three words: A from a five-word-wide bitmap, C from one
    // row read again and again (a modulo of minus the row), D into a
    // four-word-wide bitmap, D = A XOR C.
    BlitFixture f;
    Words a = noise(15, 6);
    f.put(A_BASE, a);
    f.put(C_BASE, {0xFFFF, 0x00FF, 0x0F0F});
    f.put(D_BASE, Words(12, 0xEEEE));
    f.m->blit.bltcon0 = BC0_USEA | BC0_USEC | BC0_USED | 0x5A;
    f.m->blit.amod = 4;
    f.m->blit.cmod = -6;
    f.m->blit.dmod = 2;
    f.m->blit.bmod = 100; // B is not used, so its modulo is not added
    f.m->blit.apt = A_BASE;
    f.m->blit.bpt = B_BASE;
    f.m->blit.cpt = C_BASE;
    f.m->blit.dpt = D_BASE;
    blit_start(*f.m, size_of(3, 3));
    Words expected;
    for (int row = 0; row < 3; row++) {
        expected.push_back(a[5 * row] ^ 0xFFFF);
        expected.push_back(a[5 * row + 1] ^ 0x00FF);
        expected.push_back(a[5 * row + 2] ^ 0x0F0F);
        expected.push_back(0xEEEE);
    }
    EXPECT_EQ(f.get(D_BASE, 12), expected);
    EXPECT_EQ(f.m->blit.apt, A_BASE + 30);
    EXPECT_EQ(f.m->blit.bpt, B_BASE);
    EXPECT_EQ(f.m->blit.cpt, C_BASE);
    EXPECT_EQ(f.m->blit.dpt, D_BASE + 24);
}

TEST(BlitArea, FirstAndLastWordMasksApplyToABeforeTheShift)
{
    struct Case {
        const char* name;
        uint16_t bltcon0, afwm, alwm, bltsize;
        Words expected;
    };
    const Case cases[] = {
        {"three words", 0x09F0, 0x0FFF, 0xFFF0, size_of(2, 3),
         {0x0FFF, 0xFFFF, 0xFFF0, 0x0FFF, 0xFFFF, 0xFFF0}},
        {"one word takes both", 0x09F0, 0xFF00, 0x0FF0, size_of(2, 1), {0x0F00, 0x0F00}},
        // The masked last word is what the next row's first word shifts in.
        {"shifted", 0x89F0, 0xFFFF, 0xFF00, size_of(2, 2), {0x00FF, 0xFFFF, 0x00FF, 0xFFFF}},
        // B and C are never masked: D = A OR B.
        {"B unmasked", 0x0DFC, 0x0000, 0x0000, size_of(1, 2), {0xFFFF, 0xFFFF}},
    };
    for (const Case& c : cases) {
        BlitFixture f;
        f.put(A_BASE, Words(6, 0xFFFF));
        f.put(B_BASE, Words(6, 0xFFFF));
        f.m->blit.bltcon0 = c.bltcon0;
        f.m->blit.afwm = c.afwm;
        f.m->blit.alwm = c.alwm;
        f.m->blit.apt = A_BASE;
        f.m->blit.bpt = B_BASE;
        f.m->blit.dpt = D_BASE;
        blit_start(*f.m, c.bltsize);
        EXPECT_EQ(f.get(D_BASE, c.expected.size()), c.expected) << c.name;
    }
}

// The fills, bit by bit from the right end of a row, as the hardware's
// description gives them.
Words fill_by_bits(const Words& row, uint16_t bltcon1)
{
    bool exclusive = bltcon1 & BC1_EFE;
    int carry = (bltcon1 & BC1_FCI) ? 1 : 0;
    Words out(row.size());
    for (size_t w = row.size(); w-- > 0;) {
        for (int bit = 0; bit < 16; bit++) {
            int d = row[w] >> bit & 1;
            int result;
            if (exclusive) {
                carry ^= d;
                result = carry;
            } else {
                result = d | carry;
                carry ^= d;
            }
            out[w] |= (uint16_t)(result << bit);
        }
    }
    return out;
}

TEST(BlitArea, FillsRunFromRightToLeftWithTheCarryAcrossWords)
{
    struct Case {
        Words row;           // one row of edges, repeated in two rows
        uint16_t bltcon1;    // fill mode bits; DESC is added
        Words expected;      // the filled row
    };
    const uint16_t IFE = BC1_IFE, EFE = BC1_EFE, FCI = BC1_FCI;
    const Case cases[] = {
        {{0x0810}, IFE, {0x0FF0}},
        {{0x0810}, EFE, {0x07F0}},
        {{0x0810}, IFE | FCI, {0xF81F}},
        {{0x0810}, EFE | FCI, {0xF80F}},
        {{0x0810}, IFE | EFE, {0x07F0}}, // exclusive wins
        {{0x0100, 0x0000, 0x0010}, IFE, {0x01FF, 0xFFFF, 0xFFF0}},
        {{0x0100, 0x0000, 0x0010}, EFE, {0x00FF, 0xFFFF, 0xFFF0}},
        {{0x0100, 0x0000, 0x0010}, IFE | FCI, {0xFF00, 0x0000, 0x001F}},
        {{0x0100, 0x0000, 0x0010}, EFE | FCI, {0xFF00, 0x0000, 0x000F}},
        // An edge left open carries out of the row; the next row starts
        // again from FCI.
        {{0x0000, 0x0000, 0x0010}, EFE, {0xFFFF, 0xFFFF, 0xFFF0}},
        {{0x8001, 0x4002, 0x2004}, IFE, {0xFFFF, 0x7FFE, 0x3FFC}},
        {{0x8001, 0x4002, 0x2004}, EFE | FCI, {0x8000, 0xC001, 0xE003}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(fill_by_bits(c.row, c.bltcon1), c.expected) << "the table itself";
        BlitFixture f;
        uint32_t words = (uint32_t)c.row.size();
        Words rows = c.row;
        rows.insert(rows.end(), c.row.begin(), c.row.end());
        f.put(A_BASE, rows);
        f.m->blit.bltcon0 = BC0_USEA | BC0_USED | 0xF0;
        f.m->blit.bltcon1 = (uint16_t)(BC1_DESC | c.bltcon1);
        f.m->blit.apt = A_BASE + 4 * words - 2;
        f.m->blit.dpt = D_BASE + 4 * words - 2;
        blit_start(*f.m, size_of(2, words));
        Words expected = c.expected;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(f.get(D_BASE, rows.size()), expected)
            << std::hex << "row 0x" << c.row[0] << ", BLTCON1 0x" << c.bltcon1;
    }
}

TEST(BlitArea, FillBitsDoNothingInAscendingMode)
{
    BlitFixture f;
    f.put(A_BASE, {0x0810, 0x0001});
    f.m->blit.bltcon0 = BC0_USEA | BC0_USED | 0xF0;
    f.m->blit.bltcon1 = BC1_IFE | BC1_EFE | BC1_FCI;
    f.m->blit.apt = A_BASE;
    f.m->blit.dpt = D_BASE;
    blit_start(*f.m, size_of(1, 2));
    EXPECT_EQ(f.get(D_BASE, 2), (Words{0x0810, 0x0001}));
}

TEST(BlitArea, SizeFieldOfZeroMeansTheLargest)
{
    struct Case {
        uint16_t bltsize;
        uint32_t rows, words;
    };
    const Case cases[] = {
        {0x0000, 1024, 64}, {0x0040, 1, 64}, {0x0001, 1024, 1}, {0x0041, 1, 1},
        {0xFFFF, 1023, 63}, {0x0283, 10, 3},
    };
    for (const Case& c : cases) {
        // D = all ones, a gap word after every row.
        BlitFixture f;
        f.m->blit.bltcon0 = BC0_USED | 0xFF;
        f.m->blit.dmod = 2;
        f.m->blit.dpt = D_BASE;
        blit_start(*f.m, c.bltsize);
        uint32_t pitch = 2 * (c.words + 1);
        Words row(c.words, 0xFFFF);
        row.push_back(0);
        uint32_t rows_right = 0;
        for (uint32_t r = 0; r < c.rows; r++)
            rows_right += f.get(D_BASE + r * pitch, c.words + 1) == row;
        EXPECT_EQ(rows_right, c.rows) << std::hex << c.bltsize;
        EXPECT_EQ(peek16(*f.m, D_BASE + c.rows * pitch), 0u) << std::hex << c.bltsize;
        EXPECT_EQ(f.m->blit.dpt, D_BASE + c.rows * pitch) << std::hex << c.bltsize;
    }
}

TEST(BlitArea, EndOfEveryBlitRaisesTheBlitInterrupt)
{
    BlitFixture f;
    f.m->paula.intena = INTF_INTEN | INTF_BLIT;
    f.m->blit.bltcon0 = BC0_USED | 0x00;
    f.m->blit.dpt = D_BASE;
    EXPECT_EQ(custom_ipl(*f.m), 0);
    blit_start(*f.m, size_of(1, 1));
    EXPECT_EQ(f.m->paula.intreq, INTF_BLIT);
    EXPECT_EQ(custom_ipl(*f.m), 3);
}

TEST(BlitArea, ZeroFlagSaysWhetherEveryResultWordWasZero)
{
    struct Case {
        const char* name;
        uint16_t bltcon0;
        Words a;
        uint32_t zero;
    };
    const Case cases[] = {
        {"all zero", BC0_USEA | BC0_USED | 0xF0, {0x0000, 0x0000, 0x0000}, 1},
        {"one bit", BC0_USEA | BC0_USED | 0xF0, {0x0000, 0x0010, 0x0000}, 0},
        // Without D nothing is written, yet the flag still sees the results:
        // how a program tests two shapes for overlap.
        {"no D", BC0_USEA | 0xF0, {0x0000, 0x0000, 0x8000}, 0},
        {"no D, all zero", BC0_USEA | 0xF0, {0x0000, 0x0000, 0x0000}, 1},
    };
    for (const Case& c : cases) {
        BlitFixture f;
        f.put(A_BASE, c.a);
        f.put(D_BASE, {0xEEEE, 0xEEEE, 0xEEEE});
        f.m->blit.zero = 1 - c.zero; // the flag of an earlier blit
        f.m->blit.bltcon0 = c.bltcon0;
        f.m->blit.apt = A_BASE;
        f.m->blit.dpt = D_BASE;
        blit_start(*f.m, size_of(1, 3));
        EXPECT_EQ(f.m->blit.zero, c.zero) << c.name;
        int dmaconr = custom_read(*f.m, 0x002);
        EXPECT_EQ(dmaconr & DMAF_BZERO, c.zero ? DMAF_BZERO : 0) << c.name;
        EXPECT_EQ(dmaconr & DMAF_BBUSY, 0) << c.name; // the blit is already over
        if (!(c.bltcon0 & BC0_USED)) {
            EXPECT_EQ(f.get(D_BASE, 3), (Words{0xEEEE, 0xEEEE, 0xEEEE})) << c.name;
            EXPECT_EQ(f.m->blit.dpt, D_BASE) << c.name;
        }
    }
}

TEST(BlitArea, BlitWithBlitterDmaOffRunsAndIsLoggedOnce)
{
    const uint16_t dmacon[] = {0, DMAF_DMAEN, DMAF_BLTEN};
    for (uint16_t value : dmacon) {
        BlitFixture f;
        f.m->paula.dmacon = value;
        f.m->blit.bltcon0 = BC0_USED | 0xFF;
        f.m->blit.dpt = D_BASE;
        blit_start(*f.m, size_of(1, 1));
        blit_start(*f.m, size_of(1, 1));
        EXPECT_EQ(peek32(*f.m, D_BASE), 0xFFFFFFFFu) << value;
        EXPECT_EQ(log_recorder_lines(),
                  std::vector<std::string>{"blit started with blitter DMA off; run anyway"})
            << value;
    }
    BlitFixture on;
    on.m->blit.bltcon0 = BC0_USED;
    blit_start(*on.m, size_of(1, 1));
    EXPECT_EQ(log_recorder_lines(), std::vector<std::string>{});
}

TEST(BlitArea, AddressesWrapWithinChipRamAndNeverReachSlowRam)
{
    BlitFixture f;
    f.put(0x7FFFC, {0x1111, 0x2222});
    f.put(0x00000, {0x3333, 0x4444});
    f.m->blit.bltcon0 = BC0_USEA | BC0_USED | 0xF0;
    // A runs off the end of the 21-bit space; D lies in the 1.5 MB that the
    // DMA pointers reach beyond chip RAM, which fold onto it.
    f.m->blit.apt = 0x1FFFFC;
    f.m->blit.dpt = 0x0C0000;
    blit_start(*f.m, size_of(1, 4));
    EXPECT_EQ(f.get(0x40000, 4), (Words{0x1111, 0x2222, 0x3333, 0x4444}));
    EXPECT_EQ(f.m->blit.apt, 0x000004u);
    EXPECT_EQ(f.m->blit.dpt, 0x0C0008u);
    for (uint32_t i = 0; i < SLOW_SIZE; i++)
        ASSERT_EQ(f.m->slow[i], 0) << "slow RAM byte " << i;

    // Descending from the bottom of the space wraps to its top.
    f.m->blit.bltcon1 = BC1_DESC;
    f.m->blit.apt = 0x000002;
    f.m->blit.dpt = 0x180002;
    blit_start(*f.m, size_of(1, 3));
    EXPECT_EQ(f.get(0x7FFFE, 1), (Words{0x2222}));
    EXPECT_EQ(f.get(0x00000, 2), (Words{0x3333, 0x4444}));
    EXPECT_EQ(f.m->blit.apt, 0x1FFFFCu);
    EXPECT_EQ(f.m->blit.dpt, 0x17FFFCu);
}

} // namespace
