#pragma once

#include "Oscillator.h"

/** Renders voices side by side: between two MIDI events every sounding voice
    runs the same type's steps on its own state, so voices whose runs follow
    the same plan share the kernels, one voice to a lane, as many lanes as
    the processor's registers hold doubles. Each voice's samples are the
    ones it would give alone, to the bit. */
namespace voice_lanes
{
    /** One voice's next samples: length of them (at most
        Oscillator::maxRunLength) into out. */
    struct Run
    {
        Oscillator* core;
        float* out;
        int length;
    };

    /** Renders every run; a run may end before the others, its voice then
        leaves the lanes. */
    void render (const Run* runs, int count);

    /** Renders one voice's run alone, in a single lane. */
    void renderAlone (Oscillator& core, float* out, int n);

    /** Adds core x gain x envelope, sample by sample, to every channel from
        the offset on: the voice's part of the output. */
    void mix (float* const* channels, int numChannels, int offset,
              const float* core, double gain, const float* envelope, int n);

    /** The instructions the voices run on: "avx2" where the processor has
        AVX2 (four voices to a register), else "baseline" (the compiler's
        vectors on the instruction set every processor of the kind has: four
        voices in two SSE2 registers on x86-64), or "scalar" (one voice at a
        time) where the compiler has no vectors. The environment variable
        PLIMOSYNTH_PATH, set to one of the narrower names, chooses it, to
        compare the paths. */
    const char* pathInUse();
}
