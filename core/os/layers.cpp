// layers.library (page 6 of the reserved range). No vector is answered yet.
#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/build.h"

constexpr uint32_t LAYERS_NAME = 0xC04A20;

int hle_layers_call(Machine&, uint32_t)
{
    return -1;
}

void hle_layers_build(Machine& m)
{
    hle_string(m, LAYERS_NAME, "layers.library");
    hle_build_library(m, {HLE_LAYERS_BASE, HLE_PAGE_LAYERS, 174, 34, 9, 34, 0, LAYERS_NAME});
    hle_add_tail(m, EXEC_LIBLIST, HLE_LAYERS_BASE);
}
