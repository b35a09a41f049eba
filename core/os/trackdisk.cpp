// trackdisk.device: disk requests answered straight from the attached ADF
// images, and putting disks into drives.
#include <cstring>

#include "core/machine/amiga.h"
#include "core/hooks/game.h"
#include "core/os/hle.h"
#include "core/os/structs.h"
#include "core/os/vectors.h"
#include "core/machine/mem.h"

constexpr uint32_t CYLINDER_BYTES = 11264; // 2 heads x 11 sectors x 512 bytes

// IOExtTD fields beyond an IOStdReq's.
constexpr uint32_t IOTD_COUNT = 48;
constexpr uint32_t TDU_COUNTER = 60; // the unit's change count

constexpr int8_t TDERR_NOT_SPECIFIED = 20;
constexpr int8_t TDERR_WRITE_PROT = 28;
constexpr int8_t TDERR_DISK_CHANGED = 29;

static int unit_drive(uint32_t unit)
{
    for (int drive = 0; drive < 4; drive++)
        if (hle_td_units[drive] == unit)
            return drive;
    return -1;
}

static const char* role_id(int role)
{
    return (uint32_t)role < game_def.disk_count ? game_def.disk_table[role].id : "?";
}

// Records a read in the load log unless the same read is there already.
static void log_load(Machine& m, int drive, uint32_t offset, uint32_t length, uint32_t address)
{
    uint32_t used = m.load_count < LOAD_LOG_SIZE ? m.load_count : LOAD_LOG_SIZE;
    for (uint32_t i = 0; i < used; i++) {
        const LoadLogEntry& e = m.loads[i];
        if (e.drive == drive && e.offset == offset && e.length == length && e.address == address)
            return;
    }
    if (used == LOAD_LOG_SIZE) {
        amiga_log_once(m, LOG_LOAD_LOG_FULL, "load log full; later loads are not recorded");
        return;
    }
    // Field by field on a cleared entry: the padding goes into state files.
    LoadLogEntry& e = m.loads[used];
    std::memset(&e, 0, sizeof e);
    e.drive = (uint8_t)drive;
    e.offset = offset;
    e.length = length;
    e.address = address;
    m.load_count = used + 1;
}

static void set_cylinder(Machine& m, int drive, uint32_t offset)
{
    // An access that ends at the last byte of the disk starts on cylinder 79 at most.
    uint32_t cylinder = offset / CYLINDER_BYTES;
    m.floppy.cylinder[drive] = (uint8_t)(cylinder > 79 ? 79 : cylinder);
}

