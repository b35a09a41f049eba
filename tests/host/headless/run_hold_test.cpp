// What a headless run of the test game holds and how it lets go: the
// preference folder, which a second run may not share, and the end that a
// signal or a file-size limit gives it, with the save disk written whole or
// not at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "asm/headless_write_loop.h"
#include "tests/support/disk_files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

constexpr size_t ADF_BYTES = 901120;
constexpr size_t CHIP_BYTES = 524288;

size_t lines_starting(const std::string& text, const std::string& head)
{
    size_t count = text.rfind(head, 0) == 0;
    for (size_t at = text.find("\n" + head); at != std::string::npos; at = text.find("\n" + head, at + 1))
        count++;
    return count;
}

// The save disk as the write-loop bootblock leaves it: its first 512 bytes
// are the bootblock.
bool written_by_the_loop(const Bytes& save)
{
    return save.size() == ADF_BYTES &&
           std::equal(asm_headless_write_loop, asm_headless_write_loop + 512, save.begin());
}

// A folder with a Disk 1 whose bootblock writes the save disk every frame.
struct LoopDir {
    TempDir dir;
    std::string pref = dir.at("pref");
    std::string disk1 = dir.at("disk1.adf");
    LoopDir() { write_file(disk1, boot_disk(asm_headless_write_loop, asm_headless_write_loop_size)); }

    // A headless run on the preference folder given, without a frame limit
    // unless args set one; it has run frames and written the save disk a
    // few times when this returns.
    RunningProcess start(const std::string& folder, std::vector<std::string> args = {})
    {
        args.insert(args.begin(), {"--pref", folder, "--headless"});
        args.push_back(disk1);
        RunningProcess running = process_start(OSK_TESTGAME_PROGRAM, args, dir.path);
        EXPECT_TRUE(process_printed(running, "ACCESS 4 ", true));
        return running;
    }
};

// Sends the signal to the run; false when there is no run to send it to
// (kill would take a process id of 0 for this whole process group).
bool signal_run(const RunningProcess& running, int number)
{
    return running.pid > 0 && kill(running.pid, number) == 0;
}

// How a run that run_in_child starts differs from one of process_run's.
struct ChildSetup {
    rlim_t file_limit = RLIM_INFINITY; // the largest file it may write
    int closed = -1;       // 1 or 2: that output is a pipe whose reader has ended
    bool terminal = false; // a terminal that has hung up instead of the pipe
};

// The writing end of an output whose other end has gone, as setup says: a
// pipe's, or a terminal's whose master has closed. -1 when none can be made.
int lost_output(const ChildSetup& setup)
{
    if (!setup.terminal) {
        int ends[2];
        if (pipe(ends) != 0)
            return -1;
        close(ends[0]);
        return ends[1];
    }
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    int slave = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0
                    ? open(ptsname(master), O_RDWR | O_NOCTTY)
                    : -1;
    if (master >= 0)
        close(master);
    return slave;
}

