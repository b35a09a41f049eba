// Denise: bitplanes, palette, sprites and the frame buffer.
//
// Beam units: the horizontal position is counted in lowres positions, two
// to a colour clock; a hires pixel is one half of a position. Line L of the
// frame (25-312) owns frame rows 2 (L - 25) and 2 (L - 25) + 1, lowres
// position p (120-454) owns frame columns 2 (p - 120) and 2 (p - 120) + 1.
#pragma once
#include <cstdint>

struct Machine;

constexpr int DENISE_PLANES = 6;          // bitplanes Denise can show
constexpr int DENISE_PLANE_WORDS = 64;    // most words a plane fetches on a line
constexpr int DENISE_FIRST_LINE = 25;     // first line stored in the frame buffer
constexpr int DENISE_FIRST_POS = 120;     // first lowres position stored
constexpr int DENISE_END_POS = 455;       // lowres position after the last stored one
constexpr int DENISE_LINES = 313;         // lines of a PAL frame

// One hardware sprite.
struct SpriteState {
    uint32_t ptr;       // SPRxPT: chip address of the next DMA word, 21 bits, bit 0 clear
    uint16_t pos;       // SPRxPOS: start line bits 7-0, horizontal start bits 8-1
    uint16_t ctl;       // SPRxCTL: stop line bits 7-0, ATTACH, start/stop bit 8, horizontal bit 0
    uint64_t data;      // SPRxDATA, zero-extended: bit 0 of each pixel
    uint64_t datb;      // SPRxDATB, zero-extended: bit 1 of each pixel
    int32_t start;      // first line shown
    int32_t stop;       // the line after the last one shown
    uint32_t armed;     // 1 while the data words are shown
    uint32_t dma_state; // a SpriteDma
};

// SpriteDma: where a sprite's DMA stands in its list.
enum SpriteDma : uint32_t {
    SPRITE_IDLE = 0,       // nothing to do until a register write
    SPRITE_LOAD = 1,       // load the control words on the next line
    SPRITE_WAITING = 2,    // waiting for the start line
    SPRITE_DISPLAYING = 3, // fetching a data pair every line until the stop line
};

// The denise section of the machine, saved raw.
struct DeniseState {
    uint16_t bplcon0;       // BPLCON0: HIRES, plane count, HAM, DBLPF, LACE
    uint16_t bplcon1;       // BPLCON1: scroll delays, odd planes bits 0-3, even planes 4-7
    uint16_t bplcon2;       // BPLCON2: bits 3-5 the playfield's place among the sprite pairs
    uint16_t reserved0[2];  // zero
    int16_t bpl1mod;        // BPL1MOD: added to planes 1, 3 and 5 after a line's fetch
    int16_t bpl2mod;        // BPL2MOD: added to planes 2, 4 and 6
    uint16_t reserved1;     // zero
    uint32_t bplpt[DENISE_PLANES]; // BPL1PT-BPL6PT: 21-bit chip addresses, bit 0 clear
    uint16_t diwstrt;       // DIWSTRT as written
    uint16_t diwstop;       // DIWSTOP as written
    uint16_t ddfstrt;       // DDFSTRT as written
    uint16_t ddfstop;       // DDFSTOP as written
    uint8_t reserved2[8];   // zero
    uint32_t colour[32];    // COLOR00-COLOR31 as 0x00RRGGBB
    SpriteState sprite[8];  // the eight sprites
    uint32_t cursor_ptr;    // the pointer sprite's SPRxPT at the start of line 25
    int32_t line;           // the line in progress, 0-312
    int32_t fetch_state;    // 0 fetch still ahead, 1 fetched, -1 passed without a fetch
    int32_t modulo_at;      // colour clock at which the modulos are added; -1 once added
    int32_t fetch_words;    // words fetched per plane on this line, 1-64
    int32_t display_start;  // lowres position of the first fetched pixel, before scrolling
    int32_t scroll_adjust;  // subtracted from both scroll delays: 8 or 0
    uint16_t plane_words[DENISE_PLANES][DENISE_PLANE_WORDS]; // this line's fetched words
    int32_t render_pos;     // next lowres position of this line to draw
    uint32_t line_buffer[512][2]; // this line's pixels: [position][left half, right half]
    uint32_t reserved3;     // not read
    uint8_t field;          // interlace field toggle; VPOSR's long-frame bit reads as its inverse
    uint8_t lace;           // BPLCON0's LACE as latched at the frame start
    uint8_t capture_field;  // 1 when the last frame was interlaced and drawn with field 1
    uint8_t reserved4;      // zero
};

void denise_begin_frame(Machine& m);
void denise_begin_line(Machine& m, int line);
// Draws the line up to a colour clock, after its fetch and modulos.
void denise_render_to(Machine& m, int hpos);
// Only the line's fetch and modulos up to a colour clock: the pixels wait
// for the next render, since nothing they depend on changes but through a
// display register write, which renders first. Positions still undrawn at
// the fetch show its data, also those before the fetch start (a hires
// start rounded up to a multiple of 8).
void denise_fetch_to(Machine& m, int hpos);
void denise_end_line(Machine& m);
// The first cycle of the line at whose catch-up Denise fetches the line's
// plane data or adds the modulos, or UINT64_MAX when both are behind it.
uint64_t denise_due(const Machine& m, uint64_t line_start);
void denise_write(Machine& m, int reg, uint16_t value);
int denise_copper_blocked(Machine& m, int hpos);
// One pixel of the last completed frame at frame column x of frame line
// 17 + y (beam line 42 + y); y may be negative. 0 outside the frame buffer.
uint32_t denise_capture(const Machine& m, int x, int y);
// The centre of the game's pointer sprite in frame units; 0 when none shows.
int denise_pointer(Machine& m, int& x, int& y);
// The playfield colour index (0-63) of a lowres position's half (0 left,
// 1 right) as the current registers and this line's fetch give it.
int denise_playfield(const DeniseState& d, int pos, int half);

// Shared by the two halves of Denise (denise.cpp and denise_sprites.cpp).
// Sprite register writes, 0x120-0x17E.
void denise_sprite_write(Machine& m, int reg, uint16_t value);
// The sprite DMA of a line, at its start.
void denise_sprite_line(Machine& m, int line);
// Merges the sprites into lowres positions first to end - 1 of the line
// buffer, all inside the display window; pf holds the playfield index of
// each drawn pixel from position first on (two a position in hires).
// Whether any sprite could show there.
bool denise_sprite_draw(Machine& m, int first, int end, const uint8_t* pf, bool hires);
// Display window bounds: lowres positions [hstart, hstop), lines [vstart, vstop).
struct DisplayWindow {
    int hstart; // first lowres position inside
    int hstop;  // first lowres position past the window
    int vstart; // first line inside
    int vstop;  // first line past the window
};
DisplayWindow denise_window(const DeniseState& d);
