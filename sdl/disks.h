// The host's side of the game's disk roles: which image fills which role,
// the image buffers, giving them to the machine and its drives, importing a
// save disk, remembering where images came from and writing changed
// writable disks back to their files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/machine/amiga.h"
#include "sdl/dumps.h"
#include "sdl/report.h"

constexpr int DISK_PATH = 1024; // bytes of a role's path, with its NUL

// How an offered file arrived.
enum DisksOfferMode {
    OFFER_GIVEN = 0,      // on the command line
    OFFER_REMEMBERED = 1, // a path remembered in the settings
    OFFER_OPENED = 2,     // dropped on the window or chosen in the menu
};

// The host's record of one disk role.
struct SdlRole {
    uint8_t* data;        // the 901,120-byte image (std::malloc), or none
    int32_t kind;         // DumpKind of the image
    char name[256];       // the known dump's name, else the image's file or member name
    const char* set;      // set note of the identified dump, or none
    char path[DISK_PATH]; // where the image came from; a writable role's own file
    int32_t attached;     // given to the machine with amiga_attach
};

// One row per role slot of the machine; rows below the game's disk_count
// are used.
extern SdlRole sdl_roles[MAX_ROLES];

// Checks the game's drive layout and gives every writable role its buffer,
// from its file in the preference folder pref (which ends in a separator or
// is empty). 0, or -1 after a message on standard error.
int sdl_disks_init(const char* pref);
// Offers one file's images before the user has given any in a window,
// without a machine (OFFER_GIVEN or OFFER_REMEMBERED). Returns the number of
// images accepted.
int sdl_disks_offer(const char* path, int mode, ReportFn report);
// Offers the remembered paths of the read-only roles that hold no image.
void sdl_disks_offer_remembered(ReportFn report);
// Offers a file given while the window runs: its images replace those of
// their roles. *replaced is set when an attached role lost or changed its
// image. Returns the number of images accepted.
int sdl_disks_open(Machine& m, const char* path, int* replaced, ReportFn report);
// Copies an ADF file into writable role and its file. 0, or -1.
int sdl_disks_import(int role, const char* path, ReportFn report);
// 1 when every role of the boot layout holds an image.
int sdl_disks_ready();
// The four roles for DF0-DF3 at boot: the optional layout when the game has
// one and all its roles hold images, else the boot layout.
const int32_t* sdl_disks_boot_drives();
// The labels of the boot roles that hold no image, joined by ", ".
void sdl_disks_missing(char* text, size_t size);
// Gives every filled role that is not attached yet to the machine.
void sdl_disks_attach(Machine& m, LogFn log);
// The menu's drive choice: role into drive, -1 to empty it.
void sdl_disks_insert(Machine& m, int drive, int role, LogFn log);
// Stores the path of every filled read-only role in the settings.
void sdl_disks_remember();
// Writes every changed writable disk of the machine to its file. A disk
// that stops being written is said on standard error and, when note is
// given, to it as "LABEL not written: REASON".
void sdl_flush_disks(Machine& m, LogFn note = nullptr);
// The flush at the end of a run, the last chance for the changes: a disk
// that still cannot be written is said again. 0, or -1 when one could not
// be written (its changes are lost).
int sdl_flush_disks_at_exit(Machine& m);
