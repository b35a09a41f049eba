// Stand-in for the hook engine: a test may install its own hook handler.
#include "tests/support/fakes/game_fake.h"

GameFakeHook game_fake_hook;
int game_fake_frames;

int game_hook_run(Machine& m, uint32_t pc)
{
    return game_fake_hook ? game_fake_hook(m, pc) : 0;
}

void game_hacks_frame(Machine&)
{
    game_fake_frames++;
}
