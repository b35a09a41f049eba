// Runs the sample of the public single-instruction 68000 test suite
// through the interpreter: every test of every operation file, with flat
// 16 MB memory, comparing the final registers, every listed RAM byte and
// the cycle count.
//
// Tests that end in an address error (they read vector 3) are counted
// apart: this core raises no address errors. So are the few tests named in
// m68k_conformance_known.txt, where the recorded result contradicts the
// 68000's documented behaviour.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/m68k/m68k.h"
#include "tests/support/json.h"
#include "tests/support/testdata.h"

namespace {

// The 68000 has 24 address lines, so 0xFF000010 and 0x000010 are the same byte. The mask also
// keeps every index inside memory.
constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;

// All zero between tests: run_test clears just the bytes it loaded or the core wrote, which spares
// filling 16 MB for each test.
std::vector<uint8_t> memory(1u << 24);
// One entry per byte, in order and with repeats; a long write adds four.
std::vector<uint32_t> writes; // addresses written during the instruction

} // namespace

unsigned m68k_read_memory_8(unsigned address) { return memory[address & ADDRESS_MASK]; }

unsigned m68k_read_memory_16(unsigned address)
{
    // Each byte's address is masked on its own, so a word at 0xFFFFFF takes its low byte from
    // address 0.
    return memory[address & ADDRESS_MASK] << 8 | memory[(address + 1) & ADDRESS_MASK];
}

unsigned m68k_read_memory_32(unsigned address)
{
    return m68k_read_memory_16(address) << 16 | m68k_read_memory_16(address + 2);
}

void m68k_write_memory_8(unsigned address, unsigned value)
{
    memory[address & ADDRESS_MASK] = (uint8_t)value;
    writes.push_back(address & ADDRESS_MASK);
}

void m68k_write_memory_16(unsigned address, unsigned value)
{
    // Big-endian: 0x1234 stores 12, then 34. Word and long writes all end in the byte write, the
    // one place that records addresses.
    m68k_write_memory_8(address, value >> 8);
    m68k_write_memory_8(address + 1, value);
}

void m68k_write_memory_32(unsigned address, unsigned value)
{
    m68k_write_memory_16(address, value >> 16);
    m68k_write_memory_16(address + 2, value);
}

namespace {

const char* const REGISTER_NAMES[] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
                                      "a0", "a1", "a2", "a3", "a4", "a5", "a6"};

bool read_gzip(const std::string& path, std::string& out)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0)
        out.append(buffer, (size_t)n);
    // gzread returns 0 at the end of the data and a negative number on an error, so the last n
    // tells the two apart. After a failure, out may hold part of the text.
    bool ok = n == 0;
    gzclose(f);
    return ok;
}

uint32_t reg_of(const JsonValue& state, const char* name) { return (uint32_t)state.number_of(name); }

// The documented-behaviour exceptions: "<test name>\t<the rule it contradicts>".
std::set<std::string> load_known(const std::string& path)
{
    std::set<std::string> names;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        // Blank lines, lines starting with # and lines without a tab are skipped. A list that
        // cannot be opened gives an empty set, so every test it would name is then judged.
        if (!line.empty() && line[0] != '#' && tab != std::string::npos)
            names.insert(line.substr(0, tab));
    }
    return names;
}

bool reads_vector_3(const JsonValue& test)
{
    const JsonValue* transactions = test.find("transactions");
    if (!transactions)
        return false;
    // Vector 3 lies at address 3 * 4 = 12, so a read transaction there marks the address error. A
    // test without a transaction list counts as having none.
    for (const JsonValue& t : transactions->items)
        if (t.items.size() > 3 && t.items[0].string == "r" && (uint32_t)t.items[3].number == 12)
            return true;
    return false;
}

struct Tally {
    int total = 0;          // tests in the file
    int address_error = 0;  // counted apart: end in an address error
    int known = 0;          // counted apart: listed as contradicting the documentation
    int state_ok = 0;       // judged tests whose final state matches
    int cycles_ok = 0;      // judged tests with the exact cycle count
    std::vector<std::string> failures; // first few mismatches, described
    int judged() const { return total - address_error - known; }
};

