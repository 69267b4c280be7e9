// Voices rendered side by side, against each voice rendered alone: the same
// samples and the same state, to the bit, on whichever path the processor
// runs (ctest runs these on every path it has; see tests/CMakeLists.txt),
// and every instruction set this machine has, called in one process.

#include "CoreSetups.h"
#include "VoiceLanes.h"
#include "VoiceRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using namespace core_setups;

namespace
{
    constexpr int voiceCount = 7;

    /** Seven voices of one setup in different places of their notes: other
        pitches and velocities, one still in its attack ramp, one let go, one
        with the note-start Detune, and the last with a bass cut, so that its
        plan differs from the others'. */
    std::vector<Oscillator> voicesOf (const CoreSetup& setup)
    {
        std::vector<Oscillator> voices;
        for (int v = 0; v < voiceCount; ++v)
        {
            auto voiceSetup = setup;
            voiceSetup.bassoff = v == voiceCount - 1 ? 0.5f : setup.bassoff;
            auto core = sounding (voiceSetup);
            core.noteNumber = 40 + 7 * v;
            core.frequency = 110.0f * (float) (v + 1) * 0.73f;
            core.velocity = 0.3f + 0.1f * (float) v;
            core.detune = v == 3 ? 1.0f : 1.03f;
            core.settingsChanged();

            float ignored[Oscillator::maxRunLength];
            for (int run = 0; run < v * 9; ++run)
                core.render (ignored, Oscillator::maxRunLength);

            if (v == 2)
                core.filterEnvelope.gateOff();

            voices.push_back (core);
        }
        return voices;
    }

    bool sameSamples (const float* a, const float* b, int n)
    {
        return std::memcmp (a, b, (size_t) n * sizeof (float)) == 0;
    }
}

TEST (VoiceLanes, EveryVoiceSideBySideGivesTheBitsItGivesAlone)
{
    // Runs of different lengths: voices leave the lanes in the middle of a run.
    const std::array<std::array<int, voiceCount>, 4> lengthsOfRuns { { { 64, 17, 64, 1, 40, 64, 5 },
                                                                       { 64, 64, 64, 64, 64, 64, 64 },
                                                                       { 3, 64, 2, 64, 64, 33, 64 },
                                                                       { 1, 1, 1, 1, 1, 1, 1 } } };

    for (const auto wave : everyWave())
        for (const auto filter : everyToneFilter())
            for (const auto depth : { EnvelopeDepth::off, EnvelopeDepth::amount })
            {
                const CoreSetup setup { wave, filter, 0.2f, depth, 0.0f };
                auto together = voicesOf (setup), alone = voicesOf (setup);

                for (const auto& lengths : lengthsOfRuns)
                {
                    float outTogether[voiceCount][Oscillator::maxRunLength];
                    float outAlone[voiceCount][Oscillator::maxRunLength];
                    voice_lanes::CoreSamples runs[voiceCount];

                    for (int v = 0; v < voiceCount; ++v)
                    {
                        runs[v] = { &together[(size_t) v], outTogether[v], lengths[(size_t) v] };
                        voice_lanes::renderAlone (alone[(size_t) v], outAlone[v], lengths[(size_t) v]);
                    }

                    voice_lanes::render (runs, voiceCount);

                    for (int v = 0; v < voiceCount; ++v)
                    {
                        ASSERT_TRUE (sameSamples (outTogether[v], outAlone[v], lengths[(size_t) v]))
                            << setup.describe() << ", voice " << v << ", " << voice_lanes::pathInUse() << " path";
                        ASSERT_TRUE (sameBits (carried (together[(size_t) v]), carried (alone[(size_t) v])))
                            << setup.describe() << ", voice " << v << ", " << voice_lanes::pathInUse() << " path";
                    }
                }
            }
}

