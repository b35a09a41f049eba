/*
 * Runs one private X server per process, as a child whose process id and display name are kept in
 * two file-level variables. A start forks, executes the server with the write end of a pipe, and
 * blocks until a display number comes back through it; only then are the environment variables
 * set. A stop ends and reaps the child and clears both variables, so another start may follow. A
 * nonzero process id means a server is running, and a start then returns success at once.
 */
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

static pid_t xvfb_pid;
static std::string xvfb_display;

std::string program_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The bound is inclusive so that an end one past the last character finishes the loop: for
    // "/a:/b" the starts are 0 and 3, then 6 exceeds the size of 5.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        // An empty entry, as in "/a::/b", has end equal to start and is skipped, so a name is not
        // looked up in the root directory.
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

std::string xvfb_program()
{
    return program_on_path("Xvfb");
}

void xvfb_stop()
{
    if (!xvfb_pid)
        return;
    kill(xvfb_pid, SIGTERM);
    int status = 0;
    // Up to 100 waits of 50 ms give the server about five seconds to exit. The waitpid that sees
    // it exit also reaps it.
    for (int i = 0; i < 100 && waitpid(xvfb_pid, &status, WNOHANG) == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Zero means the child still runs. If the loop has already reaped it, this call returns -1 and
    // no signal goes to a process id that is no longer ours.
    if (waitpid(xvfb_pid, &status, WNOHANG) == 0) {
        kill(xvfb_pid, SIGKILL);
        waitpid(xvfb_pid, &status, 0);
    }
    xvfb_pid = 0;
    xvfb_display.clear();
}

// Reads the display number that Xvfb writes once it takes connections.
static std::string display_wait(int fd)
{
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.find('\n') == std::string::npos) {
        // The time left is worked out anew on each pass, so interrupted calls and partial reads do
        // not extend the 30 seconds.
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                       deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return "";
        pollfd wait_for = {fd, POLLIN, 0};
        int ready = poll(&wait_for, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return "";
        char buffer[32];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the pipe: the server exited before it wrote a full line.
        if (n <= 0)
            return "";
        text.append(buffer, (size_t)n);
    }
    return text.substr(0, text.find('\n'));
}

std::string xvfb_start()
{
    if (xvfb_pid)
        return "";
    std::string program = xvfb_program();
    if (program.empty())
        return "Xvfb is not installed";
    int fds[2];
    if (pipe(fds) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    std::string fd_text = std::to_string(fds[1]);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (pid == 0) {
        // The server goes with the test, even when the test is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, no death signal would come; the changed
        // parent id reveals that case.
        if (getppid() != parent)
            _exit(127);
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // -displayfd: the server takes the first free display number and
        // writes it to the pipe when it is ready for clients.
        execl(program.c_str(), "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0",
              "1280x1024x24", "-nolisten", "tcp", "-noreset", (char*)nullptr);
        _exit(127);
    }
    // The parent must drop its write end, or a server that dies early would never produce an end
    // of file in display_wait.
    close(fds[1]);
    xvfb_pid = pid;
    std::string number = display_wait(fds[0]);
    close(fds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        xvfb_stop();
        return "Xvfb gave no display number within 30 seconds";
    }
    // The exit handler is registered once, however often the server is stopped and started again.
    static bool stop_registered;
    if (!stop_registered) {
        std::atexit(xvfb_stop);
        stop_registered = true;
    }
    xvfb_display = ":" + number;
    setenv("DISPLAY", xvfb_display.c_str(), 1);
    // Where a Wayland session is at hand SDL would take it first.
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    return "";
}
