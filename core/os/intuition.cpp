// intuition.library (page 4 of the reserved range): custom screens with
// bitplanes and a colour map of their own, one borderless window on each,
// the screen stacking that the View is built from, and the small vectors.
// With no ROM font nothing that needs text is made: screen titles, window
// borders, gadgets and the Workbench screen end the run.
#include "core/machine/amiga.h"
#include "core/os/build.h"
#include "core/os/dos.h"
#include "core/os/draw.h"
#include "core/os/gfx.h"
#include "core/os/intuition.h"
#include "core/os/vectors.h"

// NewScreen (32 bytes).
constexpr uint32_t NS_LEFTEDGE = 0;
constexpr uint32_t NS_TOPEDGE = 2;
constexpr uint32_t NS_WIDTH = 4;
constexpr uint32_t NS_HEIGHT = 6;
constexpr uint32_t NS_DEPTH = 8;
constexpr uint32_t NS_DETAILPEN = 10;
constexpr uint32_t NS_BLOCKPEN = 11;
constexpr uint32_t NS_VIEWMODES = 12;
constexpr uint32_t NS_TYPE = 14;
constexpr uint32_t NS_FONT = 16;
constexpr uint32_t NS_DEFAULTTITLE = 20;
constexpr uint32_t NS_GADGETS = 24;
constexpr uint32_t NS_CUSTOMBITMAP = 28;
constexpr uint32_t NEWSCREEN_SIZE = 32;

// NewWindow (48 bytes).
constexpr uint32_t NW_LEFTEDGE = 0;
constexpr uint32_t NW_TOPEDGE = 2;
constexpr uint32_t NW_WIDTH = 4;
constexpr uint32_t NW_HEIGHT = 6;
constexpr uint32_t NW_DETAILPEN = 8;
constexpr uint32_t NW_BLOCKPEN = 9;
constexpr uint32_t NW_IDCMPFLAGS = 10;
constexpr uint32_t NW_FLAGS = 14;
constexpr uint32_t NW_FIRSTGADGET = 18;
constexpr uint32_t NW_TITLE = 26;
constexpr uint32_t NW_SCREEN = 30;
constexpr uint32_t NW_MINWIDTH = 38;
constexpr uint32_t NW_TYPE = 46;
constexpr uint32_t NEWWINDOW_SIZE = 48;

// Layer (160 bytes).
constexpr uint32_t LR_RP = 12;
constexpr uint32_t LR_BOUNDS = 16;
constexpr uint32_t LR_WINDOW = 40;
constexpr uint32_t LR_LAYERINFO = 68;
constexpr uint32_t LAYER_SIZE = 160;
constexpr uint32_t RASTPORT_SIZE = 100;
constexpr uint32_t RASINFO_SIZE = 12;

constexpr uint16_t CUSTOMSCREEN = 0x000F;
constexpr uint16_t CUSTOMBITMAP = 0x0040;
constexpr uint16_t SHOWTITLE = 0x0010;
constexpr uint32_t BORDERLESS = 0x800;
constexpr uint32_t WINDOW_KIND_BITS = 0xC0F; // the system gadgets, GIMMEZEROZERO and BORDERLESS
constexpr uint32_t REFRESH_BITS = 0xC0;
constexpr uint32_t SUPER_BITMAP = 0x80;

// A guest list longer than this is taken for a loop in its links.
constexpr int MAX_SCREENS = 64;
constexpr int MAX_WINDOWS = 64;

static void no_memory(Machine& m, const char* what)
{
    amiga_fatal(m, "intuition: no memory for %s", what);
}

static uint32_t alloc_cleared(Machine& m, uint32_t size, const char* what)
{
    uint32_t block = hle_alloc(m, size, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!block)
        no_memory(m, what);
    return block;
}

// The structure a program hands over must lie in RAM as a whole.
static bool input_in_ram(Machine& m, uint32_t address, uint32_t size, const char* vector,
                         const char* what)
{
    if (dos_ram_range(m, address, size))
        return true;
    amiga_fatal(m, "%s: a %s at 0x%06X is not in RAM", vector, what, address & 0xFFFFFF);
    return false;
}

static void screen_list_too_long(Machine& m)
{
    amiga_fatal(m, "intuition: the screen list runs past %d screens", MAX_SCREENS);
}

