// State files. The sections are the Machine's fields as they lie in memory,
// in host byte order; a file is accepted only whole and only into a machine
// holding the same read-only disk images.
#include "core/machine/state.h"

#include <cstring>

#include "core/machine/amiga.h"
#include "core/hooks/game.h"

#define SECTION(field)                                                                   \
    {                                                                                    \
        #field, "the " #field " section does not match this build",                      \
            "the " #field " section holds values this build cannot use",                 \
            offsetof(Machine, field), (uint32_t)sizeof(Machine::field)                   \
    }

const StateField state_fields[STATE_SECTIONS] = {
    SECTION(chip),       SECTION(slow),       SECTION(cpu),        SECTION(cycles),
    SECTION(insns),      SECTION(done),       SECTION(frame_count), SECTION(copper),
    SECTION(denise),     SECTION(blit),       SECTION(paula),      SECTION(cia_a),
    SECTION(cia_b),      SECTION(floppy),     SECTION(hle),        SECTION(drive_role),
    SECTION(loads),      SECTION(load_count), SECTION(load_reads), SECTION(keys),
    SECTION(key_head),   SECTION(key_tail),   SECTION(frame),
};

#undef SECTION

static const char STATE_MAGIC[8] = {'O', 'V', 'S', 'T', 'A', 'T', 'E', 0};

uint32_t state_size()
{
    uint32_t size = STATE_HEADER_SIZE;
    for (const StateField& f : state_fields)
        size += STATE_SECTION_HEADER_SIZE + f.length;
    return size;
}

static void put32(uint8_t* p, uint32_t value)
{
    std::memcpy(p, &value, 4);
}

static uint32_t get32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// CRC-32 of each read-only image; writable images (the save disk) count as 0.
static void disk_check(const Machine& m, uint32_t check[MAX_ROLES])
{
    for (int role = 0; role < MAX_ROLES; role++) {
        const DiskImage& image = m.images[role];
        check[role] = image.data && !image.writable ? amiga_crc32(image.data, ADF_SIZE) : 0;
    }
}

uint32_t state_save(Machine& m, uint8_t* buffer, uint32_t capacity)
{
    if (capacity < state_size())
        return 0;
    uint32_t check[MAX_ROLES];
    disk_check(m, check);
    std::memcpy(buffer, STATE_MAGIC, 8);
    put32(buffer + 8, STATE_VERSION);
    for (int role = 0; role < MAX_ROLES; role++)
        put32(buffer + 12 + 4 * role, check[role]);
    uint8_t* p = buffer + STATE_HEADER_SIZE;
    const uint8_t* record = reinterpret_cast<const uint8_t*>(&m);
    for (const StateField& f : state_fields) {
        std::memset(p, 0, 12);
        std::memcpy(p, f.name, std::strlen(f.name));
        put32(p + 12, f.length);
        std::memcpy(p + STATE_SECTION_HEADER_SIZE, record + f.offset, f.length);
        p += STATE_SECTION_HEADER_SIZE + f.length;
    }
    return (uint32_t)(p - buffer);
}

