// The floppy drives DF0-DF3 and the disk controller's DMA.
//
// The drives are driven through CIA-B's port B and report through CIA-A's
// port A. A disk DMA is done at once, inside the DSKLEN write that starts it:
// the track under the head is built as MFM from the ADF image and copied to
// chip RAM from the word passing the head at that moment.
#include "core/machine/disk.h"

#include "core/machine/amiga.h"
#include "core/hooks/game.h"
#include "core/machine/custom.h"
#include "core/machine/mem.h"
#include "core/machine/mfm.h"

constexpr uint64_t WORD_CYCLES = 227; // CPU cycles per MFM word passing the head
constexpr uint64_t REVOLUTION_CYCLES = WORD_CYCLES * MFM_TRACK_WORDS; // 1,418,750: 300 rpm
constexpr int LAST_CYLINDER = 79; // the innermost cylinder of a drive

// CIA-B port B lines, active low except DIR.
constexpr uint8_t LINE_MTR = 0x80;  // /MTR: motor on, latched when a drive is selected
constexpr uint8_t LINE_SEL0 = 0x08; // /SEL0; /SEL1-/SEL3 follow
constexpr uint8_t LINE_SIDE = 0x04; // /SIDE: low selects the upper head
constexpr uint8_t LINE_DIR = 0x02;  // DIR: low steps towards the centre
constexpr uint8_t LINE_STEP = 0x01; // /STEP: the head moves on the rising edge

// CIA-A port A status lines, active low.
constexpr uint8_t STATUS_RDY = 0x20;  // /RDY
constexpr uint8_t STATUS_TK0 = 0x10;  // /TK0: head on cylinder 0
constexpr uint8_t STATUS_WPRO = 0x08; // /WPRO: write protected
constexpr uint8_t STATUS_CHNG = 0x04; // /CHNG: disk changed since the last step

constexpr uint16_t DSKLEN_DMAEN = 0x8000; // DSKLEN bit 15: DMA enable, needed in two writes
constexpr uint16_t DSKLEN_WRITE = 0x4000; // DSKLEN bit 14: write to disk
constexpr uint16_t DSKLEN_WORDS = 0x3FFF; // DSKLEN word count
constexpr uint16_t DMACON_DMAEN = 0x0200;
constexpr uint16_t DMACON_DSKEN = 0x0010;
constexpr uint16_t ADKCON_FAST = 0x0100;     // MFM rate (2 us cells)
constexpr uint16_t ADKCON_WORDSYNC = 0x0400; // start the transfer after DSKSYNC
constexpr uint16_t INT_DSKBLK = 0x0002;
constexpr uint16_t INT_DSKSYNC = 0x1000;

// The lines as CIA-B drives them: inputs float high.
static uint8_t drive_lines(const Machine& m)
{
    return (uint8_t)(~m.cia_b.ddrb | m.cia_b.prb);
}

static bool is_selected(uint8_t lines, int drive)
{
    return !(lines & (LINE_SEL0 << drive));
}

// The image in the drive, or none for an empty drive. A role number that
// names no attached image counts as empty.
static const DiskImage* drive_image(const Machine& m, int drive)
{
    int role = m.drive_role[drive];
    if (role < 0 || role >= MAX_ROLES || !m.images[role].data)
        return nullptr;
    return &m.images[role];
}

// Drives the game has; the other select lines answer like empty slots.
static int present_drives()
{
    return game_def.drive_count < 4 ? (int)game_def.drive_count : 4;
}

void disk_prb_changed(Machine& m, uint8_t old_lines, uint8_t new_lines)
{
    FloppyState& f = m.floppy;
    bool step = !(old_lines & LINE_STEP) && (new_lines & LINE_STEP);
    for (int n = 0; n < 4; n++) {
        // The motor line is latched only as the drive becomes selected.
        if (!is_selected(old_lines, n) && is_selected(new_lines, n))
            f.motor[n] = !(new_lines & LINE_MTR);
        if (!step || !is_selected(new_lines, n))
            continue;
        // A cylinder beyond the last one can only come from outside (a state
        // file); it is taken back to the last one before the step.
        int cylinder = f.cylinder[n] < LAST_CYLINDER ? f.cylinder[n] : LAST_CYLINDER;
        if (!(new_lines & LINE_DIR))
            cylinder = cylinder < LAST_CYLINDER ? cylinder + 1 : LAST_CYLINDER;
        else
            cylinder = cylinder > 0 ? cylinder - 1 : 0;
        f.cylinder[n] = (uint8_t)cylinder;
        // A step pulse acknowledges a disk change, also when the head is at a stop.
        if (drive_image(m, n))
            f.changed[n] = 0;
    }
}

void disk_line(Machine& m)
{
    uint64_t revolution = m.done / REVOLUTION_CYCLES;
    if (revolution == m.floppy.index_period)
        return;
    m.floppy.index_period = revolution;
    uint8_t lines = drive_lines(m);
    for (int n = 0; n < 4; n++) {
        if (is_selected(lines, n) && m.floppy.motor[n] && drive_image(m, n)) {
            cia_flag(m);
            return;
        }
    }
}