void int_rethink(Machine& m)
{
    hle_w32(m, IB_VIEWLORD + V_VIEWPORT, 0);
    int32_t prev = 0x7FFF;
    int32_t limit = 0x7FFD;
    int screens = 0;
    for (uint32_t s = hle_r32(m, IB_FIRSTSCREEN); s; s = hle_r32(m, s + SC_NEXTSCREEN)) {
        if (++screens > MAX_SCREENS) {
            screen_list_too_long(m);
            return;
        }
        int32_t t = hle_r16s(m, s + SC_TOPEDGE);
        int32_t h = hle_r16s(m, s + SC_HEIGHT);
        // A screen behind another shows only above it, with the lines that
        // the copper needs to switch between them.
        if (t + h >= limit)
            h = prev - 3 - t;
        uint32_t vp = s + SC_VIEWPORT;
        if (h <= 0) {
            // Not in the merged list any more: its colours go only to its
            // own list, not to where its instructions were last merged.
            if (uint32_t list = hle_r32(m, vp + VP_DSPINS))
                hle_w32(m, list + CL_COPPTR, 0);
            continue;
        }
        hle_w16(m, vp + VP_DHEIGHT, (uint16_t)h);
        hle_w16(m, vp + VP_DYOFFSET, (uint16_t)t);
        hle_w16(m, vp + VP_DXOFFSET, hle_r16(m, s + SC_LEFTEDGE));
        hle_w32(m, vp + VP_NEXT, hle_r32(m, IB_VIEWLORD + V_VIEWPORT));
        hle_w32(m, IB_VIEWLORD + V_VIEWPORT, vp);
        prev = t;
        limit = t - 2;
    }
    int viewports = 0;
    for (uint32_t vp = hle_r32(m, IB_VIEWLORD + V_VIEWPORT); vp && viewports < MAX_SCREENS;
         vp = hle_r32(m, vp + VP_NEXT), viewports++) {
        hle_gfx_make_vport(m, IB_VIEWLORD, vp);
        if (m.fatal)
            return;
    }
    hle_gfx_mrgcop(m, IB_VIEWLORD);
    hle_gfx_load_view(m, IB_VIEWLORD);
}

// OpenScreen's refusals; true when the new screen can be made.
static bool screen_acceptable(Machine& m, uint32_t ns, int32_t width, int32_t height, int32_t depth)
{
    uint16_t type = hle_r16(m, ns + NS_TYPE);
    uint32_t title = hle_r32(m, ns + NS_DEFAULTTITLE);
    if ((type & 0xF) != CUSTOMSCREEN)
        amiga_fatal(m, "OpenScreen: screen type 0x%04X is not implemented (only CUSTOMSCREEN)", type);
    else if (title && hle_r8(m, title) != 0)
        amiga_fatal(m, "OpenScreen: a screen title needs Kickstart's ROM font (topaz), which this "
                       "runtime does not have");
    else if (hle_r32(m, ns + NS_GADGETS))
        amiga_fatal(m, "OpenScreen: screen gadgets are not implemented");
    else if (width < 0 || height < 0 || depth < 1 || depth > 6)
        amiga_fatal(m, "OpenScreen: a %d x %d screen of depth %d is not implemented", width, height,
                    depth);
    else
        return true;
    return false;
}

// The screen's own bitplanes, or the program's bitmap; false after a fatal.
static bool screen_bitmap(Machine& m, uint32_t ns, uint32_t screen, int32_t width, int32_t height,
                          int32_t depth)
{
    uint32_t bitmap = screen + SC_BITMAP;
    if (hle_r16(m, ns + NS_TYPE) & CUSTOMBITMAP) {
        uint32_t custom = hle_r32(m, ns + NS_CUSTOMBITMAP);
        for (uint32_t i = 0; i < 40; i += 2)
            hle_w16(m, bitmap + i, hle_r16(m, custom + i));
        return true;
    }
    // An empty screen would ask AllocRaster for no bytes at all.
    if (width == 0 || height == 0) {
        amiga_fatal(m, "OpenScreen: a %d x %d screen is empty", width, height);
        return false;
    }
    hle_w16(m, bitmap + BM_BYTES_PER_ROW, (uint16_t)(((width + 15) >> 3) & 0xFFFE));
    hle_w16(m, bitmap + BM_ROWS, (uint16_t)height);
    hle_w8(m, bitmap + BM_DEPTH, (uint8_t)depth);
    for (int32_t i = 0; i < depth; i++) {
        uint32_t plane = hle_gfx_alloc_raster(m, (uint32_t)width, (uint32_t)height);
        if (!plane) {
            amiga_fatal(m, "OpenScreen: no chip memory for the bitplanes");
            return false;
        }
        hle_w32(m, bitmap + BM_PLANES + 4 * (uint32_t)i, plane);
    }
    return true;
}

