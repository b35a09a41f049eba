// Denise's sprites: DMA through a sprite list, the register writes that arm
// and disarm a sprite, the order of the pairs and their place against the
// playfield, attached pairs, the hidden pointer and the pointer locator.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/hooks/game.h"
#include "core/machine/custom.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t PLANE = 0x10000; // plane 1's data
constexpr uint32_t LIST = 0x20000;  // a sprite list

// The standard 320 x 256 window with one lowres plane, and sprites
// written through their registers unless a test turns their DMA on.
struct Sprites {
    MachinePtr m = make_machine();
    DeniseState& d = m->denise;

    Sprites()
    {
        m->paula.dmacon = DMAF_DMAEN | DMAF_BPLEN;
        write(0x08E, 0x2C81);
        write(0x090, 0x2CC1);
        write(0x092, 0x0038);
        write(0x094, 0x00D0);
        write(0x100, 0x1000);
        d.bplpt[0] = PLANE;
        for (int i = 0; i < 32; i++)
            write(0x180 + 2 * i, (uint16_t)((i * 0x123 + 0x010) & 0xFFF));
    }

    void write(int reg, uint16_t value) { denise_write(*m, reg, value); }

    // Sprite s with its leftmost pixel at lowres position left, showing
    // the data words on every line (no DMA).
    void sprite(int s, int left, uint16_t data, uint16_t datb, uint16_t ctl_bits = 0)
    {
        int h = left - 1;
        write(0x140 + 8 * s, (uint16_t)(0x3000 | h >> 1));
        write(0x142 + 8 * s, (uint16_t)(0x4000 | ctl_bits | (h & 1)));
        write(0x146 + 8 * s, datb);
        write(0x144 + 8 * s, data);
    }

    // One line; the playfield's pixels come from the given words.
    void line(int number, std::initializer_list<uint16_t> plane = {})
    {
        int word = 0;
        for (uint16_t value : plane)
            poke16(*m, PLANE + 2 * (uint32_t)word++, value);
        for (; word < 20; word++)
            poke16(*m, PLANE + 2 * (uint32_t)word, 0);
        d.bplpt[0] = PLANE;
        denise_begin_line(*m, number);
        denise_end_line(*m);
    }

    uint32_t left(int pos) const { return d.line_buffer[pos][0]; }
    uint32_t right(int pos) const { return d.line_buffer[pos][1]; }
    uint32_t colour(int index) const { return d.colour[index]; }
};

void list(Machine& m, uint32_t at, std::initializer_list<uint16_t> words)
{
    for (uint16_t word : words) {
        poke16(m, at, word);
        at += 2;
    }
}

TEST(Sprites, DmaShowsLinesStartToStopAndReadsTheNextControlWords)
{
    // 0x5040 / 0x6000: lines 80-95 from position 129. The next image starts
    // on the stop line itself (96) and shows two lines; then the list ends.
    Sprites s;
    s.m->paula.dmacon |= DMAF_SPREN;
    s.d.sprite[0].ptr = LIST;
    std::vector<uint16_t> words = {0x5040, 0x6000};
    for (int i = 0; i < 16; i++)
        words.insert(words.end(), {(uint16_t)(0x8000 >> (i & 1)), 0});
    words.insert(words.end(), {0x6050, 0x6200, 0x0001, 0x0001, 0x0001, 0x0001, 0, 0});
    for (size_t i = 0; i < words.size(); i++)
        poke16(*s.m, LIST + 2 * (uint32_t)i, words[i]);

    std::vector<int> shown;
    for (int line = 25; line < 120; line++) {
        s.line(line);
        if (s.left(129) == s.colour(17) || s.left(130) == s.colour(17))
            shown.push_back(line);
        if (line == 80) {
            EXPECT_EQ(s.left(128), s.colour(0));
            EXPECT_EQ(s.left(129), s.colour(17)) << "the leftmost pixel";
            EXPECT_EQ(s.left(130), s.colour(0));
        }
        if (line == 96) {
            EXPECT_EQ(s.left(0xA0 + 16), s.colour(19)) << "the second image's last pixel";
        }
    }
    std::vector<int> expected;
    for (int line = 80; line < 96; line++)
        expected.push_back(line);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(s.d.sprite[0].dma_state, (uint32_t)SPRITE_IDLE);
    EXPECT_EQ(s.d.sprite[0].ptr, LIST + 2 * (uint32_t)words.size());
}

TEST(Sprites, LineTwentyFiveReloadsEverySpriteAndShowsNothing)
{
    Sprites s;
    s.m->paula.dmacon |= DMAF_SPREN;
    for (int i = 0; i < 8; i++)
        s.d.sprite[i].ptr = LIST + 0x100 * (uint32_t)i;
    list(*s.m, LIST + 0x300, {0x1940, 0x1B00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0}); // from line 25
    s.d.sprite[3].armed = 1;
    s.d.sprite[3].data = 0xFFFF;
    s.line(25);
    EXPECT_EQ(s.d.cursor_ptr, LIST) << "sprite 0's list, before its reload";
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(s.d.sprite[i].ptr, LIST + 0x100 * (uint32_t)i + 4) << i;
    EXPECT_EQ(s.d.sprite[3].dma_state, (uint32_t)SPRITE_WAITING);
    EXPECT_EQ(s.d.sprite[0].dma_state, (uint32_t)SPRITE_IDLE);
    EXPECT_EQ(s.d.sprite[3].armed, 0u);
    s.line(26);
    EXPECT_EQ(s.left(129), s.colour(0)) << "a start line of 25 has passed";
}

