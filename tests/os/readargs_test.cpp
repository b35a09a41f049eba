// ReadArgs and FreeArgs called by a 68000 program through dos.library's jump
// table: one table of template, argument line and the values or the error
// code they give. Every row also checks that the call wrote nothing outside
// its allocation, the result array and the RDArgs, and that FreeArgs gives
// the allocation back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "asm/dos_readargs.h"
#include "core/machine/interp.h"
#include "core/os/dos.h"
#include "core/os/hle.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t BASE = 0x30000; // the program
constexpr uint32_t PARAMS = BASE + 0x800;
constexpr uint32_t DONE = PARAMS + 16;
constexpr uint32_t RESULT = PARAMS + 20;
constexpr uint32_t RESULT_D1 = PARAMS + 24;
constexpr uint32_t GO = PARAMS + 28;
constexpr uint32_t FREED = PARAMS + 32;
constexpr uint32_t TEMPLATE = 0x31000;
constexpr uint32_t LINE = 0x31200;
constexpr uint32_t ARRAY = 0x31600;
constexpr uint32_t RDARGS = 0x31800;
constexpr uint32_t PROCESS = 0x32000;
constexpr uint32_t USER_STACK = 0xC014B2;
constexpr uint32_t SUPER_STACK = 0xC7E800; // to the end of slow RAM
constexpr uint32_t SLOW_HEADER = 0xC004C2;
constexpr uint32_t PRESET = 0xA5A50000; // result longword i starts as PRESET + i

// Where the argument line comes from.
enum class Source {
    cli,          // the running command's argument text, D3 = 0
    buffer,       // the caller's RDArgs buffer
    rdargs_empty, // the caller's RDArgs without a buffer: the command's text
    none,         // no command runs and D3 = 0: an empty line
};

struct Case {
    std::string templ;
    std::string line;
    int32_t error; // IoErr, or 0 for success
    // Per result longword: "." untouched, "=v" the longword itself, "'s'" a
    // string, "#n" a number, "[...]" an array of strings or numbers.
    std::vector<std::string> expect;
    Source source = Source::cli;
    uint32_t curchr = 0; // CS_CurChr of the caller's buffer
    uint32_t length = 0; // CS_Length of the caller's buffer; 0: the whole line
};

std::string words(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += (i ? " w" : "w") + std::to_string(i);
    return s;
}

std::string word_list(int n)
{
    std::string s = "[";
    for (int i = 0; i < n; i++)
        s += (i ? ",'w" : "'w") + std::to_string(i) + "'";
    return s + "]";
}

std::string items(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += (i ? ",A" : "A") + std::to_string(i);
    return s;
}

