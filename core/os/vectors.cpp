// The vector tables by page of the reserved range, the call of a vector
// through its row, and the walk that proves every row reachable through the
// jump table that the system image lays out.
#include "core/os/vectors.h"

#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/structs.h"


// Resources and devices that a program may name but this system does not
// build: every call to them is refused.
static const HleVectorTable refused[] = {
    {"potgo.resource", HLE_PAGE_RESOURCE + 0, 0, 0, {}},
    {"ciaa.resource", HLE_PAGE_RESOURCE + 1, 0, 0, {}},
    {"ciab.resource", HLE_PAGE_RESOURCE + 2, 0, 0, {}},
    {"timer.device", HLE_PAGE_RESOURCE + 3, 0, 0, {}},
    {"keyboard.device", HLE_PAGE_RESOURCE + 4, 0, 0, {}},
    {"utility.library", HLE_PAGE_RESOURCE + 5, 0, 0, {}},
    {"disk.resource", HLE_PAGE_RESOURCE + 6, 0, 0, {}},
};

static const HleVectorTable* const built[] = {
    &hle_exec_vectors,   &hle_gfx_vectors,       &hle_td_vectors,
    &hle_input_vectors,  &hle_intuition_vectors, &hle_dos_vectors,
    &hle_layers_vectors, &hle_audio_vectors,     &hle_expansion_vectors,
};

const HleVectorTable* hle_vector_table(uint32_t page)
{
    for (const HleVectorTable* table : built)
        if (table->page == page)
            return table;
    for (const HleVectorTable& table : refused)
        if (table.page == page)
            return &table;
    return nullptr;
}

const HleVector* hle_vector(const HleVectorTable& table, uint32_t lvo)
{
    for (const HleVector& vector : table.vectors)
        if (vector.lvo == lvo)
            return &vector;
    return nullptr;
}

int hle_vector_call(Machine& m, uint32_t page, uint32_t lvo)
{
    const HleVectorTable* table = hle_vector_table(page);
    const HleVector* vector = table ? hle_vector(*table, lvo) : nullptr;
    if (!vector || vector->handler == HLE_UNPROVIDED)
        return -1;
    return vector->handler(m);
}

// Reachable: a whole slot within lib_NegSize as the image holds it, a JMP
// to the vector's own entry. Read as the CPU reads it, so that exec's slots
// below slow RAM count only where the memory map answers them.
const HleVector* hle_vector_unreachable(Machine& m, const HleVectorTable& table)
{
    for (const HleVector& vector : table.vectors) {
        uint32_t slot = table.base - vector.lvo;
        bool reachable = vector.lvo > 0 && vector.lvo % 6 == 0 &&
                         vector.lvo <= hle_r16(m, table.base + LIB_NEGSIZE) &&
                         hle_r16(m, slot) == JMP_ABSOLUTE &&
                         hle_r32(m, slot + 2) == hle_vector_entry(table.page, vector.lvo);
        if (!reachable)
            return &vector;
    }
    return nullptr;
}

bool hle_exec_low_slot(uint32_t address, uint8_t& byte)
{
    uint32_t depth = HLE_EXEC_BASE - address; // bytes below ExecBase
    if (address >= SLOW_BASE || depth > hle_exec_vectors.negsize)
        return false;
    uint32_t lvo = (depth + 5) / 6 * 6;
    uint32_t target = hle_vector_entry(HLE_PAGE_EXEC, lvo);
    const uint8_t slot[6] = {JMP_ABSOLUTE >> 8, JMP_ABSOLUTE & 0xFF, (uint8_t)(target >> 24),
                             (uint8_t)(target >> 16), (uint8_t)(target >> 8), (uint8_t)target};
    byte = slot[lvo - depth];
    return true;
}