static uint32_t open_screen(Machine& m, uint32_t ns)
{
    if (!input_in_ram(m, ns, NEWSCREEN_SIZE, "OpenScreen", "NewScreen"))
        return 0;
    int32_t left = hle_r16s(m, ns + NS_LEFTEDGE);
    int32_t top = hle_r16s(m, ns + NS_TOPEDGE);
    int32_t width = hle_r16s(m, ns + NS_WIDTH);
    int32_t height = hle_r16s(m, ns + NS_HEIGHT);
    int32_t depth = hle_r16s(m, ns + NS_DEPTH);
    if (!screen_acceptable(m, ns, width, height, depth))
        return 0;
    uint16_t type = hle_r16(m, ns + NS_TYPE);
    uint16_t modes = hle_r16(m, ns + NS_VIEWMODES);
    amiga_log_limited(m, LOG_KIND_SCREEN,
                      "intuition: OpenScreen %d x %d x %d at %d,%d, type 0x%04X, modes 0x%04X",
                      width, height, depth, left, top, type, modes);
    uint32_t screen = alloc_cleared(m, SCREEN_SIZE, "a Screen");
    if (!screen)
        return 0;
    uint32_t rasinfo = alloc_cleared(m, RASINFO_SIZE, "a RasInfo");
    if (!rasinfo)
        return 0;
    uint32_t colours = hle_gfx_color_map(m, 32);
    if (!colours) {
        hle_free(m, rasinfo, RASINFO_SIZE);
        hle_free(m, screen, SCREEN_SIZE);
        return 0;
    }
    hle_w16(m, screen + SC_LEFTEDGE, (uint16_t)left);
    hle_w16(m, screen + SC_TOPEDGE, (uint16_t)top);
    hle_w16(m, screen + SC_WIDTH, (uint16_t)width);
    hle_w16(m, screen + SC_HEIGHT, (uint16_t)height);
    hle_w16(m, screen + SC_FLAGS, (uint16_t)(type | SHOWTITLE));
    uint32_t title = hle_r32(m, ns + NS_DEFAULTTITLE);
    hle_w32(m, screen + SC_TITLE, title);
    hle_w32(m, screen + SC_DEFAULTTITLE, title);
    hle_w32(m, screen + SC_FONT, hle_r32(m, ns + NS_FONT));
    hle_w8(m, screen + SC_DETAILPEN, hle_r8(m, ns + NS_DETAILPEN));
    hle_w8(m, screen + SC_BLOCKPEN, hle_r8(m, ns + NS_BLOCKPEN));
    if (!screen_bitmap(m, ns, screen, width, height, depth))
        return 0;

    uint32_t vp = screen + SC_VIEWPORT;
    hle_gfx_init_vport(m, vp);
    hle_w16(m, vp + VP_DWIDTH, (uint16_t)width);
    hle_w16(m, vp + VP_DHEIGHT, (uint16_t)height);
    hle_w16(m, vp + VP_MODES, modes);
    hle_w32(m, vp + VP_RASINFO, rasinfo);
    hle_w32(m, rasinfo + RI_BITMAP, screen + SC_BITMAP);
    hle_w32(m, vp + VP_COLORMAP, colours);
    hle_gfx_init_rastport(m, screen + SC_RASTPORT);
    hle_w32(m, screen + SC_RASTPORT + RP_BITMAP, screen + SC_BITMAP);

    hle_w32(m, screen + SC_NEXTSCREEN, hle_r32(m, IB_FIRSTSCREEN));
    hle_w32(m, IB_FIRSTSCREEN, screen);
    hle_w32(m, IB_ACTIVESCREEN, screen);
    // The first screen since boot turns keyboard and mouse input on.
    if (hle_r32(m, INT_HANDLER) == 0) {
        hle_enqueue(m, HLE_INPUT_HANDLERS, INT_HANDLER);
        hle_input_activate(m);
    }
    int_rethink(m);
    return screen;
}