// Runs the program as process_run does, in a child set up as setup says;
// one that has not ended after 60 seconds is killed.
ProcessRun run_in_child(const TempDir& dir, const ChildSetup& setup, const std::vector<std::string>& args)
{
    // Where process_finish reads what it printed.
    auto capture = std::make_unique<TempDir>();
    std::string out = capture->at("out");
    std::string err = capture->at("err");
    std::vector<std::string> words = {OSK_TESTGAME_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Its reader ends here, before the program prints its first line.
    int lost = setup.closed > 0 ? lost_output(setup) : -1;
    if (setup.closed > 0 && lost < 0)
        return {127, "", "no output to lose"};
    pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between a fork and an exec.
        struct rlimit bound = {setup.file_limit, setup.file_limit};
        int out_fd = setup.closed == 1 ? lost : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err_fd = setup.closed == 2 ? lost : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (setrlimit(RLIMIT_FSIZE, &bound) != 0 || out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 ||
            dup2(err_fd, 2) < 0 || chdir(dir.path.c_str()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (lost >= 0)
        close(lost);
    RunningProcess running;
    running.pid = pid > 0 ? pid : 0;
    running.program = OSK_TESTGAME_PROGRAM;
    running.capture = std::move(capture);
    return process_finish(running, 60);
}

// Whether the run's main thread comes to sleep between its tries of a
// named pipe, within 30 seconds.
bool sleeps_in_a_wait(const RunningProcess& running)
{
    std::string calls = "/proc/" + std::to_string(running.pid) + "/syscall";
    for (int i = 0; running.pid > 0 && i < 1500; i++) {
        long number = -1;
        if (std::sscanf(read_text(calls).c_str(), "%ld", &number) == 1 &&
            (number == SYS_clock_nanosleep || number == SYS_nanosleep))
            return true;
        usleep(20000);
    }
    return false;
}

// What a named pipe's reader gets: it waits up to 60 seconds for a writer
// and then reads until the writer closes it.
Bytes read_fifo(const std::string& path)
{
    Bytes got;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return got;
    // Until a writer comes, poll shows nothing; after it has gone, POLLHUP.
    for (int waited = 0; waited < 600; waited++) {
        struct pollfd entry = {fd, POLLIN, 0};
        if (poll(&entry, 1, 100) != 1)
            continue;
        uint8_t buffer[65536];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            got.insert(got.end(), buffer, buffer + n);
            waited = 0;
        } else if (n == 0 || errno != EAGAIN) {
            break;
        }
    }
    close(fd);
    return got;
}

TEST(RunHold, ASecondRunOnAFolderInUseEndsAtOnceAndTheFirstGoesOn)
{
    struct Case {
        const char* pref; // --pref, in the run's folder
        const char* shown; // the folder as the second run names it
    };
    const Case cases[] = {
        {"pref", "pref/"},
        {"", "."}, // the current folder
    };
    for (const Case& c : cases) {
        LoopDir run;
        std::string folder = c.pref[0] ? run.dir.at(c.pref) : run.dir.path;
        // Limits far beyond the test, so that a run that waits for the
        // folder where it should not cannot outlive a failed test.
        RunningProcess first = run.start(c.pref, {"--frames", "20000"});
        RunningProcess waiting = process_start(
            OSK_TESTGAME_PROGRAM, {"--pref", c.pref, "--headless", "--frames", "2", run.disk1},
            run.dir.path);
        ProcessRun second = process_finish(waiting, 60);
        EXPECT_EQ(second.status, 2) << c.shown;
        EXPECT_EQ(second.err, std::string("the preference folder ") + c.shown + " is in use by another run\n");
        EXPECT_EQ(second.out, "") << c.shown;

        ASSERT_TRUE(signal_run(first, SIGTERM));
        ProcessRun ended = process_finish(first, 60);
        EXPECT_EQ(ended.status, 0) << c.shown << ": " << ended.err;
        EXPECT_EQ(lines_starting(ended.out, "frames "), 1u) << ended.out;
        EXPECT_TRUE(written_by_the_loop(read_file(folder + "/save.adf"))) << c.shown;

        // The folder is free again once the run holding it has ended.
        RunningProcess again = process_start(
            OSK_TESTGAME_PROGRAM, {"--pref", c.pref, "--headless", "--frames", "2", run.disk1},
            run.dir.path);
        ProcessRun third = process_finish(again, 60);
        EXPECT_EQ(third.status, 0) << c.shown << ": " << third.err;
    }
}

// A headless run without a frame limit ends only by a signal: it ends as
// the limit would end it, between frames, with the save disk written whole,
// the dump and the statistics; a second signal changes nothing.
TEST(RunHold, SignalsEndAHeadlessRunAsTheFrameLimitDoes)
{
    struct Case {
        const char* name;
        std::vector<int> signals;
        int gap_ms; // between the signals
    };
    const Case cases[] = {
        {"SIGINT", {SIGINT}, 0},
        {"SIGTERM", {SIGTERM}, 0},
        {"SIGHUP", {SIGHUP}, 0},
        {"SIGTERM, then SIGINT at once", {SIGTERM, SIGINT}, 0},
        // The first has been taken by then, and the run is finishing its
        // frame or writing its files.
        {"SIGTERM, then SIGTERM again", {SIGTERM, SIGTERM}, 1},
    };
    for (const Case& c : cases) {
        LoopDir run;
        std::string dump = run.dir.at("chip.bin");
        RunningProcess running = run.start(run.pref, {"--dump", dump});
        for (size_t i = 0; i < c.signals.size(); i++) {
            if (i)
                usleep(c.gap_ms * 1000);
            // The run may have ended between two signals.
            bool sent = signal_run(running, c.signals[i]);
            ASSERT_TRUE(sent || i) << c.name;
        }
        ProcessRun ended = process_finish(running, 60);
        EXPECT_EQ(ended.status, 0) << c.name << ": " << ended.err;
        EXPECT_EQ(lines_starting(ended.out, "frames "), 1u) << c.name << ": " << ended.out;
        EXPECT_EQ(read_file(dump).size(), CHIP_BYTES) << c.name;
        EXPECT_EQ(names_in(run.pref), std::vector<std::string>{"save.adf"}) << c.name;
        EXPECT_TRUE(written_by_the_loop(read_file(run.pref + "/save.adf"))) << c.name;
    }
}

// Started under nohup, a run keeps SIGHUP ignored: it runs on to its limit.
TEST(RunHold, ASignalIgnoredAtTheStartStaysIgnored)
{
    LoopDir run;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old;
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &old), 0);
    RunningProcess running = run.start(run.pref, {"--frames", "200"});
    sigaction(SIGHUP, &old, nullptr);
    ASSERT_TRUE(signal_run(running, SIGHUP));
    ProcessRun ended = process_finish(running, 60);
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(lines_starting(ended.out, "frames 200, "), 1u) << ended.out;
}

