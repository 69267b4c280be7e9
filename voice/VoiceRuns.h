#pragma once

// The runs of the voices for one instruction set: the kernels of
// VoiceKernels.h inlined into one function per group width and wave type,
// so that the lanes stay in registers (and, for AVX2, are compiled for AVX2
// throughout). Each instruction set is compiled in a file of its own
// (VoiceRuns*.cpp); VoiceLanes.cpp chooses among them.

#include "AmpEnvelope.h"
#include "Oscillator.h"
#include "VoiceKernels.h"

#include <algorithm>
#include <type_traits>

#if PLIMOSYNTH_VECTOR_LANES
 #define PLIMOSYNTH_WHOLE_RUN __attribute__ ((flatten))
#else
 #define PLIMOSYNTH_WHOLE_RUN
#endif

#if PLIMOSYNTH_X86_LANES
 #define PLIMOSYNTH_AVX2_LANES 1
#endif

namespace voice_runs
{
    /** Runs n samples of count voices that follow the same plan, each into its output. */
    using RunFunction = void (*) (Oscillator* const* voices, int count, float* const* outputs, int n);

    /** The next n levels of count amplitude envelopes, each into its row of levels. */
    using EnvelopeFunction = void (*) (AmpEnvelope* const* envelopes, int count, float* const* levels, int n);

    /** Adds count voices' parts to every channel (voice_lanes::mix). */
    using MixFunction = void (*) (float* const* channels, int numChannels, int offset,
                                  const voice_kernels::Part* parts, int count, int n);

    /** The runs, the amplitude envelopes and the mix of one instruction set. */
    struct InstructionSet
    {
        const char* name;
        int mostVoicesInARun; // two groups of lanes
        RunFunction run;
        EnvelopeFunction envelopes;
        MixFunction mix;
    };

    InstructionSet scalarSet();
   #if PLIMOSYNTH_VECTOR_LANES
    InstructionSet baselineSet();
   #endif
   #if PLIMOSYNTH_AVX2_LANES
    InstructionSet avx2Set();
   #endif

    /** Runs n samples of up to L::width voices that follow the same plan:
        one voice in place, more gathered into lanes and given back after. */
    template <typename L, WaveType wave>
    inline void runInLanes (Oscillator* const* voices, int count, float* const* outputs, int n)
    {
        VoiceGenerators* generators[L::width];
        float* laneOutputs[L::width];
        float unheard[Oscillator::maxRunLength];

        // Lanes beyond the voices repeat the last one, so that they work on
        // numbers a voice has; they are not given back, nor heard.
        for (int lane = 0; lane < L::width; ++lane)
        {
            generators[lane] = voices[std::min (lane, count - 1)];
            laneOutputs[lane] = lane < count ? outputs[lane] : unheard;
        }

        const auto& plan = voices[0]->getRunPlan();

        if constexpr (L::width == 1)
        {
            voice_kernels::Run<L, wave> run (*voices[0], generators, count, laneOutputs, plan);
            for (int i = 0; i < n; ++i)
                run.step (i);
        }
        else
        {
            VoiceCore<L> core;
            const auto voiceIn = [voices, count] (int lane) -> VoiceCore<lanes::Lanes<1>>& { return *voices[std::min (lane, count - 1)]; };
            core.exchange (lanes::IntoLanes<L, decltype (voiceIn)> { voiceIn });

            voice_kernels::Run<L, wave> run (core, generators, count, laneOutputs, plan);
            for (int i = 0; i < n; ++i)
                run.step (i);

            core.exchange (lanes::OutOfLanes<L, decltype (voiceIn)> { voiceIn, count });
        }
    }

    /** The parts' samples L::width at a time, between two samples at which a
        part ends: up to there the same parts go on, and after it one fewer. */
    template <typename L>
    inline void mixAt (float* const* channels, int numChannels, int offset,
                       const voice_kernels::Part* parts, int count, int n)
    {
        voice_kernels::Part going[polyphony];

        for (int i = 0; i < n;)
        {
            auto goingCount = 0;
            auto stop = n;
            for (int p = 0; p < count; ++p)
            {
                if (parts[p].length > i)
                {
                    going[goingCount++] = parts[p];
                    stop = std::min (stop, parts[p].length);
                }
            }

            const auto wholeGroups = i + (stop - i) / L::width * L::width;
            voice_kernels::addParts<L> (channels, numChannels, offset, going, goingCount, i, wholeGroups);
            voice_kernels::addParts<lanes::Lanes<1>> (channels, numChannels, offset, going, goingCount, wholeGroups, stop);
            i = stop;
        }
    }

