/*
 * Runs a private Xvfb process for code that needs a display. xvfb_start forks the server, waits on
 * a pipe for its display number and exports DISPLAY; xvfb_stop ends the process remembered in
 * server.
 */
#include "tests/ui/xvfb.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t server = -1;

bool on_path(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty PATH entries are skipped, not taken as the current directory.
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

} // namespace

bool xvfb_start(std::string& why)
{
    if (!on_path("Xvfb")) {
        why = "Xvfb is not installed (scripts/setup installs it)";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe for Xvfb";
        return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        // Xvfb picks a free display and writes its number to the pipe.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // If exec fails, the child leaves without running the parent's exit handlers.
        _exit(127);
    }
    // The parent must drop its write end, or the read loop would never see end of file when the
    // child dies.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        why = "Xvfb cannot be started";
        return false;
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        why = "Xvfb did not start";
        return false;
    }
    server = pid;
    // Display number 99 gives ":99".
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

void xvfb_stop()
{
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    // Waiting reaps the child so no zombie remains.
    waitpid(server, nullptr, 0);
    server = -1;
}
