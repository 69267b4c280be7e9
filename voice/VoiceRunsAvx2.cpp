#include "VoiceRuns.h"

#if PLIMOSYNTH_AVX2_LANES
namespace voice_runs
{
namespace
{
    // Everything a run calls is inlined into it and so compiled for AVX2
    // too: a helper left out of line would be compiled for the baseline and
    // handed AVX2 vectors under another calling convention. The test
    // command checks that this file defines no function but these.
    struct Avx2
    {
        using Narrow = lanes::Avx2Lanes;
        using Wide = lanes::Twice<Narrow>;

        template <typename Lanes, WaveType wave>
        __attribute__ ((target ("avx2"), flatten))
        static void run (Oscillator* const* voices, int count, float* const* outputs, int n)
        {
            runInLanes<Lanes, wave> (voices, count, outputs, n);
        }

        __attribute__ ((target ("avx2"), flatten))
        static void envelopes (AmpEnvelope* const* envelopes, int count, float* const* levels, int n)
        {
            envelopesAt<Narrow, Wide> (envelopes, count, levels, n);
        }

        __attribute__ ((target ("avx2"), flatten))
        static void mix (float* const* channels, int numChannels, int offset,
                         const voice_kernels::Part* parts, int count, int n)
        {
            mixAt<Narrow> (channels, numChannels, offset, parts, count, n);
        }
    };
}

InstructionSet avx2Set()
{
    return setOf<Avx2> ("avx2");
}
}
#endif
