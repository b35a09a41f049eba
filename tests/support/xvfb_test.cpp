// The tests' own X server: a free display that takes connections when the
// start returns, and no server left behind, even by a test that crashes.
#include "tests/support/xvfb.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

// The server's local socket for DISPLAY ":N".
static std::string socket_of(const std::string& display)
{
    return "/tmp/.X11-unix/X" + display.substr(1);
}

static bool takes_connections(const std::string& display)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = socket_of(display);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

static bool gone_within_seconds(const std::string& display, int seconds)
{
    for (int i = 0; i < seconds * 20; i++) {
        if (!takes_connections(display))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(Xvfb, StartsReadyOnceAndStops)
{
    XVFB_REQUIRE();
    std::string display = std::getenv("DISPLAY");
    ASSERT_EQ(display[0], ':');
    EXPECT_TRUE(takes_connections(display));
    EXPECT_STREQ(std::getenv("SDL_VIDEO_DRIVER"), "x11");
    EXPECT_EQ(xvfb_start(), "");
    EXPECT_EQ(std::getenv("DISPLAY"), display);
    xvfb_stop();
    EXPECT_TRUE(gone_within_seconds(display, 5));
    EXPECT_EQ(xvfb_start(), "");
    EXPECT_TRUE(takes_connections(std::getenv("DISPLAY")));
}

TEST(Xvfb, TheServerEndsWithATestThatDies)
{
    if (xvfb_program().empty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    xvfb_stop(); // the child starts a server of its own
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::string problem = xvfb_start();
        std::string display = problem.empty() ? std::getenv("DISPLAY") : "";
        ssize_t written = write(fds[1], display.data(), display.size());
        // No exit handlers: as if the test had crashed.
        _exit(written < 0 ? 1 : 0);
    }
    close(fds[1]);
    char buffer[32] = {};
    ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_GT(n, 1) << "the child could not start Xvfb";
    EXPECT_TRUE(gone_within_seconds(buffer, 10)) << buffer;
}
