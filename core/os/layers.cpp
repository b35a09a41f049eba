// layers.library (page 6 of the reserved range): only InstallClipRegion.
// The drawing vectors read a layer's clip region at every call, so
// installing one is all that clipping needs.
#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/structs.h"
#include "core/os/vectors.h"
#include "core/os/build.h"

constexpr uint32_t LAYERS_NAME = 0xC04A20;
constexpr uint32_t LR_CLIPREGION = 126; // Layer's ClipRegion

static void install_clip_region(Machine& m)
{
    uint32_t field = m.cpu.a[0] + LR_CLIPREGION;
    m.cpu.d[0] = hle_r32(m, field);
    hle_w32(m, field, m.cpu.a[1]);
}

static const HleVector layers_vectors[] = {
    {174, "InstallClipRegion", hle_done<install_clip_region>},
};

const HleVectorTable hle_layers_vectors = {"layers.library", HLE_PAGE_LAYERS, HLE_LAYERS_BASE, 174,
                                           layers_vectors};

void hle_layers_build(Machine& m)
{
    hle_build_library(m, {hle_layers_vectors, 34, NT_LIBRARY, 34, 0, LAYERS_NAME});
    hle_add_tail(m, EXEC_LIBLIST, HLE_LAYERS_BASE);
}
