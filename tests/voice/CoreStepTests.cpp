// The synthesis core's runs and its silent step, against the one-sample step
// that the sound is defined by.

#include "CoreSetups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace core_setups;

// Regression: "sin wave" through a tone filter that follows the filter
// envelope stepped its filter envelope twice per sample.
TEST (CoreSteps, EveryTypeAndToneFilterStepsTheFilterEnvelopeOncePerSample)
{
    for (const auto wave : everyWave())
    {
        for (const auto filter : everyToneFilter())
        {
            for (const auto depth : { EnvelopeDepth::off, EnvelopeDepth::amount, EnvelopeDepth::velocity })
            {
                const CoreSetup setup { wave, filter, 0.2f, depth, 0.0f };
                auto core = sounding (setup);

                CurveEnvelope alone;
                alone.setAttackSamples (core.filtAttack * 5.0f * 44100.0f);
                alone.setDecaySamples (core.filtDecay * 5.0f * 44100.0f);
                alone.setReleaseSamples (core.filtRelease * 44100.0f);
                alone.setSustainLevel (core.filtSustain);
                alone.setAttackTargetRatio (core.filtAttackShape / 10.0f);
                alone.setReleaseTargetRatio (core.filtDecayShape * 100.0f);
                alone.gateOn();

                // Runs of several lengths take the envelope through attack and decay.
                float out[Oscillator::maxRunLength];
                for (const auto length : { 1, 7, 64, 64, 3, 64, 64, 64, 64 })
                {
                    core.render (out, length);
                    for (int i = 0; i < length; ++i)
                        alone.step();
                    ASSERT_EQ (core.filterEnvelope.getLevel(), alone.getLevel()) << setup.describe();
                    ASSERT_EQ (core.filterEnvelope.getState(), alone.getState()) << setup.describe();
                }
            }
        }
    }
}

TEST (CoreSteps, TheSilentStepLeavesTheCoreAsAFullStepWould)
{
    for (const auto wave : everyWave())
        for (const auto filter : everyToneFilter())
            for (const auto cutoff : { 0.5f, 0.99f, 1.0f })
                for (const auto depth : { EnvelopeDepth::off, EnvelopeDepth::amount })
                    for (const auto bassoff : { 0.0f, 0.5f })
                    {
                        const CoreSetup setup { wave, filter, cutoff, depth, bassoff };
                        auto silent = sounding (setup), full = sounding (setup);

                        for (int i = 0; i < 300; ++i)
                        {
                            silent.idleStep();
                            full.step();
                        }

                        ASSERT_TRUE (sameBits (carried (silent), carried (full))) << setup.describe();

                        // Filter and generator states show in the samples that follow.
                        for (int i = 0; i < 200; ++i)
                        {
                            const auto a = silent.step(), b = full.step();
                            ASSERT_EQ (std::memcmp (&a, &b, sizeof a), 0) << setup.describe() << ", sample " << i;
                        }
                    }
}

// Regression: a silent "sin wave" kept the phase's wrapping of its last run,
// so a pitch raised beyond a cycle per sample while it was silent (top notes
// with Detune and the wheel at their highest) let its phase grow where a
// full step brought it back within the cycle.
TEST (CoreSteps, ASilentSineRaisedBeyondACyclePerSampleStepsAsAFullStepWould)
{
    const CoreSetup setup { WaveType::sinWave, ToneFilter::none, 1.0f, EnvelopeDepth::off, 0.0f };
    auto silent = sounding (setup), full = sounding (setup);
    silent.step();
    full.step();

    for (auto* core : { &silent, &full })
    {
        core->frequency = Oscillator::maxFrequency;
        core->detune = 2.0f;
        core->pitchBend = 1.5f;
        core->settingsChanged();
    }

    for (int i = 0; i < 300; ++i)
    {
        silent.idleStep();
        full.step();
    }

    ASSERT_TRUE (sameBits (carried (silent), carried (full))) << "phase " << silent.phase << " against " << full.phase;
}
