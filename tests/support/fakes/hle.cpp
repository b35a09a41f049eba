// Stand-in for the operating system's dispatcher: a test may install its own
// handler; without one, reaching the reserved range ends the run.
#include "tests/support/fakes/hle_fake.h"

HleFakeDispatch hle_fake_dispatch;

int hle_dispatch(Machine& m)
{
    if (hle_fake_dispatch)
        return hle_fake_dispatch(m);
    amiga_fatal(m, "no operating system in this test (PC 0x%06X)", m.cpu.pc & 0xFFFFFF);
    return 0;
}
