// The hook engine: hacks that are switched on put hooks at guarded code
// addresses; the frame loop offers each hooked instruction to them before the
// CPU runs it.
#include "core/hooks/game.h"

#include "core/machine/amiga.h"
#include "core/machine/interp.h"

// Keeps the table of switched-on hacks and runs their hooks in place of emulated instructions.
// Setting a hack stores its value and rebuilds a bitmap with one bit per even RAM address. When an
// instruction is offered, the hooks at its address are tried in table order, each only after a CRC
// check of the code it guards. Values and statuses in the machine are indexed like the game's hack
// list, which is cut to MAX_HACKS here so that no loop runs past them.
static uint32_t hack_count()
{
    return game_def.hack_count < MAX_HACKS ? game_def.hack_count : MAX_HACKS;
}

int game_anchor_ok(Machine& m, const CodeAnchor* anchor)
{
    if (!anchor || anchor->length == 0)
        return 0;
    const uint8_t* bytes;
    // Lengths are compared against the room left, so address + length
    // cannot overflow.
    if (anchor->address < CHIP_SIZE) {
        if (anchor->length > CHIP_SIZE - anchor->address)
            return 0;
        // An address below SLOW_BASE wraps to a huge unsigned value in the next test, so one
        // comparison checks both ends of slow RAM.
        bytes = &m.chip[anchor->address];
    } else if (anchor->address - SLOW_BASE < SLOW_SIZE) {
        if (anchor->length > SLOW_SIZE - (anchor->address - SLOW_BASE))
            return 0;
        bytes = &m.slow[anchor->address - SLOW_BASE];
    } else {
        return 0;
    }
    return amiga_crc32(bytes, anchor->length) == anchor->crc;
}

static bool hook_address_ok(uint32_t pc)
{
    return !(pc & 1) && (pc < CHIP_SIZE || pc - SLOW_BASE < SLOW_SIZE);
}

static void set_hook_bit(Machine& m, uint32_t pc)
{
    // One bit per even address: pc 0xC00000 gives 0x600000 - 0x5C0000 = bit 0x40000, which is bit
    // 0 of word 0x2000.
    uint32_t bit = pc < CHIP_SIZE ? pc / 2 : pc / 2 - 0x5C0000;
    m.hook_bits[bit / 32] |= 1u << (bit % 32);
}

uint32_t game_setting_choices(const GameSetting& setting)
{
    uint32_t count = 0;
    if (setting.choices)
        while (setting.choices[count])
            count++;
    return count;
}

int game_hack_set(Machine& m, uint32_t index, uint32_t value)
{
    if (index >= hack_count())
        return -1;
    const GameSetting& setting = game_def.hacks[index]->setting;
    uint32_t limit = setting.has_choices ? game_setting_choices(setting) : 2;
    if (value >= limit)
        return -1;
    m.hack_values[index] = value;

    // Rebuilt from nothing because hacks can share an address: clearing just this hack's bits
    // could unhook another one.
    for (uint32_t& word : m.hook_bits)
        word = 0;
    m.hook_count = 0;
    for (uint32_t i = 0; i < hack_count(); i++) {
        if (!m.hack_values[i])
            continue;
        const GameHack& hack = *game_def.hacks[i];
        for (uint32_t h = 0; h < hack.hook_count; h++) {
            uint32_t pc = hack.hooks[h].pc;
            if (!hook_address_ok(pc)) {
                amiga_fatal(m, "hack %s: hook pc 0x%06X is not an even RAM address",
                            hack.setting.id, pc);
                continue;
            }
            set_hook_bit(m, pc);
            // Counts hooks, not addresses; two hooks at one pc add 2 but set a single bit.
            m.hook_count++;
        }
    }
    return 0;
}

int game_hook_run(Machine& m, uint32_t pc)
{
    for (uint32_t i = 0; i < hack_count(); i++) {
        uint32_t value = m.hack_values[i];
        if (!value)
            continue;
        const GameHack& hack = *game_def.hacks[i];
        for (uint32_t h = 0; h < hack.hook_count; h++) {
            const GameHook& hook = hack.hooks[h];
            if (hook.pc != pc)
                continue;
            if (!game_anchor_ok(m, hook.guard)) {
                // A hack that has matched once stays active, even if this guard fails later.
                if (m.hack_status[i] != HACK_ACTIVE)
                    m.hack_status[i] = HACK_MISMATCH;
                continue;
            }
            m.hack_status[i] = HACK_ACTIVE;
            // A hook that returns 0 leaves the instruction to the next hook at this pc, and
            // finally to the caller.
            if (hook.run_fn(m, value)) {
                m.insns++;
                return 1;
            }
        }
    }
    return 0;
}

void game_hacks_frame(Machine& m)
{
    for (uint32_t i = 0; i < hack_count(); i++) {
        const GameHack& hack = *game_def.hacks[i];
        if (m.hack_values[i] && hack.per_frame)
            hack.per_frame(m, m.hack_values[i]);
    }
}

int game_system_cursor(Machine& m)
{
    for (uint32_t i = 0; i < hack_count(); i++)
        if (game_def.system_cursor_hack && game_def.hacks[i] == game_def.system_cursor_hack)
            return m.hack_values[i] != 0;
    return 0;
}
