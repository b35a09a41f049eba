// RawDoFmt: the format language as one table of format, data stream and
// text, and a 68000 program whose putChProc receives the characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/exec_rawdofmt.h"
#include "core/machine/interp.h"
#include "core/os/exec.h"
#include "core/os/hle.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t FORMAT = 0x20000;
constexpr uint32_t DATA = 0x20800; // past formats longer than the output
constexpr uint32_t STRINGS = 0x21000; // strings the data stream points to, 0x40 apart
constexpr uint32_t RAM_END_TEXT = 0xC7FFFC; // four characters that RAM's end cuts off
// Chip RAM's first mirror: a read there is logged, so a text that ends with
// chip RAM shows how far a conversion read it.
constexpr uint32_t CHIP_MIRROR = 0x80000;

// One item of the data stream.
struct Arg {
    char kind;        // 'W' word, 'L' longword, 'S' address of a string, 'B' BPTR of a BCPL string
    uint32_t value;   // W and L; for B at the end, its length byte
    std::string text; // S and B
    bool at_end;      // S and B: the text's last character is chip RAM's last byte, no NUL after it
};
Arg W(uint32_t v) { return {'W', v, "", false}; }
Arg L(uint32_t v) { return {'L', v, "", false}; }
Arg S(const std::string& s) { return {'S', 0, s, false}; }
Arg B(const std::string& s) { return {'B', 0, s, false}; }
Arg At(uint32_t address) { return {'L', address, "", false}; }
// A text that runs on into the mirror: a string, which chip RAM's first
// byte, 0, ends there, and a BCPL string whose length byte counts more
// characters than lie before the mirror (size() % 4 == 3, for its BPTR).
Arg SEnd(const std::string& s) { return {'S', 0, s, true}; }
Arg BEnd(const std::string& s, uint32_t length) { return {'B', length, s, true}; }

struct Case {
    std::string format;
    std::vector<Arg> data;
    std::string text;
};

// n letters, a to z over and over: a long text whose cut shows where it fell.
std::string letters(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += (char)('a' + i % 26);
    return s;
}

const std::vector<Case> cases = {
    {"plain text", {}, "plain text"},
    {"%5ld|%-4s|%04x", {L(42), S("ab"), W(0x1F)}, "   42|ab  |001f"},
    {"%d %d", {W(0xFFFF), W(7)}, "-1 7"},
    {"%ld", {L(0x80000000)}, "-2147483648"},
    {"%u %lu", {W(0xFFFF), L(0xFFFFFFFF)}, "65535 4294967295"},
    {"%05d", {W((uint16_t)-42)}, "00-42"},
    {"%-5d|", {W(3)}, "3    |"},
    {"%-05d|", {W(3)}, "3    |"},
    {"%x %lX", {W(0xABCD), L(0xDEADBEEF)}, "abcd DEADBEEF"},
    {"%.5d", {W(7)}, "7"},
    {"%c%lc", {W(0x4141), L(0x42)}, "AB"},
    {"%.2s|%.s|%-6.3s|", {S("hello"), S("x"), S("hello")}, "he||hel   |"},
    {"%05s", {S("ab")}, "   ab"},
    {"%%|%3%|%03%", {}, "%|  %|00%"},
    {"%b|%.2b|%3b|", {B("xyz"), B("xyz"), B("")}, "xyz|xy|   |"},
    {"%s|", {At(RAM_END_TEXT)}, "wxyz|"},
    {"%1100d", {W(5)}, std::string(1023, ' ')},
    {"%1030x", {W(0xC0)}, std::string(1023, ' ')},  // padded first, then cut
    {"%b|%.2b|", {B(std::string("a\0b", 3)), B(std::string("a\0b", 3))},
     std::string("a\0b|a\0|", 7)},                 // the length byte counts, not a NUL
    {std::string(1030, 'a'), {}, std::string(1023, 'a')},
    // A string longer than the output is padded by its whole length, then cut.
    {"%1025s", {S(letters(1025))}, letters(1023)},
    {"%1600s", {S(letters(1500))}, std::string(100, ' ') + letters(923)},
    {"%1600.1200s", {S(letters(1500))}, std::string(400, ' ') + letters(623)},
    {"%3000s", {S(letters(2500))}, std::string(500, ' ') + letters(523)},
    // A string is read no further than decides what shows: up to the room
    // left, or, right-justified, up to a width beyond it; nothing once the
    // output is full. Each string ends where a read beyond the bound would
    // reach the mirror.
    {"%s", {SEnd(letters(1023))}, letters(1023)},
    {"%1030s", {SEnd(letters(1030))}, letters(1023)},
    {"%-2000s", {SEnd(letters(1023))}, letters(1023)},
    {letters(1000) + "%s", {SEnd(letters(23))}, letters(1000) + letters(23)},
    {letters(1000) + "%-30s|", {SEnd(letters(23))}, letters(1000) + letters(23)},
    {letters(1023) + "%s%40s%d", {At(CHIP_MIRROR), At(CHIP_MIRROR), W(5)}, letters(1023)},
    {letters(1000) + "%b", {BEnd(letters(23), 255)}, letters(1000) + letters(23)},
    {letters(1000) + "%300b", {BEnd(letters(3), 255)}, letters(1000) + std::string(23, ' ')},
    {letters(1000) + "%267b", {BEnd(letters(11), 255)}, letters(1000) + std::string(12, ' ') + letters(11)},
    {letters(1023) + "%b%d", {L(CHIP_MIRROR / 4), W(5)}, letters(1023)},
};