// Takes the screen off the screen list; false after a fatal when it is
// not on it.
static bool unlink_screen(Machine& m, uint32_t screen)
{
    uint32_t link = IB_FIRSTSCREEN;
    for (int i = 0; i < MAX_SCREENS; i++) {
        uint32_t s = hle_r32(m, link);
        if (!s)
            break;
        if (s == screen) {
            hle_w32(m, link, hle_r32(m, s + SC_NEXTSCREEN));
            return true;
        }
        link = s + SC_NEXTSCREEN;
    }
    if (hle_r32(m, link))
        screen_list_too_long(m);
    else
        amiga_fatal(m, "CloseScreen: 0x%06X is not an open screen", screen & 0xFFFFFF);
    return false;
}

static void close_screen(Machine& m, uint32_t screen)
{
    if (hle_r32(m, screen + SC_FIRSTWINDOW)) {
        amiga_fatal(m, "CloseScreen with windows still open");
        return;
    }
    if (!unlink_screen(m, screen))
        return;
    if (hle_r32(m, IB_ACTIVESCREEN) == screen)
        hle_w32(m, IB_ACTIVESCREEN, hle_r32(m, IB_FIRSTSCREEN));
    int_rethink(m);
    uint32_t vp = screen + SC_VIEWPORT;
    hle_gfx_free_vport_coplists(m, vp);
    hle_gfx_free_color_map(m, hle_r32(m, vp + VP_COLORMAP));
    hle_free(m, hle_r32(m, vp + VP_RASINFO), RASINFO_SIZE);
    if (!(hle_r16(m, screen + SC_FLAGS) & CUSTOMBITMAP)) {
        uint32_t bitmap = screen + SC_BITMAP;
        uint32_t width = hle_r16(m, screen + SC_WIDTH);
        uint32_t height = hle_r16(m, screen + SC_HEIGHT);
        uint32_t depth = hle_r8(m, bitmap + BM_DEPTH);
        for (uint32_t i = 0; i < depth && i < 8; i++)
            hle_gfx_free_raster(m, hle_r32(m, bitmap + BM_PLANES + 4 * i), width, height);
    }
    hle_free(m, screen, SCREEN_SIZE);
}

// OpenWindow's refusals; true when the new window can be made.
static bool window_acceptable(Machine& m, uint32_t nw, uint32_t screen)
{
    uint32_t flags = hle_r32(m, nw + NW_FLAGS);
    uint32_t title = hle_r32(m, nw + NW_TITLE);
    int32_t left = hle_r16s(m, nw + NW_LEFTEDGE);
    int32_t top = hle_r16s(m, nw + NW_TOPEDGE);
    int32_t width = hle_r16s(m, nw + NW_WIDTH);
    int32_t height = hle_r16s(m, nw + NW_HEIGHT);
    if (hle_r16(m, nw + NW_TYPE) != CUSTOMSCREEN || !screen)
        amiga_fatal(m, "OpenWindow: only windows on a custom screen are implemented");
    else if ((flags & WINDOW_KIND_BITS) != BORDERLESS || hle_r32(m, nw + NW_FIRSTGADGET) || (title && hle_r8(m, title) != 0))
        amiga_fatal(m, "OpenWindow: borders, a title or gadgets (flags 0x%08X) are not "
                       "implemented; they need Kickstart's ROM font (topaz)",
                    flags);
    else if ((flags & REFRESH_BITS) == SUPER_BITMAP)
        amiga_fatal(m, "OpenWindow: a SUPER_BITMAP window is not implemented");
    else if (left < 0 || top < 0 || left + width > hle_r16s(m, screen + SC_WIDTH) ||
             top + height > hle_r16s(m, screen + SC_HEIGHT))
        amiga_fatal(m, "OpenWindow: a %d x %d window at %d,%d does not fit its screen", width,
                    height, left, top);
    else if (hle_r32(m, screen + SC_FIRSTWINDOW))
        amiga_fatal(m, "OpenWindow: a second window on one screen is not implemented");
    else
        return true;
    return false;
}

