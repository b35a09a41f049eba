// The interpreter's own behaviour where the single-step suite is thin: the
// cycle tables the emulation reads, register access, reset, STOP, trace,
// privilege violations, the unassigned opcodes, and resuming from nothing
// but the registers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "asm/m68k_checksum.h"
#include "core/m68k/m68k.h"

namespace {

constexpr uint32_t MEMORY_MASK = 0xFFFFF; // 1 MB, mirrored
std::vector<uint8_t> memory(MEMORY_MASK + 1);

uint32_t peek16(uint32_t a) { return memory[a & MEMORY_MASK] << 8 | memory[(a + 1) & MEMORY_MASK]; }
uint32_t peek32(uint32_t a) { return peek16(a) << 16 | peek16(a + 2); }

void poke16(uint32_t a, uint32_t v)
{
    memory[a & MEMORY_MASK] = (uint8_t)(v >> 8);
    memory[(a + 1) & MEMORY_MASK] = (uint8_t)v;
}

void poke32(uint32_t a, uint32_t v)
{
    poke16(a, v >> 16);
    poke16(a + 2, v);
}

} // namespace

unsigned m68k_read_memory_8(unsigned a) { return memory[a & MEMORY_MASK]; }
unsigned m68k_read_memory_16(unsigned a) { return peek16(a); }
unsigned m68k_read_memory_32(unsigned a) { return peek32(a); }
void m68k_write_memory_8(unsigned a, unsigned v) { memory[a & MEMORY_MASK] = (uint8_t)v; }
void m68k_write_memory_16(unsigned a, unsigned v) { poke16(a, v); }
void m68k_write_memory_32(unsigned a, unsigned v) { poke32(a, v); }

