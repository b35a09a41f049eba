// graphics' text vectors with a font of two glyphs built in memory: 'A' and
// the glyph for every character the font lacks. The pictures expected are
// drawn from the glyph rows written out below, not from emulated memory.
#include <functional>

#include "tests/os/draw_fixture.h"

namespace {

constexpr uint32_t FONT = 0x12000;
// Three tables the font header points to: glyph rows, then one longword per glyph in CHAR_LOC, one
// word per glyph in CHAR_SPACE and CHAR_KERN. Entry 0 is 'A', entry 1 the extra glyph.
constexpr uint32_t CHAR_DATA = 0x12100;
constexpr uint32_t CHAR_LOC = 0x12200;
constexpr uint32_t CHAR_SPACE = 0x12280;
constexpr uint32_t CHAR_KERN = 0x122C0;
constexpr uint32_t STRING = 0x12300;
// Rows above the baseline row: a glyph's top lies at pen y - 4, so its last row falls on the pen's
// own line.
constexpr int BASELINE = 4;

// Glyph rows, top first: 'A' five pixels wide, the extra glyph four.
const char* const GLYPH_A[5] = {".###.", "#...#", "#####", "#...#", "#...#"};
const char* const GLYPH_EXTRA[5] = {"####", "#..#", "#..#", "#..#", "####"};

struct Text : Draw {
    void SetUp() override
    {
        Draw::SetUp();
        poke16(m, FONT + 20, 5);        // tf_YSize
        poke16(m, FONT + 24, 6);        // tf_XSize
        poke16(m, FONT + 26, BASELINE); // tf_Baseline
        // The lowest and highest character are both 'A', so any other code has to fall back to
        // table entry 1.
        poke8(FONT + 32, 'A');          // tf_LoChar
        poke8(FONT + 33, 'A');          // tf_HiChar
        poke32(m, FONT + 34, CHAR_DATA);
        poke16(m, FONT + 38, 2); // tf_Modulo: both glyphs side by side in 16 bits
        poke32(m, FONT + 40, CHAR_LOC);
        // The high word is the glyph's first bit within a row, the low word its width in bits: 'A'
        // starts at bit 0 and is 5 wide, the extra glyph starts at bit 5 and is 4 wide.
        poke32(m, CHAR_LOC, 0 << 16 | 5);
        poke32(m, CHAR_LOC + 4, 5 << 16 | 4);
        // Packs both glyphs into one word per row, leftmost pixel in the highest bit: 'A' takes
        // bits 15 to 11, the extra glyph bits 10 to 7. The top rows ".###." and "####" give
        // 0x7780.
        for (int r = 0; r < 5; r++) {
            uint16_t row = 0;
            for (int k = 0; k < 5; k++)
                row |= (uint16_t)((GLYPH_A[r][k] == '#') << (15 - k));
            for (int k = 0; k < 4; k++)
                row |= (uint16_t)((GLYPH_EXTRA[r][k] == '#') << (10 - k));
            poke16(m, CHAR_DATA + 2 * (uint32_t)r, row);
        }
        poke32(m, RASTPORT + RP_FONT, FONT);
    }
    // Kerning and advances of a proportional font.
    void proportional(int16_t kern_a, int16_t space_a, int16_t kern_extra, int16_t space_extra)
    {
        // The flag makes the spacing and kerning tables count; without it tf_XSize is the advance,
        // as GlyphLookup checks by clearing it again.
        poke8(FONT + 23, 0x20);
        poke32(m, FONT + 44, CHAR_SPACE);
        poke32(m, FONT + 48, CHAR_KERN);
        poke16(m, CHAR_SPACE, (uint16_t)space_a);
        poke16(m, CHAR_SPACE + 2, (uint16_t)space_extra);
        poke16(m, CHAR_KERN, (uint16_t)kern_a);
        poke16(m, CHAR_KERN + 2, (uint16_t)kern_extra);
    }
    // Places the pen before the call, so cp_x() afterwards shows how far the text moved it. A
    // count of -1 stands for the whole string; 0xFFFF is positive here and reaches the vector as
    // it is, to be taken there as a negative word.
    void text(const std::string& s, int x, int y, int count = -1)
    {
        poke_bytes(m, STRING, reinterpret_cast<const unsigned char*>(s.data()), s.size() + 1);
        poke16(m, RASTPORT + RP_CP_X, (uint16_t)x);
        poke16(m, RASTPORT + RP_CP_Y, (uint16_t)y);
        m.cpu.a[0] = STRING;
        call_rp(LVO_TEXT, count < 0 ? (uint32_t)s.size() : (uint32_t)count);
    }
    // Leaves the pen fields alone and returns D0 whole, so the upper word of the result is checked
    // too.
    uint32_t text_length(const std::string& s, int count = -1)
    {
        poke_bytes(m, STRING, reinterpret_cast<const unsigned char*>(s.data()), s.size() + 1);
        m.cpu.a[0] = STRING;
        call_rp(LVO_TEXT_LENGTH, count < 0 ? (uint32_t)s.size() : (uint32_t)count);
        return m.cpu.d[0];
    }
    // The pen is a signed word: a text may start left of the bitmap, as at x = -3.
    int16_t cp_x() const { return (int16_t)peek16(m, RASTPORT + RP_CP_X); }
    int16_t cp_y() const { return (int16_t)peek16(m, RASTPORT + RP_CP_Y); }
    // Applies paint to the set bits of a glyph placed with its top-left
    // corner at x, top, inside the bitmap.
    void glyph(std::vector<int>& picture, const char* const rows[5], int x, int top,
               const std::function<int(int)>& paint) const
    {
        for (int r = 0; r < 5; r++)
            for (int k = 0; rows[r][k]; k++) {
                int px = x + k, py = top + r;
                if (rows[r][k] == '#' && px >= 0 && px < width && py >= 0 && py < height)
                    picture[py * width + px] = paint(picture[py * width + px]);
            }
    }
};

TEST_F(Text, TextLengthSumsTheAdvances)
{
    struct Case {
        const char* name;
        bool proportional;
        int16_t spacing;
        std::string s;
        int count;
        uint32_t width;
    } cases[] = {
        {"fixed width", false, 0, "ABC", -1, 24},
        {"fixed width with TxSpacing", false, 1, "ABC", -1, 27},
        {"kerning and spaces", true, 0, "AB", -1, 10},
        {"kerning, spaces and TxSpacing", true, 2, "AB", -1, 14},
        {"no characters", false, 0, "ABC", 0, 0},
        {"a negative count", false, 0, "ABC", 0xFFFF, 0},
        {"the width as 16 bits", false, -9, "A", -1, 0xFFFF},
    };
    // With tf_XSize 8, "ABC" gives 3 * 8 = 24, or 27 with a spacing of 1. The proportional "AB"
    // gives (1 + 7) + (-1 + 3) = 10, and 14 with 2 more per character. A spacing of -9 gives 8 - 9
    // = -1, which comes back as 0xFFFF.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        poke16(m, FONT + 24, 8);
        if (c.proportional)
            proportional(1, 7, -1, 3);
        poke16(m, RASTPORT + RP_TXSPACING, (uint16_t)c.spacing);
        EXPECT_EQ(text_length(c.s, c.count), c.width);
    }
    // Measuring without a font yields 0 and no fatal message, whereas Text in the same state ends
    // the run (see RefusedText).
    poke32(m, RASTPORT + RP_FONT, 0);
    EXPECT_EQ(text_length("ABC"), 0u) << "no font";
    EXPECT_EQ(fatal(), "");
}

