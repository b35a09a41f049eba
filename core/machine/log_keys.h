// The keys of amiga_log_once, all in one list so that no two sources share
// one: the top nibble names the source, the low 28 bits tell its cases
// apart (an address or a register offset ORed in, or one key a message).
#pragma once
#include <cstdint>

enum LogKey : uint32_t {
    LOG_CHIP_MIRROR = 0x10000000,      // | address >> 16: once per 64 KB
    LOG_UNMAPPED_READ = 0x20000000,    // | address >> 12: once per 4 KB
    LOG_UNMAPPED_WRITE = 0x30000000,   // | address >> 12: once per 4 KB
    LOG_ODD_ACCESS = 0x40000000,       // the first word access at an odd address
    LOG_CUSTOM_READ = 0x50000000,      // | register offset
    LOG_CLXDAT_READ = 0x5000000E,      // CLXDAT: no collision detection
    LOG_CUSTOM_WRITE = 0x60000000,     // | register offset
    LOG_JOYTEST_WRITE = 0x60000036,    // JOYTEST
    LOG_COPPER_STOPPED = 0x70000000,   // | register offset of the MOVE
    LOG_DISPLAY_MODE = 0x80000000,     // | BPLCON0 AND 0x0C00 (HAM, DBLPF)
    LOG_DISPLAY_REGISTER = 0x90000000, // | register offset
    LOG_BLIT_DMA_OFF = 0xA0000000,     // a blit started with blitter DMA off
    LOG_AUDIO_BY_CPU = 0xB0000000,     // AUDxDAT written by the CPU
    LOG_LOADVIEW_NULL = 0xC00000DE,    // graphics: LoadView(NULL)
    LOG_RASTPORT_FONT = 0xC1000000,    // graphics: InitRastPort without a font
    LOG_TD_CHANGEINT = 0xD0000000,     // | io_Command of TD_ADDCHANGEINT or TD_REMCHANGEINT
    LOG_LOAD_LOG_FULL = 0xD1000000,    // trackdisk: the load log is full
    LOG_DISK_SLOW = 0xD2000000,        // disk DMA with ADKCON FAST clear
    LOG_INPUT_QUEUE_FULL = 0xE0000000, // input.device: event queue full
    LOG_INPUT_COMMAND = 0xE1000000,    // + an input.device command accepted and ignored
};

// The lines printed at every event, each kind held to LOG_KIND_LINES lines
// an emulated second by amiga_log_limited, so that guest code repeating the
// event in a loop cannot flood the output. A kind's name is in the line
// that says how many of its lines were not shown.
enum LogKind : uint32_t {
    LOG_KIND_LOAD,        // trackdisk: "load N: ..." for every read
    LOG_KIND_DISK_DMA,    // "disk DMA: ..." for every transfer
    LOG_KIND_DOS_OPEN,    // dos: a file opened by Open or LoadSeg
    LOG_KIND_DOS_INHIBIT, // dos: a drive inhibited or no longer
    LOG_KIND_CLI,         // CLI: a command RUN, a command returned
    LOG_KIND_LIBRARY,     // OpenLibrary: a library loaded from LIBS:
    LOG_KIND_SCREEN,      // intuition: OpenScreen
    LOG_KINDS
};

inline constexpr const char* log_kind_names[] = {
    "load", "disk DMA", "dos open", "dos inhibit", "CLI", "OpenLibrary", "OpenScreen",
};
static_assert(sizeof log_kind_names / sizeof *log_kind_names == LOG_KINDS);
