// dos.library's files and handles: Open, Close, Read, Write, Seek, the
// console and NIL:, the streams of the current process, the dos clock and
// Delay.
#include "tests/os/dos_fixture.h"

#include <cstdio>

namespace {

constexpr uint32_t OPEN = 30, CLOSE = 36, READ = 42, WRITE = 48, INPUT = 54, OUTPUT = 60,
                   SEEK = 66, IOERR = 132, DATESTAMP = 192, DELAY = 198, ISINTERACTIVE = 216;
constexpr uint32_t MODE_OLDFILE = 1005, MODE_READWRITE = 1004, MODE_NEWFILE = 1006;
constexpr uint32_t BUFFER = 0x40000; // where reads land, in chip RAM
constexpr uint32_t BEGINNING = 0xFFFFFFFF, CURRENT = 0, END = 1;

struct Files : DosWorld {
    uint32_t call3(uint32_t offset, uint32_t d1, uint32_t d2, uint32_t d3)
    {
        m->cpu.d[3] = d3;
        return call(offset, d1, d2);
    }
    uint32_t open(const std::string& path, uint32_t mode = MODE_OLDFILE)
    {
        return call(OPEN, name(path), mode);
    }
    uint32_t read(uint32_t fh, uint32_t length, uint32_t buffer = BUFFER)
    {
        return call3(READ, fh, buffer, length);
    }
    uint32_t seek(uint32_t fh, int32_t offset, uint32_t mode)
    {
        return call3(SEEK, fh, (uint32_t)offset, mode);
    }
    std::vector<uint8_t> ram(uint32_t address, size_t length)
    {
        return {m->chip + address, m->chip + address + length};
    }
    int slot_of(uint32_t fh)
    {
        for (int i = 0; i < DOS_MAX_HANDLES; i++)
            if (m->hle.handles[i].used && m->hle.handles[i].fh == fh)
                return i;
        return -1;
    }
    static std::string hex(uint32_t address)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%06X", address);
        return text;
    }
    // A Read or Write that took its whole length, or ended the run for the
    // bytes it needed, which do not all lie in RAM, leaving D0 as it was.
    void expect_buffer_taken(uint32_t result, uint32_t length, bool fits, uint32_t needed,
                             uint32_t buffer)
    {
        if (fits) {
            EXPECT_EQ(fatal(), "");
            EXPECT_EQ(result, length);
            return;
        }
        char text[96];
        std::snprintf(text, sizeof text, "dos: a buffer of %u bytes at 0x%06X is not wholly in RAM",
                      needed, buffer & 0xFFFFFF);
        EXPECT_EQ(fatal(), text);
        EXPECT_EQ(result, 0xDEADBEEFu);
    }
};

