/*
 * Exercises the Oscillator's waveform types through a helper that puts a core at 441 Hz and 44100
 * Hz with its tone filter off and its attack ramp run to the end. Because the tests write fields
 * straight into the core, the helper calls settingsChanged before each step. Checks include
 * hand-worked samples at chosen phases, a 100-sample period and bounded output for each type, a
 * fixed pulse that runs on time rather than pitch, a cutoff clamp, note-number effects, feedback
 * state shared between two types, and phase wrapping at high pitch.
 */
#include "Oscillator.h"
#include "SampleChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sample_checks;

namespace
{
    /** A core whose attack ramp has run out and whose filters are bypassed,
        so that step() returns the oscillator's own sample. */
    struct Core
    {
        explicit Core (WaveType wave, float grease = 0.3f, float gravy = 0.3f, float velocity = 1.0f)
        {
            // noteStartReset comes first so the field writes that follow are not overwritten.
            core.noteStartReset (44100.0f);
            core.oscType = (int) wave;
            core.filterType = (int) ToneFilter::none;
            core.cutoff = 1.0f;
            core.bassoff = 0.0f;
            core.frequency = 441.0f;
            core.velocity = velocity;
            core.noteNumber = 60;
            shapeAmounts (grease, gravy);
            core.attackRate = 1.0f;
            core.attackShape = 1.0f;
            // Steps the attack ramp at rate and shape 1 until it returns 1, so later samples carry
            // no attack scaling.
            while (core.attackRamp.next (1.0f, 1.0f) < 1.0f) {}
        }

        // Picks the base and keyboard terms so that grease and gravy come out as given.
        void shapeAmounts (float grease, float gravy)
        {
            core.greaseVelocity = 0.0f;
            core.greaseKeyboard = 0.0f;
            core.gravyVelocity = 0.0f;
            core.gravyKeyboard = 0.0f;
            // Puts 3 × grease into mod, capped at 1, and the rest into greaseKeyboard scaled by
            // 127 / noteNumber. For example, grease 0.4 at note 60 gives mod 1 and greaseKeyboard
            // 0.2 × 127 / 60 ≈ 0.423. std::max keeps note 0 from dividing by zero.
            core.mod = std::min (1.0f, 3.0f * grease);
            core.greaseKeyboard = (3.0f * grease - core.mod) * 127.0f / (float) std::max (1, core.noteNumber);
            core.sharp = std::min (1.0f, 3.0f * gravy);
            core.gravyKeyboard = (3.0f * gravy - core.sharp) * 127.0f / (float) std::max (1, core.noteNumber);
        }

        float at (float phase)
        {
            // Overwrites the phase and then draws one sample, so each call is independent of
            // earlier phase advance.
            core.phase = phase;
            return step();
        }

        // The tests write settings straight into the core.
        float step()
        {
            core.settingsChanged();
            return core.step();
        }

        Oscillator core { 1.0f };
    };
}

TEST (OscillatorBank, HandDerivedSamplesOfEachShape)
{
    struct Case
    {
        const char* name;
        WaveType wave;
        float grease, gravy, phase, expected;
    };

    // Expected values are worked by hand from each shape's formula and must match within 2e-4. For
    // example, Pulse Up's fall gives 1 − 0.5^5.6.
    const Case cases[] {
        { "sin wave peak", WaveType::sinWave, 0.3f, 0.3f, 0.25f, 1.0f },
        { "sin wave trough", WaveType::sinWave, 0.3f, 0.3f, 0.75f, -1.0f },
        { "FM 2 at a quarter", WaveType::fm2, 0.1f, 0.3f, 0.25f, std::cos (1.0f) },
        { "FM 1 without feedback", WaveType::fm1, 0.1f, 0.3f, 0.25f, std::cos ((1.0f / 5.0f + 0.1f) * 10.0f) },
        { "Pulse Up before its pulse", WaveType::pulseUp, 1.0f, 0.3f, 0.049f, 0.0f },
        { "Pulse Up just after its edge", WaveType::pulseUp, 1.0f, 0.3f, 0.0505f, 1.0f },
        { "Pulse Up falling", WaveType::pulseUp, 1.0f, 0.3f, 0.075f, 1.0f - std::pow (0.5f, 5.6f) },
        { "Pulse Up after its pulse", WaveType::pulseUp, 1.0f, 0.3f, 0.2f, 0.0f },
        { "Tan of Sin in its burst", WaveType::tanOfSin, 0.7f, 0.3f, 1.0f / 6.0f, 0.9f * std::tanh (twoPi) },
        { "Tan of Sin silent after a third", WaveType::tanOfSin, 0.7f, 0.3f, 0.34f, 0.0f },
        { "Pulse Wave 2 high half", WaveType::pulseWave2, 0.5f, 0.3f, 0.25f, 0.9f },
        { "Pulse Wave 2 low half", WaveType::pulseWave2, 0.5f, 0.3f, 0.75f, -0.9f },
        { "Pulse Wave 2 just before its edge", WaveType::pulseWave2, 0.5f, 0.5f, 0.49f, 0.9f * (1.0f + 0.81f) },
        { "Sawtooth falls through zero at mid-cycle", WaveType::sawtooth, 0.3f, 0.3f, 0.5f, 0.0f },
        { "FM6 without feedback", WaveType::fm6, 0.2f, 0.3f, 0.25f, 0.7f * std::cos (0.2f * 7.0f) },
        { "fM7 without feedback", WaveType::fm7, 0.2f, 0.3f, 0.25f, 0.7f * std::cos (0.2f * 8.0f) },
        { "organ fundamental", WaveType::organ, 0.3f, 0.5f, 0.25f, (0.5f * std::sin (0.0f) + 1.0f) / 3.0f },
    };

    for (const auto& c : cases)
    {
        // A fresh Core for each case keeps phase and feedback from leaking between cases.
        Core core (c.wave, c.grease, c.gravy);
        EXPECT_NEAR (core.at (c.phase), c.expected, 2.0e-4f) << c.name;
    }
}

