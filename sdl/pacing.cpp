// The window loop's pacing.
#include "sdl/pacing.h"

// Turns the clock and a deadline into a sleep time, keeping short delays owed so later passes
// catch up.
uint64_t sdl_pace(uint64_t now, uint64_t& deadline)
{
    if (now < deadline)
        return deadline - now;
    if (now - deadline >= PACE_GIVE_UP_NS)
        deadline = now;
    return 0;
}