TEST (VoiceLanes, TheMixAddsTheVoicesInTheirOrderAsOneAfterTheOtherWould)
{
    // Cores, gains and envelope levels as voices have them; the voices end at
    // different samples (a whole run, within a group of lanes, after one
    // sample as a voice without a note does, after none); more voices than
    // one call mixes.
    constexpr int longest = 67;
    const std::vector<int> lengths { longest, 13, 1, longest, 0, 66, 30, 4, longest, 9 };
    std::vector<std::vector<float>> cores, envelopes;
    std::vector<voice_lanes::Part> parts;
    for (size_t v = 0; v < lengths.size(); ++v)
    {
        cores.emplace_back();
        envelopes.emplace_back();
        for (int i = 0; i < longest; ++i)
        {
            cores.back().push_back ((float) std::sin (0.7 * i + (double) v) * 0.9f);
            envelopes.back().push_back (1.0f - (float) i / longest / (float) (v + 1));
        }
        parts.push_back ({ cores.back().data(), envelopes.back().data(), 0.1275 + 0.01 * (double) v, lengths[v] });
    }

    // Every number of voices and samples (so every remainder after the lanes'
    // groups), at several offsets into the channels, into 1, 2, 3 and 8 channels.
    for (size_t count = 1; count <= parts.size(); ++count)
        for (int n = 0; n <= longest; ++n)
            for (const auto numChannels : { 1, 2, 3, 8 })
                for (const auto offset : { 0, 1, 3 })
                {
                    std::vector<std::vector<float>> buffers;
                    std::vector<float*> channels;
                    for (int c = 0; c < numChannels; ++c)
                        buffers.emplace_back ((size_t) (offset + n + 1), 0.25f + 0.125f * (float) c);
                    for (auto& buffer : buffers)
                        channels.push_back (buffer.data());

                    std::vector<voice_lanes::Part> some (parts.begin(), parts.begin() + (long) count);
                    for (auto& part : some)
                        part.length = std::min (part.length, n);

                    voice_lanes::mix (channels.data(), numChannels, offset, some.data(), (int) count, n);

                    for (int c = 0; c < numChannels; ++c)
                        for (int i = 0; i < offset + n + 1; ++i)
                        {
                            auto expected = 0.25f + 0.125f * (float) c;
                            for (const auto& part : some)
                                if (i >= offset && i - offset < part.length)
                                    expected += (float) ((double) part.core[i - offset] * part.gain * (double) part.envelope[i - offset]);

                            ASSERT_EQ (buffers[(size_t) c][(size_t) i], expected)
                                << count << " voices into " << numChannels << " channels at offset " << offset << ", sample " << i
                                << " of " << n << ", " << voice_lanes::pathInUse() << " path";
                        }
                }
}

TEST (VoiceLanes, AmplitudeEnvelopesSideBySideGiveTheLevelsEachGivesAlone)
{
    // Up to nine voices (more than two groups of lanes), each in another
    // stage: attacks and decays that end within a run, a held sustain, a
    // release that reaches silence, a fade after a let-go above the sustain,
    // a voice without a note.
    constexpr int most = 9;
    const AmpEnvelope::Parameters settings[most] { { 0.0005f, 0.001f, 0.5f, 0.002f }, { 0.01f, 0.05f, 0.3f, 0.02f },
                                                   { 0.0f, 0.0005f, 0.0f, 0.01f },    { 0.002f, 0.0f, 1.0f, 0.001f },
                                                   { 0.0001f, 0.01f, 0.001f, 0.0008f }, { 0.05f, 0.1f, 0.7f, 0.5f },
                                                   { 0.001f, 0.002f, 0.2f, 0.0003f }, { 0.0f, 0.0f, 0.9f, 0.0f },
                                                   { 0.003f, 0.004f, 0.6f, 0.005f } };
    const int letGoAfter[most] { 30, -1, 5, 100, 2, -1, 0, 64, -2 }; // -1 held, -2 never played

    for (int count = 2; count <= most; ++count)
    {
        std::vector<AmpEnvelope> together ((size_t) count), alone;
        for (int v = 0; v < count; ++v)
        {
            auto& envelope = together[(size_t) v];
            envelope.setSampleRate (44100.0);
            envelope.setParameters (settings[v]);
            if (letGoAfter[v] != -2)
                envelope.noteOn();
        }
        alone = together;

        std::vector<AmpEnvelope*> envelopes;
        for (auto& envelope : together)
            envelopes.push_back (&envelope);

        for (int block = 0; block < 12; ++block)
        {
            const auto n = block % 3 == 0 ? 1 : Oscillator::maxRunLength - 5 * block;
            float levels[most][Oscillator::maxRunLength];
            float* rows[most];
            for (int v = 0; v < count; ++v)
            {
                rows[v] = levels[v];
                if (block * 64 >= letGoAfter[v] && letGoAfter[v] >= 0 && together[(size_t) v].getStage() != AmpEnvelope::Stage::release)
                {
                    together[(size_t) v].noteOff();
                    alone[(size_t) v].noteOff();
                }
            }

            voice_lanes::envelopes (envelopes.data(), count, rows, n);

            for (int v = 0; v < count; ++v)
                for (int i = 0; i < n; ++i)
                {
                    const auto expected = alone[(size_t) v].getNextSample();
                    ASSERT_TRUE (sameSamples (&expected, &levels[v][i], 1))
                        << count << " voices, voice " << v << ", block " << block << ", sample " << i << ": "
                        << levels[v][i] << " against " << expected << ", " << voice_lanes::pathInUse() << " path";
                }
        }
    }
}