// A write past the file-size limit fails as any failed write does: the old
// save disk stays, nothing is left beside it, and the run says so and ends
// with the writable-disk error after its statistics.
TEST(RunHold, AFileSizeLimitFailsTheSaveDiskWriteAndKeepsTheOldOne)
{
    LoopDir run;
    std::filesystem::create_directory(run.pref);
    std::string save = run.pref + "/save.adf";
    Bytes old(ADF_BYTES, 0xA5);
    write_file(save, old);
    ChildSetup limited;
    limited.file_limit = ADF_BYTES / 2;
    ProcessRun r = run_in_child(run.dir, limited, {"--pref", run.pref, "--headless", "--frames", "5", run.disk1});
    EXPECT_EQ(r.status, 2) << r.err;
    std::string message = "cannot write " + save + "\n";
    EXPECT_TRUE(r.err.ends_with(message)) << r.err;
    EXPECT_EQ(lines_starting(r.out, "frames 5, "), 1u) << r.out;
    EXPECT_EQ(read_file(save), old);
    EXPECT_EQ(names_in(run.pref), std::vector<std::string>{"save.adf"});
}

// A run whose output goes into a pipe that nobody reads any more (a
// program it was piped into ended, by the same Ctrl+C or before) ends as a
// signal ends it, long before its frame limit: its lines are lost, its
// --dump is written. A terminal that hung up without a SIGHUP for the run
// (one that setsid has left it) leaves it to run on, its lines lost.
TEST(RunHold, AnOutputWithoutItsReaderEndsTheRunAsASignalDoes)
{
    struct Case {
        const char* name;
        int closed;
        bool terminal;
        bool ends_early; // else the run reaches its limit
    };
    const Case cases[] = {
        {"standard output into a pipe", 1, false, true},
        {"standard error into a pipe", 2, false, true},
        {"standard error on a terminal", 2, true, false},
    };
    for (const Case& c : cases) {
        LoopDir run;
        std::string dump = run.dir.at("chip.bin");
        ChildSetup setup;
        setup.closed = c.closed;
        setup.terminal = c.terminal;
        const char* limit = c.ends_early ? "20000" : "200";
        ProcessRun ended = run_in_child(
            run.dir, setup, {"--pref", run.pref, "--headless", "--frames", limit, "--dump", dump, run.disk1});
        EXPECT_EQ(ended.status, 0) << c.name << ": " << ended.err;
        EXPECT_EQ(read_file(dump).size(), CHIP_BYTES) << c.name;
        // What the other output shows of the frames run.
        if (c.closed == 1) {
            EXPECT_EQ(lines_starting(ended.err, "ACCESS 20000 "), 0u) << c.name;
        } else {
            EXPECT_EQ(lines_starting(ended.out, "frames "), 1u) << c.name << ": " << ended.out;
            EXPECT_EQ(lines_starting(ended.out, "frames " + std::string(limit) + ","), c.ends_early ? 0u : 1u)
                << c.name << ": " << ended.out;
        }
        for (const std::string& file : names_in(run.pref))
            EXPECT_EQ(file, "save.adf") << c.name;
    }
}