TEST_F(Text, Jam1DrawsOnlyTheSetBits)
{
    scribble();
    // Starting from the scribbled picture means a pixel changed outside the set bits fails the
    // comparison.
    std::vector<int> expected = picture();
    poke8(RASTPORT + RP_FGPEN, 2);
    poke8(RASTPORT + RP_DRAWMODE, JAM1);
    uint32_t advance = text_length("AB@");
    text("AB@", 2, 6); // 'B' and '@' lie outside 'A' to 'A'
    auto fg = [](int) { return 2; };
    glyph(expected, GLYPH_A, 2, 6 - BASELINE, fg);
    glyph(expected, GLYPH_EXTRA, 8, 6 - BASELINE, fg);
    glyph(expected, GLYPH_EXTRA, 14, 6 - BASELINE, fg);
    EXPECT_EQ(picture(), expected);
    EXPECT_EQ(advance, 18u);
    EXPECT_EQ(cp_x(), 2 + 18) << "moved by TextLength's width";
    EXPECT_EQ(cp_y(), 6);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Text, Jam2FillsTheBoxWithBgPenFirst)
{
    scribble();
    std::vector<int> before = picture();
    poke8(RASTPORT + RP_FGPEN, 2);
    poke8(RASTPORT + RP_BGPEN, 1);
    text("AA", 3, 9);
    std::vector<int> expected = before;
    // The box covers the advances, not just the glyphs: two of 6 pixels make columns 3 to 14, so
    // the blank sixth column after each 'A' turns to the background pen as well.
    for (int y = 9 - BASELINE; y < 9 - BASELINE + 5; y++)
        for (int x = 3; x < 3 + 12; x++)
            expected[y * width + x] = 1;
    glyph(expected, GLYPH_A, 3, 5, [](int) { return 2; });
    glyph(expected, GLYPH_A, 9, 5, [](int) { return 2; });
    EXPECT_EQ(picture(), expected);
    EXPECT_EQ(cp_x(), 15);
}