TEST_F(Files, OpenReadAndClose)
{
    uint32_t before = hle_avail(*m, 0);
    uint32_t fh = open("ReadMe");
    ASSERT_NE(fh, 0u) << fatal();
    EXPECT_EQ(log_recorder_count("dos: Open(\"ReadMe\") DF0 4660 bytes"), 1);
    int slot = slot_of(fh);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(peek32(*m, fh * 4 + FH_ARG1), 2u);
    EXPECT_EQ(peek32(*m, fh * 4 + FH_INTERACTIVE), 0u);
    EXPECT_EQ(m->hle.handles[slot].kind, 0);
    EXPECT_EQ(m->hle.handles[slot].header, readme);
    EXPECT_EQ(m->hle.handles[slot].size, DOS_TEST_README_SIZE);

    uint32_t activity = m->disk_activity;
    EXPECT_EQ(read(fh, 1000), 1000u);
    EXPECT_EQ(read(fh, 10000, BUFFER + 1000), DOS_TEST_README_SIZE - 1000);
    EXPECT_EQ(ram(BUFFER, DOS_TEST_README_SIZE), adf_pattern(DOS_TEST_README_SIZE, 3));
    EXPECT_EQ(read(fh, 10), 0u); // the end of the file
    EXPECT_EQ(read(fh, 0, 0xF00000), 0u); // no bytes, no buffer needed
    EXPECT_EQ(m->disk_activity, activity + 4);

    uint32_t other = open("DF1:x", MODE_READWRITE); // opens for reading too
    ASSERT_NE(other, 0u);
    for (uint32_t at = 0; at < 600; at += 100)
        EXPECT_EQ(read(other, 100, BUFFER + at), 100u);
    EXPECT_EQ(ram(BUFFER, 600), adf_pattern(600, 5));

    EXPECT_EQ(call(CLOSE, fh), 0xFFFFFFFFu);
    EXPECT_EQ(call(CLOSE, other), 0xFFFFFFFFu);
    EXPECT_EQ(call(CLOSE, 0), 0xFFFFFFFFu);
    EXPECT_EQ(slot_of(fh), -1);
    EXPECT_EQ(hle_avail(*m, 0), before);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Files, ConsoleAndNil)
{
    uint32_t console = dos_console(*m); // as the DOS boot makes it
    ASSERT_NE(console, 0u);
    EXPECT_EQ(peek32(*m, console * 4 + FH_INTERACTIVE), 0xFFFFFFFFu);
    EXPECT_EQ(peek32(*m, console * 4 + FH_ARG1), 1u);
    uint32_t before = hle_avail(*m, 0);
    EXPECT_EQ(open("*"), console);
    EXPECT_EQ(call(CLOSE, console), 0xFFFFFFFFu);
    EXPECT_EQ(slot_of(console), 0); // never closed
    EXPECT_EQ(dos_console(*m), console);
    EXPECT_EQ(call(ISINTERACTIVE, console), 0xFFFFFFFFu);
    EXPECT_EQ(hle_avail(*m, 0), before);

    uint32_t nil = open("nil:");
    ASSERT_NE(nil, 0u);
    EXPECT_EQ(m->hle.handles[slot_of(nil)].kind, DOS_KIND_NIL);
    EXPECT_EQ(read(nil, 100), 0u);
    EXPECT_EQ(call3(WRITE, nil, BUFFER, 77), 77u);
    EXPECT_EQ(call(ISINTERACTIVE, nil), 0u);
    EXPECT_EQ(seek(nil, 0, END), 0u);
    EXPECT_EQ(seek(nil, 1, BEGINNING), 0xFFFFFFFFu); // NIL: has only position 0
    EXPECT_EQ(ioerr(), 219u);
    uint32_t file = open("ReadMe");
    EXPECT_EQ(call(ISINTERACTIVE, file), 0u);
    EXPECT_EQ(call(ISINTERACTIVE, 0), 0u);
    call(CLOSE, nil);
    call(CLOSE, file);
    EXPECT_EQ(log_recorder_count("dos: Open(\"nil:\") DF0 0 bytes"), 0); // NIL: is not logged
    EXPECT_EQ(fatal(), "");
}

// The usual way to get an output handle: neither NIL: nor the console is a
// file that would be written.
TEST_F(Files, NewFileModeOpensTheOutputHandles)
{
    uint32_t console = dos_console(*m);
    uint32_t before = hle_avail(*m, 0);
    EXPECT_EQ(open("*", MODE_NEWFILE), console);
    EXPECT_EQ(hle_avail(*m, 0), before);
    for (const char* nil_name : {"NIL:", "nil:"}) {
        uint32_t nil = open(nil_name, MODE_NEWFILE);
        ASSERT_NE(nil, 0u) << nil_name << ": " << fatal();
        EXPECT_EQ(m->hle.handles[slot_of(nil)].kind, DOS_KIND_NIL);
        EXPECT_EQ(call3(WRITE, nil, BUFFER, 12), 12u);
        call(CLOSE, nil);
    }
    EXPECT_EQ(hle_avail(*m, 0), before);
    EXPECT_EQ(fatal(), "");
    for (const char* file : {"NIL:x", "**", "nil"}) {
        start();
        EXPECT_EQ(open(file, MODE_NEWFILE), 0u);
        EXPECT_EQ(fatal(), "dos: writing files is not implemented (Open(\"" + std::string(file) +
                               "\", MODE_NEWFILE))");
    }
}

