// space_advance: Space starts Advance Time on the main screen, as the
// top-left icon does, and stops it again, as a click does. Both hooks call
// the game's own routines, as a JSR at the hooked place would.
#include "core/machine/amiga.h"
#include "core/m68k/m68k.h"
#include "core/machine/mem.h"
#include "game/vorthane.h"
#include "game_dumps.h"

// Pushes the return address and jumps, charging a JSR abs.L.
static int call_routine(Machine& m, uint32_t routine, uint32_t return_address)
{
    m.cycles += m68ki_cycles[0x4EB9];
    m.cpu.a[7] -= 4;
    mem_write32(m, m.cpu.a[7], return_address);
    m.cpu.pc = routine;
    return 1;
}

int space_start_with(Machine& m, const CodeAnchor& slots)
{
    if ((m.cpu.d[0] & 0xFF) != 0x20) // the space key's character
        return 0;
    if (!game_anchor_ok(m, &slots))
        return 0;
    // Only on the main screen: bit 0 of the screen's state word.
    if (!(mem_read16(m, mem_read32(m, 0x1301A)) & 1))
        return 0;
    mem_write16(m, 0x3F77C, 4);
    mem_write16(m, 0x222A0, 0);
    mem_write16(m, 0x2229E, 1);
    mem_write32(m, 0x22292, 26);
    return call_routine(m, 0x222E8, 0x40670);
}

int space_start_run(Machine& m, uint32_t)
{
    return space_start_with(m, space_slots);
}

int space_stop_run(Machine& m, uint32_t)
{
    if (mem_read16(m, 0x1EED6) == 0 || mem_read8(m, 0x1EEC0) != 0x20)
        return 0;
    return call_routine(m, 0x1F238, 0x23FBA);
}

static const GameHook space_advance_hooks[] = {
    {0x4063E, &space_start_guard, space_start_run},
    {0x23FA0, &space_stop_guard, space_stop_run},
};

const GameHack vorthane_hack_space_advance = {
    .setting = {
        .id = "space_advance",
        .label = "Space starts and stops Advance Time",
        .hint = "On the main screen Space does what the top-left icon does; "
                "during Advance Time it stops it, like a click.",
        .has_choices = 0,
        .default_value = 1,
        .choices = nullptr,
    },
    .hooks = space_advance_hooks,
    .hook_count = 2,
    .per_frame = nullptr,
};