// Runs one test; returns a description of the differences ("" when the
// state matches) and the cycle count through `cycles`.
std::string run_test(const JsonValue& test, int& cycles)
{
    // The lookups are dereferenced unchecked, so the test must have initial and final states with
    // ram lists, and an initial prefetch.
    const JsonValue& initial = *test.find("initial");
    const JsonValue& final = *test.find("final");
    std::vector<uint32_t> touched;
    for (const JsonValue& pair : initial.find("ram")->items) {
        uint32_t a = (uint32_t)pair.items[0].number & ADDRESS_MASK;
        memory[a] = (uint8_t)pair.items[1].number;
        touched.push_back(a);
    }
    uint32_t pc = reg_of(initial, "pc");
    const JsonValue& prefetch = *initial.find("prefetch");
    // The two prefetched words go to pc and pc + 2, where the core fetches them as ordinary
    // memory. With pc 0x1000 and a first word of 0x4E71, 4E lands at 0x1000 and 71 at 0x1001.
    for (int i = 0; i < 2; i++) {
        uint32_t word = (uint32_t)prefetch.items[(size_t)i].number;
        uint32_t a = (pc + 2 * (uint32_t)i) & ADDRESS_MASK;
        memory[a] = (uint8_t)(word >> 8);
        memory[(a + 1) & ADDRESS_MASK] = (uint8_t)word;
        touched.push_back(a);
        touched.push_back((a + 1) & ADDRESS_MASK);
    }

    // SR goes first because its supervisor bit decides which stack pointer A7 stands for. The loop
    // below ends at a6, since A7 is covered by USP and ISP.
    m68k_set_reg(M68K_REG_SR, reg_of(initial, "sr"));
    m68k_set_reg(M68K_REG_USP, reg_of(initial, "usp"));
    m68k_set_reg(M68K_REG_ISP, reg_of(initial, "ssp"));
    for (int r = 0; r < 15; r++)
        m68k_set_reg(M68K_REG_D0 + r, reg_of(initial, REGISTER_NAMES[r]));
    m68k_set_reg(M68K_REG_PC, pc);
    // A STOP in an earlier test would leave the core stopped, and m68k_execute would then run
    // nothing.
    m68k_set_stopped(0);
    writes.clear();
    // An argument of 1 runs a single instruction and returns the cycles it took.
    cycles = m68k_execute(1);

    std::string diff;
    char line[160];
    auto check = [&](const char* name, uint32_t got, uint32_t want) {
        if (got != want) {
            std::snprintf(line, sizeof line, " %s=%08X(want %08X)", name, got, want);
            diff += line;
        }
    };
    for (int r = 0; r < 15; r++)
        check(REGISTER_NAMES[r], m68k_get_reg(M68K_REG_D0 + r), reg_of(final, REGISTER_NAMES[r]));
    check("usp", m68k_get_reg(M68K_REG_USP), reg_of(final, "usp"));
    check("ssp", m68k_get_reg(M68K_REG_ISP), reg_of(final, "ssp"));
    check("sr", m68k_get_reg(M68K_REG_SR), reg_of(final, "sr"));
    check("pc", m68k_get_reg(M68K_REG_PC), reg_of(final, "pc"));
    std::set<uint32_t> listed;
    for (const JsonValue& pair : final.find("ram")->items) {
        uint32_t a = (uint32_t)pair.items[0].number & ADDRESS_MASK;
        listed.insert(a);
        char name[16];
        std::snprintf(name, sizeof name, "[%06X]", a);
        check(name, memory[a], (uint32_t)pair.items[1].number);
    }
    // A write to an address the final state does not list is a difference whatever value was
    // written; a byte written twice is reported twice.
    for (uint32_t a : writes) {
        if (!listed.count(a)) {
            std::snprintf(line, sizeof line, " unlisted write [%06X]", a);
            diff += line;
        }
    }
    // Must come after the comparisons, which still read memory. Leftover bytes would leak into the
    // next test.
    for (uint32_t a : touched)
        memory[a] = 0;
    for (uint32_t a : writes)
        memory[a] = 0;
    return diff;
}

