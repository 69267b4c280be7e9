// The synthesis core's runs and its silent step, against the one-sample step
// that the sound is defined by.

#include "Oscillator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    std::vector<WaveType> everyWave()
    {
        std::vector<WaveType> waves;
        for (size_t i = 0; i < waveTypeNames.size(); ++i)
            waves.push_back ((WaveType) i);
        return waves;
    }

    std::vector<ToneFilter> everyToneFilter()
    {
        std::vector<ToneFilter> filters;
        for (size_t i = 0; i < toneFilterNames.size(); ++i)
            filters.push_back ((ToneFilter) i);
        return filters;
    }

    enum class EnvelopeDepth { off, amount, velocity };

    struct CoreSetup
    {
        WaveType wave;
        ToneFilter filter;
        float cutoff;
        EnvelopeDepth depth;
        float bassoff;

        std::string describe() const
        {
            return std::string (waveTypeNames[(size_t) wave]) + " through " + toneFilterNames[(size_t) filter] + ", cutoff "
                 + std::to_string (cutoff) + ", envelope depth " + std::to_string ((int) depth) + ", bassoff " + std::to_string (bassoff);
        }
    };

    /** A core in the middle of a note: its filter envelope and attack ramp
        still moving, every setting a voice would have. */
    Oscillator sounding (const CoreSetup& setup)
    {
        Oscillator core (1.0f);
        core.noteStartReset (44100.0f);
        core.oscType = (int) setup.wave;
        core.filterType = (int) setup.filter;
        core.frequency = 220.0f;
        core.velocity = 0.8f;
        core.noteNumber = 57;
        core.mod = 0.5f;
        core.sharp = 0.4f;
        core.cutoff = setup.cutoff;
        core.resonance = 0.5f;
        core.bassoff = setup.bassoff;
        core.filtAmount = setup.depth == EnvelopeDepth::amount ? 0.3f : 0.0f;
        core.filtVelocity = setup.depth == EnvelopeDepth::velocity ? 0.3f : 0.0f;
        core.filtAttack = 0.001f;
        core.filtDecay = 0.002f;
        core.filtSustain = 0.3f;
        core.filtRelease = 0.002f;
        core.attackRate = 0.5f;
        core.attackShape = 0.7f;
        core.filterEnvelope.gateOn();
        core.settingsChanged();
        return core;
    }

    /** Everything a core carries from one sample to the next that can be read from outside. */
    std::vector<double> carried (const Oscillator& core)
    {
        return { core.phase, core.phase2, core.phase3, core.phase4, core.timeAccumulator,
                 core.feedback1, core.feedback2, core.feedback3, core.feedback4, core.feedback5, core.feedback6,
                 core.filterEnvelope.getLevel(), (double) core.filterEnvelope.getState(), core.filterEnvelopeValue,
                 core.attackRamp.getPosition(), core.cutoff, core.resonance };
    }

    bool sameBits (const std::vector<double>& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
    }
}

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
