// The hook engine and the per-frame work of the game's hacks.
#pragma once
#include <cstdint>

struct Machine;

int game_hook_run(Machine& m, uint32_t pc);
void game_hacks_frame(Machine& m);