// An empty whole counts as 100, so an operation whose tests are all set apart does not fail the
// limits below.
double percent(int part, int whole) { return whole ? 100.0 * part / whole : 100.0; }

TEST(M68kConformance, SingleStepSuiteMatchesState)
{
    const std::filesystem::path dir = OSK_M68K_SINGLE_STEP_DIR;
    TESTDATA_REQUIRE(dir);
    std::set<std::string> known = load_known(OSK_M68K_KNOWN_LIST);
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().string().ends_with(".json.gz"))
            files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the files run in the same order each time.
    std::sort(files.begin(), files.end());
    // Without files every rate below would come out as 100 and the test would pass.
    ASSERT_FALSE(files.empty());

    std::map<std::string, Tally> tallies;
    for (const auto& path : files) {
        std::string text, error;
        ASSERT_TRUE(read_gzip(path.string(), text)) << path;
        JsonValue doc;
        ASSERT_TRUE(json_parse(text, doc, error)) << path << ": " << error;
        std::string op = path.filename().string();
        // "NOP.json.gz" becomes "NOP".
        op = op.substr(0, op.size() - std::strlen(".json.gz"));
        Tally& tally = tallies[op];
        for (const JsonValue& test : doc.items) {
            tally.total++;
            const std::string& name = test.find("name")->string;
            // Checked before the known list, so a test that fits both is counted once and judged()
            // subtracts it once.
            if (reads_vector_3(test)) {
                tally.address_error++;
                continue;
            }
            if (known.count(name)) {
                tally.known++;
                continue;
            }
            int cycles = 0;
            std::string diff = run_test(test, cycles);
            int want = (int)test.number_of("length");
            // Decided before the cycle note is added to diff: a wrong cycle count alone leaves the
            // state correct, yet still shows up among the failures.
            if (diff.empty())
                tally.state_ok++;
            if (cycles == want)
                tally.cycles_ok++;
            else
                diff += " cycles=" + std::to_string(cycles) + "(want " + std::to_string(want) + ")";
            if (!diff.empty() && tally.failures.size() < 3)
                tally.failures.push_back(name + ":" + diff);
        }
    }

    Tally sum;
    std::string worst_state, worst_cycles;
    // 101 lies above any percentage, so the first operation always replaces it. On a tie the
    // earlier operation stays.
    double worst_state_rate = 101, worst_cycles_rate = 101;
    std::printf("%-12s %6s %6s %6s %8s %8s\n", "operation", "tests", "addr", "known", "state%", "cycles%");
    for (const auto& [op, t] : tallies) {
        double s = percent(t.state_ok, t.judged()), c = percent(t.cycles_ok, t.judged());
        std::printf("%-12s %6d %6d %6d %8.2f %8.2f\n", op.c_str(), t.total, t.address_error, t.known, s, c);
        for (const std::string& f : t.failures)
            std::printf("    %s\n", f.c_str());
        if (s < worst_state_rate)
            worst_state_rate = s, worst_state = op;
        if (c < worst_cycles_rate)
            worst_cycles_rate = c, worst_cycles = op;
        sum.total += t.total;
        sum.address_error += t.address_error;
        sum.known += t.known;
        sum.state_ok += t.state_ok;
        sum.cycles_ok += t.cycles_ok;
        // An EXPECT lets the table go on to the remaining operations after a failure. Cycles have
        // no limit per operation, only the one on the total.
        EXPECT_GE(s, 99.0) << op << ": final state matches in too few tests";
    }
    // Taken from the summed counts, so an operation weighs by its number of judged tests: 90 of
    // 100 and 900 of 900 give 99, not 95.
    double state = percent(sum.state_ok, sum.judged()), cycles = percent(sum.cycles_ok, sum.judged());
    std::printf("total: %d tests, %d address errors and %d documented exceptions counted apart; "
                "state %.3f%% (worst %s %.2f%%), cycles %.3f%% (worst %s %.2f%%)\n",
                sum.total, sum.address_error, sum.known, state, worst_state.c_str(), worst_state_rate, cycles,
                worst_cycles.c_str(), worst_cycles_rate);
    EXPECT_GE(state, 99.9);
    EXPECT_GE(cycles, 99.0);
}

} // namespace