TEST_F(Text, ComplementTwiceRestores)
{
    scribble();
    std::vector<int> before = picture();
    poke8(RASTPORT + RP_DRAWMODE, COMPLEMENT);
    text("AB", 1, 5);
    std::vector<int> expected = before;
    // Only set bits are inverted, in both low bits of the pixel: 1 becomes 2, 0 becomes 3.
    // Repeating the text at the same pen position therefore undoes it.
    glyph(expected, GLYPH_A, 1, 1, [](int old) { return old ^ 3; });
    glyph(expected, GLYPH_EXTRA, 7, 1, [](int old) { return old ^ 3; });
    EXPECT_EQ(picture(), expected);
    text("AB", 1, 5);
    EXPECT_EQ(picture(), before);
}

TEST_F(Text, KerningPlacesProportionalGlyphs)
{
    proportional(2, 7, -1, 3);
    poke16(m, RASTPORT + RP_TXSPACING, 1);
    poke8(RASTPORT + RP_DRAWMODE, JAM1);
    text("ABA", 0, 4);
    std::vector<int> expected(width * height);
    auto fg = [](int) { return 1; };
    glyph(expected, GLYPH_A, 2, 0, fg);     // kern 2
    // The kern shifts the glyph and also counts towards the advance. After 'A' the pen is at 2 + 7
    // + 1 = 10, so the extra glyph lands at 9; the pen then moves by -1 + 3 + 1 to 13, the last
    // 'A' lands at 15 and the pen ends at 23.
    glyph(expected, GLYPH_EXTRA, 9, 0, fg); // 0 + 2 + 7 + 1, kern -1
    glyph(expected, GLYPH_A, 15, 0, fg);    // 9 + 3 + 1, kern 2
    EXPECT_EQ(picture(), expected);
    EXPECT_EQ(cp_x(), 23);
}

TEST_F(Text, ClippedByTheBitmapTheLayerAndItsClipRegion)
{
    poke8(RASTPORT + RP_DRAWMODE, JAM1);
    text("A", -3, 17); // off the left and the bottom
    std::vector<int> expected(width * height);
    // The glyph's columns 0 to 2 fall left of the bitmap; columns 3 and 4 still appear at x = 0
    // and 1.
    glyph(expected, GLYPH_A, -3, 13, [](int) { return 1; });
    EXPECT_EQ(picture(), expected);

    call_rp(LVO_SET_RAST, 0);
    // From here pen and clip rectangles count from the layer's corner (4, 2): the pen at (1, 4)
    // puts the first glyph's top-left at 5, 2 in the bitmap.
    layer({4, 2, 27, 13});
    clip_region({{0, 0, 7, 2}, {9, 0, 20, 9}});
    text("AAA", 1, 4);
    expected = std::vector<int>(width * height);
    std::vector<int> unclipped = expected;
    for (int i = 0; i < 3; i++)
        glyph(unclipped, GLYPH_A, 4 + 1 + 6 * i, 2, [](int) { return 1; });
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int rx = x - 4, ry = y - 2;
            // Rectangle edges are inclusive, which leaves column 8 hidden. It runs through the
            // second glyph, at columns 7 to 11, whose column 7 shows only down to row 2.
            bool in = (rx <= 7 && ry <= 2) || (rx >= 9 && rx <= 20 && ry <= 9);
            expected[y * width + x] = in && rx >= 0 && ry >= 0 ? unclipped[y * width + x] : 0;
        }
    EXPECT_EQ(picture(), expected);
    // Clipping does not shorten the advance: 1 + 3 * 6 = 19.
    EXPECT_EQ(cp_x(), 19);
}