const std::vector<Case> cases = {
    // Positional items, switches and required items.
    {"FROM/A,TO/A,QUIET/S", "a b QUIET\n", 0, {"'a'", "'b'", "=-1"}},
    {"FROM/A,TO/A,QUIET/S", "QUIET a b\n", 0, {"'a'", "'b'", "=-1"}},
    {"FROM/A,TO/A,QUIET/S", "quiet a b", 0, {"'a'", "'b'", "=-1"}},
    {"FROM/A,TO/A,QUIET/S", "a\n", 116, {".", ".", "."}},
    {"FROM,TO", "a", 0, {"'a'", "."}},
    {"FROM,TO", "a b c", 118, {".", "."}},
    // Multiple items leave words for the required items after them.
    {"FILES/M,TO/A", "x y z\n", 0, {"['x','y']", "'z'"}},
    {"FILES/M,TO", "x y z", 0, {"['x','y','z']", "."}},
    {"FILES/M/A,TO/A", "x", 116, {".", "."}},
    {"FILES/M/K,TO/A", "FILES p q r", 0, {"['p','q']", "'r'"}},
    {"FILES/M/K,TO", "FILES p TO q", 0, {"['p','TO','q']", "."}},
    {"N/M/N", "1 -2 +3", 0, {"[#1,#-2,#3]"}},
    // Keywords, aliases and KEY=value.
    {"NAME=N/K", "n=fred\n", 0, {"'fred'"}},
    {"NAME=N/K", "NAME fred", 0, {"'fred'"}},
    {"NAME=N/K", "fred\n", 118, {"."}},
    {"NAME/K", "NAME", 117, {"."}},
    {"NAME/K", "NAME=\"x y\"", 0, {"'x y'"}},
    {"NAME/K", "NAME= x", 117, {"."}},
    {"NAME/K", "NAME=", 117, {"."}},
    {"A/K,B/K", "B=1 A=2", 0, {"'2'", "'1'"}},
    // Numbers: optionally signed decimals of 32 bits.
    {"SIZE/N", "-12\n", 0, {"#-12"}},
    {"SIZE/N", "2147483647", 0, {"#2147483647"}},
    {"SIZE/N", "-2147483648", 0, {"#-2147483648"}},
    {"SIZE/N", "2147483648", 115, {"."}},
    {"SIZE/N", "-2147483649", 115, {"."}},
    {"SIZE/N", "18446744073709551617", 115, {"."}},
    {"SIZE/N", "12k", 115, {"."}},
    {"SIZE/N", "+", 115, {"."}},
    {"NAME,SIZE/N", "x y", 115, {"'x'", "."}}, // items before the bad number are written
    // Quotes and escapes.
    {"FIRST,SECOND", "\"x y\" b", 0, {"'x y'", "'b'"}},
    {"Q/S,W", "\"Q\"", 0, {".", "'Q'"}},
    {"A", "\"a*\"b*nc*Ed**\"", 0, {"'a\"b\nc\x1B" "d*'"}},
    {"FIRST,SECOND", "\"a\"b", 0, {"'a'", "'b'"}},
    {"A", "\"abc", 119, {"."}},
    {"A", "\"ab*", 119, {"."}},
    {"A", "\"ab\ncd\"", 119, {"."}},
    // Line and word limits; everything after a newline is ignored.
    {"A", std::string(510, 'a'), 0, {"'" + std::string(510, 'a') + "'"}},
    {"A", std::string(511, 'a'), 120, {"."}},
    {"W/M", words(64), 0, {word_list(64)}},
    {"W/M", words(65), 120, {"."}},
    {"A,B", "x\ny", 0, {"'x'", "."}},
    // The rest of the line.
    {"TEXT/F", "  hello  world\n", 0, {"'hello  world'"}},
    {"TEXT/F", "\"q\" r", 0, {"'\"q\" r'"}},
    {"X/K,T/F", "hello X v world", 0, {".", "'hello X v world'"}},
    {"X/M/K,T/F", "hello X v world", 0, {".", "'hello X v world'"}},
    // Toggles.
    {"ON/T", "ON no", 0, {"=0"}},
    {"ON/T", "ON Off", 0, {"=0"}},
    {"ON/T", "ON yes", 0, {"=-1"}},
    {"ON/T", "ON", 117, {"."}},
    {"ON/T", "nope", 0, {"=-1"}},
    // Templates.
    {"", "", 0, {}},
    {"", "x", 118, {}},
    {"A,", "x", 0, {"'x'"}},
    {items(32), "", 0, std::vector<std::string>(32, ".")},
    {items(33), "", 114, std::vector<std::string>(33, ".")},
    {std::string(63, 'N'), "x", 0, {"'x'"}},
    {std::string(64, 'N'), "x", 114, {"."}},
    {"A/X", "x", 114, {"."}},
    {"A/", "x", 114, {"."}},
    {"A/Sx", "x", 114, {"."}},
    // Where the line comes from.
    {"FIRST,SECOND", "a b c", 0, {"'a'", "'b'"}, Source::buffer, 0, 4},
    {"A", "skip x", 0, {"'x'"}, Source::buffer, 5},
    {"A", "x", 0, {"'x'"}, Source::rdargs_empty},
    {"A", "x", 0, {"."}, Source::none},
};

struct ReadArgs : ::testing::Test {
    MachinePtr machine = make_machine();
    Machine& m = *machine;

