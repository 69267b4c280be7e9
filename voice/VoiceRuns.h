#pragma once

// The runs of the voices for one instruction set: the kernels of
// VoiceKernels.h inlined into one function per group width, type and tone
// filter, so that the lanes stay in registers (and, for AVX2, are compiled
// for AVX2 throughout). Each instruction set is compiled in a file of its
// own (VoiceRuns*.cpp); VoiceLanes.cpp chooses among them.

#include "AmpEnvelope.h"
#include "VoiceKernels.h"

#include <algorithm>
#include <array>
#include <utility>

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
    using GroupFunction = void (*) (Oscillator* const* voices, int count, float* const* outputs, int n);
    using GroupTable = std::array<std::array<GroupFunction, toneFilterNames.size()>, waveTypeNames.size()>;

    /** For one group of lanes and two, each type and tone filter, its run. */
    using RunTable = std::array<GroupTable, 2>;

    using MixFunction = void (*) (float* const* channels, int numChannels, int offset,
                                  const voice_kernels::Part* parts, int count, int n);

    using EnvelopeFunction = void (*) (AmpEnvelope* const* envelopes, int count, float* const* levels, int n);

    /** The runs, the amplitude envelopes and the mix of one instruction set. */
    struct InstructionSet
    {
        const char* name;
        int width; // of one group of lanes
        RunTable runs;
        EnvelopeFunction envelopes; // of up to two groups' voices
        MixFunction mix;
    };

    InstructionSet scalarSet();
   #if PLIMOSYNTH_VECTOR_LANES
    InstructionSet baselineSet();
   #endif
   #if PLIMOSYNTH_AVX2_LANES
    InstructionSet avx2Set();
   #endif

    /** Runs n samples of up to L::width voices that share their plan: one
        voice in place, more gathered into lanes and given back after. */
    template <typename L, WaveType wave, ToneFilter tone>
    inline void runGroup (Oscillator* const* voices, int count, float* const* outputs, int n)
    {
        voice_kernels::Group<L> group;
        group.count = count;
        float unheard[Oscillator::maxRunLength];

        // Lanes beyond the voices repeat the last one, so that they work on
        // numbers a voice has; they are not given back, nor heard.
        for (int lane = 0; lane < L::width; ++lane)
        {
            group.voices[lane] = voices[std::min (lane, count - 1)];
            group.outputs[lane] = lane < count ? outputs[lane] : unheard;
        }

        const auto& plan = voices[0]->getRunPlan();

        if constexpr (L::width == 1)
        {
            group.core = voices[0];
            voice_kernels::runGroup<L, wave, tone> (group, n, plan);
        }
        else
        {
            VoiceCore<L> core;
            group.core = &core;

            const auto voiceIn = [&group] (int lane) -> VoiceCore<lanes::Lanes<1>>& { return *group.voices[lane]; };
            core.exchange (lanes::IntoLanes<L, decltype (voiceIn)> { voiceIn });

            voice_kernels::runGroup<L, wave, tone> (group, n, plan);

            core.exchange (lanes::OutOfLanes<L, decltype (voiceIn)> { voiceIn, count });
        }
    }

    /** Most parts mixed in one call. */
    constexpr int mostParts = 8;

    /** The parts' samples L::width at a time, between two samples at which a
        part ends: up to there the same parts go on, and after it one fewer. */
    template <typename L>
    inline void mixAt (float* const* channels, int numChannels, int offset,
                       const voice_kernels::Part* parts, int count, int n)
    {
        voice_kernels::Part going[mostParts];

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

    /** The lanes of one register (Narrow), and of two stepped as one (Wide)
        for more voices than one register holds: while one register's
        chains of dependent steps wait, the other's go ahead. */
    template <typename L>
    struct Width
    {
        using Narrow = L;
        using Wide = lanes::Twice<L>;

        template <typename Lanes, WaveType wave, ToneFilter tone>
        PLIMOSYNTH_WHOLE_RUN static void run (Oscillator* const* voices, int count, float* const* outputs, int n)
        {
            runGroup<Lanes, wave, tone> (voices, count, outputs, n);
        }

        PLIMOSYNTH_WHOLE_RUN static void envelopes (AmpEnvelope* const* envelopes, int count, float* const* levels, int n)
        {
            envelopesAt<Narrow, Wide> (envelopes, count, levels, n);
        }

        PLIMOSYNTH_WHOLE_RUN static void mix (float* const* channels, int numChannels, int offset,
                                              const voice_kernels::Part* parts, int count, int n)
        {
            mixAt<L> (channels, numChannels, offset, parts, count, n);
        }
    };

    template <typename Kind, typename Lanes, size_t... waves>
    GroupTable tableOf (std::index_sequence<waves...>)
    {
        return { { { &Kind::template run<Lanes, (WaveType) waves, ToneFilter::rozezAruv>,
                     &Kind::template run<Lanes, (WaveType) waves, ToneFilter::smoothZorpa>,
                     &Kind::template run<Lanes, (WaveType) waves, ToneFilter::none> }... } };
    }

    template <typename Kind>
    RunTable tableOf()
    {
        constexpr auto waves = std::make_index_sequence<waveTypeNames.size()>();
        return { tableOf<Kind, typename Kind::Narrow> (waves), tableOf<Kind, typename Kind::Wide> (waves) };
    }

    template <typename Kind>
    InstructionSet setOf (const char* name)
    {
        return { name, Kind::Narrow::width, tableOf<Kind>(), &Kind::envelopes, &Kind::mix };
    }
}