static uint32_t open_window(Machine& m, uint32_t nw)
{
    if (!input_in_ram(m, nw, NEWWINDOW_SIZE, "OpenWindow", "NewWindow"))
        return 0;
    uint32_t screen = hle_r32(m, nw + NW_SCREEN);
    if (!window_acceptable(m, nw, screen))
        return 0;
    uint32_t window = alloc_cleared(m, WINDOW_SIZE, "a Window");
    uint32_t rp = window ? alloc_cleared(m, RASTPORT_SIZE, "a RastPort") : 0;
    uint32_t layer = rp ? alloc_cleared(m, LAYER_SIZE, "a Layer") : 0;
    uint32_t port = layer ? alloc_cleared(m, MP_SIZE, "a WindowPort") : 0;
    if (!port)
        return 0;
    int32_t left = hle_r16s(m, nw + NW_LEFTEDGE);
    int32_t top = hle_r16s(m, nw + NW_TOPEDGE);
    int32_t width = hle_r16s(m, nw + NW_WIDTH);
    int32_t height = hle_r16s(m, nw + NW_HEIGHT);
    uint32_t flags = hle_r32(m, nw + NW_FLAGS);
    hle_w16(m, window + WD_LEFTEDGE, (uint16_t)left);
    hle_w16(m, window + WD_TOPEDGE, (uint16_t)top);
    hle_w16(m, window + WD_WIDTH, (uint16_t)width);
    hle_w16(m, window + WD_HEIGHT, (uint16_t)height);
    hle_w16(m, window + WD_GZZWIDTH, (uint16_t)width);
    hle_w16(m, window + WD_GZZHEIGHT, (uint16_t)height);
    for (uint32_t i = 0; i < 8; i += 2)
        hle_w16(m, window + WD_MINWIDTH + i, hle_r16(m, nw + NW_MINWIDTH + i));
    hle_w32(m, window + WD_FLAGS, flags);
    hle_w32(m, window + WD_TITLE, hle_r32(m, nw + NW_TITLE));
    hle_w8(m, window + WD_DETAILPEN, hle_r8(m, nw + NW_DETAILPEN));
    hle_w8(m, window + WD_BLOCKPEN, hle_r8(m, nw + NW_BLOCKPEN));
    hle_w32(m, window + WD_WSCREEN, screen);
    hle_w32(m, window + WD_RPORT, rp);
    hle_w32(m, window + WD_WLAYER, layer);
    hle_w32(m, window + WD_WINDOWPORT, port);
    hle_w8(m, port + LN_TYPE, NT_MSGPORT);
    hle_w8(m, port + MP_FLAGS, PA_IGNORE);
    hle_new_list(m, port + MP_MSGLIST, NT_MESSAGE);

    hle_gfx_init_rastport(m, rp);
    hle_w32(m, rp + RP_BITMAP, screen + SC_BITMAP);
    hle_w32(m, rp + RP_LAYER, layer);
    hle_w32(m, layer + LR_RP, rp);
    hle_w16(m, layer + LR_BOUNDS, (uint16_t)left);
    hle_w16(m, layer + LR_BOUNDS + 2, (uint16_t)top);
    hle_w16(m, layer + LR_BOUNDS + 4, (uint16_t)(left + width - 1));
    hle_w16(m, layer + LR_BOUNDS + 6, (uint16_t)(top + height - 1));
    hle_w32(m, layer + LR_LAYERINFO, screen + SC_LAYERINFO);
    hle_w32(m, layer + LR_WINDOW, window);
    hle_w32(m, screen + SC_FIRSTWINDOW, window);

    if (int_set_idcmp(m, window, hle_r32(m, nw + NW_IDCMPFLAGS)) < 0)
        return 0;
    if (flags & ACTIVATE) {
        hle_w32(m, window + WD_FLAGS, flags | WINDOWACTIVE);
        hle_w32(m, IB_ACTIVEWINDOW, window);
    }
    return window;
}

static void close_window(Machine& m, uint32_t window)
{
    if (uint32_t port = hle_r32(m, window + WD_USERPORT)) {
        int_free_messages(m, port);
        hle_w32(m, window + WD_IDCMPFLAGS, 0);
        if (int_set_idcmp(m, window, 0) < 0)
            return;
    }
    int_free_replied(m, window);
    int_forget_tick(m, window);
    uint32_t screen = hle_r32(m, window + WD_WSCREEN);
    uint32_t link = screen + SC_FIRSTWINDOW;
    for (int i = 0; i < MAX_WINDOWS; i++) {
        uint32_t w = hle_r32(m, link);
        if (!w || w == window) {
            if (w)
                hle_w32(m, link, hle_r32(m, w + WD_NEXTWINDOW));
            break;
        }
        link = w + WD_NEXTWINDOW;
    }
    if (hle_r32(m, IB_ACTIVEWINDOW) == window)
        hle_w32(m, IB_ACTIVEWINDOW, 0);
    hle_free(m, hle_r32(m, window + WD_RPORT), RASTPORT_SIZE);
    hle_free(m, hle_r32(m, window + WD_WLAYER), LAYER_SIZE);
    hle_free(m, hle_r32(m, window + WD_WINDOWPORT), MP_SIZE);
    hle_free(m, window, WINDOW_SIZE);
}

