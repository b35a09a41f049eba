// RawDoFmt's formatting: formats of many %s over one long string, which fill
// the output at the first conversion, beside one of short strings that fits
// it, each formatted whole by hle_fmt on a machine of its own. Prints the
// median of several runs of at least half a second each, in microseconds a
// call.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/machine/amiga.h"
#include "core/machine/mem.h"
#include "core/os/exec.h"
#include "core/os/hle.h"

namespace {

Machine machine;

constexpr uint32_t LONG_STRING = 256 * 1024; // characters of the long string
constexpr uint32_t SHORT_STRING = 8;         // characters of each short one

struct Row {
    const char* name;
    uint32_t conversions; // %s in the format
    uint32_t length;      // characters of each string
    bool one_string;      // every conversion points at the same string
};

const Row rows[] = {
    {"1,000 %s over one 256 KB string", 1000, LONG_STRING, true},
    {"5,000 %s over one 256 KB string", 5000, LONG_STRING, true},
    {"100 %s over 8-character strings", 100, SHORT_STRING, false},
};

uint32_t alloc(Machine& m, uint32_t size)
{
    uint32_t block = hle_alloc(m, size, MEMF_PUBLIC, 0);
    if (!block) {
        std::fprintf(stderr, "no memory for %u bytes\n", size);
        std::exit(1);
    }
    return block;
}

void poke_text(Machine& m, uint32_t address, const std::string& text)
{
    for (size_t i = 0; i <= text.size(); i++)
        *mem_ram(m, address + (uint32_t)i) = (uint8_t)text.c_str()[i];
}

} // namespace

int main()
{
    Machine& m = machine;
    amiga_init(m);
    hle_build(m);
    using clock = std::chrono::steady_clock;
    for (const Row& row : rows) {
        uint32_t strings = row.one_string ? 1 : row.conversions;
        uint32_t text = alloc(m, strings * (row.length + 1));
        for (uint32_t s = 0; s < strings; s++) {
            std::string letters;
            for (uint32_t i = 0; i < row.length; i++)
                letters += (char)('a' + (s + i) % 26);
            poke_text(m, text + s * (row.length + 1), letters);
        }
        std::string conversions;
        for (uint32_t i = 0; i < row.conversions; i++)
            conversions += "%s";
        uint32_t format = alloc(m, (uint32_t)conversions.size() + 1);
        poke_text(m, format, conversions);
        uint32_t data = alloc(m, 4 * row.conversions);
        for (uint32_t i = 0; i < row.conversions; i++)
            hle_w32(m, data + 4 * i, text + (row.one_string ? 0 : i * (row.length + 1)));

        std::vector<double> costs;
        uint32_t count = 0, data_end = 0;
        for (int run = 0; run < 5; run++) {
            uint64_t calls = 0;
            auto begin = clock::now();
            double seconds = 0;
            while (seconds < 0.5) {
                uint32_t block = hle_fmt(m, format, data, count, data_end);
                if (!block) {
                    std::fprintf(stderr, "%s: %s\n", row.name, m.fatal_message);
                    return 1;
                }
                hle_free(m, block, count);
                calls++;
                seconds = std::chrono::duration<double>(clock::now() - begin).count();
            }
            costs.push_back(seconds * 1e6 / (double)calls);
        }
        std::sort(costs.begin(), costs.end());
        std::printf("%s: %.1f us a call, %u characters (median of %zu runs)\n", row.name,
                    costs[costs.size() / 2], count - 1, costs.size());
        hle_free(m, data, 4 * row.conversions);
        hle_free(m, format, (uint32_t)conversions.size() + 1);
        hle_free(m, text, strings * (row.length + 1));
    }
    return 0;
}
