// Voices rendered side by side, against each voice rendered alone: the same
// samples and the same state, to the bit, on whichever path the processor
// runs (ctest runs these on every path it has; see tests/CMakeLists.txt).

#include "CoreSetups.h"
#include "VoiceLanes.h"

#include <gtest/gtest.h>

#include <array>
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
                    voice_lanes::Run runs[voiceCount];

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

TEST (VoiceLanes, TheMixAddsEachProductAsOneSampleAtATimeWould)
{
    // Gains and envelope levels as a voice has them.
    constexpr int longest = 67;
    float core[longest], envelope[longest];
    for (int i = 0; i < longest; ++i)
    {
        core[i] = (float) std::sin (0.7 * i) * 0.9f;
        envelope[i] = 1.0f - (float) i / longest;
    }

    // Every length up to a whole run and more (so every remainder after the
    // lanes' groups), at several offsets into the channels, into 1, 2 and 8
    // channels.
    for (int n = 0; n <= longest; ++n)
        for (const auto numChannels : { 1, 2, 8 })
            for (const auto offset : { 0, 1, 3 })
            {
                std::vector<std::vector<float>> buffers ((size_t) numChannels, std::vector<float> ((size_t) (offset + n + 1), 0.25f));
                std::vector<float*> channels;
                for (auto& buffer : buffers)
                    channels.push_back (buffer.data());

                voice_lanes::mix (channels.data(), numChannels, offset, core, 0.1275, envelope, n);

                for (const auto& buffer : buffers)
                    for (int i = 0; i < offset + n + 1; ++i)
                    {
                        const auto inRun = i >= offset && i < offset + n;
                        const auto expected = inRun ? 0.25f + (float) ((double) core[i - offset] * 0.1275 * (double) envelope[i - offset])
                                                    : 0.25f;
                        ASSERT_EQ (buffer[(size_t) i], expected) << "mix into " << numChannels << " channels at offset "
                                                                 << offset << ", sample " << i << " of " << n << ", "
                                                                 << voice_lanes::pathInUse() << " path";
                    }
            }
}