namespace {

constexpr uint32_t CODE = 0x1000;   // where the test programs start
constexpr uint32_t SSP = 0x8000;    // supervisor stack
constexpr uint32_t USP = 0x6000;    // user stack
constexpr uint32_t HANDLER = 0x4000; // every vector points to a handler here, 0x10 apart

// Clears memory, points vector n at HANDLER + 16 n and places `words` at CODE;
// the core starts there with cleared registers and the given SR.
void setup(std::initializer_list<uint16_t> words, uint32_t sr = 0x2700)
{
    std::fill(memory.begin(), memory.end(), 0);
    for (uint32_t v = 2; v < 64; v++)
        poke32(v * 4, HANDLER + 16 * v);
    uint32_t a = CODE;
    for (uint16_t w : words) {
        poke16(a, w);
        a += 2;
    }
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_set_reg(M68K_REG_SR, 0x2700);
    for (int r = M68K_REG_D0; r <= M68K_REG_A6; r++)
        m68k_set_reg(r, 0);
    m68k_set_reg(M68K_REG_ISP, SSP);
    m68k_set_reg(M68K_REG_USP, USP);
    m68k_set_reg(M68K_REG_SR, sr);
    m68k_set_reg(M68K_REG_PC, CODE);
    m68k_set_stopped(0);
    m68k_set_reset_cycles(0);
}

// The six-byte frame at the supervisor stack pointer.
struct Frame {
    uint32_t sr;
    uint32_t pc;
};

Frame frame_at_ssp()
{
    uint32_t sp = m68k_get_reg(M68K_REG_ISP);
    return {peek16(sp), peek32(sp + 2)};
}

TEST(M68kCycleTables, EntriesTheEmulationCharges)
{
    m68k_init();
    struct Case {
        uint16_t opcode;
        int cycles;
        const char* syntax;
    };
    const Case cases[] = {
        {0x33FC, 20, "MOVE.W #imm,(xxx).L"}, {0x4EB9, 20, "JSR (xxx).L"},   {0x4E71, 4, "NOP"},
        {0x2200, 4, "MOVE.L D0,D1"},         {0x4E75, 16, "RTS"},           {0x4E73, 20, "RTE"},
        {0x4E40, 34, "TRAP #0"},             {0x4AFC, 34, "ILLEGAL"},       {0xA000, 34, "line A"},
        {0xF000, 34, "line F"},              {0x4E70, 132, "RESET"},        {0x48E7, 8, "MOVEM.L list,-(A7)"},
        {0xD081, 8, "ADD.L D1,D0"},          {0xD090, 14, "ADD.L (A0),D0"}, {0xC0C1, 38, "MULU D1,D0"},
        {0x6000, 10, "BRA.W"},               {0x51C8, 10, "DBRA D0"},       {0xE388, 8, "LSL.L #1,D0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m68ki_cycles[c.opcode], c.cycles) << c.syntax;
}

TEST(M68kCycleTables, ExceptionEntries)
{
    for (int v = 24; v <= 31; v++)
        EXPECT_EQ(m68ki_exception_cycle_table[v], 44) << "vector " << v;
    EXPECT_EQ(m68ki_exception_cycle_table[0], 40);  // reset
    EXPECT_EQ(m68ki_exception_cycle_table[4], 34);  // illegal
    EXPECT_EQ(m68ki_exception_cycle_table[5], 38);  // zero divide
    EXPECT_EQ(m68ki_exception_cycle_table[6], 40);  // CHK
    EXPECT_EQ(m68ki_exception_cycle_table[8], 34);  // privilege
    EXPECT_EQ(m68ki_exception_cycle_table[9], 34);  // trace
    EXPECT_EQ(m68ki_exception_cycle_table[32], 34); // TRAP #0
    EXPECT_EQ(m68ki_exception_cycle_table[47], 34); // TRAP #15
    EXPECT_EQ(m68ki_exception_cycle_table[64], 44); // first user vector
}

TEST(M68kRegisters, StackPointersFollowTheSupervisorBit)
{
    setup({});
    // Loaded in the emulation's order: SR, USP and ISP, then the rest.
    m68k_set_reg(M68K_REG_SR, 0x2704);
    m68k_set_reg(M68K_REG_USP, 0x1111);
    m68k_set_reg(M68K_REG_ISP, 0x2222);
    EXPECT_EQ(m68k_get_reg(M68K_REG_A7), 0x2222u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_SP), 0x2222u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_SR), 0x2704u);

    m68k_set_reg(M68K_REG_SR, 0x0004); // to user state: A7 becomes USP
    EXPECT_EQ(m68k_get_reg(M68K_REG_A7), 0x1111u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_USP), 0x1111u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), 0x2222u);

    m68k_set_reg(M68K_REG_USP, 0x3333);
    m68k_set_reg(M68K_REG_ISP, 0x4444);
    EXPECT_EQ(m68k_get_reg(M68K_REG_A7), 0x3333u);
    m68k_set_reg(M68K_REG_SR, 0x2000);
    EXPECT_EQ(m68k_get_reg(M68K_REG_A7), 0x4444u);

    // SR keeps only the 68000's bits; CACR is stored as given.
    m68k_set_reg(M68K_REG_SR, 0xFFFF);
    EXPECT_EQ(m68k_get_reg(M68K_REG_SR), 0xA71Fu);
    m68k_set_reg(M68K_REG_CACR, 0x0101);
    EXPECT_EQ(m68k_get_reg(M68K_REG_CACR), 0x0101u);
    for (int r = M68K_REG_D0; r <= M68K_REG_A6; r++) {
        m68k_set_reg(r, 0x1000u * (unsigned)r + 1);
        EXPECT_EQ(m68k_get_reg(r), 0x1000u * (unsigned)r + 1);
    }
}

TEST(M68kReset, LoadsTheVectorsAndLeavesCyclesPending)
{
    setup({0x4E71}); // NOP
    poke32(0, 0x7FF0);
    poke32(4, CODE);
    m68k_set_reg(M68K_REG_SR, 0x0000);
    m68k_pulse_reset();
    EXPECT_EQ(m68k_get_reg(M68K_REG_SR), 0x2700u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), 0x7FF0u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), CODE);
    EXPECT_EQ(m68k_execute(1), 40 + 4); // the reset's 40 cycles come first

    m68k_pulse_reset();
    m68k_set_reset_cycles(0);
    EXPECT_EQ(m68k_execute(1), 4);
}

TEST(M68kExecute, OneInstructionPerCallWithItsCycles)
{
    setup({0x7005, 0xD080, 0xC0C0, 0x4E70}); // MOVEQ #5,D0; ADD.L D0,D0; MULU D0,D0; RESET
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(m68k_current_opcode(), 0x7005u);
    EXPECT_EQ(m68k_execute(1), 8);
    EXPECT_EQ(m68k_get_reg(M68K_REG_D0), 10u);
    EXPECT_EQ(m68k_execute(1), 38 + 2 * 2); // MULU by 0b1010: two bits set
    EXPECT_EQ(m68k_get_reg(M68K_REG_D0), 100u);
    EXPECT_EQ(m68k_execute(1), 132); // RESET only costs time
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), CODE + 8);
}