// A --dump or a script's shot into a named pipe waits for its reader, but
// no longer than until a signal asks the run to end, which then ends as on
// that signal; a reader that is there, or that comes while the run waits,
// gets all of chip RAM.
TEST(RunHold, ADumpOrAShotIntoANamedPipeWaitsForAReaderOnlyUntilASignal)
{
    struct Case {
        const char* name;
        bool reader;  // someone opens the dump's pipe to read
        bool limited; // the run ends at its frame limit, else by SIGTERM
        bool shot;    // the pipe is the script's first shot, not the dump
    };
    const Case cases[] = {
        {"no reader, then SIGTERM", false, true, false},
        {"a reader after the statistics", true, true, false},
        {"a reader waiting, then SIGTERM", true, false, false},
        {"a shot without a reader, then SIGTERM", false, false, true},
    };
    for (const Case& c : cases) {
        LoopDir run;
        std::string shots = run.dir.at("shots");
        std::filesystem::create_directory(shots);
        std::string fifo = c.shot ? shots + "/a.png" : run.dir.at("chip.fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        Bytes got;
        std::thread reader;
        if (c.reader && !c.limited)
            reader = std::thread([&] { got = read_fifo(fifo); });
        RunningProcess running;
        if (c.shot) {
            std::string script = run.dir.at("shot.txt");
            const std::string text = "shot a\n";
            write_file(script, Bytes(text.begin(), text.end()));
            running = process_start(OSK_TESTGAME_PROGRAM,
                                    {"--pref", run.pref, "--headless", "--script", script, "--shot-dir",
                                     shots, run.disk1},
                                    run.dir.path);
            // The shot comes before the first frame.
            EXPECT_TRUE(sleeps_in_a_wait(running)) << c.name;
        } else if (c.limited) {
            running = run.start(run.pref, {"--dump", fifo, "--frames", "5"});
            // The run waits at the dump by then.
            EXPECT_TRUE(process_printed(running, "frames 5, ")) << c.name;
            usleep(200 * 1000);
        } else {
            running = run.start(run.pref, {"--dump", fifo});
        }
        if (c.reader && c.limited)
            got = read_fifo(fifo);
        if (!c.reader || !c.limited) {
            EXPECT_TRUE(signal_run(running, SIGTERM)) << c.name;
        }
        ProcessRun ended = process_finish(running, 60);
        if (reader.joinable())
            reader.join();
        EXPECT_EQ(ended.status, 0) << c.name << ": " << ended.err;
        EXPECT_EQ(lines_starting(ended.out, "frames "), 1u) << c.name << ": " << ended.out;
        if (c.reader)
            EXPECT_EQ(got.size(), CHIP_BYTES) << c.name;
        else
            EXPECT_NE(ended.err.find("cannot write " + fifo + "\n"), std::string::npos) << c.name << ": " << ended.err;
    }
}

} // namespace