static void close_workbench(Machine& m)
{
    HleState& h = m.hle;
    m.cpu.d[0] = h.cli_window && h.endcli;
    if (m.cpu.d[0])
        h.cli_window = 0;
}

static void current_time(Machine& m)
{
    uint32_t seconds, micros;
    hle_dos_time(m, seconds, micros);
    hle_w32(m, m.cpu.a[0], seconds);
    hle_w32(m, m.cpu.a[1], micros);
}

static void open_workbench(Machine& m)
{
    amiga_fatal(m, "OpenWorkBench: the Workbench screen needs Kickstart's ROM font (topaz), "
                   "which this runtime does not have");
}

static void set_pointer(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t a0 = cpu.a[0];
    hle_w32(m, a0 + WD_POINTER, cpu.a[1]);
    hle_w8(m, a0 + WD_PTRHEIGHT, (uint8_t)cpu.d[0]);
    hle_w8(m, a0 + WD_PTRWIDTH, (uint8_t)cpu.d[1]);
    hle_w8(m, a0 + WD_XOFFSET, (uint8_t)cpu.d[2]);
    hle_w8(m, a0 + WD_YOFFSET, (uint8_t)cpu.d[3]);
}

static void show_title(Machine& m)
{
    uint32_t a0 = m.cpu.a[0];
    uint16_t flags = hle_r16(m, a0 + SC_FLAGS);
    hle_w16(m, a0 + SC_FLAGS, (uint16_t)(m.cpu.d[0] ? flags | SHOWTITLE : flags & ~SHOWTITLE));
}

static const HleVector intuition_vectors[] = {
    {60, "ClearPointer", [](Machine& m) { hle_w32(m, m.cpu.a[0] + WD_POINTER, 0); return 0; }},
    {66, "CloseScreen", [](Machine& m) { close_screen(m, m.cpu.a[0]); m.cpu.d[0] = 1; return 0; }},
    {72, "CloseWindow", [](Machine& m) { close_window(m, m.cpu.a[0]); return 0; }},
    {78, "CloseWorkBench", hle_done<close_workbench>},
    {84, "CurrentTime", hle_done<current_time>},
    {150, "ModifyIDCMP", [](Machine& m) { int_set_idcmp(m, m.cpu.a[0], m.cpu.d[0]); return 0; }},
    {198, "OpenScreen", [](Machine& m) { m.cpu.d[0] = open_screen(m, m.cpu.a[0]); return 0; }},
    {204, "OpenWindow", [](Machine& m) { m.cpu.d[0] = open_window(m, m.cpu.a[0]); return 0; }},
    {210, "OpenWorkBench", hle_done<open_workbench>},
    {270, "SetPointer", hle_done<set_pointer>},
    {282, "ShowTitle", hle_done<show_title>},
    {294, "ViewAddress", [](Machine& m) { m.cpu.d[0] = IB_VIEWLORD; return 0; }},
    {378, "MakeScreen",
     [](Machine& m) {
         hle_gfx_make_vport(m, IB_VIEWLORD, m.cpu.a[0] + SC_VIEWPORT);
         return 0;
     }},
    {384, "RemakeDisplay", hle_done<int_rethink>},
    {390, "RethinkDisplay", hle_done<int_rethink>},
    {396, "AllocRemember", hle_done<int_alloc_remember>},
    {408, "FreeRemember", hle_done<int_free_remember>},
    {414, "LockIBase", [](Machine& m) { m.cpu.d[0] = 0; return 0; }},
    {420, "UnlockIBase", hle_nothing},
};

const HleVectorTable hle_intuition_vectors = {"intuition.library", HLE_PAGE_INTUITION, HLE_INTUITION_BASE,
                                              468, intuition_vectors};

void hle_int_build(Machine& m)
{
    hle_w16(m, HLE_INTUITION_BASE + LIB_POSSIZE, 80);
    hle_gfx_init_view(m, IB_VIEWLORD);
    hle_build_interrupt(m, INT_HANDLER, NT_INTERRUPT, 50, 0, HLE_INPUT_HANDLER);
}