uint32_t arg_size(const Arg& a)
{
    return a.kind == 'W' ? 2 : 4;
}

struct Fmt : ::testing::Test {
    MachinePtr machine = make_machine();
    Machine& m = *machine;
    void SetUp() override { hle_build(m); }
    void poke_text(uint32_t address, const std::string& text)
    {
        poke_bytes(m, address, reinterpret_cast<const unsigned char*>(text.c_str()), text.size() + 1);
    }
    uint8_t peek8(uint32_t address) const
    {
        return (uint8_t)(peek16(m, address & ~1u) >> (address & 1 ? 0 : 8));
    }
    std::string text_at(uint32_t address, uint32_t length) const
    {
        std::string s;
        for (uint32_t i = 0; i < length; i++)
            s += (char)peek8(address + i);
        return s;
    }
};

struct FmtTable : Fmt, ::testing::WithParamInterface<size_t> {};

TEST_P(FmtTable, FormatsTheDataStream)
{
    const Case& c = cases[GetParam()];
    SCOPED_TRACE("format '" + c.format.substr(0, 40) + "'");
    poke_text(FORMAT, c.format);
    poke_bytes(m, RAM_END_TEXT, reinterpret_cast<const unsigned char*>("wxyz"), 4);
    uint32_t at = DATA;
    uint32_t string = STRINGS;
    for (const Arg& a : c.data) {
        if (a.kind == 'W') {
            poke16(m, at, (uint16_t)a.value);
        } else if (a.kind == 'L') {
            poke32(m, at, a.value);
        } else if (a.kind == 'S') {
            uint32_t where = a.at_end ? CHIP_MIRROR - (uint32_t)a.text.size() : string;
            poke_bytes(m, where, reinterpret_cast<const unsigned char*>(a.text.c_str()),
                       a.text.size() + (a.at_end ? 0 : 1));
            poke32(m, at, where);
        } else {
            uint32_t where = a.at_end ? CHIP_MIRROR - 1 - (uint32_t)a.text.size() : string;
            ASSERT_EQ(where % 4, 0u) << "a BPTR's string";
            unsigned char length = (unsigned char)(a.at_end ? a.value : a.text.size());
            poke_bytes(m, where, &length, 1);
            poke_bytes(m, where + 1, reinterpret_cast<const unsigned char*>(a.text.data()), a.text.size());
            poke32(m, at, where / 4);
        }
        at += arg_size(a);
        string += 0x40;
    }
    uint32_t free_before = hle_avail(m, 0);
    uint32_t count = 0, data_end = 0;
    uint32_t block = hle_fmt(m, FORMAT, DATA, count, data_end);
    ASSERT_NE(block, 0u) << m.fatal_message;
    EXPECT_EQ(count, c.text.size() + 1);
    EXPECT_EQ(text_at(block, count), c.text + std::string(1, '\0'));
    EXPECT_EQ(data_end, at);
    EXPECT_TRUE(log_recorder_lines().empty()) << log_recorder_lines()[0];
    hle_free(m, block, count);
    EXPECT_EQ(hle_avail(m, 0), free_before);
}