uint8_t disk_status(Machine& m)
{
    const FloppyState& f = m.floppy;
    uint8_t lines = drive_lines(m);
    uint8_t status = STATUS_RDY | STATUS_TK0 | STATUS_WPRO | STATUS_CHNG;
    for (int n = 0; n < 4; n++) {
        if (!is_selected(lines, n))
            continue;
        const DiskImage* image = drive_image(m, n);
        // With its motor off a drive shifts out its identification on /RDY;
        // a 3.5" double-density drive answers every bit low.
        bool ready = f.motor[n] ? image != nullptr : n < present_drives();
        if (ready)
            status &= ~STATUS_RDY;
        if (f.cylinder[n] == 0)
            status &= ~STATUS_TK0;
        if (image && !image->writable)
            status &= ~STATUS_WPRO;
        if (f.changed[n])
            status &= ~STATUS_CHNG;
    }
    return status;
}

static const char* role_id(int role)
{
    if (role < 0 || (uint32_t)role >= game_def.disk_count || !game_def.disk_table ||
        !game_def.disk_table[role].id)
        return "?";
    return game_def.disk_table[role].id;
}

// The drive that a DMA reads from, or -1 after ending the run with the reason.
static int dma_drive(Machine& m, uint16_t dsklen)
{
    if (dsklen & DSKLEN_WRITE) {
        amiga_fatal(m, "hardware disk DMA write (DSKLEN 0x%04X) is not implemented", dsklen);
        return -1;
    }
    uint16_t dmacon = m.paula.dmacon;
    if (!(dmacon & DMACON_DMAEN) || !(dmacon & DMACON_DSKEN)) {
        amiga_fatal(m, "disk DMA started with DMACON 0x%04X: DMAEN or DSKEN off", dmacon);
        return -1;
    }
    uint8_t lines = drive_lines(m);
    int count = 0, drive = -1;
    for (int n = 0; n < 4; n++) {
        if (is_selected(lines, n)) {
            count++;
            drive = n;
        }
    }
    if (count != 1) {
        amiga_fatal(m, "disk DMA with %d drives selected", count);
        return -1;
    }
    if (!drive_image(m, drive)) {
        amiga_fatal(m, "disk DMA from DF%d, which is empty", drive);
        return -1;
    }
    if (!m.floppy.motor[drive]) {
        amiga_fatal(m, "disk DMA from DF%d with its motor off", drive);
        return -1;
    }
    return drive;
}

static void disk_dma(Machine& m, uint16_t dsklen)
{
    int drive = dma_drive(m, dsklen);
    if (drive < 0)
        return;
    FloppyState& f = m.floppy;
    uint16_t adkcon = m.paula.adkcon;
    if (!(adkcon & ADKCON_FAST))
        amiga_log_once(m, LOG_DISK_SLOW, "disk DMA with ADKCON FAST clear; read as MFM");

    int cylinder = f.cylinder[drive];
    int head = drive_lines(m) & LINE_SIDE ? 0 : 1;
    int track = cylinder * 2 + head;
    uint32_t offset = (uint32_t)track * TRACK_BYTES;
    if (offset + TRACK_BYTES > ADF_SIZE) {
        amiga_fatal(m, "disk DMA from DF%d: cylinder %d lies beyond the disk", drive, cylinder);
        return;
    }
    uint16_t words[MFM_TRACK_WORDS];
    mfm_build_track(drive_image(m, drive)->data + offset, track, words);

    uint32_t begin = (uint32_t)(amiga_now(m) / WORD_CYCLES % MFM_TRACK_WORDS);
    bool synced = false;
    if (adkcon & ADKCON_WORDSYNC) {
        for (uint32_t i = 0; i < MFM_TRACK_WORDS && !synced; i++) {
            uint32_t pos = (begin + i) % MFM_TRACK_WORDS;
            if (words[pos] == f.dsksync) {
                begin = (pos + 1) % MFM_TRACK_WORDS;
                synced = true;
            }
        }
        if (!synced) {
            amiga_fatal(m, "disk DMA: DF%d track %d holds no sync word 0x%04X", drive, track,
                        f.dsksync);
            return;
        }
    }

    uint32_t count = dsklen & DSKLEN_WORDS;
    m.disk_activity++;
    amiga_log_limited(m, LOG_KIND_DISK_DMA,
                      "disk DMA: DF%d=%s cylinder %d head %d +%u words -> RAM 0x%06X", drive,
                      role_id(m.drive_role[drive]), cylinder, head, count, f.dskpt);
    if (synced)
        custom_set_intreq(m, INT_DSKSYNC);
    // A count beyond the rest of the revolution reads the track again.
    for (uint32_t k = 0; k < count; k++)
        mem_chip_write16(m, f.dskpt + 2 * k, words[(begin + k) % MFM_TRACK_WORDS]);
    f.dskpt += 2 * count;
    custom_set_intreq(m, INT_DSKBLK);
}

void disk_write_reg(Machine& m, uint32_t reg, uint16_t value)
{
    FloppyState& f = m.floppy;
    switch (reg) {
    case 0x020: // DSKPTH
        f.dskpt = (f.dskpt & 0xFFFF) | (uint32_t)(value & 0x001F) << 16;
        break;
    case 0x022: // DSKPTL
        f.dskpt = (f.dskpt & 0xFFFF0000u) | (value & 0xFFFE);
        break;
    case 0x024: // DSKLEN: the DMA starts on the second write with bit 15 set
        if ((value & DSKLEN_DMAEN) && (f.dsklen & DSKLEN_DMAEN)) {
            f.dsklen = value & 0x7FFF;
            disk_dma(m, value);
        } else {
            f.dsklen = value;
        }
        break;
    case 0x07E: // DSKSYNC
        f.dsksync = value;
        break;
    default:
        break;
    }
}
