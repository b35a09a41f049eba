// The drive mechanics of DF0-DF3: select, motor latch, head steps and the
// index pulse.
#include "core/amiga.h"
#include "core/disk_lines.h"
#include "core/mfm.h"

constexpr uint64_t REVOLUTION_CYCLES = DISK_WORD_CYCLES * MFM_TRACK_WORDS; // 1,418,750: 300 rpm

void disk_prb_changed(Machine& m, uint8_t old_lines, uint8_t new_lines)
{
    FloppyState& f = m.floppy;
    bool step = !(old_lines & LINE_STEP) && (new_lines & LINE_STEP);
    for (int n = 0; n < 4; n++) {
        // The motor line is latched only as the drive becomes selected.
        if (!disk_selected(old_lines, n) && disk_selected(new_lines, n))
            f.motor[n] = !(new_lines & LINE_MTR);
        if (!step || !disk_selected(new_lines, n))
            continue;
        // A cylinder beyond the last one can only come from outside this
        // module (a state file); it is taken back to the last one first.
        int cylinder = f.cylinder[n] < LAST_CYLINDER ? f.cylinder[n] : LAST_CYLINDER;
        if (!(new_lines & LINE_DIR))
            cylinder = cylinder < LAST_CYLINDER ? cylinder + 1 : LAST_CYLINDER;
        else
            cylinder = cylinder > 0 ? cylinder - 1 : 0;
        f.cylinder[n] = (uint8_t)cylinder;
        // A step pulse acknowledges a disk change, also when the head is at a stop.
        if (disk_drive_image(m, n))
            f.changed[n] = 0;
    }
}

void disk_line(Machine& m)
{
    uint64_t revolution = m.done / REVOLUTION_CYCLES;
    if (revolution == m.floppy.index_period)
        return;
    m.floppy.index_period = revolution;
    uint8_t lines = disk_drive_lines(m);
    for (int n = 0; n < 4; n++) {
        if (disk_selected(lines, n) && m.floppy.motor[n] && disk_drive_image(m, n)) {
            cia_flag(m);
            return;
        }
    }
}
