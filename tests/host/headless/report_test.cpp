// The host's result sinks: text from a disk or the guest reaches the
// terminal with its control bytes escaped; the fatal line reaches the
// player of a window run in a box.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/machine/amiga.h"
#include "sdl/escape.h"
#include "sdl/options.h"
#include "sdl/report.h"

struct EscapeCase {
    const char* text;     // as the guest or the disk gives it
    const char* expected; // as the terminal gets it
};

TEST(Escape, ControlBytesAndMalformedUtf8AreEscaped)
{
    const EscapeCase cases[] = {
        {"DF0: Vorthane Disk 1", "DF0: Vorthane Disk 1"},
        {"", ""},
        {"a\x1b[31mred", "a\\x1b[31mred"},           // ESC: a colour change
        {"line\nACCESS 9 9\r", "line\\x0aACCESS 9 9\\x0d"}, // a forged second line
        {"tab\there\x01\x7f", "tab\\x09here\\x01\\x7f"},
        {"path\\name", "path\\name"},                // a backslash stays
        {"caf\xe9", "caf\\xe9"},                     // Latin-1 from an Amiga disk
        {"caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x98\x80"},
        {"\x9b" "2J", "\\x9b2J"},                    // CSI as one byte
        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},           // CSI written in UTF-8
        {"\xc2\xa0", "\xc2\xa0"},                    // U+00A0, the first after the C1 block
        {"\xc0\xaf", "\\xc0\\xaf"},                  // overlong "/"
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},         // overlong three-byte form
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},         // a UTF-16 surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // above U+10FFFF
        {"ab\xe2\x82", "ab\\xe2\\x82"},              // cut off by the end of the text
        {"\xe2\x82x", "\\xe2\\x82x"},                // cut off by a plain byte
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(sdl_escaped(c.text), c.expected) << "for " << sdl_escaped(c.expected);
}

TEST(Sinks, PrintEscapedAndCountErrors)
{
    int before = sdl_report_errors;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    sdl_log("volume \x1b]0;title\x07");
    sdl_report_headless(0, "Disk 1: known dump \x1b[2J");
    sdl_report_headless(1, "cannot read x\x1b[2J.adf");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "volume \\x1b]0;title\\x07\nDisk 1: known dump \\x1b[2J\n");
    EXPECT_EQ(err, "cannot read x\\x1b[2J.adf\n");
    EXPECT_EQ(sdl_report_errors, before + 1);
}

// What the log limit left out in the last second is said before the
// report; the log goes to standard error here, where the order shows.
TEST(Sinks, FatalReportShowsTheRegistersAndTheFullStatusRegister)
{
    auto m = std::make_unique<Machine>();
    m->log = [](const char* line) { std::fprintf(stderr, "%s\n", line); };
    m->log_held[LOG_KIND_LOAD] = 3;
    std::snprintf(m->fatal_message, sizeof m->fatal_message, "dos: no file \x1b[1m");
    m->fatal = 1;
    m->frame_count = 7;
    m->cpu.pc = 0x01564A;
    m->cpu.sr = 0x2700;
    m->cpu.x = 1, m->cpu.n = 0, m->cpu.z = 1, m->cpu.v = 0, m->cpu.c = 1;
    for (int i = 0; i < 8; i++) {
        m->cpu.d[i] = 0xD0000000u + (uint32_t)i;
        m->cpu.a[i] = 0xA0000000u + (uint32_t)i;
    }
    sdl_fatal_shown = 0;
    testing::internal::CaptureStderr();
    sdl_report_fatal(*m);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "log: 3 load lines not shown in the last second\n"
              "fatal: dos: no file \\x1b[1m\n"
              "  PC 01564A SR 2715  frame 7\n"
              "  D D0000000 D0000001 D0000002 D0000003 D0000004 D0000005 D0000006 D0000007\n"
              "  A A0000000 A0000001 A0000002 A0000003 A0000004 A0000005 A0000006 A0000007\n");
    EXPECT_EQ(sdl_fatal_shown, 1);
}

// The box waits for a person: only a window run that no script drives
// shows one, and only after a fatal end, with the line standard error got.
TEST(Sinks, FatalBoxOnlyForAWatchedWindowWithTheLineAsPrinted)
{
    auto m = std::make_unique<Machine>();
    std::snprintf(m->fatal_message, sizeof m->fatal_message,
                  "exec.library LVO -6 (0x006) is not implemented, called from 0x\x1b[2J");
    const struct {
        uint32_t fatal;
        int32_t headless;
        const char* script;
        bool box;
    } cases[] = {
        {1, 0, nullptr, true},
        {0, 0, nullptr, false}, // the user quit
        {1, 1, nullptr, false},
        {1, 0, "run.script", false},
        {1, 1, "run.script", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fatal " << c.fatal << ", headless " << c.headless
                                        << ", script " << (c.script ? c.script : "none"));
        m->fatal = c.fatal;
        SdlOptions options = {};
        options.headless = c.headless;
        options.script_path = c.script;
        std::string text = sdl_fatal_box_text(*m, options);
        if (!c.box) {
            EXPECT_EQ(text, "");
            continue;
        }
        sdl_fatal_shown = 0;
        testing::internal::CaptureStderr();
        sdl_report_fatal(*m);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(text, "fatal: exec.library LVO -6 (0x006) is not implemented, called from 0x\\x1b[2J");
        EXPECT_EQ(err.substr(0, err.find('\n')), text);
    }
}