TEST_F(Files, OpenFailures)
{
    struct Quiet {
        const char* path;
        uint32_t error;
    } quiet[] = {{"c", 212}, {"DF1:Data", 212}, {"DF1:", 212}, {"missing", 205}, {"c/x", 205}};
    uint32_t before = hle_avail(*m, 0);
    for (const Quiet& c : quiet) {
        EXPECT_EQ(open(c.path), 0u) << c.path;
        EXPECT_EQ(ioerr(), c.error) << c.path;
    }
    EXPECT_EQ(hle_avail(*m, 0), before);

    poke32(*m, 0x000400 + 16, 0); // no free memory left anywhere
    poke32(*m, 0xC004C2 + 16, 0);
    EXPECT_EQ(open("ReadMe"), 0u);
    EXPECT_EQ(ioerr(), 103u);
    EXPECT_EQ(m->hle.handles[1].used, 0);
    EXPECT_EQ(fatal(), "");

    struct Fatal {
        std::string path;
        uint32_t mode;
        const char* message;
    } fatal_cases[] = {
        {"ReadMe", 1006, "dos: writing files is not implemented (Open(\"ReadMe\", MODE_NEWFILE))"},
        {"ReadMe", 7, "dos: Open(\"ReadMe\") in mode 7 is not implemented"},
        {"x", 0xFFFFFFFF, "dos: Open(\"x\") in mode -1 is not implemented"},
        {std::string(300, 'q'), MODE_OLDFILE, "dos: a name longer than 255 characters"},
    };
    for (const Fatal& c : fatal_cases) {
        start();
        if (c.path.size() > 255) {
            poke_bytes(*m, DOS_TEST_NAME, (const unsigned char*)c.path.data(), c.path.size());
            EXPECT_EQ(call(OPEN, DOS_TEST_NAME, c.mode), 0u);
        } else {
            EXPECT_EQ(open(c.path, c.mode), 0u);
        }
        EXPECT_EQ(fatal(), c.message);
    }
}

TEST_F(Files, TheSixteenthOpen)
{
    dos_console(*m);
    for (int i = 1; i <= 15; i++)
        ASSERT_NE(open(i % 2 ? "ReadMe" : "NIL:"), 0u) << i << ": " << fatal();
    EXPECT_EQ(open("ReadMe"), 0u);
    EXPECT_EQ(fatal(), "dos: more than 15 files open");
}

TEST_F(Files, SeekTable)
{
    uint32_t fh = open("ReadMe");
    ASSERT_NE(fh, 0u);
    const uint32_t size = DOS_TEST_README_SIZE;
    struct Step {
        int32_t offset;
        uint32_t mode;
        uint32_t result; // the old position, or -1
        uint32_t pos;    // the position afterwards
    } steps[] = {
        {100, BEGINNING, 0, 100},
        {50, CURRENT, 100, 150},
        {-150, CURRENT, 150, 0},
        {-1, CURRENT, 0xFFFFFFFF, 0},
        {0, END, 0, size},
        {1, CURRENT, 0xFFFFFFFF, size},       // past the end
        {0, CURRENT, size, size},             // exactly at the end
        {-10, END, size, size - 10},
        {1, END, 0xFFFFFFFF, size - 10},
        {(int32_t)size, BEGINNING, size - 10, size},
        {(int32_t)size + 1, BEGINNING, 0xFFFFFFFF, size},
        {-1, BEGINNING, 0xFFFFFFFF, size},
        {INT32_MIN, END, 0xFFFFFFFF, size},
        {INT32_MAX, CURRENT, 0xFFFFFFFF, size},
        {0, 2, 0xFFFFFFFF, size},             // no such mode
        {0, 0x80000000, 0xFFFFFFFF, size},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.offset) + " mode " + std::to_string((int32_t)s.mode));
        poke32(*m, DOS_TEST_PROCESS + PR_RESULT2, 0);
        EXPECT_EQ(seek(fh, s.offset, s.mode), s.result);
        EXPECT_EQ(m->hle.handles[1].pos, s.pos);
        EXPECT_EQ(ioerr(), s.result == 0xFFFFFFFF ? 219u : 0u);
    }
    seek(fh, 4000, BEGINNING);
    EXPECT_EQ(read(fh, 1000), size - 4000); // reads go on from the new position
    std::vector<uint8_t> pattern = adf_pattern(size, 3);
    EXPECT_EQ(ram(BUFFER, size - 4000),
              std::vector<uint8_t>(pattern.begin() + 4000, pattern.end()));
    EXPECT_EQ(fatal(), "");
}