    void SetUp() override
    {
        interp_init(m);
        hle_build(m);
        m.chip[PROCESS + 8] = 13; // NT_PROCESS
        poke32(m, EXEC_THIS_TASK, PROCESS);
        poke_bytes(m, BASE, asm_dos_readargs, asm_dos_readargs_size);
        m.cpu.pc = BASE;
        m.cpu.a[7] = USER_STACK;
        m.cpu.other_sp = SUPER_STACK + 0x1800;
        m.paula.intena = 0x602C;
    }
    void poke_text(uint32_t address, const std::string& text)
    {
        poke_bytes(m, address, reinterpret_cast<const unsigned char*>(text.c_str()), text.size() + 1);
    }
    void run_until(uint32_t address, uint32_t value)
    {
        for (int frames = 0; frames < 5 && !m.fatal && peek32(m, address) != value; frames++)
            EXPECT_EQ(amiga_run_frame(m), 0);
        ASSERT_EQ(m.fatal, 0u) << m.fatal_message;
        ASSERT_EQ(peek32(m, address), value);
    }
    std::string string_at(uint32_t address) const
    {
        std::string s;
        for (uint8_t c; (c = peek8(address)) != 0 && s.size() < 600; address++)
            s += (char)c;
        return s;
    }
    uint8_t peek8(uint32_t address) const
    {
        return (uint8_t)(peek16(m, address & ~1u) >> (address & 1 ? 0 : 8));
    }

    // A result longword rendered in the shape that the expectation has.
    std::string render(uint32_t value, const std::string& shape) const
    {
        if (value - PRESET < 40)
            return ".";
        bool in_ram = value < 0x7FF00 || (value >= 0xC00000 && value < 0xC7FF00);
        char kind = shape.empty() ? '=' : shape[0];
        if (!in_ram || kind == '=' || kind == '.')
            return "=" + std::to_string((int32_t)value);
        if (kind == '\'')
            return "'" + string_at(value) + "'";
        if (kind == '#')
            return "#" + std::to_string((int32_t)peek32(m, value));
        std::string out = "[";
        for (uint32_t i = 0; peek32(m, value + 4 * i) && i < 70; i++)
            out += (i ? "," : "") + render(peek32(m, value + 4 * i), shape.substr(1));
        return out + "]";
    }
};

struct ReadArgsTable : ReadArgs, ::testing::WithParamInterface<size_t> {};

