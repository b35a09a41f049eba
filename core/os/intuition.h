// intuition.library inside the emulated system: the fields of its
// structures that the vectors, the input handler and the vertical blank
// read and write, and the routines that its files share.
#pragma once
#include <cstdint>

#include "core/os/hle.h"
#include "core/os/structs.h"

struct Machine;

// IntuitionBase fields.
constexpr uint32_t IB_VIEWLORD = HLE_INTUITION_BASE + 34;     // ViewLord: the View of every screen
constexpr uint32_t IB_ACTIVEWINDOW = HLE_INTUITION_BASE + 52; // ActiveWindow
constexpr uint32_t IB_ACTIVESCREEN = HLE_INTUITION_BASE + 56; // ActiveScreen
constexpr uint32_t IB_FIRSTSCREEN = HLE_INTUITION_BASE + 60;  // FirstScreen: the front screen
constexpr uint32_t INT_HANDLER = 0xC03A60; // the handler Interrupt, on no list until the first screen

// Screen (346 bytes).
constexpr uint32_t SC_NEXTSCREEN = 0;   // NextScreen: the screen behind
constexpr uint32_t SC_FIRSTWINDOW = 4;  // FirstWindow
constexpr uint32_t SC_LEFTEDGE = 8;     // LeftEdge (i16)
constexpr uint32_t SC_TOPEDGE = 10;     // TopEdge (i16)
constexpr uint32_t SC_WIDTH = 12;       // Width (i16)
constexpr uint32_t SC_HEIGHT = 14;      // Height (i16)
constexpr uint32_t SC_MOUSEY = 16;      // MouseY (i16)
constexpr uint32_t SC_MOUSEX = 18;      // MouseX (i16)
constexpr uint32_t SC_FLAGS = 20;       // Flags (u16)
constexpr uint32_t SC_TITLE = 22;       // Title
constexpr uint32_t SC_DEFAULTTITLE = 26; // DefaultTitle
constexpr uint32_t SC_FONT = 40;        // Font: the TextAttr
constexpr uint32_t SC_VIEWPORT = 44;    // ViewPort (40 bytes)
constexpr uint32_t SC_RASTPORT = 84;    // RastPort (100 bytes)
constexpr uint32_t SC_BITMAP = 184;     // BitMap (40 bytes)
constexpr uint32_t SC_LAYERINFO = 224;  // LayerInfo
constexpr uint32_t SC_DETAILPEN = 330;  // DetailPen (u8)
constexpr uint32_t SC_BLOCKPEN = 331;   // BlockPen (u8)
constexpr uint32_t SCREEN_SIZE = 346;

// Window (136 bytes).
constexpr uint32_t WD_NEXTWINDOW = 0;   // NextWindow
constexpr uint32_t WD_LEFTEDGE = 4;     // LeftEdge (i16)
constexpr uint32_t WD_TOPEDGE = 6;      // TopEdge (i16)
constexpr uint32_t WD_WIDTH = 8;        // Width (i16)
constexpr uint32_t WD_HEIGHT = 10;      // Height (i16)
constexpr uint32_t WD_MOUSEY = 12;      // MouseY (i16), relative to the window
constexpr uint32_t WD_MOUSEX = 14;      // MouseX (i16)
constexpr uint32_t WD_MINWIDTH = 16;    // MinWidth, MinHeight, MaxWidth, MaxHeight (u16 each)
constexpr uint32_t WD_FLAGS = 24;       // Flags
constexpr uint32_t WD_TITLE = 32;       // Title
constexpr uint32_t WD_WSCREEN = 46;     // WScreen
constexpr uint32_t WD_RPORT = 50;       // RPort
constexpr uint32_t WD_POINTER = 74;     // Pointer: sprite data of SetPointer
constexpr uint32_t WD_PTRHEIGHT = 78;   // PtrHeight (u8)
constexpr uint32_t WD_PTRWIDTH = 79;    // PtrWidth (u8)
constexpr uint32_t WD_XOFFSET = 80;     // XOffset (i8)
constexpr uint32_t WD_YOFFSET = 81;     // YOffset (i8)
constexpr uint32_t WD_IDCMPFLAGS = 82;  // IDCMPFlags
constexpr uint32_t WD_USERPORT = 86;    // UserPort: where the game gets its messages
constexpr uint32_t WD_WINDOWPORT = 90;  // WindowPort: where they come back replied
constexpr uint32_t WD_DETAILPEN = 98;   // DetailPen (u8)
constexpr uint32_t WD_BLOCKPEN = 99;    // BlockPen (u8)
constexpr uint32_t WD_GZZWIDTH = 112;   // GZZWidth (i16)
constexpr uint32_t WD_GZZHEIGHT = 114;  // GZZHeight (i16)
constexpr uint32_t WD_WLAYER = 124;     // WLayer
constexpr uint32_t WINDOW_SIZE = 136;

// Window flags and IDCMP classes.
constexpr uint32_t REPORTMOUSE = 0x200;
constexpr uint32_t ACTIVATE = 0x1000;
constexpr uint32_t WINDOWACTIVE = 0x2000;
constexpr uint32_t IDCMP_MOUSEBUTTONS = 0x8;
constexpr uint32_t IDCMP_MOUSEMOVE = 0x10;
constexpr uint32_t IDCMP_RAWKEY = 0x400;
constexpr uint32_t IDCMP_INTUITICKS = 0x400000;

constexpr uint32_t INTUIMESSAGE_SIZE = 52;

// Sends one IntuiMessage to the window's UserPort: its address, or 0
// when there is none (the run may have ended).
uint32_t int_message(Machine& m, uint32_t window, uint32_t im_class, uint16_t code,
                     uint16_t qualifier);
// ModifyIDCMP: 0, or -1 after a fatal error.
int int_set_idcmp(Machine& m, uint32_t window, uint32_t flags);
// Frees the IntuiMessages still queued on a port.
void int_free_messages(Machine& m, uint32_t port);
// Frees the messages the game has replied to the window's WindowPort.
void int_free_replied(Machine& m, uint32_t window);
// A closing window's tick that the game still holds: the next window gets
// ticks of its own, and the late ReplyMsg, with no reply port left, only
// marks the message free instead of writing into the freed WindowPort.
void int_forget_tick(Machine& m, uint32_t window);
// Builds the View from the screen list and loads it.
void int_rethink(Machine& m);
// AllocRemember and FreeRemember with the registers of their vectors.
void int_alloc_remember(Machine& m);
void int_free_remember(Machine& m);