// The whole buffer of a Read must be one run of RAM, found without the
// end wrapping round.
TEST_F(Files, ReadBuffersMustLieWhollyInRam)
{
    struct Case {
        uint32_t buffer, length;
        bool fits;
    } cases[] = {
        {0x7FFF0, 16, true},
        {0x7FFF0, 17, false},       // across the end of chip RAM
        {0xC7FFF0, 16, true},
        {0xC7FFF0, 17, false},      // across the end of slow RAM
        {0x80000, 16, true},        // chip RAM seen again above itself
        {0x100, 0xFFFFFFFF, false}, // an end that would wrap to 0xFE
        {0x100, 0x80000000, false},
        {0xBFE001, 1, false},
        {0xF00000, 4, false},
        {0xFFFFFF00, 0x100, false}, // the address is 24 bits: 0xFFFF00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.buffer) + " + " + std::to_string(c.length));
        start();
        uint32_t fh = open("ReadMe");
        m->cpu.d[0] = 0xDEADBEEF;
        expect_buffer_taken(call3(READ, fh, c.buffer, c.length), c.length, c.fits, c.length, c.buffer);
        if (!c.fits) {
            EXPECT_EQ(m->hle.handles[1].pos, 0u);
        }
    }
}

// A Write to NIL: reads nothing and the console reads at most 255 bytes:
// only those must lie in RAM.
TEST_F(Files, WritesNeedInRamOnlyWhatTheyRead)
{
    struct Case {
        uint32_t buffer, length;
        uint32_t console_reads; // bytes the console takes
        bool console_fits;
    } cases[] = {
        {0x7FFF0, 16, 16, true},
        {0x7FFF0, 17, 17, false},          // across the end of chip RAM
        {0x7FF00, 0x10000, 255, true},     // the rest is never read
        {0x100, 0xFFFFFFFF, 255, true},
        {0xC7FF00, 300, 255, true},
        {0xC7FFF0, 300, 255, false},
        {0xBFE001, 1, 1, false},
        {0xF00000, 4, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.buffer) + " + " + std::to_string(c.length));
        start();
        uint32_t nil = open("NIL:");
        EXPECT_EQ(call3(WRITE, nil, c.buffer, c.length), c.length);
        EXPECT_EQ(fatal(), "");
        m->cpu.d[0] = 0xDEADBEEF;
        expect_buffer_taken(call3(WRITE, dos_console(*m), c.buffer, c.length), c.length, c.console_fits,
                            c.console_reads, c.buffer);
    }
}

TEST_F(Files, ConsoleWritesBecomeLogLines)
{
    uint32_t console = dos_console(*m);
    std::string text(300, 'w');
    text[0] = 'A';
    text[254] = 'Z';
    poke_bytes(*m, BUFFER, (const unsigned char*)text.data(), text.size());
    EXPECT_EQ(call3(WRITE, console, BUFFER, 300), 300u);
    EXPECT_EQ(log_recorder_count("dos: console: " + text.substr(0, 255)), 1);
    poke_bytes(*m, BUFFER, (const unsigned char*)"one\0two", 8);
    EXPECT_EQ(call3(WRITE, console, BUFFER, 7), 7u);
    EXPECT_EQ(log_recorder_count("dos: console: one"), 1); // the text ends at a NUL
    EXPECT_EQ(call3(WRITE, console, 0xF00000, 0), 0u);
    EXPECT_EQ(log_recorder_count("dos: console: "), 1);

    m->cpu.d[0] = 0xDEADBEEF;
    call3(WRITE, 0, BUFFER, 5); // no handle: nothing
    EXPECT_EQ(m->cpu.d[0], 0xDEADBEEFu);
    EXPECT_EQ(fatal(), "");
    call3(WRITE, open("ReadMe"), BUFFER, 5);
    EXPECT_EQ(fatal(), "dos: writing files is not implemented (Write)");
}

