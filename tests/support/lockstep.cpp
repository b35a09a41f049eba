/*
 * Runs one frame twice, first on a copy of the machine taking the reference path and then on the
 * machine itself, and reports the first place where the two end up apart. lockstep_frame prepares
 * the copy and runs both; first_difference then walks the results with compare, which words a
 * mismatch through describe. An empty string means equal throughout. The interpreter core is bound
 * to one machine at a time, so each run binds its own first.
 */
#include "tests/support/lockstep.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/m68k/m68k.h"
#include "core/machine/interp.h"
#include "core/machine/state.h"

namespace {

// The copy comes from malloc, so it must be released with free, not delete.
struct FreeMachine {
    void operator()(Machine* m) const { std::free(m); }
};

std::string describe(const char* what, size_t at, unsigned reference, unsigned normal)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s differs at byte %zu: reference 0x%02X, normal 0x%02X",
                  what, at, reference, normal);
    return text;
}

// The first differing byte of two records, or none.
std::string compare(const char* what, const void* reference, const void* normal, size_t length)
{
    const auto* r = static_cast<const uint8_t*>(reference);
    const auto* n = static_cast<const uint8_t*>(normal);
    if (std::memcmp(r, n, length) == 0)
        return "";
    size_t at = 0;
    // memcmp has already found a difference, so this loop stops before length.
    while (r[at] == n[at])
        at++;
    return describe(what, at, r[at], n[at]);
}

// Every state section, the unsaved results of a frame (the mixer, the disk
// marks and activity, the fatal latch) and the writable images.
std::string first_difference(const Machine& ref, const Machine& m,
                             const std::vector<std::vector<uint8_t>>& ref_images)
{
    const auto* r = reinterpret_cast<const uint8_t*>(&ref);
    const auto* n = reinterpret_cast<const uint8_t*>(&m);
    // A fatal error stops the chips wherever they stood, which the two paths
    // leave apart; what the run leaves behind is the CPU and the memory.
    bool stopped = ref.fatal && m.fatal;
    for (const StateField& f : state_fields) {
        bool kept = std::strcmp(f.name, "chip") == 0 || std::strcmp(f.name, "slow") == 0 ||
                    std::strcmp(f.name, "cpu") == 0 || std::strcmp(f.name, "cycles") == 0 ||
                    std::strcmp(f.name, "insns") == 0;
        if (stopped && !kept)
            continue;
        std::string d = compare(f.name, r + f.offset, n + f.offset, f.length);
        if (!d.empty())
            return "section " + d;
    }
    std::string d = stopped ? "" : compare("the audio mixer", &ref.audio_mix, &m.audio_mix,
                                           sizeof m.audio_mix);
    if (d.empty() && ref.disk_activity != m.disk_activity)
        d = "the disk activity count differs";
    if (d.empty() && (ref.fatal != m.fatal || std::strcmp(ref.fatal_message, m.fatal_message)))
        d = std::string("the fatal latch differs: reference \"") + ref.fatal_message +
            "\", normal \"" + m.fatal_message + "\"";
    // The loop ends at the first difference, so a later role cannot overwrite it.
    for (int role = 0; d.empty() && role < MAX_ROLES; role++) {
        if (ref.images[role].dirty != m.images[role].dirty)
            d = "the dirty mark of role " + std::to_string(role) + " differs";
        else if (m.images[role].writable)
            d = compare("a writable image", ref_images[role].data(), m.images[role].writable,
                        ADF_SIZE);
    }
    return d;
}

} // namespace

int lockstep_frame(Machine& m, std::string& difference)
{
    std::unique_ptr<Machine, FreeMachine> ref(static_cast<Machine*>(std::malloc(sizeof(Machine))));
    if (!ref)
        throw std::bad_alloc();
    // A byte copy also copies the pointers. The log and the writable images are redirected below,
    // so that the reference run cannot write into the images of m before the normal run starts
    // from them.
    std::memcpy(ref.get(), &m, sizeof(Machine));
    ref->log = nullptr;
    ref->sched_reference = 1;
    // Roles without a writable image keep an empty entry here, and the copy goes on sharing their
    // data pointer with m.
    std::vector<std::vector<uint8_t>> ref_images(MAX_ROLES);
    for (int role = 0; role < MAX_ROLES; role++) {
        if (!m.images[role].writable)
            continue;
        ref_images[role].assign(m.images[role].writable, m.images[role].writable + ADF_SIZE);
        ref->images[role].data = ref->images[role].writable = ref_images[role].data();
    }
    // CACR lives in the core, not in the machine: both runs start from it.
    unsigned cacr = m68k_get_reg(M68K_REG_CACR);
    interp_bind(*ref);
    int ref_result = amiga_run_frame(*ref);
    // The reference run may have changed CACR, so it is put back before the normal run.
    m68k_set_reg(M68K_REG_CACR, cacr);
    // Running m last leaves the core bound to it and not to the copy, which is freed on return.
    interp_bind(m);
    int result = amiga_run_frame(m);
    difference = first_difference(*ref, m, ref_images);
    if (difference.empty() && ref_result != result)
        difference = "the frame's result differs";
    return result;
}
