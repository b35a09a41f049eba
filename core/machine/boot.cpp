// Boot without ROM: the machine is set up as Kickstart leaves it when it
// starts a bootblock, with the operating system built natively in RAM.
#include "core/machine/boot.h"

#include <cstring>

#include "core/machine/amiga.h"
#include "core/hooks/game.h"
#include "core/os/hle.h"
#include "core/machine/interp.h"
#include "core/machine/mem.h"
#include "core/machine/state.h"

constexpr uint32_t BOOT_BUFFER_SIZE = 1160; // the bootblock's buffer as allocated at boot

// CIA registers as Kickstart leaves them; the TOD counters differ between
// the start of the bootblock and its return.
static void set_cias(Machine& m, uint32_t tod_a, uint32_t tod_b)
{
    CiaState& a = m.cia_a;
    a.pra = 0xC0;
    a.ddra = 0x03;
    a.ta_latch = a.ta = 0xFFFF;
    a.tb_latch = a.tb = 0x02CB;
    a.crb = 0x08; // timer B one-shot
    a.tod = tod_a;
    a.sdr = 0x3E;
    a.icr_mask = 0x0A; // timer B, serial port

    CiaState& b = m.cia_b;
    b.pra = 0xFF;
    b.prb = 0xFF;
    b.ddra = 0xC0;
    b.ddrb = 0xFF;
    b.ta_latch = b.ta = 0xFFFF;
    b.tb_latch = b.tb = 0xFFFF;
    b.crb = 0x80; // TOD writes set the alarm
    b.tod = tod_b;
    b.icr = 0x10;      // FLAG pending
    b.icr_mask = 0x04; // alarm
}

int amiga_boot(Machine& m)
{
    int df0_role = m.drive_role[0];
    interp_init(m);
    hle_build(m);

    CpuState& cpu = m.cpu;
    cpu.a[6] = HLE_EXEC_BASE;
    cpu.a[7] = BOOT_USER_SP;
    cpu.other_sp = BOOT_SUPER_SP;
    cpu.sr = 0;
    cpu.z = 1;
    cpu.a[1] = HLE_BOOT_REQUEST;
    m.paula.dmacon = 0x02D0; // DMAEN, COPEN, BLTEN, DSKEN
    m.paula.intena = 0x602C; // INTEN, EXTER, VERTB, PORTS, SOFTINT
    m.paula.intreq = 0x1000; // DSKSYNC
    set_cias(m, 100, 107);

    if (game_def.hack_count > MAX_HACKS) {
        amiga_fatal(m, "game_def has %u hacks; the runtime holds %d", game_def.hack_count, MAX_HACKS);
        return -1;
    }
    if (df0_role < 0 || !m.images[df0_role].data) {
        amiga_fatal(m, "DF0 is empty: nothing to boot");
        return -1;
    }

    m.disk_activity++;
    // Field by field on a cleared entry: the padding goes into state files.
    LoadLogEntry& entry = m.loads[0];
    std::memset(&entry, 0, sizeof entry);
    entry.length = 1024;
    entry.address = BOOT_LOAD;
    m.load_count = 1;
    m.load_reads = 1;
    mem_dma_load(m, BOOT_LOAD, m.images[df0_role].data, 1024);

    // The boot request as a completed read of the bootblock.
    mem_write16(m, HLE_BOOT_REQUEST + 28, 2); // io_Command CMD_READ
    mem_write32(m, HLE_BOOT_REQUEST + 32, 1024); // io_Actual
    mem_write32(m, HLE_BOOT_REQUEST + 36, 1024); // io_Length
    mem_write32(m, HLE_BOOT_REQUEST + 40, BOOT_LOAD); // io_Data
    mem_write32(m, HLE_BOOT_REQUEST + 44, 0); // io_Offset
    // The bootblock's final RTS lands on the boot-return entry.
    mem_write32(m, BOOT_USER_SP, HLE_BOOT_RETURN);
    cpu.pc = BOOT_ENTRY;
    m.booted = 1;
    return m.fatal ? -1 : 0;
}

void boot_return(Machine& m)
{
    CpuState& cpu = m.cpu;
    if (cpu.d[0] != 0) {
        amiga_fatal(m, "bootblock returned d0 = 0x%08X", cpu.d[0]);
        return;
    }
    hle_free(m, BOOT_LOAD, BOOT_BUFFER_SIZE);
    m.paula.dmacon |= 0x0100; // BPLEN
    cpu.a[6] = HLE_EXEC_BASE;
    cpu.pc = cpu.a[0];
    set_cias(m, 122, 62);
}

int amiga_reset(Machine& m)
{
    int8_t roles[4];
    std::memcpy(roles, m.drive_role, sizeof roles);
    uint32_t calls[8][256];
    std::memcpy(calls, m.hle.calls, sizeof calls);
    uint8_t* record = reinterpret_cast<uint8_t*>(&m);
    for (const StateField& f : state_fields)
        std::memset(record + f.offset, 0, f.length);
    std::memcpy(m.hle.calls, calls, sizeof calls);
    amiga_log_restart(m);
    m.line_fill = 0;
    m.booted = 0;
    for (int drive = 0; drive < 4; drive++)
        amiga_insert(m, drive, roles[drive]);
    if (m.fatal)
        return -1;
    return amiga_boot(m);
}
