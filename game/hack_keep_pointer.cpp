// keep_pointer: the click that ends Advance Time no longer moves the pointer.
// The game ends Advance Time with a MOVE.W #imm,abs.L at 0x23FC6 that sets
// the pointer's new position; the hook skips it and clears the two words
// that the game's own code clears next to it.
#include "core/machine/amiga.h"
#include "core/m68k/m68k.h"
#include "core/machine/mem.h"
#include "game/vorthane.h"
#include "game_dumps.h"

int keep_pointer_run(Machine& m, uint32_t)
{
    m.cycles += m68ki_cycles[0x33FC]; // MOVE.W #imm,abs.L
    m.cpu.pc = 0x23FCE;
    mem_write16(m, 0x1EE10, 0);
    mem_write16(m, 0x1EE12, 0);
    return 1;
}

static const GameHook keep_pointer_hooks[] = {
    {0x23FC6, &keep_pointer_guard, keep_pointer_run},
};

const GameHack vorthane_hack_keep_pointer = {
    .setting = {
        .id = "keep_pointer",
        .label = "Keep the pointer when Advance Time ends",
        .hint = "Original: the click that ends Advance Time moves the pointer right. "
                "Modern: the pointer stays where the player left it.",
        .has_choices = 0,
        .default_value = 1,
        .choices = nullptr,
    },
    .hooks = keep_pointer_hooks,
    .hook_count = 1,
    .per_frame = nullptr,
};