    /** The next n levels of up to two groups' envelopes, side by side. */
    template <typename Narrow, typename Wide>
    inline void envelopesAt (AmpEnvelope* const* envelopes, int count, float* const* levels, int n)
    {
        if (count <= Narrow::width)
            AmpEnvelopeLanes<Narrow> (envelopes, count).render (levels, n);
        else
            AmpEnvelopeLanes<Wide> (envelopes, count).render (levels, n);
    }

    /** Calls Set's run of the voices' wave type on lanes L. */
    template <typename Set, typename L>
    void runOfWave (Oscillator* const* voices, int count, float* const* outputs, int n)
    {
        switch (voices[0]->getRunPlan().wave)
        {
            case WaveType::fm1:             return Set::template run<L, WaveType::fm1> (voices, count, outputs, n);
            case WaveType::pulseWave:       return Set::template run<L, WaveType::pulseWave> (voices, count, outputs, n);
            case WaveType::fm2:             return Set::template run<L, WaveType::fm2> (voices, count, outputs, n);
            case WaveType::sawtooth:        return Set::template run<L, WaveType::sawtooth> (voices, count, outputs, n);
            case WaveType::fixedPulse:      return Set::template run<L, WaveType::fixedPulse> (voices, count, outputs, n);
            case WaveType::pulseUp:         return Set::template run<L, WaveType::pulseUp> (voices, count, outputs, n);
            case WaveType::twoOpVersion2:   return Set::template run<L, WaveType::twoOpVersion2> (voices, count, outputs, n);
            case WaveType::tanOfSin:        return Set::template run<L, WaveType::tanOfSin> (voices, count, outputs, n);
            case WaveType::pulseWave2:      return Set::template run<L, WaveType::pulseWave2> (voices, count, outputs, n);
            case WaveType::fm3:             return Set::template run<L, WaveType::fm3> (voices, count, outputs, n);
            case WaveType::variOsc:         return Set::template run<L, WaveType::variOsc> (voices, count, outputs, n);
            case WaveType::variSaw:         return Set::template run<L, WaveType::variSaw> (voices, count, outputs, n);
            case WaveType::sinWithFeedback: return Set::template run<L, WaveType::sinWithFeedback> (voices, count, outputs, n);
            case WaveType::saw2:            return Set::template run<L, WaveType::saw2> (voices, count, outputs, n);
            case WaveType::sinWave:         return Set::template run<L, WaveType::sinWave> (voices, count, outputs, n);
            case WaveType::fm4:             return Set::template run<L, WaveType::fm4> (voices, count, outputs, n);
            case WaveType::fm5:             return Set::template run<L, WaveType::fm5> (voices, count, outputs, n);
            case WaveType::organ:           return Set::template run<L, WaveType::organ> (voices, count, outputs, n);
            case WaveType::fm6:             return Set::template run<L, WaveType::fm6> (voices, count, outputs, n);
            case WaveType::fm7:             return Set::template run<L, WaveType::fm7> (voices, count, outputs, n);
        }
    }

    /** Runs the voices on one group of lanes or two (Set::Narrow, Set::Wide). */
    template <typename Set>
    void runOfPlan (Oscillator* const* voices, int count, float* const* outputs, int n)
    {
        if (count <= Set::Narrow::width)
            runOfWave<Set, typename Set::Narrow> (voices, count, outputs, n);
        else
            runOfWave<Set, typename Set::Wide> (voices, count, outputs, n);
    }

    /** The lanes of one register (Narrow), and of two stepped as one (Wide)
        for more voices than one register holds: while one register's
        chains of dependent steps wait, the other's go ahead. With one lane
        to a register, voices run one at a time. */
    template <typename L>
    struct Width
    {
        using Narrow = L;
        using Wide = std::conditional_t<L::width == 1, L, lanes::Twice<L>>;

        template <typename Lanes, WaveType wave>
        PLIMOSYNTH_WHOLE_RUN static void run (Oscillator* const* voices, int count, float* const* outputs, int n)
        {
            runInLanes<Lanes, wave> (voices, count, outputs, n);
        }

        PLIMOSYNTH_WHOLE_RUN static void envelopes (AmpEnvelope* const* envelopes, int count, float* const* levels, int n)
        {
            envelopesAt<Narrow, Wide> (envelopes, count, levels, n);
        }

        PLIMOSYNTH_WHOLE_RUN static void mix (float* const* channels, int numChannels, int offset,
                                              const voice_kernels::Part* parts, int count, int n)
        {
            mixAt<Narrow> (channels, numChannels, offset, parts, count, n);
        }
    };

    template <typename Set>
    InstructionSet setOf (const char* name)
    {
        static_assert (Set::Wide::width <= polyphony, "the block driver hands on at most the synth's voices at once");
        return { name, Set::Wide::width, &runOfPlan<Set>, &Set::envelopes, &Set::mix };
    }
}
