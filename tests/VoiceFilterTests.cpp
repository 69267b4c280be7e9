/*
 * Tests the voice's filters: how the tone filter's cutoff follows the envelope, the keyboard and
 * each edition's scale, the bypass at a cutoff of 0.99, the resonance floor of the smooth filter,
 * the bass cut's corner, and finite output for every wave type at extreme settings and rates. The
 * first four tests set fields on a bare Oscillator and step it through the helpers below. The last
 * test drives a full processor with MIDI through the test helpers.
 */
#include "TestHelpers.h"

using namespace test_helpers;

namespace
{
    // Sets only the inputs that the cases vary, with filtVelocity held at zero so that no velocity
    // term enters the expected cutoffs.
    Oscillator coreWithCutoff (float scale, float cutoff, float envelope, float amount, float keyboard, int note)
    {
        Oscillator core (scale);
        core.cutoff = cutoff;
        core.filterEnvelopeValue = envelope;
        core.filtAmount = amount;
        core.filtVelocity = 0.0f;
        core.cutoffKeyboard = keyboard;
        core.noteNumber = note;
        return core;
    }

    /** A core playing "sin wave" at the given pitch through the given tone filter. */
    Oscillator sineCore (int filterType, float frequency)
    {
        Oscillator core (1.0f);
        core.oscType = Oscillator::sineType;
        core.filterType = filterType;
        core.frequency = frequency;
        return core;
    }

    // Calls settingsChanged first so that fields assigned directly on the core take effect before
    // the first step, then collects one output per step.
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
    // Each case gives the expected cutoff in Hz under each edition's scale, and the second column
    // is one twentieth of the first in every row (10000 against 500, 2200 against 110). With
    // envelope 1 and amount 0.1, the cutoff rises by half, from 10000 to 15000.
    const struct { float cutoff, envelope, amount, keyboard; int note; float windows, mac; } cases[] {
        { 0.5f, 0.0f, 0.0f, 0.0f, 60, 10000.0f, 500.0f },
        { 0.5f, 1.0f, 0.1f, 0.0f, 60, 15000.0f, 750.0f },
        { 0.01f, 0.0f, 0.0f, 0.1f, 60, 1400.0f, 70.0f },
        { 0.01f, 1.0f, 1.0f, 0.0f, 0, 2200.0f, 110.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (coreWithCutoff (Edition::plimosynth55.toneCutoffScale, c.cutoff, c.envelope, c.amount, c.keyboard, c.note).toneCutoff(), c.windows, 0.05f);
        EXPECT_NEAR (coreWithCutoff (Edition::plimosynth10.toneCutoffScale, c.cutoff, c.envelope, c.amount, c.keyboard, c.note).toneCutoff(), c.mac, 0.005f);
    }
}

TEST (VoiceFilters, ACutoffOfPointNineNineBypassesBothToneFilters)
{
    for (const auto filterType : { 0, 1 })
    {
        // Renders 500 steps of type 14 at resonance 0.5, and passing 2 selects filter type 2, the
        // render that the other two filters are compared against.
        auto render = [filterType] (int type, float cutoff)
        {
            Oscillator core (1.0f);
            core.oscType = 14;
            core.filterType = type == 2 ? 2 : filterType;
            core.cutoff = cutoff;
            core.resonance = 0.5f;
            core.frequency = 441.0f;
            core.noteNumber = 60;
            core.velocity = 1.0f;
            return run (core, 500);
        };

        // At 0.99 the output must match the type 2 render sample for sample, while at 0.5 it must
        // differ, which shows that the filter is working below the bypass.
        EXPECT_EQ (render (filterType, 0.99f), render (2, 0.99f)) << filterType;
        EXPECT_NE (render (filterType, 0.5f), render (2, 0.5f)) << filterType;
    }
}

TEST (VoiceFilters, SmoothZorpaRaisesAZeroResonanceToOneHundredth)
{
    auto core = sineCore (Oscillator::smoothZorpa, 220.0f);
    core.cutoff = 0.3f;
    core.resonance = 0.0f;
    run (core, 10);

    // After ten steps, the test expects the zero resonance to be lifted to 0.01 both on the core
    // and in smoothFilter, and a cutoff of 0.3 to put the corner at 6000 Hz.
    EXPECT_EQ (core.resonance, 0.01f);
    EXPECT_FLOAT_EQ (core.smoothFilter.getResonance(), 0.01f);
    EXPECT_FLOAT_EQ (core.smoothFilter.getCutoffFrequency(), 6000.0f);
}

TEST (VoiceFilters, BassCutTracksTheNotesPitchAboveOneTenth)
{
    auto core = sineCore (2, 100.0f);

    // The float nearest 0.1 lies just above it, which puts the corner at almost 0 Hz.
    core.bassoff = 0.1f;
    // Each run calls settingsChanged again, so the new bassoff reaches bassCut before it is
    // checked.
    run (core, 4);
    EXPECT_LT (core.bassCut.getCutoffFrequency(), 0.001f) << "0.1 does not cut";

    core.bassoff = 0.5f;
    run (core, 4);
    // For this 100 Hz note, the test expects bassoff 0.5 to give a highpass at 80 Hz and bassoff
    // 1.0 to give one at 90 Hz.
    EXPECT_FLOAT_EQ (core.bassCut.getCutoffFrequency(), 80.0f);
    EXPECT_EQ (core.bassCut.getType(), juce::dsp::StateVariableTPTFilterType::highpass);

    core.bassoff = 1.0f;
    run (core, 4);
    EXPECT_FLOAT_EQ (core.bassCut.getCutoffFrequency(), 90.0f);
}

TEST (VoiceFilters, EveryTypeAndToneFilterStaysFiniteAtTheExtremesOfEveryRate)
{
    const float rates[] { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f };

    for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
    {
        for (const auto rate : rates)
        {
            for (const auto extreme : { 0.0f, 1.0f })
            {
                // A fresh processor for each edition, rate and extreme, with every parameter at
                // its normalised minimum or maximum before gain and space are overridden.
                auto processor = makeProcessor (*edition, rate, 256);
                for (auto* parameter : processor->getParameters())
                    parameter->setValueNotifyingHost (extreme);
                setParameter (*processor, "gain", 7.94f);
                setParameter (*processor, "space", 0.0f);

                // For each of 20 types and both tone filters, notes 0 and 127 start at full
                // velocity, a quiet note 69 follows, and then the wheel is thrown fully up on even
                // types and fully down on odd ones.
                for (int type = 0; type < 20; ++type)
                {
                    for (const auto filterType : { 0.0f, 1.0f })
                    {
                        setParameter (*processor, "type", (float) type);
                        setParameter (*processor, "filterType", filterType);
                        std::vector<std::pair<int, juce::MidiMessage>> events {
                            { 0, noteOn (0, 127) }, { 0, noteOn (127, 127) }, { 1, noteOn (69, 1) },
                            { 2, juce::MidiMessage::pitchWheel (1, type % 2 == 0 ? 16383 : 0) },
                        };
                        const auto out = renderChannel (*processor, 2048, 256, events);
                        // Denormals fail too: any nonzero sample must be at least the smallest
                        // normal float.
                        for (auto x : out)
                            ASSERT_TRUE (std::isfinite (x) && (x == 0.0f || std::abs (x) >= std::numeric_limits<float>::min()))
                                << edition->name << " rate " << rate << " type " << type << " filter " << filterType << " extreme " << extreme;
                        // All notes off ends the notes before the next type and filter start.
                        renderBlock (*processor, 256, { { 0, juce::MidiMessage::allNotesOff (1) } });
                    }
                }
            }
        }
    }
}