namespace
{
    std::vector<voice_runs::InstructionSet> everyInstructionSetHere()
    {
        std::vector<voice_runs::InstructionSet> sets { voice_runs::scalarSet() };
       #if PLIMOSYNTH_VECTOR_LANES
        sets.push_back (voice_runs::baselineSet());
       #endif
       #if PLIMOSYNTH_AVX2_LANES
        if (__builtin_cpu_supports ("avx2"))
            sets.push_back (voice_runs::avx2Set());
       #endif
        return sets;
    }
}

TEST (VoiceLanes, EveryInstructionSetGivesTheBitsOfOneVoiceAloneInOneProcess)
{
    const auto sets = everyInstructionSetHere();
    constexpr int n = 61;

    for (const auto& set : sets)
    {
        // The widest group the set runs, of voices that share their plan.
        const auto count = std::min (voiceCount - 1, set.mostVoicesInARun);

        for (const auto wave : everyWave())
            for (const auto filter : everyToneFilter())
            {
                const CoreSetup setup { wave, filter, 0.2f, EnvelopeDepth::amount, 0.0f };
                auto together = voicesOf (setup), alone = voicesOf (setup);
                Oscillator* voices[voiceCount];
                float outTogether[voiceCount][n], outAlone[voiceCount][n];
                float* outputs[voiceCount];

                for (int v = 0; v < count; ++v)
                {
                    voices[v] = &together[(size_t) v];
                    voices[v]->prepareRun();
                    outputs[v] = outTogether[v];
                    voice_lanes::renderAlone (alone[(size_t) v], outAlone[v], n);
                }

                set.run (voices, count, outputs, n);

                for (int v = 0; v < count; ++v)
                {
                    ASSERT_TRUE (sameSamples (outTogether[v], outAlone[v], n)) << setup.describe() << ", voice " << v << ", " << set.name;
                    ASSERT_TRUE (sameBits (carried (together[(size_t) v]), carried (alone[(size_t) v])))
                        << setup.describe() << ", voice " << v << ", " << set.name;
                }
            }

        // The mix, over an odd length at offsets into 1, 2 and 8 channels.
        std::vector<std::vector<float>> cores, levels;
        std::vector<voice_lanes::Part> parts;
        for (int v = 0; v < 5; ++v)
        {
            cores.emplace_back();
            levels.emplace_back();
            for (int i = 0; i < n; ++i)
            {
                cores.back().push_back ((float) std::sin (0.37 * i + v) * 0.8f);
                levels.back().push_back (0.9f - 0.01f * (float) (i + v));
            }
            parts.push_back ({ cores.back().data(), levels.back().data(), 0.15 + 0.02 * v, n - 7 * v });
        }

        for (const auto numChannels : { 1, 2, 8 })
            for (const auto offset : { 0, 5 })
            {
                std::vector<std::vector<float>> ours ((size_t) numChannels, std::vector<float> ((size_t) (offset + n), 0.125f));
                auto scalar = ours;
                std::vector<float*> oursPointers, scalarPointers;
                for (int c = 0; c < numChannels; ++c)
                {
                    oursPointers.push_back (ours[(size_t) c].data());
                    scalarPointers.push_back (scalar[(size_t) c].data());
                }

                set.mix (oursPointers.data(), numChannels, offset, parts.data(), (int) parts.size(), n);
                sets[0].mix (scalarPointers.data(), numChannels, offset, parts.data(), (int) parts.size(), n);

                for (int c = 0; c < numChannels; ++c)
                    ASSERT_TRUE (sameSamples (ours[(size_t) c].data(), scalar[(size_t) c].data(), offset + n))
                        << set.name << ", " << numChannels << " channels, offset " << offset;
            }
    }
}