TEST(Sprites, WithoutSpriteDmaAnArmedSpriteShowsOnEveryLine)
{
    Sprites s;
    s.sprite(0, 200, 0x8000, 0);
    for (int line : {44, 150, 299}) {
        s.line(line);
        EXPECT_EQ(s.left(200), s.colour(17)) << line;
    }
}

TEST(Sprites, CtlWriteDisarmsUntilDataIsWritten)
{
    Sprites s;
    s.sprite(0, 200, 0x8000, 0x8000);
    s.line(100);
    EXPECT_EQ(s.left(200), s.colour(19));
    s.write(0x142, 0x4000); // SPR0CTL; horizontal bit 0 cleared moves it left
    s.line(101);
    EXPECT_EQ(s.left(199), s.colour(0));
    EXPECT_EQ(s.left(200), s.colour(0));
    s.write(0x144, 0x8000); // SPR0DATA
    s.line(102);
    EXPECT_EQ(s.left(199), s.colour(19));
}

struct PriorityCase {
    int pf2p;      // BPLCON2 bits 3-5
    int pair;      // the sprite pair drawn
    bool playfield; // a non-zero playfield pixel under it
    bool sprite_in_front;
};

TEST(Sprites, PriorityAgainstThePlayfield)
{
    const PriorityCase cases[] = {
        {4, 0, true, true},  {4, 3, true, true},   {0, 0, true, false}, {0, 3, true, false},
        {0, 0, false, true}, {0, 3, false, true},  {2, 1, true, true},  {2, 2, true, false},
        {1, 0, true, true},  {1, 1, true, false},  {7, 3, true, true},
    };
    for (const PriorityCase& c : cases) {
        Sprites s;
        s.write(0x104, (uint16_t)(c.pf2p << 3));
        s.sprite(2 * c.pair, 129, 0x8000, 0);
        s.line(100, {(uint16_t)(c.playfield ? 0x8000 : 0)});
        uint32_t sprite = s.colour(16 + 4 * c.pair + 1);
        uint32_t behind = s.colour(c.playfield ? 1 : 0);
        EXPECT_EQ(s.left(129), c.sprite_in_front ? sprite : behind)
            << "PF2P " << c.pf2p << ", pair " << c.pair << ", playfield " << c.playfield;
        EXPECT_EQ(s.right(129), s.left(129));
    }
}

TEST(Sprites, PairsInOrderAndTheEvenSpriteInFrontOfTheOdd)
{
    Sprites s;
    s.sprite(3, 200, 0xFFFF, 0xFFFF); // pair 1: 200-215 in colour 16 + 4 + 3
    s.sprite(1, 204, 0x0000, 0xFFFF); // pair 0's odd sprite: 204-219 in colour 18
    s.sprite(0, 208, 0xFF00, 0x0000); // pair 0's even sprite: 208-215 in colour 17
    s.line(100);
    EXPECT_EQ(s.left(200), s.colour(23));
    EXPECT_EQ(s.left(204), s.colour(18)) << "pair 0 before pair 1";
    EXPECT_EQ(s.left(208), s.colour(17)) << "the even sprite before the odd one";
    EXPECT_EQ(s.left(216), s.colour(18));
    EXPECT_EQ(s.left(220), s.colour(0)) << "past all three";

    // Odd pixels show where the even sprite has none.
    Sprites t;
    t.sprite(0, 200, 0x8000, 0);
    t.sprite(1, 200, 0x4000, 0x4000);
    t.line(100);
    EXPECT_EQ(t.left(200), t.colour(17));
    EXPECT_EQ(t.left(201), t.colour(19));
}

TEST(Sprites, AttachedPairsIndexColoursSixteenToThirtyOne)
{
    Sprites s;
    // Pixels 0-3 of the even sprite are 1, 2, 3, 0; of the odd one 0, 1, 2, 3.
    s.sprite(4, 200, 0xA000, 0x6000);
    s.sprite(5, 200, 0x5000, 0x3000, 0x0080);
    s.line(100);
    EXPECT_EQ(s.left(200), s.colour(16 + 1 + 4 * 0));
    EXPECT_EQ(s.left(201), s.colour(16 + 2 + 4 * 1));
    EXPECT_EQ(s.left(202), s.colour(16 + 3 + 4 * 2));
    EXPECT_EQ(s.left(203), s.colour(16 + 0 + 4 * 3));
    EXPECT_EQ(s.left(204), s.colour(0));
}

