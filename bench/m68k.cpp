// Interpreter speed: a fixed mix of common 68000 instructions (moves, ALU,
// shifts, MULU, MOVEM, BSR/RTS, LEA, Bcc, DBRA) on flat RAM, run one
// instruction per m68k_execute call, the core's way in with the most
// overhead (the emulation runs instructions back to back, as bench_floors
// times them).
// Prints the median of several runs of at least a second each, in millions
// of instructions per second.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "flat_ram.h"

using flat_ram::store16;
using flat_ram::store32;

namespace {

// The workload, linked at 0x1000:
//   start: lea     $8000,a0          ; source table
//          lea     $9000,a1          ; destination table
//          move.w  #63,d7
//   loop:  move.l  (a0)+,d0
//          add.l   d0,d1
//          move.w  d1,d2
//          lsl.w   #3,d2
//          mulu.w  d2,d3
//          andi.w  #$ff,d3
//          eor.l   d1,d4
//          asr.l   #2,d4
//          bsr.s   store
//          movem.l d0-d3,-(sp)
//          movem.l (sp)+,d0-d3
//          cmp.w   d1,d2
//          beq.s   skip
//          addq.w  #1,d5
//   skip:  lea     4(a1),a2
//          subq.l  #1,d6
//          dbra    d7,loop
//          bra.s   start
//   store: move.w  d3,(a1)+
//          move.b  d2,(a2)
//          rts
constexpr uint32_t CODE_ADDRESS = 0x1000;
constexpr uint16_t CODE[] = {
    0x41F9, 0x0000, 0x8000, 0x43F9, 0x0000, 0x9000, 0x3E3C, 0x003F, 0x2018, 0xD280, 0x3401, 0xE74A,
    0xC6C2, 0x0243, 0x00FF, 0xB384, 0xE484, 0x611A, 0x48E7, 0xF000, 0x4CDF, 0x000F, 0xB441, 0x6702,
    0x5245, 0x45E9, 0x0004, 0x5386, 0x51CF, 0xFFD6, 0x60C2, 0x32C3, 0x1482, 0x4E75,
};

} // namespace

int main()
{
    store32(0, 0x7000);       // reset SSP
    store32(4, CODE_ADDRESS); // reset PC
    for (size_t i = 0; i < std::size(CODE); i++)
        store16(CODE_ADDRESS + 2 * (uint32_t)i, CODE[i]);
    for (uint32_t i = 0; i < 64; i++)
        store32(0x8000 + 4 * i, i * 0x9E3779B9u);

    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_pulse_reset();
    m68k_set_reset_cycles(0);

    using clock = std::chrono::steady_clock;
    std::vector<double> rates;
    uint64_t cycles = 0;
    for (int run = 0; run < 5; run++) {
        uint64_t instructions = 0;
        auto begin = clock::now();
        double seconds = 0;
        while (seconds < 1.0) {
            for (int i = 0; i < 1000000; i++)
                cycles += (uint64_t)m68k_execute(1);
            instructions += 1000000;
            seconds = std::chrono::duration<double>(clock::now() - begin).count();
        }
        rates.push_back((double)instructions / seconds / 1e6);
        std::printf("run %d: %.1f million instructions per second\n", run + 1, rates.back());
    }
    std::sort(rates.begin(), rates.end());
    std::printf("median: %.1f million instructions per second (%llu cycles emulated, D1 %08X)\n", rates[rates.size() / 2],
                (unsigned long long)cycles, m68k_get_reg(M68K_REG_D1));
    return 0;
}
