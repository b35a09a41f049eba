// The crossfeed is Bauer's stereophonic-to-binaural filter (bs2b) for a
// cut frequency of 700 Hz and a feed level of 4.5 dB at 48,000 Hz: each
// side is the other side low-passed plus itself with its highs boosted.
#include "sdl/stereo.h"

#include "core/machine/paula.h"

// The filter of sdl_stereo_mix.
struct StereoState {
    double a0_lo, b1_lo;        // low-pass coefficients
    double a0_hi, a1_hi, b1_hi; // high-boost coefficients
    double gain;                // output gain
    double asis[2];             // the previous input frame (left, right)
    double lo[2];               // low-pass filter state (left, right)
    double hi[2];               // high-boost filter state (left, right)
    int32_t ready;              // the coefficients have been filled
    int32_t primed;             // the filter states are in use; cleared by the original mix
};

// With L = 4.5: GB_lo = -5L/6 - 3, GB_hi = L/6 - 3, G_lo = 10^(GB_lo/20),
// G_hi = 1 - 10^(GB_hi/20), Fc_hi = 700 * 2^((GB_lo - 20 log10 G_hi) / 12);
// x = e^(-2 pi 700 / 48000) gives b1_lo = x and a0_lo = G_lo (1 - x);
// x = e^(-2 pi Fc_hi / 48000) gives b1_hi = x, a0_hi = 1 - G_hi (1 - x),
// a1_hi = -x; gain = 1 / (1 - G_hi + G_lo).
constexpr double STEREO_A0_LO = 0.040252368159273924;
constexpr double STEREO_B1_LO = 0.9124428864011084;
constexpr double STEREO_A0_HI = 0.9721383503893737;
constexpr double STEREO_A1_HI = -0.8779114208568993;
constexpr double STEREO_B1_HI = 0.8779114208568993;
constexpr double STEREO_GAIN = 0.812005663461717;

static StereoState stereo;
static int16_t stereo_out[STEREO_MAX * 2];

static int16_t sample_of(double value)
{
    if (value > 32767.0)
        return 32767;
    if (value < -32768.0)
        return -32768;
    return (int16_t)value;
}

const int16_t* sdl_stereo_mix(const AudioFrame* frames, int n, int modern)
{
    if (!modern) {
        stereo.primed = 0;
        static_assert(sizeof(AudioFrame) == 4, "an AudioFrame is one interleaved sample pair");
        return reinterpret_cast<const int16_t*>(frames);
    }
    if (!stereo.ready) {
        stereo.a0_lo = STEREO_A0_LO;
        stereo.b1_lo = STEREO_B1_LO;
        stereo.a0_hi = STEREO_A0_HI;
        stereo.a1_hi = STEREO_A1_HI;
        stereo.b1_hi = STEREO_B1_HI;
        stereo.gain = STEREO_GAIN;
        stereo.ready = 1;
    }
    if (!stereo.primed) {
        stereo.primed = 1;
        for (int c = 0; c < 2; c++)
            stereo.asis[c] = stereo.lo[c] = stereo.hi[c] = 0.0;
    }
    for (int i = 0; i < n; i++) {
        const double x[2] = {(double)frames[i].left, (double)frames[i].right};
        for (int c = 0; c < 2; c++) {
            stereo.lo[c] = stereo.a0_lo * x[c] + stereo.b1_lo * stereo.lo[c];
            stereo.hi[c] = stereo.a0_hi * x[c] + stereo.a1_hi * stereo.asis[c] + stereo.b1_hi * stereo.hi[c];
            stereo.asis[c] = x[c];
        }
        stereo_out[2 * i] = sample_of((stereo.hi[0] + stereo.lo[1]) * stereo.gain);
        stereo_out[2 * i + 1] = sample_of((stereo.hi[1] + stereo.lo[0]) * stereo.gain);
    }
    return stereo_out;
}