void hle_td_io(Machine& m, uint32_t request)
{
    uint16_t io_command = hle_r16(m, request + IO_COMMAND);
    uint32_t length = hle_r32(m, request + IO_LENGTH);
    uint32_t data = hle_r32(m, request + IO_DATA);
    uint32_t offset = hle_r32(m, request + IO_OFFSET);
    uint32_t unit = hle_r32(m, request + IO_UNIT);
    int drive = unit_drive(unit);
    if (drive < 0) {
        amiga_fatal(m, "trackdisk: IORequest 0x%06X names unit 0x%06X, which is not a drive",
                    request & 0xFFFFFF, unit & 0xFFFFFF);
        return;
    }
    hle_w8(m, request + IO_ERROR, 0);
    hle_w32(m, request + IO_ACTUAL, 0);
    unsigned command = io_command & 0x7FFF;
    auto fail = [&](int8_t error) { hle_w8(m, request + IO_ERROR, (uint8_t)error); };
    auto actual = [&](uint32_t value) { hle_w32(m, request + IO_ACTUAL, value); };

    int role = m.drive_role[drive];
    if (role < 0 || role >= MAX_ROLES) {
        if (command == 13)
            actual(m.hle.change_count[drive]);
        else if (command == 14)
            actual(1);
        else
            fail(TDERR_DISK_CHANGED);
        return;
    }
    if ((io_command & 0x8000) && hle_r32(m, request + IOTD_COUNT) < m.hle.change_count[drive]) {
        fail(TDERR_DISK_CHANGED);
        return;
    }

    DiskImage& image = m.images[role];
    uint64_t end = (uint64_t)offset + length;
    bool in_range = end <= ADF_SIZE;
    switch (command) {
    case 2: // CMD_READ
        if (!image.data || !in_range) {
            fail(TDERR_NOT_SPECIFIED);
            return;
        }
        log_load(m, drive, offset, length, data);
        m.load_reads++;
        m.disk_activity++;
        mem_dma_load(m, data, image.data + offset, length);
        set_cylinder(m, drive, offset);
        amiga_log_limited(m, LOG_KIND_LOAD, "load %d: DF%d=%s ADF 0x%06X +0x%05X -> RAM 0x%06X",
                          (int)m.load_reads, drive, role_id(role), offset, length, data & 0xFFFFFF);
        actual(length);
        return;
    case 3:  // CMD_WRITE
    case 11: // TD_FORMAT
        if (!image.writable) {
            fail(TDERR_WRITE_PROT);
            return;
        }
        if (!in_range) {
            fail(TDERR_NOT_SPECIFIED);
            return;
        }
        for (uint32_t i = 0; i < length; i++)
            image.writable[offset + i] = hle_r8(m, data + i);
        image.dirty = 1;
        m.disk_activity++;
        actual(length);
        return;
    case 4: // CMD_UPDATE
        if (image.writable)
            image.dirty = 1;
        return;
    case 5:  // CMD_CLEAR
    case 10: // TD_SEEK
        return;
    case 9: // TD_MOTOR
        actual(m.hle.td_motor);
        m.hle.td_motor = length != 0;
        return;
    case 13: // TD_CHANGENUM
        actual(m.hle.change_count[drive]);
        return;
    case 14: // TD_CHANGESTATE: a disk is in
        return;
    case 15: // TD_PROTSTATUS
        actual(image.writable ? 0 : 1);
        return;
    case 18: // TD_GETDRIVETYPE: DRIVE3_5
        actual(1);
        return;
    case 19: // TD_GETNUMTRACKS
        actual(160);
        return;
    case 20: // TD_ADDCHANGEINT
    case 21: // TD_REMCHANGEINT
        amiga_log_once(m, LOG_TD_CHANGEINT | io_command, "TD_%sCHANGEINT stored but never fired",
                       io_command == 20 ? "ADD" : "REM");
        return;
    default:
        amiga_fatal(m, "trackdisk command %u (0x%04X) is not implemented", command, io_command);
    }
}

static void begin_io(Machine& m)
{
    uint32_t request = m.cpu.a[1];
    hle_td_io(m, request);
    if (!(hle_r8(m, request + IO_FLAGS) & IOF_QUICK)) {
        hle_w8(m, request + LN_TYPE, NT_REPLYMSG);
        if (uint32_t port = hle_r32(m, request + MN_REPLYPORT))
            hle_put_msg(m, port, request);
    }
}

static const HleVector td_vectors[] = {
    {30, "BeginIO", hle_done<begin_io>},
    {36, "AbortIO", [](Machine& m) { m.cpu.d[0] = 0; return 0; }},
};

const HleVectorTable hle_td_vectors = {"trackdisk.device", HLE_PAGE_TRACKDISK, HLE_TD_BASE, 36, td_vectors};

int amiga_insert(Machine& m, int drive, int role)
{
    if (drive < 0 || drive > 3) {
        amiga_fatal(m, "DF%d: the machine has %d drives", drive, (int)game_def.drive_count);
        return -1;
    }
    if (role < -1) {
        amiga_fatal(m, "DF%d: role %d has no image", drive, role);
        return -1;
    }
    if (role >= 0) {
        if ((uint32_t)drive >= game_def.drive_count) {
            amiga_fatal(m, "DF%d: the machine has %d drives", drive, (int)game_def.drive_count);
            return -1;
        }
        if ((uint32_t)role >= game_def.disk_count || role >= MAX_ROLES || !m.images[role].data) {
            amiga_fatal(m, "DF%d: role %d has no image", drive, role);
            return -1;
        }
    }
    m.drive_role[drive] = (int8_t)role;
    m.floppy.changed[drive] = role < 0 || m.booted ? 1 : 0;
    if (m.booted) {
        m.hle.change_count[drive]++;
        hle_w32(m, hle_td_units[drive] + TDU_COUNTER, m.hle.change_count[drive]);
    }
    if (m.hle.dos_up)
        hle_dos_mount(m);
    return 0;
}
