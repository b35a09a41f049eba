// Checks of a game definition's invariants, shared by the tests of every
// game definition.
#pragma once
#include "core/hooks/game.h"

// Adds a test failure for every invariant `def` breaks: drive count 1-4, no
// boot role beyond it, at most 8 roles and 16 hacks, distinct role ids,
// exactly one writable role and no identifier on it, boot roles that exist,
// the system-cursor hack among the hacks, the view inside the frame buffer.
void expect_game_def_valid(const GameDef& def);
