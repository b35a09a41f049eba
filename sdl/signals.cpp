// The end-of-run signals, with POSIX calls.
#include "sdl/signals.h"

#include <cstdio>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// Set by the handler, read by the loops; the handler does nothing else, so
// a second signal while the run flushes its disks changes nothing.
static volatile sig_atomic_t stop_asked;

static void stop_handler(int)
{
    stop_asked = 1;
}

// A caught signal that needs no answer: the system call that raised it
// fails with its own error.
static void quiet_handler(int) {}

// The signals handled here, with the handler each gets, and how the run
// was started with each, for the processes it forks.
struct Handled {
    int number;
    void (*handler)(int);
    struct sigaction started;
};
static Handled handled[] = {
    {SIGINT, stop_handler, {}},  {SIGTERM, stop_handler, {}},   {SIGHUP, stop_handler, {}},
    {SIGPIPE, quiet_handler, {}}, {SIGXFSZ, quiet_handler, {}},
};

// In a forked process, before it returns from fork: such a process (SDL's
// own message box, drawn by a copy of the run) has none of the run's work to
// finish, so a signal ends it as it would any program.
static void child_restore()
{
    for (const Handled& h : handled)
        sigaction(h.number, &h.started, nullptr);
}

void sdl_signals_init()
{
    for (Handled& h : handled) {
        // One that cannot be read is left as it is, and a forked process
        // gets the default action for it.
        if (sigaction(h.number, nullptr, &h.started) != 0 || h.started.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = h.handler;
        sigemptyset(&action.sa_mask);
        // Reads and writes under way go on rather than fail with EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(h.number, &action, nullptr);
    }
    pthread_atfork(nullptr, nullptr, child_restore);
}

int sdl_signals_stop()
{
    return stop_asked;
}

// A pipe whose reader is gone shows POLLERR to its writer, a socket whose
// peer is gone POLLHUP. Only those: a terminal that hung up shows them too,
// but a run that outlives its terminal (under setsid, with SIGHUP ignored)
// goes on, and a file that refused a write is left to the run as before.
static bool reader_gone(FILE* stream, int fd)
{
    struct stat info;
    if (!std::ferror(stream) || fstat(fd, &info) != 0 ||
        !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
        return false;
    struct pollfd entry = {fd, 0, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & (POLLERR | POLLHUP));
}

bool sdl_signals_output_closed()
{
    return reader_gone(stdout, STDOUT_FILENO) || reader_gone(stderr, STDERR_FILENO);
}