TEST (OscillatorBank, SawtoothAndPulseWaveHaveTheirSlopesAndSigns)
{
    Core saw (WaveType::sawtooth, 0.3f, 0.3f);
    EXPECT_GT (saw.at (0.1f), 0.3f);
    // The sawtooth falls across the cycle: above 0.3 early, below −0.3 late.
    EXPECT_GT (saw.at (0.2f), saw.at (0.3f)) << "falls over the cycle";
    EXPECT_LT (saw.at (0.9f), -0.3f);

    Core pulse (WaveType::pulseWave, 0.5f, 1.0f);
    EXPECT_GT (pulse.at (0.1f), 0.4f);
    EXPECT_LT (pulse.at (0.6f), -0.4f);
    // With gravy 1.0 the pulse's high half stays level, so 0.1 and 0.2 match within 0.05.
    EXPECT_NEAR (pulse.at (0.1f), pulse.at (0.2f), 0.05f) << "with full depth the slopes cancel";
}

TEST (OscillatorBank, EveryTypeRepeatsWithThePhaseAndStaysInRange)
{
    // Walks every index of waveTypeNames cast to WaveType, so that list's order must follow the
    // enum's.
    for (size_t type = 0; type < waveTypeNames.size(); ++type)
    {
        const auto wave = (WaveType) type;
        if (wave == WaveType::fixedPulse)
            continue; // it runs on elapsed time, not on the phase.

        Core core (wave, 0.4f, 0.6f, 0.8f);
        std::vector<float> out;
        for (int i = 0; i < 4000; ++i)
            out.push_back (core.step());

        float worst = 0.0f;
        // Compares each sample from 3000 to 3799 with the one 100 later, which is one period at
        // 441 Hz. The early samples are skipped.
        for (size_t i = 3000; i < 3800; ++i)
            worst = std::max (worst, std::abs (out[i] - out[i + 100]));

        EXPECT_TRUE (allFinite (out)) << waveTypeNames[type];
        EXPECT_LT (peak (out), 2.5f) << waveTypeNames[type];
        EXPECT_GT (peak (out, 3000), 0.05f) << waveTypeNames[type] << " sounds";
        EXPECT_LT (worst, 0.05f) << waveTypeNames[type] << " has a period of 100 samples at 441 Hz";
    }
}

TEST (OscillatorBank, FixedPulseFallsWithElapsedTimeNotPitch)
{
    // With grease 0.01 this is 10 × 0.01 × 11000 / 44100 ≈ 0.0249 per sample.
    const auto fallPerSample = 10.0f * 0.01f * 11000.0f / 44100.0f;

    for (const auto frequency : { 50.0f, 100.0f })
    {
        Core core (WaveType::fixedPulse, 0.01f, 0.3f);
        core.core.frequency = frequency;
        // Zeroing the accumulator starts the pulse's timing at the first sample.
        core.core.timeAccumulator = 0.0f;
        std::vector<float> out;
        for (int i = 0; i < 200; ++i)
            out.push_back (core.step());

        // Held near the top for the first tenth of the cycle, then falling at a fixed rate.
        EXPECT_NEAR (out[20], 2.0f - fallPerSample, 1.0e-4f) << frequency;
        // Five samples past the hold: 88 + 5 = 93 at 50 Hz and 44 + 5 = 49 at 100 Hz. The fall per
        // sample must match at both pitches.
        const auto released = (size_t) (0.1f * 44100.0f / frequency) + 5;
        EXPECT_NEAR (out[released] - out[released + 1], fallPerSample, 1.0e-4f) << frequency;
    }
}

