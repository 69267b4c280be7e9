#include "AmpEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
    juce::ADSR::Parameters asJuce (const AmpEnvelope::Parameters& p) { return { p.attack, p.decay, p.sustain, p.release }; }

    /** Steps both envelopes through the same gestures, the parameters set
        again and again as the voices' settings do, and returns whether every
        level had the same bits. letGoAtSustainOnly keeps every note-off at
        the sustain level, where JUCE's release speed is already the right one. */
    bool sameAsJuce (unsigned seed, bool letGoAtSustainOnly)
    {
        std::mt19937 random (seed);
        auto uniform = [&random] (float low, float high) { return std::uniform_real_distribution<float> (low, high) (random); };

        AmpEnvelope ours;
        juce::ADSR theirs;
        theirs.setSampleRate (44100.0);

        AmpEnvelope::Parameters parameters { 0.01f, 0.05f, 0.5f, 0.02f };

        for (int gesture = 0; gesture < 400; ++gesture)
        {
            if (random() % 3 == 0 && ours.getStage() != AmpEnvelope::Stage::release)
                parameters = { uniform (0.001f, 0.05f), uniform (0.001f, 0.1f), uniform (0.001f, 1.0f), uniform (0.001f, 0.05f) };

            ours.setParameters (parameters);
            theirs.setParameters (asJuce (parameters));

            switch (random() % 3)
            {
                case 0: ours.noteOn(); theirs.noteOn(); break;
                case 1:
                    if (! letGoAtSustainOnly
                        || (ours.getStage() == AmpEnvelope::Stage::sustain && ours.getLevel() == parameters.sustain))
                    {
                        ours.noteOff();
                        theirs.noteOff();
                    }
                    break;
                default: break;
            }

            float levels[64];
            const auto n = 1 + (int) (random() % 64);
            ours.render (levels, n);
            for (int i = 0; i < n; ++i)
            {
                const auto expected = theirs.getNextSample();
                if (std::memcmp (&expected, levels + i, sizeof expected) != 0)
                    return false;
            }
        }
        return true;
    }

    /** Samples from the note-off until the envelope is idle, with the
        parameters set before every block of 64 as the voices' settings are. */
    int fadeLength (AmpEnvelope& envelope, const AmpEnvelope::Parameters& parameters)
    {
        envelope.noteOff();
        int samples = 0;
        while (envelope.isActive())
        {
            envelope.setParameters (parameters);
            float levels[64];
            envelope.render (levels, 64);
            for (int i = 0; i < 64; ++i, ++samples)
                if (levels[i] <= 0.0f)
                    return samples + 1;
        }
        return samples;
    }
}

TEST (AmpEnvelope, GivesJucesLevelsToTheBitWhereNoNoteIsLetGoAwayFromItsSustain)
{
    for (unsigned seed = 1; seed <= 20; ++seed)
        EXPECT_TRUE (sameAsJuce (seed, true)) << "seed " << seed;
}

// Regression: JUCE works out the release speed again from the sustain level
// whenever the parameters are set, so with the voices' settings delivered
// every block a note let go above its sustain level hung on for
// (level / sustain) x Release.
TEST (AmpEnvelope, ANoteLetGoAboveItsSustainFadesInItsReleaseTime)
{
    const AmpEnvelope::Parameters parameters { 0.002f, 1.0f, 0.001f, 0.1f };
    AmpEnvelope envelope;
    envelope.setParameters (parameters);
    envelope.noteOn();
    float levels[4410];
    envelope.render (levels, 4410);
    ASSERT_GT (envelope.getLevel(), 0.5f);

    EXPECT_NEAR (fadeLength (envelope, parameters), 4410, 1);
}
