// intuition and layers called natively: screens and their stacking in the
// View, windows and their layers, IDCMP ports and the messages of the input
// handler and the vertical blank, Remember keys, the small vectors, and a
// clip region installed on a window's layer.
#include "tests/os/exec_fixture.h"

#include <cstdio>
#include <vector>

#include "core/os/draw.h"
#include "core/os/gfx.h"
#include "core/os/intuition.h"
#include "tests/support/log_recorder.h"

namespace {

constexpr uint32_t NEW_SCREEN = WORK;
constexpr uint32_t NEW_WINDOW = WORK + 0x40;
constexpr uint32_t TITLE = WORK + 0x80;
constexpr uint32_t KEY = WORK + 0x90;
constexpr uint32_t REGION = WORK + 0xA0;
constexpr uint32_t TIME = WORK + 0xC0;
constexpr uint32_t VIEW = IB_VIEWLORD;

constexpr uint32_t BORDERLESS = 0x800;
constexpr uint32_t WINDOWDRAG = 0x2;

struct NewScreen {
    int16_t left = 0, top = 0, width = 320, height = 256, depth = 5;
    uint16_t modes = 0, type = 0x000F;
    uint32_t title = 0, gadgets = 0;
};

struct NewWindow {
    int16_t left = 0, top = 0, width = 320, height = 256;
    uint32_t idcmp = 0, flags = BORDERLESS | ACTIVATE;
    uint32_t screen = 0, title = 0;
    uint16_t type = 15;
};

struct Intuition : Exec {
    void SetUp() override
    {
        Exec::SetUp();
        log_recorder_clear();
        m.log = log_recorder_line;
    }
    void call_int(uint32_t lvo)
    {
        m.cpu.a[7] -= 4;
        poke32(m, m.cpu.a[7], RETURN);
        m.cpu.pc = HLE_BASE + 0x4000 + lvo;
        EXPECT_EQ(hle_dispatch(m), 0);
        expect_returned();
    }
    uint32_t open_screen(const NewScreen& n)
    {
        poke16(m, NEW_SCREEN + 0, (uint16_t)n.left);
        poke16(m, NEW_SCREEN + 2, (uint16_t)n.top);
        poke16(m, NEW_SCREEN + 4, (uint16_t)n.width);
        poke16(m, NEW_SCREEN + 6, (uint16_t)n.height);
        poke16(m, NEW_SCREEN + 8, (uint16_t)n.depth);
        poke16(m, NEW_SCREEN + 12, n.modes);
        poke16(m, NEW_SCREEN + 14, n.type);
        poke32(m, NEW_SCREEN + 20, n.title);
        poke32(m, NEW_SCREEN + 24, n.gadgets);
        m.cpu.a[0] = NEW_SCREEN;
        m.cpu.d[0] = 0xDEAD;
        call_int(198);
        return m.cpu.d[0];
    }
    uint32_t open_window(const NewWindow& n)
    {
        for (uint32_t i = 0; i < 48; i += 4)
            poke32(m, NEW_WINDOW + i, 0);
        poke16(m, NEW_WINDOW + 0, (uint16_t)n.left);
        poke16(m, NEW_WINDOW + 2, (uint16_t)n.top);
        poke16(m, NEW_WINDOW + 4, (uint16_t)n.width);
        poke16(m, NEW_WINDOW + 6, (uint16_t)n.height);
        poke32(m, NEW_WINDOW + 10, n.idcmp);
        poke32(m, NEW_WINDOW + 14, n.flags);
        poke32(m, NEW_WINDOW + 26, n.title);
        poke32(m, NEW_WINDOW + 30, n.screen);
        poke16(m, NEW_WINDOW + 46, n.type);
        m.cpu.a[0] = NEW_WINDOW;
        m.cpu.d[0] = 0xDEAD;
        call_int(204);
        return m.cpu.d[0];
    }
    // A 320 x 256 x 2 screen with one window over it at left, top.
    uint32_t screen_and_window(uint32_t idcmp, uint32_t flags = BORDERLESS | ACTIVATE,
                               int16_t left = 0, int16_t top = 0)
    {
        uint32_t s = open_screen({.depth = 2});
        return open_window({.left = left, .top = top, .width = (int16_t)(320 - left),
                            .height = (int16_t)(256 - top), .idcmp = idcmp, .flags = flags,
                            .screen = s});
    }
    // ViewPorts of ViewLord's chain.
    std::vector<uint32_t> chain() const
    {
        std::vector<uint32_t> out;
        for (uint32_t vp = peek32(m, VIEW); vp && out.size() < 10; vp = peek32(m, vp + VP_NEXT))
            out.push_back(vp);
        return out;
    }
    uint32_t user_port(uint32_t w) const { return peek32(m, w + WD_USERPORT); }
    std::vector<uint32_t> messages(uint32_t port) const { return nodes(port + MP_MSGLIST); }
    // The game's GetMsg and ReplyMsg of every queued message.
    void reply_all(uint32_t w)
    {
        while (uint32_t msg = hle_rem_head(m, user_port(w) + MP_MSGLIST))
            hle_reply_msg(m, msg);
    }
    // Runs the handler over the queued events, as input.device would.
    void handle_events()
    {
        m.cpu.a[0] = m.hle.input_queued ? HLE_INPUT_EVENTS : 0;
        hle_int_input(m);
        EXPECT_EQ(m.cpu.d[0], m.cpu.a[0]);
        m.hle.input_queued = 0;
    }
    struct Msg {
        uint32_t im_class;
        uint16_t code, qualifier;
        int16_t x, y;
        bool operator==(const Msg&) const = default;
    };
    std::vector<Msg> received_messages(uint32_t w)
    {
        std::vector<Msg> out;
        for (uint32_t msg : messages(user_port(w))) {
            EXPECT_EQ(peek8(msg + LN_TYPE), NT_MESSAGE);
            EXPECT_EQ(peek32(m, msg + MN_REPLYPORT), peek32(m, w + WD_WINDOWPORT));
            EXPECT_EQ(peek16(m, msg + MN_LENGTH), 52);
            EXPECT_EQ(peek32(m, msg + 44), w) << "IDCMPWindow";
            out.push_back({peek32(m, msg + 20), peek16(m, msg + 24), peek16(m, msg + 26),
                           (int16_t)peek16(m, msg + 32), (int16_t)peek16(m, msg + 34)});
        }
        return out;
    }
};

std::ostream& operator<<(std::ostream& out, const Intuition::Msg& g)
{
    return out << std::hex << "{class 0x" << g.im_class << " code 0x" << g.code << " qual 0x"
               << g.qualifier << std::dec << " " << g.x << "," << g.y << "}";
}

TEST_F(Intuition, OpenScreenBuildsTheScreenAndShowsIt)
{
    uint32_t before = hle_avail(m, MEMF_CHIP);
    uint32_t s = open_screen({});
    ASSERT_EQ(fatal(), "");
    ASSERT_NE(s, 0u);
    EXPECT_EQ(log_recorder_count("intuition: OpenScreen 320 x 256 x 5 at 0,0, type 0x000F, modes 0x0000"), 1);
    EXPECT_EQ(peek32(m, IB_FIRSTSCREEN), s);
    EXPECT_EQ(peek32(m, IB_ACTIVESCREEN), s);
    EXPECT_EQ(peek16(m, s + SC_WIDTH), 320);
    EXPECT_EQ(peek16(m, s + SC_HEIGHT), 256);
    EXPECT_EQ(peek16(m, s + SC_FLAGS), 0x001F) << "CUSTOMSCREEN | SHOWTITLE";
    uint32_t bm = s + SC_BITMAP;
    EXPECT_EQ(peek16(m, bm + BM_BYTES_PER_ROW), 40);
    EXPECT_EQ(peek16(m, bm + BM_ROWS), 256);
    EXPECT_EQ(peek8(bm + BM_DEPTH), 5);
    for (uint32_t i = 0; i < 5; i++) {
        uint32_t plane = peek32(m, bm + BM_PLANES + 4 * i);
        EXPECT_NE(plane, 0u);
        EXPECT_LT(plane, 0x80000u) << "chip RAM";
    }
    EXPECT_LE(hle_avail(m, MEMF_CHIP), before - 5 * 40 * 256);
    uint32_t vp = s + SC_VIEWPORT;
    EXPECT_EQ(chain(), std::vector<uint32_t>{vp});
    EXPECT_EQ(peek16(m, vp + VP_DWIDTH), 320);
    EXPECT_EQ(peek16(m, vp + VP_DHEIGHT), 256);
    EXPECT_EQ(peek16(m, vp + VP_DYOFFSET), 0);
    EXPECT_EQ(peek32(m, peek32(m, vp + VP_RASINFO) + RI_BITMAP), bm);
    EXPECT_EQ(peek32(m, s + SC_RASTPORT + RP_BITMAP), bm);
    uint32_t map = peek32(m, vp + VP_COLORMAP);
    ASSERT_EQ(peek16(m, map + CM_COUNT), 32);
    for (uint32_t i = 0; i < 32; i++)
        EXPECT_EQ(peek16(m, peek32(m, map + CM_COLORTABLE) + 2 * i), 0) << "colour " << i;

    // The merged list turns the five planes on at line 44.
    uint32_t list = peek32(m, peek32(m, VIEW + V_LOFCPRLIST) + CPR_START);
    bool planes_at_44 = false;
    for (uint32_t i = 0; i < 128 && !planes_at_44; i++)
        planes_at_44 = peek32(m, list + 4 * i) == 0x2C01FFFE && peek32(m, list + 4 * i + 4) == 0x01005200;
    EXPECT_TRUE(planes_at_44);
    EXPECT_EQ(peek32(m, HLE_GFX_BASE + GFX_ACTIVIEW), VIEW) << "loaded";

    // The first screen puts the handler on input.device's list and turns
    // input on; it stays there after the screen closes.
    EXPECT_EQ(nodes(HLE_INPUT_HANDLERS), std::vector<uint32_t>{INT_HANDLER});
    EXPECT_EQ(m.hle.input_active, 1);
    m.cpu.a[0] = s;
    call_int(66);
    EXPECT_EQ(m.cpu.d[0], 1u);
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(peek32(m, IB_FIRSTSCREEN), 0u);
    EXPECT_EQ(peek32(m, IB_ACTIVESCREEN), 0u);
    EXPECT_EQ(chain(), std::vector<uint32_t>{});
    EXPECT_EQ(nodes(HLE_INPUT_HANDLERS), std::vector<uint32_t>{INT_HANDLER});

    // Everything but the View's own merged list comes back, every time.
    uint32_t after_one = hle_avail(m, MEMF_CHIP);
    EXPECT_GE(after_one, before - 256);
    m.cpu.a[0] = open_screen({});
    call_int(66);
    EXPECT_EQ(hle_avail(m, MEMF_CHIP), after_one);
}

TEST_F(Intuition, ScreensStackFrontFirstAndShowOnlyAboveTheOneInFront)
{
    struct Case {
        const char* what;
        int16_t back_top, front_top;
        int16_t back_height; // shown; 0 = not in the chain
    } cases[] = {
        {"front at 100", 0, 100, 97},
        {"back ends before the front", 0, 200, 197},
        {"back three lines above", 97, 100, 0},
        {"back below the front's top", 150, 100, 0},
        {"back four lines above", 96, 100, 1},
    };
    for (const Case& c : cases) {
        amiga_init(m);
        SetUp();
        uint32_t back = open_screen({.top = c.back_top, .depth = 1});
        uint32_t front = open_screen({.top = c.front_top, .height = 100, .depth = 1});
        ASSERT_EQ(fatal(), "") << c.what;
        EXPECT_EQ(peek32(m, IB_FIRSTSCREEN), front) << c.what;
        EXPECT_EQ(peek32(m, front + SC_NEXTSCREEN), back) << c.what;
        EXPECT_EQ(peek32(m, IB_ACTIVESCREEN), front) << c.what;
        uint32_t bvp = back + SC_VIEWPORT, fvp = front + SC_VIEWPORT;
        if (c.back_height) {
            EXPECT_EQ(chain(), (std::vector<uint32_t>{bvp, fvp})) << c.what;
            EXPECT_EQ(peek16(m, bvp + VP_DHEIGHT), c.back_height) << c.what;
            EXPECT_EQ(peek16(m, bvp + VP_DYOFFSET), (uint16_t)c.back_top) << c.what;
        } else {
            EXPECT_EQ(chain(), (std::vector<uint32_t>{fvp})) << c.what;
        }
        EXPECT_EQ(peek16(m, fvp + VP_DHEIGHT), 100) << c.what;
        EXPECT_EQ(peek16(m, fvp + VP_DYOFFSET), (uint16_t)c.front_top) << c.what;
    }

    // Closing the front screen shows the back one whole and makes it active.
    uint32_t back = peek32(m, peek32(m, IB_FIRSTSCREEN) + SC_NEXTSCREEN);
    m.cpu.a[0] = peek32(m, IB_FIRSTSCREEN);
    call_int(66);
    EXPECT_EQ(peek32(m, IB_FIRSTSCREEN), back);
    EXPECT_EQ(peek32(m, IB_ACTIVESCREEN), back);
    EXPECT_EQ(chain(), std::vector<uint32_t>{back + SC_VIEWPORT});
    EXPECT_EQ(peek16(m, back + SC_VIEWPORT + VP_DHEIGHT), 256);
}

// A screen hidden behind another keeps its display list but has no part in
// the merged one, so its colours must not be written into the list shown.
TEST_F(Intuition, AHiddenScreensColoursStayOutOfTheShownList)
{
    uint32_t back = open_screen({.depth = 1});
    uint32_t front = open_screen({.depth = 1});
    ASSERT_EQ(fatal(), "");
    ASSERT_EQ(chain(), std::vector<uint32_t>{front + SC_VIEWPORT});
    uint32_t list = peek32(m, peek32(m, VIEW + V_LOFCPRLIST) + CPR_START);
    ASSERT_EQ(peek32(m, list + 4), 0x01800000u) << "the front screen's colour 0";
    uint32_t bvp = back + SC_VIEWPORT;
    gfx_set_color(m, bvp, 0, 0x0F00);
    EXPECT_EQ(peek32(m, list + 4), 0x01800000u);
    uint32_t map = peek32(m, bvp + VP_COLORMAP);
    EXPECT_EQ(peek16(m, peek32(m, map + CM_COLORTABLE)), 0x0F00) << "the back screen's map";
    uint32_t own = peek32(m, peek32(m, bvp + VP_DSPINS) + CL_COPLSTART);
    EXPECT_EQ(peek32(m, own + 4), 0x01800F00u) << "the back screen's own list";
}

TEST_F(Intuition, OpenScreenRefusesWhatItCannotShow)
{
    struct Case {
        NewScreen n;
        const char* message; // empty: accepted
    } cases[] = {
        {{.depth = 6}, ""},
        {{.title = TITLE}, ""},
        {{.depth = 7}, "OpenScreen: a 320 x 256 screen of depth 7 is not implemented"},
        {{.depth = 0}, "OpenScreen: a 320 x 256 screen of depth 0 is not implemented"},
        {{.width = -1}, "OpenScreen: a -1 x 256 screen of depth 5 is not implemented"},
        {{.height = 0}, "OpenScreen: a 320 x 0 screen is empty"},
        {{.width = 0}, "OpenScreen: a 0 x 256 screen is empty"},
        {{.title = TITLE + 4},
         "OpenScreen: a screen title needs Kickstart's ROM font (topaz), which this runtime does not have"},
        {{.type = 0x0001}, "OpenScreen: screen type 0x0001 is not implemented (only CUSTOMSCREEN)"},
        {{.gadgets = WORK + 0x200}, "OpenScreen: screen gadgets are not implemented"},
    };
    for (const Case& c : cases) {
        amiga_init(m);
        SetUp();
        poke_string(TITLE, "");
        poke_string(TITLE + 4, "Game");
        uint32_t s = open_screen(c.n);
        EXPECT_EQ(fatal(), c.message);
        EXPECT_EQ(s == 0, *c.message != 0) << c.message;
    }
    amiga_init(m);
    SetUp();
    m.cpu.a[0] = 0x900000;
    call_int(198);
    EXPECT_EQ(m.cpu.d[0], 0u);
    EXPECT_EQ(fatal(), "OpenScreen: a NewScreen at 0x900000 is not in RAM");
}

TEST_F(Intuition, OpenWindowMakesALayerOverTheScreensBitmap)
{
    uint32_t s = open_screen({.depth = 2});
    uint32_t avail_before = hle_avail(m, MEMF_PUBLIC);
    uint32_t w = open_window({.left = 10, .top = 20, .width = 300, .height = 200,
                              .idcmp = IDCMP_RAWKEY, .flags = BORDERLESS | ACTIVATE | REPORTMOUSE,
                              .screen = s});
    ASSERT_EQ(fatal(), "");
    ASSERT_NE(w, 0u);
    EXPECT_EQ(peek32(m, IB_ACTIVEWINDOW), w);
    EXPECT_EQ(peek32(m, w + WD_FLAGS), BORDERLESS | ACTIVATE | REPORTMOUSE | WINDOWACTIVE);
    EXPECT_EQ(peek32(m, s + SC_FIRSTWINDOW), w);
    EXPECT_EQ(peek32(m, w + WD_WSCREEN), s);
    EXPECT_EQ(peek16(m, w + WD_GZZWIDTH), 300);
    EXPECT_EQ(peek16(m, w + WD_GZZHEIGHT), 200);
    uint32_t rp = peek32(m, w + WD_RPORT);
    uint32_t layer = peek32(m, w + WD_WLAYER);
    EXPECT_EQ(peek32(m, rp + RP_BITMAP), s + SC_BITMAP);
    EXPECT_EQ(peek32(m, rp + RP_LAYER), layer);
    EXPECT_EQ(peek32(m, layer + 12), rp);
    EXPECT_EQ(peek16(m, layer + 16), 10);
    EXPECT_EQ(peek16(m, layer + 18), 20);
    EXPECT_EQ(peek16(m, layer + 20), 309);
    EXPECT_EQ(peek16(m, layer + 22), 219);
    EXPECT_EQ(peek32(m, layer + 40), w);
    EXPECT_EQ(peek32(m, layer + 68), s + SC_LAYERINFO);
    uint32_t wport = peek32(m, w + WD_WINDOWPORT);
    EXPECT_EQ(peek8(wport + LN_TYPE), NT_MSGPORT);
    EXPECT_EQ(peek8(wport + MP_FLAGS), 2);
    EXPECT_EQ(messages(wport), std::vector<uint32_t>{});
    uint32_t up = user_port(w);
    ASSERT_NE(up, 0u);
    EXPECT_EQ(peek8(up + LN_TYPE), NT_MSGPORT);
    EXPECT_EQ(peek8(up + MP_FLAGS), 0) << "PA_SIGNAL";
    EXPECT_EQ(peek32(m, up + MP_SIGTASK), TASK);
    uint8_t bit = peek8(up + MP_SIGBIT);
    EXPECT_TRUE(allocated() & (1u << bit));
    EXPECT_EQ(peek8(up + MP_MSGLIST + 12), NT_MESSAGE);

    // Drawing through the window's RastPort lands offset in the bitmap.
    m.cpu.a[1] = rp;
    m.cpu.d[0] = 0;
    m.cpu.a[7] -= 4;
    poke32(m, m.cpu.a[7], RETURN);
    m.cpu.pc = HLE_BASE + 0x1000 + 324; // WritePixel
    hle_dispatch(m);
    uint32_t plane0 = peek32(m, s + SC_BITMAP + BM_PLANES);
    EXPECT_EQ(peek8(plane0 + 20 * 40 + 1), 0x20) << "pixel 10, 20";

    // CloseWindow gives back all of it, the signal too.
    m.cpu.a[0] = w;
    call_int(72);
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(peek32(m, IB_ACTIVEWINDOW), 0u);
    EXPECT_EQ(peek32(m, s + SC_FIRSTWINDOW), 0u);
    EXPECT_FALSE(allocated() & (1u << bit));
    EXPECT_EQ(hle_avail(m, MEMF_PUBLIC), avail_before);
}

TEST_F(Intuition, OpenWindowRefusesWhatItCannotMake)
{
    struct Case {
        const char* what;
        NewWindow n;
        const char* message;
    } cases[] = {
        {"fits exactly", {.left = 10, .top = 10, .width = 310, .height = 246}, ""},
        {"one column too wide", {.left = 10, .top = 10, .width = 311, .height = 10},
         "OpenWindow: a 311 x 10 window at 10,10 does not fit its screen"},
        {"one row too high", {.top = 1, .width = 10, .height = 256},
         "OpenWindow: a 10 x 256 window at 0,1 does not fit its screen"},
        {"negative edge", {.left = -1, .width = 10, .height = 10},
         "OpenWindow: a 10 x 10 window at -1,0 does not fit its screen"},
        {"drag bar", {.flags = BORDERLESS | WINDOWDRAG},
         "OpenWindow: borders, a title or gadgets (flags 0x00000802) are not implemented; they need "
         "Kickstart's ROM font (topaz)"},
        {"borders", {.flags = 0},
         "OpenWindow: borders, a title or gadgets (flags 0x00000000) are not implemented; they need "
         "Kickstart's ROM font (topaz)"},
        {"title", {.title = TITLE},
         "OpenWindow: borders, a title or gadgets (flags 0x00001800) are not implemented; they need "
         "Kickstart's ROM font (topaz)"},
        {"super bitmap", {.flags = BORDERLESS | 0x80}, "OpenWindow: a SUPER_BITMAP window is not implemented"},
        {"Workbench", {.type = 1}, "OpenWindow: only windows on a custom screen are implemented"},
    };
    for (const Case& c : cases) {
        amiga_init(m);
        SetUp();
        poke_string(TITLE, "Title");
        NewWindow n = c.n;
        n.screen = open_screen({.depth = 1});
        uint32_t w = open_window(n);
        EXPECT_EQ(fatal(), c.message) << c.what;
        EXPECT_EQ(w == 0, *c.message != 0) << c.what;
    }
    // No screen; a second window; a NewWindow beyond RAM.
    amiga_init(m);
    SetUp();
    EXPECT_EQ(open_window({}), 0u);
    EXPECT_EQ(fatal(), "OpenWindow: only windows on a custom screen are implemented");
    amiga_init(m);
    SetUp();
    uint32_t s = open_screen({.depth = 1});
    open_window({.width = 10, .height = 10, .screen = s});
    EXPECT_EQ(open_window({.width = 10, .height = 10, .screen = s}), 0u);
    EXPECT_EQ(fatal(), "OpenWindow: a second window on one screen is not implemented");
    amiga_init(m);
    SetUp();
    m.cpu.a[0] = 0x7FFFF0;
    call_int(204);
    EXPECT_EQ(fatal(), "OpenWindow: a NewWindow at 0x7FFFF0 is not in RAM");
}

TEST_F(Intuition, CloseScreenWithAWindowEndsTheRun)
{
    uint32_t w = screen_and_window(0);
    m.cpu.a[0] = peek32(m, w + WD_WSCREEN);
    call_int(66);
    EXPECT_EQ(fatal(), "CloseScreen with windows still open");
}

TEST_F(Intuition, TheHandlerSendsKeysAndButtonsToTheActiveWindow)
{
    uint32_t w = screen_and_window(IDCMP_RAWKEY | IDCMP_MOUSEBUTTONS | IDCMP_MOUSEMOVE,
                                   BORDERLESS | ACTIVATE | REPORTMOUSE, 8, 4);
    uint32_t s = peek32(m, w + WD_WSCREEN);
    poke16(m, s + SC_MOUSEX, 318);
    poke16(m, s + SC_MOUSEY, 100);
    m.hle.input_qualifier = 0x0001;
    hle_input_event(m, 1, 0x20, 0, 0);
    hle_input_event(m, 1, 0xA0, 0, 0);
    hle_input_event(m, 2, 0xFF, 5, -3);  // kept at the screen's right edge
    hle_input_event(m, 2, 0x68, -10, 0);
    hle_input_event(m, 2, 0xE8, 0, -200); // kept at the top
    handle_events();
    ASSERT_EQ(fatal(), "");
    std::vector<Msg> expected = {
        {IDCMP_RAWKEY, 0x20, 0x0001, 0, 0}, // the window's pointer has not moved yet
        {IDCMP_RAWKEY, 0xA0, 0x0001, 0, 0},
        {IDCMP_MOUSEMOVE, 0xFF, 0x8001, 311, 93},
        {IDCMP_MOUSEBUTTONS, 0x68, 0x8001, 301, 93},
        {IDCMP_MOUSEBUTTONS, 0xE8, 0x8001, 301, -4},
    };
    EXPECT_EQ(received_messages(w), expected);
    EXPECT_EQ(peek16(m, s + SC_MOUSEX), 309);
    EXPECT_EQ(peek16(m, s + SC_MOUSEY), 0);
    EXPECT_TRUE(received() & (1u << peek8(user_port(w) + MP_SIGBIT))) << "the game's task signalled";

    // Replied messages are freed by the next run of the handler.
    uint32_t avail = hle_avail(m, MEMF_PUBLIC);
    reply_all(w);
    EXPECT_EQ(messages(peek32(m, w + WD_WINDOWPORT)).size(), 5u);
    handle_events();
    EXPECT_EQ(messages(peek32(m, w + WD_WINDOWPORT)).size(), 0u);
    EXPECT_EQ(hle_avail(m, MEMF_PUBLIC), avail + 5 * 56);
}

TEST_F(Intuition, OnlyTheClassesAskedForAreSent)
{
    struct Case {
        const char* what;
        uint32_t idcmp, flags;
        std::vector<uint32_t> classes;
    } cases[] = {
        {"nothing", IDCMP_INTUITICKS, BORDERLESS | ACTIVATE | REPORTMOUSE, {}},
        {"keys", IDCMP_RAWKEY, BORDERLESS | ACTIVATE, {IDCMP_RAWKEY}},
        {"buttons", IDCMP_MOUSEBUTTONS, BORDERLESS | ACTIVATE, {IDCMP_MOUSEBUTTONS}},
        {"moves without REPORTMOUSE", IDCMP_MOUSEMOVE, BORDERLESS | ACTIVATE, {}},
        {"moves", IDCMP_MOUSEMOVE, BORDERLESS | ACTIVATE | REPORTMOUSE, {IDCMP_MOUSEMOVE}},
        {"inactive window", IDCMP_RAWKEY | IDCMP_MOUSEBUTTONS, BORDERLESS, {}},
    };
    for (const Case& c : cases) {
        amiga_init(m);
        SetUp();
        uint32_t w = screen_and_window(c.idcmp, c.flags);
        hle_input_event(m, 1, 0x45, 0, 0);
        hle_input_event(m, 2, 0x69, 1, 1);
        hle_input_event(m, 2, 0xFF, 1, 1);
        hle_input_event(m, 3, 0, 0, 0); // another class
        handle_events();
        std::vector<uint32_t> classes;
        for (const Msg& g : received_messages(w))
            classes.push_back(g.im_class);
        EXPECT_EQ(classes, c.classes) << c.what;
        EXPECT_EQ(peek16(m, peek32(m, w + WD_WSCREEN) + SC_MOUSEX), c.flags & ACTIVATE ? 2 : 0)
            << c.what;
    }
}

TEST_F(Intuition, IntuiTicksEveryFifthFrameOneAtATime)
{
    uint32_t w = screen_and_window(IDCMP_INTUITICKS);
    m.hle.input_qualifier = 0x0010;
    std::vector<uint32_t> sent_on;
    for (uint32_t frame = 0; frame <= 30; frame++) {
        m.frame_count = frame;
        size_t before = messages(user_port(w)).size();
        hle_int_vblank(m);
        std::vector<Msg> got = received_messages(w);
        if (got.size() > before) {
            sent_on.push_back(frame);
            EXPECT_EQ(got.back(), (Msg{IDCMP_INTUITICKS, 0, 0x0010, 0, 0}));
            EXPECT_EQ(m.hle.ticks_message, messages(user_port(w)).back());
        }
        // The game replies at once until frame 12, then not before frame 25.
        if (frame < 12 || frame == 25)
            reply_all(w);
    }
    EXPECT_EQ(sent_on, (std::vector<uint32_t>{0, 5, 10, 15, 30}));

    // CloseWindow frees the queued tick too.
    m.cpu.a[0] = w;
    call_int(72);
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(m.hle.ticks_message, 0u);
}

// A tick the game took with GetMsg and never replied before closing the
// window: the next window gets ticks, and the late reply writes nothing
// into the window port that CloseWindow gave back.
TEST_F(Intuition, ATickInTheGamesHandsOutlivesItsWindow)
{
    uint32_t w = screen_and_window(IDCMP_INTUITICKS);
    m.frame_count = 0;
    hle_int_vblank(m);
    uint32_t tick = hle_rem_head(m, user_port(w) + MP_MSGLIST);
    ASSERT_NE(tick, 0u);
    ASSERT_EQ(m.hle.ticks_message, tick);
    uint32_t window_port = peek32(m, w + WD_WINDOWPORT);
    m.cpu.a[0] = w;
    call_int(72);
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(m.hle.ticks_message, 0u);
    EXPECT_EQ(peek32(m, tick + MN_REPLYPORT), 0u);

    uint32_t s = peek32(m, IB_FIRSTSCREEN);
    uint32_t other = open_window({.width = 100, .height = 100, .idcmp = IDCMP_INTUITICKS, .screen = s});
    ASSERT_NE(other, 0u);
    m.frame_count = 5;
    hle_int_vblank(m);
    EXPECT_EQ(messages(user_port(other)).size(), 1u) << "the new window gets its ticks";

    std::vector<uint16_t> before;
    for (uint32_t i = 0; i < MP_SIZE; i += 2)
        before.push_back(peek16(m, window_port + i));
    hle_reply_msg(m, tick);
    std::vector<uint16_t> after;
    for (uint32_t i = 0; i < MP_SIZE; i += 2)
        after.push_back(peek16(m, window_port + i));
    EXPECT_EQ(after, before) << "the old window port's memory";
    EXPECT_EQ(peek8(tick + LN_TYPE), 6) << "NT_FREEMSG";
    EXPECT_EQ(fatal(), "");
}

// A MOUSEMOVE window whose program never reads its port: CloseWindow gives
// every queued message back.
TEST_F(Intuition, CloseWindowFreesEveryQueuedMessage)
{
    uint32_t s = open_screen({.depth = 2});
    uint32_t avail = hle_avail(m, MEMF_PUBLIC);
    uint32_t w = open_window({.width = 320, .height = 256, .idcmp = IDCMP_MOUSEMOVE,
                              .flags = BORDERLESS | ACTIVATE | REPORTMOUSE, .screen = s});
    ASSERT_NE(w, 0u);
    uint32_t opened = hle_avail(m, MEMF_PUBLIC);
    for (int sent = 0; sent < 5000; sent += 10) {
        for (int i = 0; i < 10; i++)
            hle_input_event(m, 2, 0xFF, i & 1 ? 1 : -1, 0);
        handle_events();
    }
    ASSERT_EQ(fatal(), "");
    EXPECT_EQ(hle_avail(m, MEMF_PUBLIC), opened - 5000 * 56) << "5,000 messages queued";
    m.cpu.a[0] = w;
    call_int(72);
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(hle_avail(m, MEMF_PUBLIC), avail);
}

// A queued message whose link points back into the queue: nothing is freed
// twice.
TEST_F(Intuition, CloseWindowOnAPortWhoseQueueLoopsEndsTheRun)
{
    uint32_t w = screen_and_window(IDCMP_RAWKEY);
    for (int i = 0; i < 3; i++)
        hle_input_event(m, 1, 0x20, 0, 0);
    handle_events();
    std::vector<uint32_t> queued = messages(user_port(w));
    ASSERT_EQ(queued.size(), 3u);
    poke32(m, queued[2], queued[0]); // the last one leads back to the first
    uint32_t avail = hle_avail(m, MEMF_PUBLIC);
    m.cpu.a[0] = w;
    call_int(72);
    char message[64];
    std::snprintf(message, sizeof message, "exec list at 0x%06X does not end",
                  user_port(w) + MP_MSGLIST);
    EXPECT_EQ(fatal(), message);
    EXPECT_EQ(hle_avail(m, MEMF_PUBLIC), avail) << "nothing freed";
}

TEST_F(Intuition, ModifyIdcmpZeroWantsEveryMessageReplied)
{
    uint32_t w = screen_and_window(IDCMP_RAWKEY);
    uint32_t port = user_port(w);
    uint8_t bit = peek8(port + MP_SIGBIT);
    hle_input_event(m, 1, 0x10, 0, 0);
    handle_events();
    reply_all(w);
    m.cpu.a[0] = w;
    m.cpu.d[0] = 0;
    call_int(150);
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(user_port(w), 0u);
    EXPECT_EQ(peek32(m, w + WD_IDCMPFLAGS), 0u);
    EXPECT_FALSE(allocated() & (1u << bit));

    // A new port comes with new flags; zero with a message queued ends the run.
    m.cpu.a[0] = w;
    m.cpu.d[0] = IDCMP_RAWKEY;
    call_int(150);
    ASSERT_NE(user_port(w), 0u);
    hle_input_event(m, 1, 0x10, 0, 0);
    handle_events();
    m.cpu.a[0] = w;
    m.cpu.d[0] = 0;
    call_int(150);
    EXPECT_EQ(fatal(), "ModifyIDCMP(0) with messages still queued");
}

TEST_F(Intuition, AnIdcmpPortNeedsAFreeSignal)
{
    uint32_t s = open_screen({.depth = 1});
    poke32(m, TASK + 18, 0xFFFFFFFF);
    EXPECT_EQ(open_window({.width = 10, .height = 10, .idcmp = IDCMP_RAWKEY, .screen = s}), 0u);
    EXPECT_EQ(fatal(), "intuition: no free signal for an IDCMP port");
}

TEST_F(Intuition, RememberKeysFreeTheirMemoryTogether)
{
    uint32_t before = hle_avail(m, MEMF_PUBLIC);
    uint32_t chip_before = hle_avail(m, MEMF_CHIP);
    poke32(m, KEY, 0);
    std::vector<uint32_t> blocks;
    for (uint32_t size : {100u, 2000u}) {
        m.cpu.a[0] = KEY;
        m.cpu.d[0] = size;
        m.cpu.d[1] = MEMF_CHIP | MEMF_CLEAR;
        call_int(396);
        ASSERT_NE(m.cpu.d[0], 0u);
        EXPECT_LT(m.cpu.d[0], 0x80000u) << "chip memory as asked";
        blocks.push_back(m.cpu.d[0]);
    }
    uint32_t node = peek32(m, KEY);
    EXPECT_EQ(peek32(m, node + 8), blocks[1]) << "the newest first";
    EXPECT_EQ(peek32(m, node + 4), 2000u);
    EXPECT_EQ(peek32(m, peek32(m, node) + 8), blocks[0]);
    EXPECT_EQ(peek32(m, peek32(m, node)), 0u);

    // Too much: nothing allocated, not even the node.
    uint32_t avail = hle_avail(m, MEMF_PUBLIC);
    m.cpu.a[0] = KEY;
    m.cpu.d[0] = 0x800000;
    m.cpu.d[1] = MEMF_PUBLIC;
    call_int(396);
    EXPECT_EQ(m.cpu.d[0], 0u);
    EXPECT_EQ(hle_avail(m, MEMF_PUBLIC), avail);
    EXPECT_EQ(peek32(m, KEY), node);

    // FreeRemember(key, FALSE) frees only the nodes; the blocks stay.
    m.cpu.a[0] = KEY;
    m.cpu.d[0] = 0;
    call_int(408);
    EXPECT_EQ(peek32(m, KEY), 0u);
    EXPECT_EQ(hle_avail(m, MEMF_CHIP), chip_before - 2104) << "8-byte rounded blocks";
    hle_free(m, blocks[0], 100);
    hle_free(m, blocks[1], 2000);
    for (uint32_t size : {100u, 2000u}) {
        m.cpu.a[0] = KEY;
        m.cpu.d[0] = size;
        m.cpu.d[1] = 0;
        call_int(396);
    }
    m.cpu.a[0] = KEY;
    m.cpu.d[0] = 1;
    call_int(408);
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(peek32(m, KEY), 0u);
    EXPECT_EQ(hle_avail(m, MEMF_PUBLIC), before);

    // A list that loops round ends the run.
    poke32(m, KEY, KEY + 4);
    poke32(m, KEY + 4, KEY + 4);
    m.cpu.a[0] = KEY;
    m.cpu.d[0] = 0;
    call_int(408);
    EXPECT_NE(fatal(), "");
}

TEST_F(Intuition, SmallVectors)
{
    uint32_t w = screen_and_window(0);
    uint32_t s = peek32(m, w + WD_WSCREEN);
    m.cpu.a[0] = w;
    m.cpu.a[1] = 0x4000;
    m.cpu.d[0] = 0x116;
    m.cpu.d[1] = 16;
    m.cpu.d[2] = (uint32_t)-1;
    m.cpu.d[3] = 0xFFFE;
    call_int(270); // SetPointer
    EXPECT_EQ(peek32(m, w + WD_POINTER), 0x4000u);
    EXPECT_EQ(peek32(m, w + WD_PTRHEIGHT), 0x1610FFFEu);
    m.cpu.a[0] = w;
    call_int(60); // ClearPointer
    EXPECT_EQ(peek32(m, w + WD_POINTER), 0u);
    m.cpu.a[0] = s;
    m.cpu.d[0] = 0;
    call_int(282); // ShowTitle
    EXPECT_EQ(peek16(m, s + SC_FLAGS), 0x000F);
    m.cpu.d[0] = 1;
    call_int(282);
    EXPECT_EQ(peek16(m, s + SC_FLAGS), 0x001F);
    call_int(294); // ViewAddress
    EXPECT_EQ(m.cpu.d[0], 0xC032F6u);
    m.cpu.d[0] = 5;
    call_int(414); // LockIBase
    EXPECT_EQ(m.cpu.d[0], 0u);
    call_int(420); // UnlockIBase
    call_int(390); // RethinkDisplay
    call_int(384); // RemakeDisplay
    m.cpu.a[0] = s;
    call_int(378); // MakeScreen
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(chain(), std::vector<uint32_t>{s + SC_VIEWPORT});

    // CurrentTime is the dos clock.
    m.hle.clock_base = 50ull * 1000 + 7;
    m.hle.clock_frame = m.frame_count;
    m.cpu.a[0] = TIME;
    m.cpu.a[1] = TIME + 4;
    call_int(84);
    EXPECT_EQ(peek32(m, TIME), 1000u);
    EXPECT_EQ(peek32(m, TIME + 4), 140000u);

    call_int(210); // OpenWorkBench
    EXPECT_EQ(fatal(), "OpenWorkBench: the Workbench screen needs Kickstart's ROM font (topaz), "
                       "which this runtime does not have");
}

TEST_F(Intuition, CloseWorkBenchOnlyOnceAfterEndCli)
{
    struct Case {
        uint8_t cli_window, endcli;
        uint32_t first, second;
    } cases[] = {{1, 1, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    for (const Case& c : cases) {
        m.hle.cli_window = c.cli_window;
        m.hle.endcli = c.endcli;
        call_int(78);
        EXPECT_EQ(m.cpu.d[0], c.first) << (int)c.cli_window << (int)c.endcli;
        call_int(78);
        EXPECT_EQ(m.cpu.d[0], c.second) << (int)c.cli_window << (int)c.endcli;
    }
}

TEST_F(Intuition, InstallClipRegionClipsTheWindowsDrawing)
{
    uint32_t w = screen_and_window(0, BORDERLESS | ACTIVATE, 16, 8);
    uint32_t s = peek32(m, w + WD_WSCREEN);
    uint32_t rp = peek32(m, w + WD_RPORT);
    uint32_t layer = peek32(m, w + WD_WLAYER);
    // A region of one rectangle, window columns 4-11 of rows 2-3.
    poke16(m, REGION, 4);
    poke16(m, REGION + 2, 2);
    poke16(m, REGION + 4, 11);
    poke16(m, REGION + 6, 3);
    poke32(m, REGION + 8, REGION + 12);
    poke32(m, REGION + 12, 0);
    poke32(m, REGION + 16, 0);
    for (uint32_t i = 0; i < 4; i++)
        poke16(m, REGION + 20 + 2 * i, (uint16_t)(i < 2 ? 0 : i == 2 ? 7 : 1));
    m.cpu.a[0] = layer;
    m.cpu.a[1] = REGION;
    m.cpu.a[7] -= 4;
    poke32(m, m.cpu.a[7], RETURN);
    m.cpu.pc = HLE_BASE + 0x6000 + 174;
    EXPECT_EQ(hle_dispatch(m), 0);
    EXPECT_EQ(m.cpu.d[0], 0u) << "no region before";
    EXPECT_EQ(peek32(m, layer + 126), REGION);

    // RectFill over the whole window fills only the region.
    m.cpu.a[1] = rp;
    m.cpu.d[0] = 0;
    m.cpu.d[1] = 0;
    m.cpu.d[2] = 100;
    m.cpu.d[3] = 100;
    m.cpu.a[7] -= 4;
    poke32(m, m.cpu.a[7], RETURN);
    m.cpu.pc = HLE_BASE + 0x1000 + 306;
    hle_dispatch(m);
    ASSERT_EQ(fatal(), "");
    uint32_t plane0 = peek32(m, s + SC_BITMAP + BM_PLANES);
    for (uint32_t row = 8; row < 14; row++) {
        uint16_t expected = row == 10 || row == 11 ? 0x0FF0 : 0;
        EXPECT_EQ(peek16(m, plane0 + row * 40 + 2), expected) << "row " << row;
        EXPECT_EQ(peek16(m, plane0 + row * 40 + 4), 0) << "row " << row;
    }

    // The old region comes back; 0 removes clipping.
    m.cpu.a[0] = layer;
    m.cpu.a[1] = 0;
    m.cpu.a[7] -= 4;
    poke32(m, m.cpu.a[7], RETURN);
    m.cpu.pc = HLE_BASE + 0x6000 + 174;
    hle_dispatch(m);
    EXPECT_EQ(m.cpu.d[0], REGION);
    EXPECT_EQ(peek32(m, layer + 126), 0u);
}

} // namespace
