/*
 * Checks how Oscillator turns its settings into a tone-filter cutoff and a bass-cut corner, that
 * both tone filters are bypassed at a cutoff of 0.99, and that the bass cut leaves a tone above
 * its corner nearly whole. The helpers build cores by writing fields directly. run calls
 * settingsChanged once and then steps, so every field must be set before run.
 */
#include "Oscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    Oscillator coreWithCutoff (float scale, float cutoff, float envelope, float amount, float keyboard, int note)
    {
        Oscillator core (scale);
        core.cutoff = cutoff;
        core.filterEnvelopeValue = envelope;
        core.filtAmount = amount;
        // filtVelocity is zeroed so only envelope, amount and keyboard terms move the cutoff.
        core.filtVelocity = 0.0f;
        core.cutoffKeyboard = keyboard;
        core.noteNumber = note;
        return core;
    }

    /** A core playing "sin wave" at the given pitch through the given tone filter. */
    Oscillator sineCore (ToneFilter filter, float frequency)
    {
        Oscillator core (1.0f);
        core.oscType = (int) WaveType::sinWave;
        core.filterType = (int) filter;
        core.frequency = frequency;
        return core;
    }

    std::vector<float> run (Oscillator& core, int samples)
    {
        std::vector<float> out;
        core.settingsChanged();
        for (int i = 0; i < samples; ++i)
            out.push_back (core.step());
        return out;
    }
}

TEST (VoiceFilters, ToneCutoffFollowsEnvelopeKeyAndTheEditionsScale)
{
    // In every row the second figure is the first times 0.05, for example 10000 → 500, matching
    // the core's scale argument.
    const struct { float cutoff, envelope, amount, keyboard; int note; float windows, mac; } cases[] {
        { 0.5f, 0.0f, 0.0f, 0.0f, 60, 10000.0f, 500.0f },
        { 0.5f, 1.0f, 0.1f, 0.0f, 60, 15000.0f, 750.0f },
        { 0.01f, 0.0f, 0.0f, 0.1f, 60, 1400.0f, 70.0f },
        { 0.01f, 1.0f, 1.0f, 0.0f, 0, 2200.0f, 110.0f },
    };

    for (const auto& c : cases)
    {
        // plimosynth55 keeps the cutoff as it is, plimosynth10 scales it by 0.05.
        EXPECT_NEAR (coreWithCutoff (1.0f, c.cutoff, c.envelope, c.amount, c.keyboard, c.note).toneCutoff(), c.windows, 0.05f);
        EXPECT_NEAR (coreWithCutoff (0.05f, c.cutoff, c.envelope, c.amount, c.keyboard, c.note).toneCutoff(), c.mac, 0.005f);
    }
}

TEST (VoiceFilters, ACutoffOfPointNineNineBypassesBothToneFilters)
{
    for (const auto filter : { ToneFilter::rozezAruv, ToneFilter::smoothZorpa })
    {
        // A fresh core per render gives both renders identical starting state.
        auto render = [] (ToneFilter through, float cutoff)
        {
            Oscillator core (1.0f);
            core.oscType = (int) WaveType::sinWave;
            core.filterType = (int) through;
            core.cutoff = cutoff;
            core.resonance = 0.5f;
            core.frequency = 441.0f;
            core.noteNumber = 60;
            core.velocity = 1.0f;
            return run (core, 500);
        };

        // Vector equality is exact, sample for sample.
        EXPECT_EQ (render (filter, 0.99f), render (ToneFilter::none, 0.99f)) << toneFilterNames[(size_t) filter];
        // At cutoff 0.5 the filter must audibly change the output.
        EXPECT_NE (render (filter, 0.5f), render (ToneFilter::none, 0.5f)) << toneFilterNames[(size_t) filter];
    }
}

TEST (VoiceFilters, SmoothZorpaRaisesAZeroResonanceToOneHundredth)
{
    auto core = sineCore (ToneFilter::smoothZorpa, 220.0f);
    core.cutoff = 0.3f;
    core.resonance = 0.0f;
    // Ten steps let the core apply its settings. Cutoff 0.3 becomes 6000 Hz, consistent with the
    // 0.5 → 10000 Hz row above.
    run (core, 10);

    EXPECT_EQ (core.resonance, 0.01f);
    EXPECT_FLOAT_EQ (core.smoothFilter.getResonance(), 0.01f);
    EXPECT_FLOAT_EQ (core.smoothFilter.getCutoffFrequency(), 6000.0f);
}

TEST (VoiceFilters, BassCutTracksTheNotesPitchAboveOneTenth)
{
    auto core = sineCore (ToneFilter::none, 100.0f);

    // The float nearest 0.1 lies just above it, which puts the corner at almost 0 Hz.
    core.bassoff = 0.1f;
    run (core, 4);
    EXPECT_LT (core.bassCut.getCutoffFrequency(), 0.001f) << "0.1 does not cut";

    core.bassoff = 0.5f;
    run (core, 4);
    // On a 100 Hz note, bassoff 0.5 puts the corner at 80 Hz and 1.0 puts it at 90 Hz.
    EXPECT_FLOAT_EQ (core.bassCut.getCutoffFrequency(), 80.0f);

    core.bassoff = 1.0f;
    run (core, 4);
    EXPECT_FLOAT_EQ (core.bassCut.getCutoffFrequency(), 90.0f);
}

TEST (VoiceFilters, TheBassCutPassesWhatLiesAboveItsCorner)
{
    // 1000 Hz through a corner at 500 Hz: a high-pass keeps nearly all of it.
    auto levelWith = [] (float bassoff)
    {
        auto core = sineCore (ToneFilter::none, 1000.0f);
        core.velocity = 1.0f;
        core.bassoff = bassoff;
        // 8820 samples is 0.2 s. The RMS is taken over the last 4410 only, so the filter's
        // settling is left out.
        const auto samples = run (core, 8820);
        double sum = 0.0;
        for (size_t i = 4410; i < samples.size(); ++i)
            sum += (double) samples[i] * samples[i];
        return std::sqrt (sum / 4410.0);
    };

    // The level with bassoff 0.2 must stay above 90% of the uncut level.
    EXPECT_GT (levelWith (0.2f) / levelWith (0.0f), 0.9);
}
