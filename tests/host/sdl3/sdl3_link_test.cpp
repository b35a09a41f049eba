// The library loaded at run time must be the SDL3 whose headers the build
// compiled against: a copy in the per-user cache shadowed by another one on
// the loader's path (or the reverse) shows up here as a version mismatch,
// and a missing RUNPATH as a program that does not start.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

TEST(Sdl3Link, RuntimeLibraryMatchesHeaders)
{
    EXPECT_EQ(SDL_GetVersion(), SDL_VERSION);
}