TEST(M68kStop, StopsUntilTheStateIsCleared)
{
    setup({0x4E72, 0x2000, 0x4E71}); // STOP #$2000; NOP
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(m68k_get_stopped(), (unsigned)M68K_STOPPED);
    EXPECT_EQ(m68k_get_reg(M68K_REG_SR), 0x2000u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), CODE + 4);
    EXPECT_EQ(m68k_execute(1), 0); // stopped: nothing runs
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), CODE + 4);

    m68k_set_stopped(0); // as after the emulation entered an interrupt
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), CODE + 6);

    setup({0x4E71}); // a saved STOP state is restored as it was
    m68k_set_stopped(M68K_STOPPED);
    EXPECT_EQ(m68k_execute(1), 0);
}

// Privileged instructions in user state take vector 8 with the address of
// the instruction itself stacked, on the supervisor stack, in 34 cycles.
TEST(M68kPrivilege, UserStateCannotRunPrivilegedInstructions)
{
    struct Case {
        std::initializer_list<uint16_t> words;
        const char* syntax;
    };
    const Case cases[] = {
        {{0x46FC, 0x2700}, "MOVE #$2700,SR"}, {{0x027C, 0xF8FF}, "ANDI #$F8FF,SR"},
        {{0x007C, 0x0700}, "ORI #$0700,SR"},  {{0x0A7C, 0x2000}, "EORI #$2000,SR"},
        {{0x4E72, 0x2000}, "STOP #$2000"},    {{0x4E73}, "RTE"},
        {{0x4E70}, "RESET"},                  {{0x4E60}, "MOVE A0,USP"},
        {{0x4E68}, "MOVE USP,A0"},
    };
    for (const Case& c : cases) {
        setup(c.words, 0x0015);
        EXPECT_EQ(m68k_execute(1), 34) << c.syntax;
        EXPECT_EQ(m68k_get_reg(M68K_REG_PC), HANDLER + 16 * 8) << c.syntax;
        EXPECT_EQ(m68k_get_reg(M68K_REG_SR), 0x2015u) << c.syntax;
        EXPECT_EQ(m68k_get_reg(M68K_REG_USP), USP) << c.syntax;
        EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), SSP - 6) << c.syntax;
        Frame f = frame_at_ssp();
        EXPECT_EQ(f.sr, 0x0015u) << c.syntax;
        EXPECT_EQ(f.pc, CODE) << c.syntax;
        EXPECT_EQ(m68k_get_stopped(), 0u) << c.syntax;
    }

    // MOVE from SR is not privileged on the 68000.
    setup({0x40C0}, 0x0015); // MOVE SR,D0
    EXPECT_EQ(m68k_execute(1), 6);
    EXPECT_EQ(m68k_get_reg(M68K_REG_D0), 0x0015u);
}

TEST(M68kExceptions, UnassignedOpcodesAndReturnToUserState)
{
    struct Case {
        uint16_t opcode;
        uint32_t vector;
    };
    const Case cases[] = {{0x4AFC, 4}, {0xA123, 10}, {0xF456, 11}, {0x4E7A, 4}, {0x0EC0, 4}};
    for (const Case& c : cases) {
        setup({c.opcode}, 0x0000);
        EXPECT_EQ(m68k_execute(1), 34) << std::hex << c.opcode;
        EXPECT_EQ(m68k_get_reg(M68K_REG_PC), HANDLER + 16 * c.vector) << std::hex << c.opcode;
        EXPECT_EQ(frame_at_ssp().pc, CODE) << std::hex << c.opcode;
    }

    // TRAP from user state, then RTE in the handler back to user state.
    setup({0x4E43}, 0x0008); // TRAP #3
    poke16(HANDLER + 16 * 35, 0x4E73); // RTE
    EXPECT_EQ(m68k_execute(1), 34);
    EXPECT_EQ(m68k_get_reg(M68K_REG_A7), SSP - 6);
    EXPECT_EQ(frame_at_ssp().pc, CODE + 2);
    EXPECT_EQ(m68k_execute(1), 20);
    EXPECT_EQ(m68k_get_reg(M68K_REG_SR), 0x0008u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_A7), USP);
    EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), SSP);
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), CODE + 2);
}

