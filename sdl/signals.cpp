// The end-of-run signals, with POSIX calls.
#include "sdl/signals.h"

#include <signal.h>

// Set by the handler, read by the loops; the handler does nothing else, so
// a second signal while the run flushes its disks changes nothing.
static volatile sig_atomic_t stop_asked;

static void stop_handler(int)
{
    stop_asked = 1;
}

void sdl_signals_init()
{
    static const int stops[] = {SIGINT, SIGTERM, SIGHUP};
    for (int number : stops) {
        struct sigaction old;
        if (sigaction(number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = stop_handler;
        sigemptyset(&action.sa_mask);
        // Reads and writes under way go on rather than fail with EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(number, &action, nullptr);
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

int sdl_signals_stop()
{
    return stop_asked;
}
