// exec memory: the MemHeaders of the system image, the allocator, and the
// exec vectors that use it.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "core/os/hle.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t SLOW_HEADER = 0xC004C2;
constexpr uint32_t CHIP_HEADER = 0x000400;

struct Chunk {
    uint32_t address, size;
    bool operator==(const Chunk&) const = default;
};

struct ExecMemory : ::testing::Test {
    MachinePtr m = make_machine();
    void SetUp() override { hle_build(*m); }

    std::vector<Chunk> chunks(uint32_t header) const
    {
        std::vector<Chunk> out;
        for (uint32_t c = peek32(*m, header + 16); c && out.size() < 100000; c = peek32(*m, c))
            out.push_back({c, peek32(*m, c + 4)});
        return out;
    }
    uint32_t free_bytes(uint32_t header) const { return peek32(*m, header + 28); }

    // Calls an exec vector as a program would: JSR to base - offset.
    void exec_call(uint32_t offset)
    {
        m->cpu.a[7] = 0x7FF0;
        poke32(*m, 0x7FF0, 0x1234);
        m->cpu.pc = HLE_BASE + offset;
        EXPECT_EQ(hle_dispatch(*m), 0);
        EXPECT_EQ(m->cpu.pc, 0x1234u);
        EXPECT_EQ(m->cpu.a[7], 0x7FF4u);
    }
};

TEST_F(ExecMemory, HeadersOfTheSystemImage)
{
    std::vector<uint32_t> headers;
    for (uint32_t h = peek32(*m, EXEC_MEMLIST); peek32(*m, h); h = peek32(*m, h))
        headers.push_back(h);
    EXPECT_EQ(headers, (std::vector<uint32_t>{SLOW_HEADER, CHIP_HEADER}));
    struct Header {
        uint32_t address;
        uint16_t type_pri, attributes;
        uint32_t lower, upper, free;
        std::vector<Chunk> chunks;
    } expected[] = {
        {SLOW_HEADER, 0x0A00, 5, 0xC004E8, 0xC7E800, 0x79D40, {{0xC01808, 16}, {0xC04AD0, 0x79D30}}},
        {CHIP_HEADER, 0x0AF6, 3, 0x000420, 0x080000, 0x7A618, {{0x0059E8, 0x7A618}}},
    };
    for (const Header& h : expected) {
        EXPECT_EQ(peek16(*m, h.address + 8), h.type_pri);
        EXPECT_EQ(peek32(*m, h.address + 10), 0u); // no name
        EXPECT_EQ(peek16(*m, h.address + 14), h.attributes);
        EXPECT_EQ(peek32(*m, h.address + 20), h.lower);
        EXPECT_EQ(peek32(*m, h.address + 24), h.upper);
        EXPECT_EQ(free_bytes(h.address), h.free);
        EXPECT_EQ(chunks(h.address), h.chunks);
    }
}