TEST (OscillatorBank, PulseWave2LimitsTheCutoffSettingForItsFilter)
{
    Core high (WaveType::pulseWave2);
    high.core.cutoff = 0.9f;
    // Calls the core's step directly. The clamp of 0.9 down to 0.75 comes from step itself, while
    // 0.5 passes unchanged.
    high.core.step();
    EXPECT_EQ (high.core.cutoff, 0.75f);

    Core low (WaveType::pulseWave2);
    low.core.cutoff = 0.5f;
    low.core.step();
    EXPECT_EQ (low.core.cutoff, 0.5f);
}

TEST (OscillatorBank, OperatorTypesBumpGreaseByOneOnNoteOne)
{
    for (const auto wave : { WaveType::fm3, WaveType::fm4, WaveType::fm5 })
    {
        // Reapplies shapeAmounts after changing the note because greaseKeyboard depends on
        // noteNumber, so both notes get the same nominal grease.
        auto run = [wave] (int note)
        {
            Core core (wave, 0.2f, 0.3f);
            core.core.noteNumber = note;
            core.shapeAmounts (0.2f, 0.3f);
            core.core.filterEnvelopeValue = 0.0f;
            core.core.phase2 = 0.25f;
            std::vector<float> out;
            for (int i = 0; i < 8; ++i)
                out.push_back (core.step());
            return out;
        };

        const auto one = run (1), two = run (2);
        // Only the second sample is compared, which is where notes 1 and 2 must differ by more
        // than 0.01.
        EXPECT_GT (std::abs (one[1] - two[1]), 0.01f) << waveTypeNames[(size_t) wave];
    }

    // "FM5" by hand on its first sample, operators at a quarter and zero, no feedback yet.
    Core core (WaveType::fm5, 0.2f, 0.3f);
    core.core.noteNumber = 1;
    core.shapeAmounts (0.2f, 0.3f);
    core.core.phase2 = 0.25f;
    // g is grease 0.2 plus the bump of one the test name describes. Traced through: b = sin 12, k
    // = 9.6, and the sample is sin(π/2 + 9.6 + 9.6·b) + b.
    const auto g = 1.2f, v = 1.0f;
    const auto b = std::sin (v * g * 10.0f);
    const auto k = v * 0.8f * g * 10.0f;
    const auto d = std::sin (twoPi * 0.25f + k + k * b);
    EXPECT_NEAR (core.step(), d + b, 2.0e-4f);
}

TEST (OscillatorBank, OrganReadsTheFeedbackThatFm5Left)
{
    Core core (WaveType::fm5, 0.3f, 0.3f);
    for (int i = 0; i < 50; ++i)
        core.step();
    const auto left = core.core.feedback4;
    // A zero here would make the organ check below trivial.
    ASSERT_NE (left, 0.0f);

    // Zeroing the phases, the other feedbacks and the cutoff leaves only the feedback4 term:
    // sin(1.5 × left) / 3.
    core.core.oscType = (int) WaveType::organ;
    core.core.phase = 0.0f;
    core.core.phase2 = 0.0f;
    core.core.phase3 = 0.0f;
    core.core.feedback2 = 0.0f;
    core.core.feedback3 = 0.0f;
    core.core.cutoff = 1.0f;
    const auto depth = 5.0f * 0.3f;
    const auto expected = (0.3f * 0.0f + 0.0f + 1.0f * std::sin (depth * left)) / 3.0f;
    EXPECT_NEAR (core.step(), expected, 1.0e-4f);
    EXPECT_EQ (core.core.feedback4, left) << "organ reads it and leaves it";
}

TEST (OscillatorBank, MainPhaseStaysInOneCycleAtTheTopOfThePitchRange)
{
    Core core (WaveType::sinWave);
    // 11025 Hz is a quarter of the sample rate before detune and bend raise it further. The phase
    // must land in [0, 1) after every step.
    core.core.frequency = 11025.0f;
    core.core.detune = 2.0f;
    core.core.pitchBend = 1.5f;
    for (int i = 0; i < 1000; ++i)
    {
        core.step();
        ASSERT_GE (core.core.phase, 0.0f);
        ASSERT_LT (core.core.phase, 1.0f) << "step " << i;
    }
}
