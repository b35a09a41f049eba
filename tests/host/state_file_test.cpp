// State files: a saved state loads back into the machine it came from; a
// failed save leaves the previous file whole; files that are missing,
// cut short or too long are refused with their messages.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "core/machine/state.h"
#include "sdl/state_file.h"
#include "tests/host/host_support.h"
#include "tests/support/files.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/process.h"

namespace {

// A machine with something of its own in every part a state holds.
MachinePtr busy_machine(uint32_t seed)
{
    MachinePtr m = make_machine();
    for (uint32_t i = 0; i < CHIP_SIZE; i += 4)
        poke32(*m, i, i * 2654435761u + seed);
    m->cpu.d[3] = seed;
    m->cpu.pc = 0x1000 + seed * 2;
    m->frame_count = 100 + seed;
    m->cycles = 123456789ull * seed;
    m->done = m->cycles;
    return m;
}

std::vector<uint8_t> state_of(Machine& m)
{
    std::vector<uint8_t> bytes(state_size());
    EXPECT_EQ(state_save(m, bytes.data(), (uint32_t)bytes.size()), bytes.size());
    return bytes;
}

// Keeps files written from now on below limit bytes, until it goes.
struct FileSizeLimit {
    rlimit old;
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails instead
        rlimit small = {limit, old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

} // namespace

TEST(StateFile, SavedStateLoadsBackIntoTheMachine)
{
    TempDir dir;
    std::string path = dir.at("state.sav");
    MachinePtr m = busy_machine(1);
    std::vector<uint8_t> saved = state_of(*m);
    host_reset();
    ASSERT_EQ(sdl_state_save(*m, path.c_str(), report_record), 0);
    EXPECT_EQ(recorded_texts(false), std::vector<std::string>{"state saved to " + path + " (frame 101)"});
    EXPECT_EQ(read_file(path), saved);

    MachinePtr other = busy_machine(2);
    host_reset();
    EXPECT_EQ(sdl_state_load(*other, path.c_str(), report_record), nullptr);
    EXPECT_EQ(recorded_texts(false), std::vector<std::string>{"state loaded from " + path + " (frame 101)"});
    EXPECT_EQ(state_of(*other), saved);
}

TEST(StateFile, FailedSaveLeavesThePreviousFileWhole)
{
    TempDir dir;
    std::string path = dir.at("state.sav");
    MachinePtr first = busy_machine(1);
    ASSERT_EQ(sdl_state_save(*first, path.c_str(), report_record), 0);
    std::vector<uint8_t> previous = read_file(path);

    MachinePtr second = busy_machine(2);
    host_reset();
    {
        FileSizeLimit limit(previous.size() / 2);
        EXPECT_EQ(sdl_state_save(*second, path.c_str(), report_record), -1);
    }
    EXPECT_EQ(recorded_texts(true), std::vector<std::string>{"cannot write the state " + path});
    EXPECT_EQ(read_file(path), previous);
    EXPECT_EQ(std::vector<std::string>{"state.sav"}, [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path))
            names.push_back(entry.path().filename().string());
        return names;
    }()) << "no temporary file stays behind";

    host_reset();
    std::string nowhere = dir.at("missing/state.sav");
    EXPECT_EQ(sdl_state_save(*second, nowhere.c_str(), report_record), -1);
    EXPECT_EQ(recorded_texts(true), std::vector<std::string>{"cannot write the state " + nowhere});
}

// A state file that its user made read-only is not replaced by a save,
// though the folder would take a new file: the save is reported as failed
// and the file keeps the state it held.
TEST(StateFile, SaveLeavesAFileItsUserMayNotWrite)
{
    TempDir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    bool passed = run_unprivileged([&] {
        std::string path = dir.at("state.sav");
        MachinePtr first = busy_machine(1);
        ASSERT_EQ(sdl_state_save(*first, path.c_str(), report_record), 0);
        std::vector<uint8_t> kept = read_file(path);
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        struct stat before, after;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        MachinePtr second = busy_machine(2);
        host_reset();
        EXPECT_EQ(sdl_state_save(*second, path.c_str(), report_record), -1);
        EXPECT_EQ(recorded_texts(true), std::vector<std::string>{"cannot write the state " + path});
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(read_file(path), kept);
    });
    EXPECT_TRUE(passed) << "the unprivileged checks (above)";
}

TEST(StateFile, FilesThatAreNoStateAreRefused)
{
    TempDir dir;
    MachinePtr m = busy_machine(1);
    std::vector<uint8_t> good = state_of(*m);
    MachinePtr other = busy_machine(2);
    std::vector<uint8_t> before = state_of(*other);

    host_reset();
    std::string missing = dir.at("none.sav");
    EXPECT_STREQ(sdl_state_load(*other, missing.c_str(), report_record), "no state file");
    EXPECT_EQ(recorded_texts(true), std::vector<std::string>{"no state at " + missing});

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> much_longer = good;
    much_longer.resize(good.size() + sizeof(Machine), 0);
    const Case cases[] = {
        {"cut.sav", cut, "truncated or oversized"},
        {"longer.sav", longer, "truncated or oversized"},
        {"much_longer.sav", much_longer, "truncated or oversized"},
        {"empty.sav", {}, "not an Oskavelle state"},
    };
    for (const Case& c : cases) {
        std::string path = dir.at(c.name);
        write_file(path, c.bytes);
        host_reset();
        const char* error = sdl_state_load(*other, path.c_str(), report_record);
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_STREQ(error, c.error) << c.name;
        EXPECT_EQ(recorded_texts(true), std::vector<std::string>{path + ": " + c.error}) << c.name;
        EXPECT_EQ(state_of(*other), before) << c.name;
    }
}