TEST_F(Text, NothingToDrawLeavesThePen)
{
    scribble();
    std::vector<int> before = picture();
    text("AB", 5, 6, 0);
    text("AB", 5, 6, 0xFFFF);
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(cp_x(), 5);

    // A missing bitmap is fatal rather than silently ignored, and the pen must not have moved by
    // then.
    poke32(m, RASTPORT + RP_BITMAP, 0);
    text("AB", 5, 6);
    EXPECT_EQ(fatal(), "graphics: a RastPort with no BitMap");
    EXPECT_EQ(cp_x(), 5);
}

TEST_F(Text, RefusedText)
{
    struct Case {
        uint32_t font;
        uint8_t style, mode;
        std::string message;
    } cases[] = {
        {0, 1, JAM2 | INVERSVID, "graphics Text with no font: Kickstart's ROM font (topaz) is not in this runtime"},
        {FONT, 1, JAM2 | INVERSVID, "graphics Text with algorithmic style 0x01 is not implemented"},
        {FONT, 0, JAM2 | INVERSVID, "graphics Text in draw mode 0x05 (INVERSVID) is not implemented"},
    };
    // Each row removes the cause of the message before it and keeps the later ones, which pins the
    // order of the checks: font, style, draw mode. JAM2 | INVERSVID is the 0x05 in the last text.
    // A refusal must come before any pixel or the pen changes.
    for (const Case& c : cases) {
        fresh();
        poke32(m, RASTPORT + RP_FONT, c.font);
        poke8(RASTPORT + RP_ALGOSTYLE, c.style);
        poke8(RASTPORT + RP_DRAWMODE, c.mode);
        text("A", 3, 6);
        EXPECT_EQ(fatal(), c.message);
        EXPECT_EQ(picture(), std::vector<int>(width * height));
        EXPECT_EQ(cp_x(), 3);
    }
}

TEST_F(Text, SetFontCopiesTheSizes)
{
    poke32(m, RASTPORT + RP_FONT, 0);
    poke8(RASTPORT + RP_ALGOSTYLE, 3);
    m.cpu.a[0] = FONT;
    call_rp(LVO_SET_FONT);
    EXPECT_EQ(peek32(m, RASTPORT + RP_FONT), FONT);
    EXPECT_EQ(peek16(m, RASTPORT + RP_TXHEIGHT), 5);
    EXPECT_EQ(peek16(m, RASTPORT + RP_TXWIDTH), 6);
    EXPECT_EQ(peek16(m, RASTPORT + RP_TXBASELINE), BASELINE);
    EXPECT_EQ(peek8(RASTPORT + RP_ALGOSTYLE), 0);

    // Set again so that the 0 below can only come from the second call: a null font still clears
    // the style, though the height stays.
    poke8(RASTPORT + RP_ALGOSTYLE, 3);
    m.cpu.a[0] = 0;
    call_rp(LVO_SET_FONT);
    EXPECT_EQ(peek32(m, RASTPORT + RP_FONT), 0u);
    EXPECT_EQ(peek16(m, RASTPORT + RP_TXHEIGHT), 5) << "kept without a font";
    EXPECT_EQ(peek8(RASTPORT + RP_ALGOSTYLE), 0);
}

TEST_F(Text, GlyphLookup)
{
    proportional(-2, 9, 4, 11);
    uint32_t location;
    int32_t kern, space;
    // The result is the space without the kern: 9, not 9 - 2.
    EXPECT_EQ(draw_glyph(m, FONT, 'A', location, kern, space), 9);
    EXPECT_EQ(location, 5u);
    EXPECT_EQ(kern, -2);
    // Both ends of the byte range and both neighbours of 'A'; the casts give the braced list a
    // single element type.
    for (int c : {0, (int)'@', (int)'B', 255}) {
        EXPECT_EQ(draw_glyph(m, FONT, (uint8_t)c, location, kern, space), 11) << c;
        EXPECT_EQ(location, 5u << 16 | 4);
        EXPECT_EQ(kern, 4);
    }
    // The spacing table is still in place with 9 for 'A', so a 6 proves that it is ignored.
    poke8(FONT + 23, 0); // not proportional: tf_XSize
    EXPECT_EQ(draw_glyph(m, FONT, 'A', location, kern, space), 6);
    EXPECT_EQ(space, 6);
}

} // namespace
