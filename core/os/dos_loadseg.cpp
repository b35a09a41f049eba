// dos.library's LoadSeg and UnLoadSeg: the hunk loader reading from an open
// handle, and the records of overlaid programs, whose file stays open so
// that their overlay supervisor can load nodes from it later.
#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/dos.h"
#include "core/os/hunk.h"

constexpr int MAX_OVERLAID = 4; // OverlayRecords in HleState

uint32_t dos_hunk_read(Machine& m, void* user, uint8_t* buffer, uint32_t count)
{
    return dos_slot_read(m, *static_cast<DosHandleSlot*>(user), buffer, count);
}

// Frees what an overlaid program keeps besides its segments.
static void free_overlay(Machine& m, const OverlayRecord& overlay)
{
    hle_free(m, overlay.overlay_table, overlay.overlay_size);
    hle_free(m, overlay.hunk_table, overlay.hunk_table_size);
    dos_close(m, overlay.fh);
}

uint32_t hle_dos_loadseg(Machine& m, const char* name)
{
    uint32_t fh = dos_open(m, name, "LoadSeg");
    if (!fh)
        return 0;
    int index;
    DosHandleSlot* slot = dos_opened(m, fh, index);
    if (!slot)
        return 0;
    HunkReader reader{dos_hunk_read, slot};
    int32_t error;
    OverlayRecord overlay;
    uint32_t seglist = hle_hunk_load(m, reader, fh, error, overlay);
    if (!seglist) {
        dos_close(m, fh);
        dos_set_ioerr(m, error);
        return 0;
    }
    if (!overlay.overlay_table) {
        dos_close(m, fh);
        return seglist;
    }
    for (OverlayRecord& record : m.hle.overlays) {
        if (record.seglist)
            continue;
        record = overlay;
        record.seglist = seglist;
        return seglist;
    }
    amiga_fatal(m, "dos: more than %d overlaid programs loaded", MAX_OVERLAID);
    hle_hunk_unload(m, seglist);
    free_overlay(m, overlay);
    return 0;
}

void dos_unloadseg(Machine& m, uint32_t seglist)
{
    hle_hunk_unload(m, seglist);
    if (!seglist)
        return;
    for (OverlayRecord& record : m.hle.overlays) {
        if (record.seglist != seglist)
            continue;
        free_overlay(m, record);
        record = OverlayRecord{};
    }
}

// LoadSeg(D1 name). With D1 = 0 the overlay form: D2 the BPTR of an
// overlaid program's hunk table, D3 its file, read from where a Seek has
// put it.
void dos_vec_loadseg(Machine& m)
{
    CpuState& cpu = m.cpu;
    if (cpu.d[1]) {
        cpu.d[0] = 0;
        char name[DOS_NAME_BUFFER];
        if (dos_read_name(m, cpu.d[1], name))
            cpu.d[0] = hle_dos_loadseg(m, name);
        return;
    }
    if (!cpu.d[3])
        return;
    int index;
    DosHandleSlot* slot = dos_opened(m, cpu.d[3], index);
    if (!slot)
        return;
    // The node's slots are checked against the table as it was made, not
    // against what the node's own header claims.
    const OverlayRecord* program = nullptr;
    for (const OverlayRecord& record : m.hle.overlays)
        if (record.seglist && record.hunk_table == cpu.d[2] * 4)
            program = &record;
    if (!program) {
        amiga_fatal(m, "LoadSeg: 0x%06X is not the hunk table of an overlaid program",
                    cpu.d[2] * 4 & 0xFFFFFF);
        return;
    }
    cpu.d[0] = 0;
    HunkReader reader{dos_hunk_read, slot};
    int32_t error;
    uint32_t node =
        hle_hunk_node(m, reader, program->hunk_table, program->hunk_table_size / 4, error);
    if (!node)
        dos_set_ioerr(m, error);
    cpu.d[0] = node;
}

// UnLoadSeg(D1 segment list)
void dos_vec_unloadseg(Machine& m)
{
    dos_unloadseg(m, m.cpu.d[1]);
    m.cpu.d[0] = 0xFFFFFFFF;
}
