// Views as copper lists: MakeVPort's display lists, MrgCop's merged list,
// LoadView and the vertical blank, and colours written into the lists.
#include "tests/os/gfx_fixture.h"

namespace gfx_test {
namespace {

// The vectors build on each other. MakeVPort turns one ViewPort into a display list, MrgCop copies
// the lists of a View's ViewPorts into one merged list, and LoadView makes that list current for
// the next vertical blank. The colour calls afterwards patch both copies, so a test has to run
// MakeVPort and MrgCop before it can look for a colour in the merged list.
constexpr uint32_t LVO_LOAD_RGB4 = 192, LVO_MRGCOP = 210, LVO_MAKE_VPORT = 216, LVO_LOAD_VIEW = 222,
                   LVO_SET_RGB4 = 288, LVO_FREE_VPORT_COPLISTS = 540, LVO_GET_RGB4 = 582;

// Wraps the register setup of these vectors and builds user copper lists in emulated memory. The
// defaults stand for the single View and ViewPort that make_view prepares.
struct GfxView : Gfx {
    void make_vport(uint32_t view = VIEW, uint32_t viewport = VIEWPORT)
    {
        m.cpu.a[0] = view;
        m.cpu.a[1] = viewport;
        call_returns(LVO_MAKE_VPORT);
    }
    void mrgcop(uint32_t view = VIEW)
    {
        m.cpu.a[1] = view;
        call_returns(LVO_MRGCOP);
    }
    // The index goes in D0 and the three guns in D1 to D3, unmasked, so that tests can pass values
    // too large for their fields.
    void set_rgb4(uint32_t viewport, uint32_t index, uint32_t red, uint32_t green, uint32_t blue)
    {
        m.cpu.a[0] = viewport;
        const uint32_t args[4] = {index, red, green, blue};
        for (int i = 0; i < 4; i++)
            m.cpu.d[i] = args[i];
        call_returns(LVO_SET_RGB4);
    }
    // A MakeVPort that ends the run; nothing may have been stored.
    void make_vport_refused(const std::string& message)
    {
        m.cpu.a[0] = VIEW;
        m.cpu.a[1] = VIEWPORT;
        // Uses call because the run is expected to end here. The check on DspIns needs a ViewPort
        // that has had no successful MakeVPort before, which is why the callers start from a new
        // machine.
        call(LVO_MAKE_VPORT);
        EXPECT_EQ(fatal(), message);
        EXPECT_EQ(peek32(m, VIEWPORT + VP_DSPINS), 0u) << message;
    }
    // One user CopList block of instructions (opcode, two arguments) at
    // block, its CopIns 0x100 further on.
    using Ins = std::array<uint16_t, 3>;
    // Each instruction takes 6 bytes: opcode 0 is a move (register, value), 1 a wait (line,
    // horizontal position). With blocks 0x400 apart there is room for 128 instructions before the
    // next block.
    void user_block(uint32_t block, const std::vector<Ins>& ins, uint32_t next = 0)
    {
        poke32(m, block + CL_NEXT, next);
        poke32(m, block + CL_COPINS, block + 0x100);
        poke16(m, block + CL_COUNT, (uint16_t)ins.size());
        for (size_t i = 0; i < ins.size(); i++)
            for (uint32_t k = 0; k < 3; k++)
                poke16(m, block + 0x100 + 6 * (uint32_t)i + 2 * k, ins[i][k]);
    }
    // A UCopList at list whose first block is first, put on the ViewPort.
    void user_list(uint32_t list, uint32_t first, uint32_t next = 0)
    {
        // Just the first list made is hooked to the ViewPort; later ones are reached through next.
        // Create the head of a chain first, or the ViewPort will start in its middle.
        poke32(m, list + UCL_NEXT, next);
        poke32(m, list + UCL_FIRSTCOPLIST, first);
        if (!peek32(m, VIEWPORT + VP_UCOPINS))
            poke32(m, VIEWPORT + VP_UCOPINS, list);
    }
};

// The example display: 320 x 256 at InitView's offsets, two planes of 48
// bytes a row, two colours.
const std::vector<uint32_t> example = {
    0x2A01FFFE, // WAIT line 42
    0x01800100, // COLOR00
    0x01820101, // COLOR01
    0x008E0581, // DIWSTRT
    0x01000200, // BPLCON0: no planes yet
    0x01040024, // BPLCON2
    0x009040C1, // DIWSTOP
    0x00920038, // DDFSTRT
    0x009400D0, // DDFSTOP
    0x01020000, // BPLCON1
    0x01080008, // BPL1MOD: 48 - 40
    0x010A0008, // BPL2MOD
    0x00E00002, 0x00E20000, // BPL1PT 0x20000
    0x00E40002, 0x00E64000, // BPL2PT 0x24000
    0x2C01FFFE, // WAIT line 44
    0x01002200, // BPLCON0: two planes
    0xFFDFFFFE, // past line 255
    0x2C01FFFE, // WAIT line 300
    0x01000200, // BPLCON0: planes off
};

// The display list has no end marker, since MrgCop may append another ViewPort's list; the marker
// 0xFFFFFFFE appears once, in the merged list.
TEST_F(GfxView, MakeVPortAndMrgCopBuildTheExampleDisplay)
{
    make_view(320, 256, 2, 48);
    color_map(2);
    make_vport();
    expect_words(display_list(), example);
    mrgcop();
    std::vector<uint32_t> merged = example;
    merged.push_back(0xFFFFFFFE);
    expect_words(merged_list(), merged);
    // The View does not point at the instructions directly: its LOFCprList leads to a small header
    // that holds their address and the room there is for them.
    uint32_t cpr = peek32(m, VIEW + V_LOFCPRLIST);
    uint32_t start = peek32(m, cpr + CPR_START);
    EXPECT_LT(start, 0x80000u) << "the merged list lies in chip RAM";
    // Room for the 21 instructions, the end marker and 3 spare ones, 25 in all. The spare room
    // lets a slightly longer list reuse the same buffer.
    EXPECT_EQ(peek16(m, cpr + CPR_MAXCOUNT), example.size() + 1 + 3);
    // Each display list remembers where its copy begins in the merged list, which is how colour
    // changes find it later. For the first ViewPort that is the very start.
    EXPECT_EQ(peek32(m, peek32(m, VIEWPORT + VP_DSPINS) + CL_COPPTR), start);
}

TEST_F(GfxView, ScrollOffsetsAndViewPortPlacement)
{
    make_view(320, 208, 1, 80);
    // A negative RxOffset of a whole word moves the plane pointers back by 2 bytes; RyOffset adds
    // whole rows of 80 bytes.
    poke16(m, RASINFO + RI_RXOFFSET, (uint16_t)-16);
    poke16(m, RASINFO + RI_RYOFFSET, 3);
    poke16(m, VIEWPORT + VP_DXOFFSET, (uint16_t)-1);
    poke16(m, VIEWPORT + VP_DYOFFSET, 10);
    make_vport();
    // X = 128, Y = 54; the fetch starts at (128 - 17) / 2 = 55 AND 0xF8; the
    // plane starts 3 rows down and one word left.
    uint32_t plane = PLANES + 3 * 80 - 2;
    expect_words(display_list(),
                 {0x3401FFFE, 0x008E0580, 0x01000200, 0x01040024, 0x009040C0, 0x00920030,
                  0x009400C8, 0x01020000, 0x01080028, 0x010A0028, 0x00E00000 | plane >> 16,
                  0x00E20000 | (plane & 0xFFFF), 0x3601FFFE, 0x01001200, 0xFFDFFFFE, 0x0601FFFE,
                  0x01000200});
}

// The copper compares eight bits of the line: a ViewPort whose first WAITs
// lie below line 255 must cross it first.
TEST_F(GfxView, AViewPortBelowLine255WaitsForItFirst)
{
    // The moves between the first WAIT and the one that turns the planes on. They are the same in
    // both cases, since just the position of the crossing varies.
    const std::vector<uint32_t> middle = {
        0x01800100, 0x01820101, 0x008E0581, 0x01000200, 0x01040024, 0x009040C1, 0x00920038,
        0x009400D0, 0x01020000, 0x01080000, 0x010A0000, 0x00E00002, 0x00E20000,
    };
    struct Case {
        int16_t top; // DyOffset: the first line is 44 + top
        std::vector<uint32_t> head, tail;
    } cases[] = {
        {216, {0xFFDFFFFE, 0x0201FFFE}, {0x0401FFFE, 0x01001200, 0x2C01FFFE, 0x01000200}},
        {213, {0xFF01FFFE}, {0xFFDFFFFE, 0x0101FFFE, 0x01001200, 0x2901FFFE, 0x01000200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        fresh();
        make_view(320, 40, 1, 40);
        poke16(m, VIEWPORT + VP_DYOFFSET, (uint16_t)c.top);
        color_map(2);
        make_vport();
        std::vector<uint32_t> expected = c.head;
        expected.insert(expected.end(), middle.begin(), middle.end());
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        expect_words(display_list(), expected);
    }
}

// A row fetches the words that cover the width, 20 of a 312-wide
// ViewPort's 40-byte rows; the modulo skips the rest of the row.
TEST_F(GfxView, TheModuloSkipsWhatARowDoesNotFetch)
{
    // Width 200 needs 12.5 words, so 13 are fetched, 26 bytes: a 30-byte row leaves a modulo of 4.
    // The fetch stop follows from the same count, 0x38 + 8 * 12 = 0x98. Width 312 rounds up to 20
    // words and so matches 320.
    struct Case {
        int width;
        uint16_t bpr;
        uint32_t ddfstop, modulo;
    } cases[] = {{320, 40, 0xD0, 0}, {312, 40, 0xD0, 0}, {200, 26, 0x98, 0}, {200, 30, 0x98, 4},
                 {320, 48, 0xD0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        fresh();
        make_view(c.width, 100, 1, c.bpr);
        make_vport();
        std::vector<uint32_t> list = display_list();
        ASSERT_GT(list.size(), 10u);
        // The fixed positions hold because no ColorMap is attached: colour moves would come right
        // after the first WAIT and push these instructions back.
        EXPECT_EQ(list[6], 0x00940000u | c.ddfstop);
        EXPECT_EQ(list[8], 0x01080000u | c.modulo);
        EXPECT_EQ(list[9], 0x010A0000u | c.modulo);
    }
}

// The hardware has 32 colour registers, so a map of 64 entries still yields 32 moves, and a
// missing map yields none.
TEST_F(GfxView, ColourMovesFollowTheColorMap)
{
    struct Case {
        uint32_t entries; // 0 = no ColorMap
        uint32_t moves;
    } cases[] = {{0, 0}, {1, 1}, {32, 32}, {64, 32}};
    for (const Case& c : cases) {
        fresh();
        make_view(320, 256, 1, 40);
        if (c.entries)
            color_map(c.entries);
        make_vport();
        std::vector<uint32_t> list = display_list();
        ASSERT_GT(list.size(), c.moves + 1);
        // Entry i sits at instruction 1 + i, behind the first WAIT. The fixture's colours are
        // 0x100 + i, so entry 2 reads 0x01840102.
        for (uint32_t i = 0; i < c.moves; i++)
            EXPECT_EQ(list[1 + i], (0x180 + 2 * i) << 16 | (0x100 + i)) << c.entries;
        EXPECT_EQ(list[1 + c.moves], 0x008E0581u) << c.entries << ": DIWSTRT follows the colours";
    }
}

// 0x4000 passes alone, but 0x4800 is refused for its other bit, and the message prints the whole
// mode word. EXTRA_HALFBRITE needs the sixth plane. RxOffset must be a multiple of 16, as finer
// scrolling is not implemented.
TEST_F(GfxView, ModesAndOffsetsThatAreRefused)
{
    struct Case {
        uint16_t modes;
        int depth;
        int16_t rx;
        const char* message; // empty: accepted
    } cases[] = {
        {0x8000, 2, 0, "MakeVPort: ViewPort modes 0x8000 are not implemented"},
        {0x0004, 2, 0, "MakeVPort: ViewPort modes 0x0004 are not implemented"},
        {0x4800, 2, 0, "MakeVPort: ViewPort modes 0x4800 are not implemented"},
        {0x4000, 2, 0, ""},
        {0x0080, 5, 0, "MakeVPort: EXTRA_HALFBRITE with 5 bitplanes"},
        {0x0080, 6, 0, ""},
        {0x0000, 2, 8, "MakeVPort: a horizontal RxOffset of 8 is not implemented"},
        {0x0000, 2, 32, ""},
    };
    for (const Case& c : cases) {
        fresh();
        make_view(320, 256, c.depth, 40);
        poke16(m, VIEWPORT + VP_MODES, c.modes);
        poke16(m, RASINFO + RI_RXOFFSET, (uint16_t)c.rx);
        if (*c.message) {
            make_vport_refused(c.message);
        } else {
            make_vport();
            EXPECT_FALSE(display_list().empty()) << c.modes;
        }
    }
}

TEST_F(GfxView, DepthsBeyondSixWriteSixPlanePointers)
{
    make_view(320, 100, 8, 40);
    make_vport();
    std::vector<uint32_t> list = display_list();
    int pointers = 0;
    // Registers 0x0E0 to 0x0F6 are the high and low halves of six plane pointers, so a list with
    // six planes has 12 such moves.
    for (uint32_t ins : list)
        pointers += (ins >> 16) >= 0x0E0 && (ins >> 16) <= 0x0F6;
    EXPECT_EQ(pointers, 12);
    EXPECT_EQ(list[list.size() - 3], 0x01008200u) << "BPLCON0 takes depth << 12";
}

TEST_F(GfxView, ListsAreReusedWhileTheyHoldTheInstructions)
{
    make_view(320, 256, 2, 40);
    make_vport();
    uint32_t list = peek32(m, VIEWPORT + VP_DSPINS);
    uint32_t buffer = peek32(m, list + CL_COPLSTART);
    mrgcop();
    uint32_t start = peek32(m, peek32(m, VIEW + V_LOFCPRLIST) + CPR_START);
    // Taken after the first pass, when both lists exist: an identical second pass must cost no
    // memory and keep the same addresses, or a program that rebuilds its display repeatedly would
    // drain the pool.
    uint32_t before = avail();

    make_vport();
    mrgcop();
    EXPECT_EQ(peek32(m, VIEWPORT + VP_DSPINS), list);
    EXPECT_EQ(peek32(m, list + CL_COPLSTART), buffer);
    EXPECT_EQ(peek32(m, peek32(m, VIEW + V_LOFCPRLIST) + CPR_START), start);
    EXPECT_EQ(avail(), before);

    // Two more planes make four more instructions than MaxCount leaves room
    // for: a list of 27 (112 bytes as the allocator rounds) replaces the one
    // of 23 (96 bytes).
    poke8(BITMAP + BM_DEPTH, 4);
    make_vport();
    mrgcop();
    uint32_t cpr = peek32(m, VIEW + V_LOFCPRLIST);
    // 19 instructions for two planes and 23 for four. With the end marker the merged list needs
    // 24, one more than its 23 places, and the new room is 23 + 1 + 3 = 27.
    ASSERT_EQ(display_list().size(), 23u);
    EXPECT_EQ(peek16(m, cpr + CPR_MAXCOUNT), 27u);
    // The balance moves by the merged list alone: the old one is given back, and the longer
    // display list takes no further memory.
    EXPECT_EQ(avail(), before - 112 + 96);
    EXPECT_EQ(merged_list().back(), 0xFFFFFFFEu);
}

TEST_F(GfxView, UserCopperListsJoinTheDisplayList)
{
    make_view(320, 256, 0, 40);
    // The user instructions come from three blocks: two chained by the block's Next under the
    // first UCopList, and a third under a second UCopList. The order in the display list must
    // follow both kinds of link.
    user_block(0x11000, {{0, 0x181, 0x0F00}, {1, 10, 0}, {0, 0x182, 0x00F0}}, 0x11400);
    user_block(0x11400, {{1, 220, 0}, {0, 0x184, 0x000F}, {1, 256, 0}, {0, 0x186, 0x0FFF}});
    user_block(0x11800, {{0, 0x188, 0x0123}});
    user_list(0x11C00, 0x11000, 0x11C10);
    user_list(0x11C10, 0x11800);
    make_vport();
    expect_words(display_list(),
                 {0x2A01FFFE, 0x008E0581, 0x01000200, 0x01040024, 0x009040C1, 0x00920038,
                  0x009400D0, 0x01020000, 0x01080000, 0x010A0000, 0x2C01FFFE, 0x01000200,
                  0x01800F00, // register bit 0 dropped
                  0x3601FFFE, // line 10 of the ViewPort
                  0x018200F0,
                  0xFFDFFFFE, 0x0801FFFE, // line 220: past line 255 first
                  0x0184000F,
                  // line 256 is the ViewPort's height: the rest of the lists is dropped
                  0x2C01FFFE, 0x01000200});
}

TEST_F(GfxView, UserCopperListsThatEndTheRun)
{
    struct Case {
        // The display's own part takes 15 instructions here, so 113 user moves fill the limit of
        // 128 exactly and one more is refused. In the looping cases the node limit stops the walk
        // even when the block is empty and adds no instructions; with one move per pass it is
        // still the node limit that gets reported.
        std::vector<Ins> ins;
        bool loop;       // the block's Next is itself
        const char* message; // empty: accepted
    } cases[] = {
        {{{1, 20, 4}}, false,
         "MakeVPort: a user copper WAIT at horizontal position 4 is not implemented"},
        {{{2, 0, 0}}, false, "MakeVPort: user copper instruction 2 is not implemented"},
        {std::vector<Ins>(113, {0, 0x180, 0}), false, ""},
        {std::vector<Ins>(114, {0, 0x180, 0}), false,
         "MakeVPort: more than 128 copper instructions"},
        {{}, true, "MakeVPort: user copper lists chained past 256 nodes"},
        {{{0, 0x180, 0}}, true, "MakeVPort: user copper lists chained past 256 nodes"},
    };
    for (const Case& c : cases) {
        // A new machine for each case: one whose run has ended cannot be used again, and DspIns
        // must start at 0 for the refusal check.
        fresh();
        make_view(320, 256, 0, 40);
        user_block(0x11000, c.ins, c.loop ? 0x11000 : 0);
        user_list(0x11C00, 0x11000);
        if (*c.message) {
            make_vport_refused(c.message);
        } else {
            make_vport();
            EXPECT_EQ(display_list().size(), 128u);
        }
    }
    // The same guard for the outer chain: this time the UCopList's Next points to itself, while
    // its block is empty and ends normally.
    fresh();
    make_view(320, 256, 0, 40);
    user_block(0x11000, {});
    user_list(0x11C00, 0x11000, 0x11C00);
    make_vport_refused("MakeVPort: user copper lists chained past 256 nodes");
}

TEST_F(GfxView, MrgCopJoinsTheViewPortsInChainOrder)
{
    constexpr uint32_t second = 0x10400, third = 0x10500;
    make_view(320, 100, 1, 40);
    make_vport();
    hle_gfx_init_vport(m, third);
    poke16(m, third + VP_DWIDTH, 320);
    poke16(m, third + VP_DHEIGHT, 50);
    poke16(m, third + VP_DYOFFSET, 120);
    poke32(m, third + VP_RASINFO, RASINFO);
    make_vport(VIEW, third);
    hle_gfx_init_vport(m, second); // no DspIns: skipped
    poke32(m, VIEWPORT + VP_NEXT, second);
    poke32(m, second + VP_NEXT, third);
    mrgcop();
    std::vector<uint32_t> first_list = display_list(), third_list = display_list(third);
    std::vector<uint32_t> merged = first_list;
    merged.insert(merged.end(), third_list.begin(), third_list.end());
    merged.push_back(0xFFFFFFFE);
    expect_words(merged_list(), merged);
    uint32_t start = peek32(m, peek32(m, VIEW + V_LOFCPRLIST) + CPR_START);
    EXPECT_EQ(peek32(m, peek32(m, VIEWPORT + VP_DSPINS) + CL_COPPTR), start);
    // The third's copy follows the first's directly, four bytes for each instruction, with no gap
    // for the skipped ViewPort.
    EXPECT_EQ(peek32(m, peek32(m, third + VP_DSPINS) + CL_COPPTR), start + 4 * first_list.size());
    EXPECT_EQ(third_list[0], 0xA201FFFEu) << "two lines above the third's first line, 164";

    // Closes the chain into a ring. MrgCop has to give up after 64 ViewPorts instead of following
    // it forever.
    poke32(m, third + VP_NEXT, VIEWPORT);
    m.cpu.a[1] = VIEW;
    call(LVO_MRGCOP);
    EXPECT_EQ(fatal(), "MrgCop: more than 64 ViewPorts in the View's chain");
}

// A screen behind another that reaches past line 255, and the one in
// front below it: the merged list crosses line 255 once, and colours still
// reach the front one's moves.
TEST_F(GfxView, TheMergedListCrossesLine255Once)
{
    constexpr uint32_t front = 0x10400, front_rasinfo = 0x10480;
    make_view(320, 213, 1, 40); // lines 44-256
    color_map(2);
    make_vport();
    hle_gfx_init_vport(m, front);
    poke16(m, front + VP_DWIDTH, 320);
    poke16(m, front + VP_DHEIGHT, 40);
    poke16(m, front + VP_DYOFFSET, 216); // lines 260-299
    poke32(m, front + VP_RASINFO, front_rasinfo);
    poke32(m, front_rasinfo + RI_BITMAP, BITMAP);
    // The front ViewPort gets its own ColorMap, so the colour change below concerns its moves and
    // not those of the one behind.
    uint32_t map = color_map(2, front);
    make_vport(VIEW, front);
    poke32(m, VIEWPORT + VP_NEXT, front);
    mrgcop();
    std::vector<uint32_t> back_list = display_list(), front_list = display_list(front);
    ASSERT_EQ(front_list[0], 0xFFDFFFFEu) << "the front list alone crosses line 255 too";
    // The crossing is replaced, not removed. The front part keeps its length, so an instruction
    // has the same index in the display list and in its merged copy, and colour changes can use
    // one index for both.
    std::vector<uint32_t> merged = back_list;
    merged.push_back(0x01FE0000); // a copper no-op in place of the second crossing
    merged.insert(merged.end(), front_list.begin() + 1, front_list.end());
    merged.push_back(0xFFFFFFFE);
    expect_words(merged_list(), merged);

    // Because of the crossing, the front list starts with two waits: COLOR00 is instruction 2 and
    // COLOR01 instruction 3. Assuming the usual 1 + i would hit the wrong move.
    set_rgb4(front, 1, 0xA, 0xB, 0xC);
    EXPECT_EQ(peek16(m, peek32(m, map + CM_COLORTABLE) + 2), 0x0ABC);
    uint32_t list = peek32(m, front + VP_DSPINS);
    EXPECT_EQ(peek32(m, peek32(m, list + CL_COPLSTART) + 4 * 3), 0x01820ABCu);
    EXPECT_EQ(peek32(m, peek32(m, list + CL_COPPTR) + 4 * 3), 0x01820ABCu);
    // The colour write must leave the no-op alone; the crossing must not come back from the
    // display list.
    EXPECT_EQ(peek32(m, peek32(m, list + CL_COPPTR)), 0x01FE0000u);
}

TEST_F(GfxView, FreeVPortCopListsGivesTheDisplayListBack)
{
    make_view(320, 256, 2, 40);
    // Measured before MakeVPort, so equality afterwards means that the list's header and its
    // instructions were both released.
    uint32_t before = avail();
    make_vport();
    EXPECT_LT(avail(), before);
    m.cpu.a[0] = VIEWPORT;
    call_returns(LVO_FREE_VPORT_COPLISTS);
    // Clearing DspIns is what makes the repeated call harmless: A0 still holds the ViewPort, and a
    // stale pointer would be freed twice.
    EXPECT_EQ(peek32(m, VIEWPORT + VP_DSPINS), 0u);
    EXPECT_EQ(avail(), before);
    call_returns(LVO_FREE_VPORT_COPLISTS); // nothing left to free
}

TEST_F(GfxView, LoadViewAndTheVerticalBlankHandTheListToTheCopper)
{
    make_view(320, 256, 2, 40);
    make_vport();
    mrgcop();
    uint32_t start = peek32(m, peek32(m, VIEW + V_LOFCPRLIST) + CPR_START);
    // A recognisable value, to tell when COP2LC is really written.
    m.copper.cop2lc = 0x1234;
    // No View loaded yet: the vertical blank leaves COP2LC alone.
    m.cpu.pc = HLE_VERTB_SERVER;
    // The server is entered by hand, as an interrupt chain would call it: the return address is
    // pushed first, because the server ends by popping it.
    m.cpu.a[7] -= 4;
    poke32(m, m.cpu.a[7], RETURN);
    EXPECT_EQ(hle_dispatch(m), 0);
    EXPECT_EQ(m.copper.cop2lc, 0x1234u);

    m.cpu.a[1] = VIEW;
    call_returns(LVO_LOAD_VIEW);
    EXPECT_EQ(peek32(m, HLE_GFX_BASE + GFX_ACTIVIEW), VIEW);
    // LoadView records the list's address in GfxBase, and the vertical blank copies it from there.
    // Switching between frames keeps the copper from changing lists in mid-display.
    EXPECT_EQ(peek32(m, HLE_GFX_BASE + GFX_LOFLIST), start);
    EXPECT_EQ(m.copper.cop2lc, 0x1234u) << "the copper takes the list at the next vertical blank";
    m.cpu.pc = HLE_VERTB_SERVER;
    m.cpu.a[7] -= 4;
    poke32(m, m.cpu.a[7], RETURN);
    EXPECT_EQ(hle_dispatch(m), 0);
    EXPECT_EQ(m.copper.cop2lc, start);

    m.cpu.a[1] = 0;
    // Run twice to show that the message is logged once. The stored list address survives, so the
    // display last loaded stays in place.
    for (int i = 0; i < 2; i++)
        call_returns(LVO_LOAD_VIEW);
    EXPECT_EQ(peek32(m, HLE_GFX_BASE + GFX_ACTIVIEW), 0u);
    EXPECT_EQ(peek32(m, HLE_GFX_BASE + GFX_LOFLIST), start);
    EXPECT_EQ(log_recorder_count("LoadView(NULL): ActiView cleared, copper left alone"), 1);
}

TEST_F(GfxView, ColoursReachTheColorMapAndBothLists)
{
    make_view(320, 256, 2, 40);
    uint32_t map = color_map(32);
    make_vport();
    mrgcop();
    uint32_t table = peek32(m, map + CM_COLORTABLE);
    uint32_t buffer = peek32(m, peek32(m, VIEWPORT + VP_DSPINS) + CL_COPLSTART);
    uint32_t merged = peek32(m, peek32(m, VIEW + V_LOFCPRLIST) + CPR_START);
    // Checks the three places a colour lives: the table, the display list and the merged list.
    // Instruction 1 + i is at byte 4 + 4 * i, so colour 1 is the long word at offset 8.
    auto expect_colour = [&](uint32_t i, uint16_t colour) {
        EXPECT_EQ(peek16(m, table + 2 * i), colour) << i;
        EXPECT_EQ(peek32(m, buffer + 4 + 4 * i), (0x180 + 2 * i) << 16 | colour) << i;
        EXPECT_EQ(peek32(m, merged + 4 + 4 * i), (0x180 + 2 * i) << 16 | colour) << i;
    };

    // SetRGB4: the index AND 31, each gun AND 15.
    set_rgb4(VIEWPORT, 33, 0x1F, 2, 0x43);
    expect_colour(1, 0x0F23);
    m.cpu.a[0] = map;
    m.cpu.d[0] = 1;
    call_returns(LVO_GET_RGB4);
    EXPECT_EQ(m.cpu.d[0], 0x0F23u);

    // LoadRGB4 sets at most 32 colours; a negative count is taken unsigned.
    struct Case {
        uint16_t count;
        uint32_t set;
    } cases[] = {{0, 0}, {3, 3}, {40, 32}, {0xFFFF, 32}};
    constexpr uint32_t colours = 0x12000;
    for (const Case& c : cases) {
        // The values depend on the count, so colours left in the lists by one case cannot pass in
        // the next. For 0xFFFF they wrap from 0xFFFF to 0, which also shows that LoadRGB4 stores
        // the words as given, without cutting them to 12 bits.
        for (uint32_t i = 0; i < 40; i++)
            poke16(m, colours + 2 * i, (uint16_t)(c.count + i));
        // The table is reset to a mark so that entries beyond the count can be seen to stay
        // untouched.
        for (uint32_t i = 0; i < 32; i++)
            poke16(m, table + 2 * i, 0xEEE);
        m.cpu.a[0] = VIEWPORT;
        m.cpu.a[1] = colours;
        // The high word is noise: the count is taken from the low word.
        m.cpu.d[0] = 0xABCD0000u | c.count;
        call_returns(LVO_LOAD_RGB4);
        for (uint32_t i = 0; i < 32; i++)
            if (i < c.set)
                expect_colour(i, (uint16_t)(c.count + i));
            else
                EXPECT_EQ(peek16(m, table + 2 * i), 0xEEE) << c.count << " " << i;
    }
}

TEST_F(GfxView, ColoursOutsideTheMapOrTheListAreNotWritten)
{
    // The list was made without a colour map: its instruction 1 + i is not
    // a colour move, and past its end lies other memory.
    make_view(320, 100, 0, 40);
    make_vport();
    mrgcop();
    std::vector<uint32_t> list = display_list(), merged = merged_list();
    uint32_t start = peek32(m, peek32(m, VIEW + V_LOFCPRLIST) + CPR_START);
    // Attached after the lists were built, so the map has 32 entries while the lists have no
    // colour moves at all.
    uint32_t map = color_map(32);
    // A guard word right behind the merged list, to catch a write past its end.
    poke32(m, start + 4 * (uint32_t)merged.size(), 0x5A5A5A5A);
    // The list has 14 instructions, so index 13 aims at instruction 14: one past the display list,
    // and the end marker in the merged one. Overwriting that marker would let the copper run on
    // into other memory. Index 31 lies well beyond both. The table still takes the colour each
    // time.
    for (uint32_t index : {list.size() - 1, (size_t)31}) {
        set_rgb4(VIEWPORT, (uint32_t)index, 5, 5, 5);
        EXPECT_EQ(peek16(m, peek32(m, map + CM_COLORTABLE) + 2 * index), 0x555) << index;
    }
    expect_words(display_list(), list);
    expect_words(merged_list(), merged);
    EXPECT_EQ(peek32(m, start + 4 * (uint32_t)merged.size()), 0x5A5A5A5Au);

    // Indices past the map's Count, and a ViewPort without a map.
    poke16(m, map + CM_COUNT, 4);
    struct Case {
        uint32_t map, entry, result;
    } cases[] = {
        {map, 3, 0x103}, {map, 4, 0xFFFFFFFF}, {map, 0xFFFFFFFF, 0xFFFFFFFF}, {0, 0, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        m.cpu.a[0] = c.map;
        m.cpu.d[0] = c.entry;
        call_returns(LVO_GET_RGB4);
        EXPECT_EQ(m.cpu.d[0], c.result) << c.entry;
    }
    // With no ColorMap SetRGB4 has no table to write, so it must return without following the null
    // pointer.
    poke32(m, VIEWPORT + VP_COLORMAP, 0);
    m.cpu.a[0] = VIEWPORT;
    m.cpu.d[0] = 0;
    call_returns(LVO_SET_RGB4);
}

} // namespace
} // namespace gfx_test