TEST(M68kTrace, ExceptionFollowsTracedInstructions)
{
    // T set as the instruction begins: vector 9 after it, with the next
    // instruction's address and the traced SR stacked, T cleared.
    setup({0x7001, 0x4E71}, 0x8000); // MOVEQ #1,D0 in user state with T
    EXPECT_EQ(m68k_execute(1), 4 + 34);
    EXPECT_EQ(m68k_get_reg(M68K_REG_D0), 1u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), HANDLER + 16 * 9);
    EXPECT_EQ(m68k_get_reg(M68K_REG_SR), 0x2000u);
    Frame f = frame_at_ssp();
    EXPECT_EQ(f.sr, 0x8000u);
    EXPECT_EQ(f.pc, CODE + 2);

    // An instruction that sets T is not traced itself.
    setup({0x46FC, 0xA700, 0x4E71}); // MOVE #$A700,SR; NOP
    EXPECT_EQ(m68k_execute(1), 12 + 4);
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), CODE + 4);
    EXPECT_EQ(m68k_execute(1), 4 + 34);
    EXPECT_EQ(frame_at_ssp().pc, CODE + 6);

    // An illegal instruction is not executed, so it is not traced.
    setup({0x4AFC}, 0xA700);
    EXPECT_EQ(m68k_execute(1), 34);
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), HANDLER + 16 * 4);

    // After TRAP the trace exception stacks the TRAP handler's address.
    setup({0x4E40}, 0xA700); // TRAP #0
    EXPECT_EQ(m68k_execute(1), 34 + 34);
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), HANDLER + 16 * 9);
    EXPECT_EQ(frame_at_ssp().pc, HANDLER + 16 * 32);
    EXPECT_EQ(peek32(m68k_get_reg(M68K_REG_ISP) + 8), CODE + 2);
}

// The core keeps nothing between calls beyond its registers: a program
// stopped after any instruction, with the core then used for something
// else and loaded again from the saved registers, ends as an
// uninterrupted run does.
TEST(M68kState, ResumesFromTheRegistersAlone)
{
    struct Saved {
        unsigned r[16], pc, sr, usp, isp, stopped;
    };
    auto save = [] {
        Saved s{};
        for (int i = 0; i < 16; i++)
            s.r[i] = m68k_get_reg(M68K_REG_D0 + i);
        s.pc = m68k_get_reg(M68K_REG_PC);
        s.sr = m68k_get_reg(M68K_REG_SR);
        s.usp = m68k_get_reg(M68K_REG_USP);
        s.isp = m68k_get_reg(M68K_REG_ISP);
        s.stopped = m68k_get_stopped();
        return s;
    };
    auto load = [](const Saved& s) {
        m68k_set_reg(M68K_REG_SR, s.sr);
        m68k_set_reg(M68K_REG_USP, s.usp);
        m68k_set_reg(M68K_REG_ISP, s.isp);
        for (int i = 0; i < 15; i++)
            m68k_set_reg(M68K_REG_D0 + i, s.r[i]);
        m68k_set_reg(M68K_REG_PC, s.pc);
        m68k_set_stopped(s.stopped);
    };
    auto start = [] {
        setup({});
        std::memcpy(&memory[CODE], asm_m68k_checksum, asm_m68k_checksum_size);
    };
    auto run_to_stop = [](uint64_t& cycles) {
        for (int i = 0; i < 10000 && !m68k_get_stopped(); i++)
            cycles += (uint64_t)m68k_execute(1);
    };

    start();
    uint64_t straight_cycles = 0;
    run_to_stop(straight_cycles);
    ASSERT_TRUE(m68k_get_stopped());
    const uint32_t want0 = peek32(0x2000), want1 = peek32(0x2004);
    const Saved want = save();

    for (int split : {1, 7, 23, 64, 150}) {
        start();
        uint64_t cycles = 0;
        for (int i = 0; i < split; i++)
            cycles += (uint64_t)m68k_execute(1);
        Saved mid = save();
        std::vector<uint8_t> ram = memory;
        setup({0x7E00 | 0x7F, 0x48E7, 0xFFFF}); // something else: MOVEQ #127,D7; MOVEM.L all,-(A7)
        m68k_execute(1);
        m68k_execute(1);
        memory = ram;
        load(mid);
        run_to_stop(cycles);
        EXPECT_EQ(cycles, straight_cycles) << "split " << split;
        EXPECT_EQ(peek32(0x2000), want0) << "split " << split;
        EXPECT_EQ(peek32(0x2004), want1) << "split " << split;
        Saved end = save();
        EXPECT_EQ(std::memcmp(end.r, want.r, sizeof end.r), 0) << "split " << split;
        EXPECT_EQ(end.pc, want.pc) << "split " << split;
    }
}

} // namespace