// A copy of one section's field out of the file, for checking its values.
template <typename T>
static T section_value(const uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

static bool count_fits(int32_t count, int32_t most)
{
    return count >= 0 && count <= most;
}

static bool hle_fits(const HleState& h)
{
    if (!count_fits(h.frame_depth, HLE_MAX_FRAMES) || !count_fits(h.soft_count, HLE_MAX_SOFTINTS) ||
        !count_fits(h.stub_count, HLE_MAX_STUBS))
        return false;
    if (!count_fits(h.input_queued, HLE_MAX_INPUT_EVENTS) || !count_fits(h.input_handed, h.input_queued))
        return false;
    if (!count_fits(h.assign_count, DOS_MAX_ASSIGNS) || !count_fits(h.volume_count, DOS_MAX_VOLUMES))
        return false;
    if (h.script_drive < -1 || h.script_drive > 3)
        return false;
    for (const DosHandleSlot& slot : h.handles)
        if (slot.used && slot.kind > 3 && slot.kind < 254)
            return false;
    for (int32_t i = 0; i < h.assign_count; i++)
        if (h.assigns[i].volume < 0 || h.assigns[i].volume >= h.volume_count)
            return false;
    return true;
}

// Denise indexes the frame buffer by line and field and the plane words by
// the fetch count, and offsets pixels by the display start.
static bool denise_fits(const DeniseState& d)
{
    return d.line >= 0 && d.line < DENISE_LINES && d.field <= 1 && d.lace <= 1 &&
           d.capture_field <= 1 && count_fits(d.fetch_words, DENISE_PLANE_WORDS) &&
           d.fetch_state >= -1 && d.fetch_state <= 1 && count_fits(d.display_start, 2 * 0xFC + 17) &&
           count_fits(d.scroll_adjust, 8);
}

// Values that the machine later uses as indices or counts must fit before
// anything is loaded: a state file is outside input.
static bool section_values_fit(size_t offset, const uint8_t* bytes)
{
    if (offset == offsetof(Machine, drive_role)) {
        for (int drive = 0; drive < 4; drive++) {
            int8_t role = (int8_t)bytes[drive];
            if (role < -1 || (role >= 0 && (uint32_t)role >= game_def.disk_count))
                return false;
        }
        return true;
    }
    if (offset == offsetof(Machine, key_head) || offset == offsetof(Machine, key_tail))
        return count_fits(section_value<int32_t>(bytes), KEY_RING - 1);
    if (offset == offsetof(Machine, load_count))
        return section_value<uint32_t>(bytes) <= LOAD_LOG_SIZE;
    if (offset == offsetof(Machine, copper)) {
        // The copper's beam position reaches Denise's line drawing.
        int32_t hpos = section_value<CopperState>(bytes).hpos;
        return hpos >= 0 && hpos <= 228;
    }
    if (offset == offsetof(Machine, denise))
        return denise_fits(section_value<DeniseState>(bytes));
    if (offset == offsetof(Machine, hle)) {
        // The record is large; it is checked in a static copy, not on the stack.
        static HleState loaded;
        std::memcpy(&loaded, bytes, sizeof loaded);
        return hle_fits(loaded);
    }
    return true;
}

// Between frames the chips stand where the CPU's clock is, ahead of it by
// at most an instruction's base cycles or behind by at most a line. Clocks
// far apart would have the next frame run the chips, or the CPU alone, for
// an unbounded time, so they may differ by a frame at most.
static bool clocks_fit(const uint8_t* cycles_bytes, const uint8_t* done_bytes)
{
    constexpr uint64_t FRAME_CYCLES = LINE_CYCLES * DENISE_LINES;
    uint64_t cycles = section_value<uint64_t>(cycles_bytes);
    uint64_t done = section_value<uint64_t>(done_bytes);
    return (cycles > done ? cycles - done : done - cycles) <= FRAME_CYCLES;
}

const char* state_load(Machine& m, const uint8_t* buffer, uint32_t length)
{
    if (length < STATE_HEADER_SIZE || std::memcmp(buffer, STATE_MAGIC, 8) != 0)
        return "not an Oskavelle state";
    if (get32(buffer + 8) != STATE_VERSION)
        return "written in another state format";
    uint32_t check[MAX_ROLES];
    disk_check(m, check);
    for (int role = 0; role < MAX_ROLES; role++)
        if (get32(buffer + 12 + 4 * role) != check[role])
            return "state was saved with different disk images";

    const uint8_t* sections[STATE_SECTIONS];
    const uint8_t* cycles_bytes = nullptr;
    uint32_t at = STATE_HEADER_SIZE;
    for (int i = 0; i < STATE_SECTIONS; i++) {
        const StateField& f = state_fields[i];
        if (length - at < STATE_SECTION_HEADER_SIZE)
            return "truncated or oversized";
        char name[12] = {};
        std::memcpy(name, f.name, std::strlen(f.name));
        if (std::memcmp(buffer + at, name, 12) != 0 || get32(buffer + at + 12) != f.length)
            return f.message;
        at += STATE_SECTION_HEADER_SIZE;
        if (length - at < f.length)
            return "truncated or oversized";
        sections[i] = buffer + at;
        if (!section_values_fit(f.offset, sections[i]))
            return f.unusable;
        if (f.offset == offsetof(Machine, cycles))
            cycles_bytes = sections[i];
        // The cycles section comes before done.
        if (f.offset == offsetof(Machine, done) && !clocks_fit(cycles_bytes, sections[i]))
            return f.unusable;
        at += f.length;
    }
    if (at != length)
        return "truncated or oversized";

    uint32_t calls[8][256];
    std::memcpy(calls, m.hle.calls, sizeof calls);
    uint8_t* record = reinterpret_cast<uint8_t*>(&m);
    for (int i = 0; i < STATE_SECTIONS; i++)
        std::memcpy(record + state_fields[i].offset, sections[i], state_fields[i].length);
    std::memcpy(m.hle.calls, calls, sizeof calls);
    amiga_log_restart(m);
    // Denise's line buffer is the loaded one.
    m.line_fill = 0;
    return nullptr;
}
