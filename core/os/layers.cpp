// layers.library (page 6 of the reserved range): only InstallClipRegion.
// The drawing vectors read a layer's clip region at every call, so
// installing one is all that clipping needs.
#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/build.h"

constexpr uint32_t LAYERS_NAME = 0xC04A20;
constexpr uint32_t LR_CLIPREGION = 126; // Layer's ClipRegion
constexpr uint32_t LVO_INSTALL_CLIP_REGION = 174;

int hle_layers_call(Machine& m, uint32_t lvo)
{
    if (lvo != LVO_INSTALL_CLIP_REGION)
        return -1;
    uint32_t field = m.cpu.a[0] + LR_CLIPREGION;
    m.cpu.d[0] = hle_r32(m, field);
    hle_w32(m, field, m.cpu.a[1]);
    return 0;
}

void hle_layers_build(Machine& m)
{
    hle_string(m, LAYERS_NAME, "layers.library");
    hle_build_library(m, {HLE_LAYERS_BASE, HLE_PAGE_LAYERS, 174, 34, 9, 34, 0, LAYERS_NAME});
    hle_add_tail(m, EXEC_LIBLIST, HLE_LAYERS_BASE);
}
