#pragma once

#include "AmpEnvelope.h"
#include "Oscillator.h"
#include "VoiceKernels.h"

/** Renders voices side by side: between two MIDI events every sounding voice
    runs the same type's steps on its own state, so voices whose runs follow
    the same plan share the kernels, one voice to a lane, as many lanes as
    the processor's registers hold doubles. Each voice's samples are the
    ones it would give alone, to the bit. */
namespace voice_lanes
{
    /** One core's next samples: length of them (at most
        Oscillator::maxRunLength) into out. */
    struct CoreSamples
    {
        Oscillator* core;
        float* out;
        int length;
    };

    /** Renders up to polyphony cores' samples; the cores that follow the
        same plan run side by side, and one whose samples end first leaves
        the lanes there. */
    void render (const CoreSamples* cores, int count);

    /** Renders one core's samples alone, in a single lane. */
    void renderAlone (Oscillator& core, float* out, int n);

    /** Moves a silent core on by one sample whose plan allows a step of its
        state alone (RunPlan::silentStepMovesStateOnly). */
    void stepSilently (Oscillator& core);

    /** The next n levels of each of the amplitude envelopes, side by side. */
    void envelopes (AmpEnvelope* const* envelopes, int count, float* const* levels, int n);

    using Part = voice_kernels::Part;

    /** Adds the voices' parts (core x gain x envelope, sample by sample) to
        every channel from the offset on, at each sample in the parts' order:
        the sums of adding one voice after the other. n is the longest part. */
    void mix (float* const* channels, int numChannels, int offset, const Part* parts, int count, int n);

    /** The instructions the voices run on: "avx2" where the processor has
        AVX2 (four voices to a register), else "baseline" (the compiler's
        vectors on the instruction set every processor of the kind has: four
        voices in two SSE2 registers on x86-64), or "scalar" (one voice at a
        time) where the compiler has no vectors. The environment variable
        PLIMOSYNTH_PATH, set to one of the narrower names, chooses it, to
        compare the paths. */
    const char* pathInUse();
}