TEST_F(Files, HandlesThisRuntimeDidNotOpen)
{
    uint32_t fake = hle_alloc(*m, FH_SIZE, DOS_MEMF, 0);
    poke32(*m, fake + FH_ARG1, 2); // looks like slot 1, which is free
    uint32_t fh = open("ReadMe");
    ASSERT_NE(fh, 0u);
    uint32_t stale = fh;
    call(CLOSE, fh);
    uint32_t other = open("ReadMe"); // slot 1 again
    uint32_t wrong_slot = hle_alloc(*m, FH_SIZE, DOS_MEMF, 0);
    poke32(*m, wrong_slot + FH_ARG1, 2); // names slot 1, whose handle is another

    struct Case {
        uint32_t vector;
        uint32_t fh;
    };
    std::vector<Case> cases;
    for (uint32_t vector : {READ, WRITE, SEEK, CLOSE, ISINTERACTIVE})
        for (uint32_t bad : {fake / 4, wrong_slot / 4, 0x12345678u})
            cases.push_back({vector, bad});
    if (stale != other)
        cases.push_back({READ, stale});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vector) + " " + hex(c.fh));
        m->fatal = 0;
        call3(c.vector, c.fh, BUFFER, 4);
        EXPECT_EQ(fatal(), "dos: " + hex(c.fh * 4 & 0xFFFFFF) +
                               " is not a FileHandle this runtime opened");
    }
    for (uint32_t vector : {READ, WRITE, SEEK}) {
        m->fatal = 0;
        m->cpu.d[0] = 0xDEADBEEF;
        call3(vector, 0, BUFFER, 4); // no handle: nothing
        EXPECT_EQ(m->cpu.d[0], 0xDEADBEEFu);
        EXPECT_EQ(fatal(), "");
    }

    uint32_t console = dos_console(*m);
    m->fatal = 0;
    read(console, 4);
    EXPECT_EQ(fatal(), "dos: reading the console is not implemented");
    m->fatal = 0;
    seek(console, 0, BEGINNING);
    EXPECT_EQ(fatal(), "dos: Seek on the console is not implemented");
}

TEST_F(Files, StreamsAndIoErrOfTheCurrentTask)
{
    poke32(*m, DOS_TEST_PROCESS + PR_CIS, 0x1111);
    poke32(*m, DOS_TEST_PROCESS + PR_COS, 0x2222);
    poke32(*m, DOS_TEST_PROCESS + PR_RESULT2, 205);
    EXPECT_EQ(call(INPUT, 0), 0x1111u);
    EXPECT_EQ(call(OUTPUT, 0), 0x2222u);
    EXPECT_EQ(call(IOERR, 0), 205u);

    // Before the DOS boot the current task is a plain Task: its streams are
    // the console, made once.
    poke32(*m, EXEC_THIS_TASK, HLE_BOOT_TASK);
    uint32_t console = call(OUTPUT, 0);
    ASSERT_NE(console, 0u);
    EXPECT_EQ(slot_of(console), 0);
    EXPECT_EQ(call(INPUT, 0), console);
    EXPECT_EQ(call(OUTPUT, 0), console);
    EXPECT_EQ(call(IOERR, 0), 0u);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Files, DateStampTable)
{
    constexpr uint64_t DAY = 4320000;
    struct Case {
        uint64_t base;   // the dos clock at boot
        uint32_t booted; // frame_count at boot
        uint32_t now;    // frame_count
        uint32_t days, minutes, ticks;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {2999, 0, 0, 0, 0, 2999},
        {2999, 0, 1, 0, 1, 0},                         // a minute boundary
        {7000 * DAY + 10 * 3000 + 5, 40, 40, 7000, 10, 5}, // the boot volume's date
        {7000 * DAY + 10 * 3000 + 5, 40, 3040, 7000, 11, 5},
        {DAY - 1, 0, 0, 0, 1439, 2999},
        {DAY - 1, 100, 101, 1, 0, 0},                  // a day boundary
        {DAY - 3000, 0, 3000, 1, 0, 0},
        {50000 * DAY, 0xFFFFFFF0, 0x10, 50000, 0, 32}, // the frame counter wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.base) + " +" + std::to_string(c.now - c.booted));
        m->hle.clock_base = c.base;
        m->hle.clock_frame = c.booted;
        m->frame_count = c.now;
        EXPECT_EQ(call(DATESTAMP, DOS_TEST_FIB), DOS_TEST_FIB);
        EXPECT_EQ(peek32(*m, DOS_TEST_FIB), c.days);
        EXPECT_EQ(peek32(*m, DOS_TEST_FIB + 4), c.minutes);
        EXPECT_EQ(peek32(*m, DOS_TEST_FIB + 8), c.ticks);
    }
}