TEST(Sprites, HiddenPointerSprites)
{
    ASSERT_EQ(game_def.pointer_sprites, 1u); // the test game's pointer is sprite 0
    struct Case {
        const char* name;
        uint32_t hide;
        bool attached;
        bool sprite0, sprite1; // drawn
    };
    const Case cases[] = {
        {"shown", 0, false, true, true},
        {"sprite 0 hidden, sprite 1 apart", 1, false, false, true},
        {"sprite 1 attached to it", 1, true, false, false},
        {"attached and shown", 0, true, true, true},
    };
    for (const Case& c : cases) {
        Sprites s;
        s.m->hide_pointer = c.hide;
        s.sprite(0, 200, 0x8000, 0);
        s.sprite(1, 210, 0x8000, 0, c.attached ? 0x0080 : 0);
        s.sprite(2, 220, 0x8000, 0);
        s.line(100);
        EXPECT_EQ(s.left(200) != s.colour(0), c.sprite0) << c.name;
        EXPECT_EQ(s.left(210) != s.colour(0), c.sprite1) << c.name;
        EXPECT_EQ(s.left(220), s.colour(21)) << c.name << ": other sprites are drawn";
    }
}

TEST(Sprites, NotDrawnWhenTurnedOffOrOutsideTheWindow)
{
    Sprites s;
    s.m->sprites = 0;
    s.sprite(0, 200, 0x8000, 0);
    s.line(100);
    EXPECT_EQ(s.left(200), s.colour(0));

    Sprites t;
    t.sprite(0, 121, 0xFFFF, 0); // positions 121-136; the window opens at 129
    t.line(100);
    EXPECT_EQ(t.left(128), t.colour(0));
    EXPECT_EQ(t.left(129), t.colour(17));
    t.line(43);
    EXPECT_EQ(t.left(130), t.colour(0)) << "above the window";
}

TEST(Sprites, HiresHalvesTestThePlayfieldEach)
{
    Sprites s;
    s.write(0x100, 0x9000); // hires, one plane
    s.write(0x092, 0x003C);
    s.write(0x094, 0x00D4);
    s.sprite(0, 129, 0x8000, 0);
    s.line(100, {0x8000}); // the playfield's first hires pixel: the left half of 129
    EXPECT_EQ(s.left(129), s.colour(1)) << "PF2P 0: behind the playfield";
    EXPECT_EQ(s.right(129), s.colour(17));
}

struct PointerCase {
    const char* name;
    uint16_t pos, ctl;
    int first_row, rows; // lines of the image with bits set, from the start line
    uint16_t bits;       // the data word of those lines
    bool shown;
    int x, y;
};

TEST(Sprites, PointerLocatorFindsTheCentreOfTheDrawnPixels)
{
    // H = 0x90 << 1 = 288; start line S = 0x60 = 96.
    const PointerCase cases[] = {
        {"columns 0-10 of lines S to S + 15", 0x6090, 0x7000, 0, 16, 0xFFE0, true, 288 - 114,
         96 - 18},
        {"one pixel, column 15, line S + 3", 0x6090, 0x7000, 3, 1, 0x0001, true, 288 + 15 - 119,
         96 + 3 - 25},
        {"horizontal bit 0 moves it", 0x6090, 0x7001, 0, 1, 0x8000, true, 289 - 119, 96 - 25},
        {"start line above the window: from line 44 on", 0x2090, 0x4000, 0, 32, 0x8000, true,
         288 - 119, 32 + (12 + 31) / 2 - 25},
        {"no pixels", 0x6090, 0x7000, 0, 0, 0, false, 0, 0},
        {"no control words", 0, 0, 0, 4, 0x8000, false, 0, 0},
        {"stop line before start: to the window's end", 0x2090, 0x1000, 250, 6, 0x8000, true,
         288 - 119, 32 + 252 - 25},
    };
    for (const PointerCase& c : cases) {
        Sprites s;
        s.m->paula.dmacon |= DMAF_SPREN;
        s.d.cursor_ptr = LIST;
        list(*s.m, LIST, {c.pos, c.ctl});
        for (int i = 0; i < 300; i++)
            list(*s.m, LIST + 4 + 4 * (uint32_t)i,
                 {(uint16_t)(i >= c.first_row && i < c.first_row + c.rows ? c.bits : 0), 0});
        int x = -1, y = -1;
        EXPECT_EQ(denise_pointer(*s.m, x, y), c.shown ? 1 : 0) << c.name;
        if (c.shown) {
            EXPECT_EQ(x, c.x) << c.name;
            EXPECT_EQ(y, c.y) << c.name;
        }
    }
}

TEST(Sprites, PointerLocatorNeedsSpriteDma)
{
    Sprites s;
    s.d.cursor_ptr = LIST;
    list(*s.m, LIST, {0x6090, 0x7000, 0x8000, 0x0000});
    int x, y;
    EXPECT_EQ(denise_pointer(*s.m, x, y), 0);
    s.m->paula.dmacon |= DMAF_SPREN;
    EXPECT_EQ(denise_pointer(*s.m, x, y), 1);
}

} // namespace