INSTANTIATE_TEST_SUITE_P(Rows, FmtTable, ::testing::Range<size_t>(0, cases.size()));

TEST_F(Fmt, AnUnknownTypeEndsTheRun)
{
    poke_text(FORMAT, "%q");
    uint32_t count, data_end;
    EXPECT_EQ(hle_fmt(m, FORMAT, DATA, count, data_end), 0u);
    EXPECT_STREQ(m.fatal_message, "exec RawDoFmt: format type 'q' is not implemented");
}

TEST_F(Fmt, AFormatThatEndsInAConversionEndsTheRun)
{
    for (const char* format : {"%", "ab%", "%-", "%08", "%5.", "%l", "%-04.2l"}) {
        amiga_init(m);
        SetUp();
        poke_text(FORMAT, format);
        uint32_t count, data_end;
        EXPECT_EQ(hle_fmt(m, FORMAT, DATA, count, data_end), 0u) << format;
        EXPECT_STREQ(m.fatal_message, "exec RawDoFmt: the format ends inside a conversion") << format;
    }
}

TEST_F(Fmt, RawDoFmtWithoutAPutChProcEndsTheRun)
{
    m.cpu.a[7] = 0x7F000;
    poke32(m, 0x7F000, 0x12344);
    m.cpu.a[2] = 0;
    m.cpu.pc = HLE_BASE + 522;
    EXPECT_EQ(hle_dispatch(m), 0);
    EXPECT_STREQ(m.fatal_message, "exec RawDoFmt with no putChProc is not implemented");
}

TEST_F(Fmt, PutChProcGetsEveryCharacterAndTheNul)
{
    constexpr uint32_t base = 0x30000;
    constexpr uint32_t results = base + 0x800;
    interp_init(m);
    poke_bytes(m, base, asm_exec_rawdofmt, asm_exec_rawdofmt_size);
    m.cpu.pc = base;
    m.cpu.a[6] = HLE_EXEC_BASE;
    m.cpu.a[7] = 0xC014B2;
    m.cpu.other_sp = 0xC80000;
    uint32_t free_before = hle_avail(m, 0);
    for (int frames = 0; frames < 5 && !m.fatal && peek32(m, results) != 0x600D; frames++)
        EXPECT_EQ(amiga_run_frame(m), 0);
    ASSERT_EQ(peek32(m, results), 0x600Du) << m.fatal_message;
    EXPECT_EQ(text_at(results + 16, 16), std::string("   42|ab  |001f") + std::string(1, '\0'));
    EXPECT_EQ(peek32(m, results + 12), 16u) << "15 characters and the NUL";
    EXPECT_EQ(peek32(m, results + 8), results + 16) << "A3 as RawDoFmt was given it";
    uint32_t data = peek32(m, results + 4) - 10;
    EXPECT_EQ(peek32(m, data), 42u) << "D0 is the end of the data stream";
    EXPECT_EQ(hle_avail(m, 0), free_before);
    EXPECT_EQ(m.hle.frame_depth, 0);
    EXPECT_EQ(m.cpu.a[7], 0xC014B2u);
}

} // namespace