TEST_F(Files, DelayCountsFrames)
{
    constexpr uint32_t STACK = 0x31000, CALLER = 0x2468;
    auto delay = [&](int32_t ticks) {
        m->cpu.a[7] = STACK;
        poke32(*m, STACK, CALLER);
        m->cpu.d[1] = (uint32_t)ticks;
        m->cpu.pc = HLE_BASE + HLE_PAGE_DOS * 0x1000 + DELAY;
        EXPECT_EQ(hle_dispatch(*m), 0);
    };
    m->frame_count = 1000;
    for (int32_t ticks : {0, -5, INT32_MIN}) {
        delay(ticks);
        EXPECT_EQ(m->cpu.pc, CALLER) << ticks; // at once
    }
    delay(50);
    EXPECT_EQ(m->cpu.pc, HLE_DELAY_WAIT);
    EXPECT_EQ(m->hle.delay_until, 1050u);
    for (uint32_t frame = 1000; frame < 1050; frame += 7) {
        m->frame_count = frame;
        EXPECT_EQ(hle_dispatch(*m), 1) << frame; // still waiting
        EXPECT_EQ(m->cpu.pc, HLE_DELAY_WAIT);
    }
    m->frame_count = 1050;
    EXPECT_EQ(hle_dispatch(*m), 0);
    EXPECT_EQ(m->cpu.pc, CALLER);
    EXPECT_EQ(m->cpu.a[7], STACK + 4);
    EXPECT_EQ(fatal(), "");
}

// A handle names a drive, not a volume.
TEST_F(Files, ReadsFollowTheDiskInTheDrive)
{
    uint32_t fh = open("DF1:x");
    ASSERT_NE(fh, 0u);
    EXPECT_EQ(read(fh, 100), 100u);
    amiga_insert(*m, 1, -1);
    m->cpu.d[0] = 0xDEADBEEF;
    read(fh, 100);
    EXPECT_EQ(fatal(), "dos: reading a file whose disk has left DF1");
    EXPECT_EQ(m->cpu.d[0], 0xDEADBEEFu);

    start();
    fh = open("DF1:x");
    std::vector<uint8_t> other = data;
    uint32_t first_data = adf_get32(other, x_file, 308); // the file's first data block (FFS)
    other[first_data * 512 + 150] ^= 0xFF;
    amiga_attach(*m, 2, other.data(), 0);
    amiga_insert(*m, 1, 2);
    seek(fh, 150, BEGINNING);
    EXPECT_EQ(read(fh, 1), 1u);
    EXPECT_EQ(m->chip[BUFFER], (uint8_t)(adf_pattern(600, 5)[150] ^ 0xFF));
    EXPECT_EQ(fatal(), "");
}

} // namespace