TEST_F(ExecMemory, FirstFitOnFreshHeaders)
{
    struct Case {
        uint32_t size, requirements, expected;
    } cases[] = {
        {1, MEMF_CHIP, 0x0059E8},  // slow RAM does not qualify
        {20, 0, 0xC04AD0},         // 24 bytes: the 16-byte chunk is too small
        {16, 0, 0xC01808},         // an exact fit unlinks the small chunk
        {8, MEMF_FAST, 0xC04AE8},
        {0, 0, 0},
        {0x80000, MEMF_CHIP, 0},   // larger than any chunk: silently 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(hle_alloc(*m, c.size, c.requirements, 0), c.expected) << c.size;
    EXPECT_EQ(free_bytes(CHIP_HEADER), 0x7A618u - 8);
    EXPECT_EQ(chunks(SLOW_HEADER), (std::vector<Chunk>{{0xC04AF0, 0x79D30 - 32}}));
    EXPECT_EQ(free_bytes(SLOW_HEADER), 0x79D40u - 48);
    EXPECT_EQ(m->fatal, 0u);
}

TEST_F(ExecMemory, FreeJoinsWithTheChunksOnBothSides)
{
    uint32_t a = hle_alloc(*m, 64, MEMF_CHIP, 0);
    uint32_t b = hle_alloc(*m, 64, MEMF_CHIP, 0);
    uint32_t c = hle_alloc(*m, 64, MEMF_CHIP, 0);
    hle_alloc(*m, 64, MEMF_CHIP, 0); // keeps c apart from the big chunk
    hle_free(*m, a, 64);
    hle_free(*m, c, 64);
    EXPECT_EQ(chunks(CHIP_HEADER).size(), 3u);
    hle_free(*m, b, 64);
    EXPECT_EQ(chunks(CHIP_HEADER)[0], (Chunk{a, 192}));
    EXPECT_EQ(chunks(CHIP_HEADER).size(), 2u);
}

TEST_F(ExecMemory, AvailMemSumsOrFindsTheLargestChunk)
{
    EXPECT_EQ(hle_avail(*m, MEMF_CHIP), 0x7A618u);
    EXPECT_EQ(hle_avail(*m, MEMF_FAST), 0x79D40u);
    EXPECT_EQ(hle_avail(*m, 0), 0x7A618u + 0x79D40u);
    EXPECT_EQ(hle_avail(*m, MEMF_LARGEST), 0x7A618u);
    EXPECT_EQ(hle_avail(*m, MEMF_FAST | MEMF_LARGEST), 0x79D30u);
    hle_alloc(*m, 0x100, MEMF_CHIP, 0x10000); // splits the chip chunk
    EXPECT_EQ(hle_avail(*m, MEMF_CHIP | MEMF_LARGEST), 0x80000u - 0x10100);
    EXPECT_EQ(hle_avail(*m, MEMF_CHIP), 0x7A618u - 0x100);
}

TEST_F(ExecMemory, AllocAbsInTheMiddleOfAChunkSplitsIt)
{
    EXPECT_EQ(hle_alloc(*m, 0x100, 0, 0x10003), 0x10000u); // rounded down, 0x108 bytes
    EXPECT_EQ(chunks(CHIP_HEADER),
              (std::vector<Chunk>{{0x59E8, 0x10000 - 0x59E8}, {0x10108, 0x80000 - 0x10108}}));
    EXPECT_EQ(free_bytes(CHIP_HEADER), 0x7A618u - 0x108);
    // At the start of a chunk, and at its very end.
    EXPECT_EQ(hle_alloc(*m, 8, 0, 0x59E8), 0x59E8u);
    EXPECT_EQ(hle_alloc(*m, 8, 0, 0x7FFF8), 0x7FFF8u);
    EXPECT_EQ(chunks(CHIP_HEADER),
              (std::vector<Chunk>{{0x59F0, 0x10000 - 0x59F0}, {0x10108, 0x7FFF8 - 0x10108}}));
    // Inside an allocated block, outside every header, or wanting chip RAM in slow RAM.
    EXPECT_EQ(hle_alloc(*m, 8, 0, 0x10010), 0u);
    EXPECT_EQ(hle_alloc(*m, 8, 0, 0x200000), 0u);
    EXPECT_EQ(hle_alloc(*m, 8, MEMF_CHIP, 0xC10000), 0u);
    // A location below 8 becomes a plain allocation of the granules that
    // the bytes from 0 would have covered: 8 bytes at 4 need 16.
    uint32_t before = free_bytes(CHIP_HEADER);
    EXPECT_EQ(hle_alloc(*m, 8, MEMF_CHIP, 4), 0x59F0u);
    EXPECT_EQ(free_bytes(CHIP_HEADER), before - 16);
}

TEST_F(ExecMemory, MemfClearZeroesTheBlock)
{
    uint32_t a = hle_alloc(*m, 32, MEMF_CHIP, 0);
    for (uint32_t i = 0; i < 32; i += 4)
        poke32(*m, a + i, 0xDEADBEEF);
    hle_free(*m, a, 32);
    EXPECT_EQ(hle_alloc(*m, 32, MEMF_CHIP, 0), a);
    EXPECT_EQ(peek32(*m, a + 8), 0xDEADBEEFu); // not asked to clear
    hle_free(*m, a, 32);
    EXPECT_EQ(hle_alloc(*m, 32, MEMF_CHIP | MEMF_CLEAR, 0), a);
    for (uint32_t i = 0; i < 32; i += 4)
        EXPECT_EQ(peek32(*m, a + i), 0u);
}

TEST_F(ExecMemory, SizesThatFitNoHeaderAllocateNothing)
{
    for (uint32_t size : {0xFFFFFFF9u, 0xFFFFFFFFu, 0xFFFFFFFCu, 0x80000000u}) {
        EXPECT_EQ(hle_alloc(*m, size, 0, 0), 0u) << size;
        EXPECT_EQ(hle_alloc(*m, size, 0, 0x10000), 0u) << size;
        m->cpu.d[0] = size;
        m->cpu.d[1] = 0;
        exec_call(684); // AllocVec
        EXPECT_EQ(m->cpu.d[0], 0u) << size;
    }
    EXPECT_EQ(free_bytes(CHIP_HEADER), 0x7A618u);
    EXPECT_EQ(free_bytes(SLOW_HEADER), 0x79D40u);
    EXPECT_EQ(m->fatal, 0u);
}

TEST_F(ExecMemory, BadFreesEndTheRun)
{
    struct Case {
        uint32_t address, size;
        const char* message;
    } cases[] = {
        {0xF00000, 8, "FreeMem(0xF00000, 8) outside every MemHeader"},
        {0x000100, 8, "FreeMem(0x000100, 8) outside every MemHeader"},
        {0x070000, 0xFFFFFFF9, "FreeMem(0x070000, 4294967289) outside every MemHeader"},
        {0x07FFF8, 16, "FreeMem(0x07FFF8, 16) outside every MemHeader"},
        {0x0059F0, 8, "FreeMem(0x0059F0, 8) frees memory that is already free"},
        {0x0059E0, 16, "FreeMem(0x0059E0, 16) frees memory that is already free"},
    };
    for (const Case& c : cases) {
        auto fresh = make_machine();
        hle_build(*fresh);
        hle_alloc(*fresh, 8, MEMF_CHIP, 0x59E0); // the 8 bytes before the free chunk
        hle_free(*fresh, c.address, c.size);
        EXPECT_STREQ(fresh->fatal_message, c.message);
    }
}

TEST_F(ExecMemory, AFreeListWrittenOverByTheProgramEndsTheRun)
{
    poke32(*m, 0x59E8, 0x59E8); // the chunk now links to itself
    EXPECT_EQ(hle_alloc(*m, 0x7B000, MEMF_CHIP, 0), 0u); // fits no chunk: the walk goes on
    EXPECT_STREQ(m->fatal_message, "MemHeader at 0x000400 has a corrupt free list at 0x0059E8");
}

// Native code that ends the run still gives back what it holds.
TEST_F(ExecMemory, FreeingGoesOnAfterTheRunHasEnded)
{
    uint32_t before = free_bytes(CHIP_HEADER);
    uint32_t block = hle_alloc(*m, 64, MEMF_CHIP, 0);
    amiga_fatal(*m, "the run ends");
    hle_free(*m, block, 64);
    EXPECT_EQ(free_bytes(CHIP_HEADER), before);
    EXPECT_EQ(chunks(CHIP_HEADER), (std::vector<Chunk>{{0x59E8, 0x7A618}}));
    EXPECT_STREQ(m->fatal_message, "the run ends");
}

TEST_F(ExecMemory, ExecVectors)
{
    m->cpu.d[0] = 100;
    m->cpu.d[1] = MEMF_CHIP | MEMF_CLEAR;
    exec_call(198); // AllocMem
    EXPECT_EQ(m->cpu.d[0], 0x59E8u);
    EXPECT_EQ(m->hle.calls[0][33], 1u);

    m->cpu.d[0] = 0;
    m->cpu.a[1] = 0x59E8;
    exec_call(210); // FreeMem with size 0: nothing
    m->cpu.d[0] = 100;
    m->cpu.a[1] = 0;
    exec_call(210); // FreeMem of 0: nothing
    EXPECT_EQ(free_bytes(CHIP_HEADER), 0x7A618u - 104);
    m->cpu.a[1] = 0x59E8;
    exec_call(210);
    EXPECT_EQ(free_bytes(CHIP_HEADER), 0x7A618u);

    m->cpu.d[0] = 16;
    m->cpu.a[1] = 0x20004;
    exec_call(204); // AllocAbs
    EXPECT_EQ(m->cpu.d[0], 0x20000u);
    EXPECT_EQ(free_bytes(CHIP_HEADER), 0x7A618u - 24);

    m->cpu.d[1] = MEMF_CHIP | MEMF_LARGEST;
    exec_call(216); // AvailMem
    EXPECT_EQ(m->cpu.d[0], 0x80000u - 0x20018);

    m->cpu.d[0] = 10;
    m->cpu.d[1] = MEMF_CHIP;
    exec_call(684); // AllocVec
    EXPECT_EQ(m->cpu.d[0], 0x59ECu);
    EXPECT_EQ(peek32(*m, 0x59E8), 14u);
    m->cpu.a[1] = 0x59EC;
    exec_call(690); // FreeVec
    m->cpu.a[1] = 0;
    exec_call(690); // FreeVec(0): nothing
    EXPECT_EQ(free_bytes(CHIP_HEADER), 0x7A618u - 24);
    // AllocVec(0) still takes the size longword: a block of 8 bytes.
    m->cpu.d[0] = 0;
    m->cpu.d[1] = MEMF_CHIP;
    exec_call(684);
    EXPECT_EQ(m->cpu.d[0], 0x59ECu);
    EXPECT_EQ(peek32(*m, 0x59E8), 4u);
    EXPECT_EQ(free_bytes(CHIP_HEADER), 0x7A618u - 32);
    m->cpu.a[1] = 0x59EC;
    exec_call(690);
    EXPECT_EQ(free_bytes(CHIP_HEADER), 0x7A618u - 24);

    // FreeEntry: a MemList of three entries, the middle one empty.
    uint32_t list = hle_alloc(*m, 16 + 3 * 8, MEMF_CHIP, 0);
    uint32_t a = hle_alloc(*m, 40, MEMF_CHIP, 0);
    uint32_t b = hle_alloc(*m, 24, MEMF_FAST, 0);
    poke16(*m, list + 14, 3);
    poke32(*m, list + 16, a);
    poke32(*m, list + 20, 40);
    poke32(*m, list + 32, b);
    poke32(*m, list + 36, 24);
    m->cpu.a[0] = list;
    exec_call(228);
    EXPECT_EQ(free_bytes(CHIP_HEADER), 0x7A618u - 24);
    EXPECT_EQ(free_bytes(SLOW_HEADER), 0x79D40u);
    EXPECT_EQ(m->fatal, 0u);
}

// A model of the free memory: per header its free intervals.
struct Model {
    struct Region {
        uint32_t header, lower, upper, attributes;
        std::map<uint32_t, uint32_t> free; // address -> bytes
    };
    std::vector<Region> regions;

    static uint64_t round8(uint64_t n) { return (n + 7) & ~(uint64_t)7; }
    static bool qualifies(const Region& r, uint32_t req) { return (req & ~r.attributes & 6) == 0; }

    uint32_t alloc(uint32_t size, uint32_t req)
    {
        uint64_t s = round8(size);
        for (Region& r : regions) {
            if (!qualifies(r, req))
                continue;
            for (auto it = r.free.begin(); it != r.free.end(); ++it) {
                if (it->second < s)
                    continue;
                uint32_t at = it->first, bytes = it->second;
                r.free.erase(it);
                if (bytes > s)
                    r.free[at + (uint32_t)s] = bytes - (uint32_t)s;
                return at;
            }
        }
        return 0;
    }

    uint32_t alloc_abs(uint32_t size, uint32_t location)
    {
        uint64_t total = round8((uint64_t)size + (location & 7));
        location &= ~7u;
        for (Region& r : regions) {
            if (location < r.lower || location >= r.upper)
                continue;
            for (auto it = r.free.begin(); it != r.free.end(); ++it) {
                uint32_t at = it->first, bytes = it->second;
                if (at > location || (uint64_t)at + bytes < location + total)
                    continue;
                r.free.erase(it);
                if (at < location)
                    r.free[at] = location - at;
                uint64_t back = (uint64_t)at + bytes - (location + total);
                if (back)
                    r.free[location + (uint32_t)total] = (uint32_t)back;
                return location;
            }
        }
        return 0;
    }

    void free(uint32_t address, uint32_t size)
    {
        uint32_t at = address & ~7u;
        uint32_t bytes = (uint32_t)round8((uint64_t)size + (address & 7));
        for (Region& r : regions) {
            if (at < r.lower || at >= r.upper)
                continue;
            auto next = r.free.lower_bound(at);
            if (next != r.free.end() && at + bytes == next->first) {
                bytes += next->second;
                r.free.erase(next);
            }
            auto prev = r.free.lower_bound(at);
            if (prev != r.free.begin() && (--prev, prev->first + prev->second == at)) {
                prev->second += bytes;
            } else {
                r.free[at] = bytes;
            }
            return;
        }
    }
};

TEST_F(ExecMemory, RandomAllocationsAndFreesMatchAModel)
{
    Model model;
    model.regions = {
        {SLOW_HEADER, 0xC004E8, 0xC7E800, 5, {{0xC01808, 16}, {0xC04AD0, 0x79D30}}},
        {CHIP_HEADER, 0x000420, 0x080000, 3, {{0x0059E8, 0x7A618}}},
    };
    struct Block {
        uint32_t address, size, block, bytes; // as asked, and as handed out
    };
    std::vector<Block> live;
    std::mt19937 rng(20240611);
    const uint32_t reqs[] = {0, MEMF_CHIP, MEMF_FAST, MEMF_PUBLIC | MEMF_CLEAR, MEMF_CHIP | MEMF_CLEAR};
    for (int step = 0; step < 4000; step++) {
        unsigned op = rng() % 100;
        uint32_t size = rng() % 8 == 0 ? 1 + rng() % 0x10000 : 1 + rng() % 600;
        if (op < 55) {
            uint32_t req = reqs[rng() % 5];
            uint32_t want = model.alloc(size, req);
            uint32_t got = hle_alloc(*m, size, req, 0);
            ASSERT_EQ(got, want) << "step " << step;
            if (got) {
                uint32_t bytes = (uint32_t)Model::round8(size);
                if (req & MEMF_CLEAR) {
                    for (uint32_t i = 0; i < bytes; i += 2)
                        ASSERT_EQ(peek16(*m, got + i), 0) << "step " << step;
                }
                for (uint32_t i = 0; i < bytes; i += 4)
                    poke32(*m, got + i, 0xA5A5A5A5); // the program uses its block
                live.push_back({got, size, got, bytes});
            }
        } else if (op < 70) {
            // AllocAbs somewhere in one of the two regions, often unaligned.
            uint32_t location = rng() % 2 ? 0x420 + rng() % (0x80000 - 0x420)
                                          : 0xC004E8 + rng() % (0xC7E800 - 0xC004E8);
            uint32_t want = model.alloc_abs(size, location);
            uint32_t got = hle_alloc(*m, size, 0, location);
            ASSERT_EQ(got, want) << "step " << step;
            if (got)
                live.push_back({location, size, got,
                                (uint32_t)Model::round8((uint64_t)size + (location & 7))});
        } else if (!live.empty()) {
            size_t i = rng() % live.size();
            model.free(live[i].address, live[i].size);
            hle_free(*m, live[i].address, live[i].size);
            live.erase(live.begin() + (long)i);
        }
        ASSERT_EQ(m->fatal, 0u) << m->fatal_message << " at step " << step;

        // Invariants: the chunk lists are the model's, ascending, apart,
        // inside their region; mh_Free is their sum; no live block overlaps
        // free memory.
        for (const Model::Region& r : model.regions) {
            std::vector<Chunk> want;
            uint64_t sum = 0;
            for (auto [at, bytes] : r.free) {
                want.push_back({at, bytes});
                sum += bytes;
            }
            std::vector<Chunk> got = chunks(r.header);
            ASSERT_EQ(got, want) << "step " << step;
            ASSERT_EQ(free_bytes(r.header), sum) << "step " << step;
            for (size_t k = 0; k < got.size(); k++) {
                ASSERT_EQ(got[k].address % 8, 0u);
                ASSERT_GE(got[k].address, r.lower);
                ASSERT_LE((uint64_t)got[k].address + got[k].size, r.upper);
                if (k + 1 < got.size()) {
                    ASSERT_GT(got[k + 1].address, got[k].address + got[k].size);
                }
            }
        }
        if (step % 100 == 0) {
            for (const Block& b : live)
                for (const Model::Region& r : model.regions) {
                    auto it = r.free.upper_bound(b.block);
                    if (it != r.free.begin()) {
                        --it;
                        ASSERT_LE((uint64_t)it->first + it->second, b.block) << "step " << step;
                    }
                    it = r.free.lower_bound(b.block);
                    if (it != r.free.end()) {
                        ASSERT_GE(it->first, b.block + b.bytes) << "step " << step;
                    }
                }
        }
    }
    EXPECT_GT(live.size(), 10u);
}

} // namespace
