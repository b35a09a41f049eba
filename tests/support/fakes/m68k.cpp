// Stand-in for the 68000 interpreter: a register file that executes nothing.
#include "core/m68k/m68k.h"

// Register numbers wrap at 32, so an access with register 33 shares slot 1 and none leaves the
// array.
static unsigned regs[32];
static unsigned stopped;

const uint8_t m68ki_cycles[0x10000] = {};
const uint8_t m68ki_exception_cycle_table[256] = {};

void m68k_init() {}
void m68k_set_cpu_type(unsigned) {}
void m68k_pulse_reset() {}
void m68k_set_reset_cycles(int) {}
unsigned m68k_get_reg(int reg) { return regs[reg & 31]; }
void m68k_set_reg(int reg, unsigned value) { regs[reg & 31] = value; }
// Claims 4 cycles whatever the budget, though nothing ran.
int m68k_execute(int) { return 4; }
unsigned m68k_get_stopped() { return stopped; }
void m68k_set_stopped(unsigned state) { stopped = state; }
unsigned m68k_current_opcode() { return 0; }