TEST_P(ReadArgsTable, GivesTheValuesOrTheErrorCode)
{
    const Case& c = cases[GetParam()];
    SCOPED_TRACE("template '" + c.templ + "', line '" + c.line + "'");
    poke_text(TEMPLATE, c.templ);
    poke_text(LINE, c.line);
    for (uint32_t i = 0; i < 40; i++)
        poke32(m, ARRAY + 4 * i, PRESET + i);
    uint32_t rdargs = 0;
    if (c.source == Source::buffer || c.source == Source::rdargs_empty) {
        rdargs = RDARGS;
        poke32(m, RDARGS, c.source == Source::buffer ? LINE : 0);
        poke32(m, RDARGS + 4, c.length ? c.length : (uint32_t)c.line.size());
        poke32(m, RDARGS + 8, c.curchr);
    }
    if (c.source != Source::none) {
        m.hle.cli_seglist = 0x4000;
        m.hle.cli_args = LINE;
    }
    poke32(m, PARAMS, HLE_DOS_BASE);
    poke32(m, PARAMS + 4, TEMPLATE);
    poke32(m, PARAMS + 8, ARRAY);
    poke32(m, PARAMS + 12, rdargs);
    MachinePtr before = make_machine();
    *before = m;
    uint32_t free_before = peek32(m, SLOW_HEADER + 28);

    run_until(DONE, 0x600D);
    uint32_t result = peek32(m, RESULT);
    EXPECT_EQ(peek32(m, RESULT_D1), result);
    for (size_t i = 0; i < c.expect.size(); i++)
        EXPECT_EQ(render(peek32(m, ARRAY + 4 * (uint32_t)i), c.expect[i]), c.expect[i]) << "item " << i;
    EXPECT_EQ(peek32(m, ARRAY + 4 * (uint32_t)c.expect.size()), PRESET + c.expect.size());

    // Everything the call changed lies in its allocation, the result array,
    // the RDArgs' list field, IoErr and the program's own words; the
    // allocator's bookkeeping is what the same allocation does.
    uint32_t block = 0, size = 0;
    if (c.error) {
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(peek32(m, PROCESS + PR_RESULT2), (uint32_t)c.error);
        EXPECT_EQ(peek32(m, SLOW_HEADER + 28), free_before) << "the allocation is given back";
        if (rdargs) {
            EXPECT_EQ(peek32(m, RDARGS + 12), 0u);
        }
        if (c.error == 115)
            return; // the freed allocation's bytes stay as the fill left them
    } else {
        ASSERT_NE(result, 0u) << "IoErr " << peek32(m, PROCESS + PR_RESULT2);
        EXPECT_EQ(result, rdargs ? rdargs : peek32(m, result + 12) + 4);
        EXPECT_EQ(peek32(m, PROCESS + PR_RESULT2), 0u);
        block = peek32(m, result + 12);
        size = peek32(m, block);
        ASSERT_EQ(hle_alloc(*before, size, DOS_MEMF, 0), block);
    }
    auto allowed = [&](uint32_t a) {
        return (a >= block && a < block + size) || (a >= ARRAY && a < ARRAY + 4 * c.expect.size()) ||
               (a >= RDARGS + 12 && a < RDARGS + 16) || (a >= PARAMS && a < PARAMS + 0x100) ||
               (a >= USER_STACK - 16 && a < USER_STACK) ||
               (a >= PROCESS + PR_RESULT2 && a < PROCESS + PR_RESULT2 + 4) ||
               a >= SUPER_STACK; // the vertical-blank interrupts of the frames run
    };
    for (uint32_t a = 0; a < sizeof m.chip; a++)
        ASSERT_TRUE(m.chip[a] == before->chip[a] || allowed(a)) << "chip 0x" << std::hex << a;
    for (uint32_t a = 0; a < sizeof m.slow; a++)
        ASSERT_TRUE(m.slow[a] == before->slow[a] || allowed(0xC00000 + a))
            << "slow 0x" << std::hex << 0xC00000 + a;

    // FreeArgs gives it all back; the second finds nothing to free.
    poke32(m, GO, 1);
    run_until(FREED, 0xF4EE);
    EXPECT_EQ(peek32(m, SLOW_HEADER + 28), free_before);
    if (rdargs) {
        EXPECT_EQ(peek32(m, RDARGS + 12), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadArgsTable, ::testing::Range<size_t>(0, cases.size()));

TEST_F(ReadArgs, AQuestionMarkAsksForHelpAndEndsTheRun)
{
    poke_text(TEMPLATE, "FROM/A");
    poke_text(LINE, "?\n");
    m.hle.cli_seglist = 0x4000;
    m.hle.cli_args = LINE;
    poke32(m, PARAMS, HLE_DOS_BASE);
    poke32(m, PARAMS + 4, TEMPLATE);
    poke32(m, PARAMS + 8, ARRAY);
    for (int frames = 0; frames < 3 && !m.fatal; frames++)
        amiga_run_frame(m);
    EXPECT_STREQ(m.fatal_message,
                 "dos: ReadArgs(\"FROM/A\") was asked for help (\"?\"), which prompts on the console");
}

// The slots around ReadArgs and FreeArgs lead to vectors that dos does not
// provide: the run ends naming the library, the offset and the caller.
TEST_F(ReadArgs, TheSlotsBesideThemAreNotProvided)
{
    for (uint32_t offset : {792u, 804u, 852u}) {
        MachinePtr fresh = make_machine();
        hle_build(*fresh);
        fresh->cpu.a[7] = 0x7F000;
        poke32(*fresh, 0x7F000, 0x12344);
        fresh->cpu.pc = peek32(*fresh, HLE_DOS_BASE - offset + 2);
        EXPECT_EQ(hle_dispatch(*fresh), 0);
        char expected[128];
        std::snprintf(expected, sizeof expected,
                      "dos.library LVO -%u (0x%03X) is not implemented, called from 0x012344", offset,
                      offset);
        EXPECT_STREQ(fresh->fatal_message, expected);
    }
}

} // namespace
