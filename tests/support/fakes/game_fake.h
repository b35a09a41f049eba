#pragma once
#include "core/amiga.h"

using GameFakeHook = int (*)(Machine& m, uint32_t pc);
// The handler the stand-in hook engine calls; tests set and reset it.
extern GameFakeHook game_fake_hook;
// Calls of game_hacks_frame so far.
extern int game_fake_frames;
