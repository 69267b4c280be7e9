// A note lets go in the time the Release knob says, whatever stage it is let
// go in and whatever the sustain level, through the real processor.

#include "TestHelpers.h"

using namespace test_helpers;

namespace
{
    struct Envelope
    {
        float attack, decay, sustain, release;
    };


    void setEnvelope (plimosynth2& processor, const Envelope& envelope)
    {
        setParameter (processor, "attack", envelope.attack);
        setParameter (processor, "decay", envelope.decay);
        setParameter (processor, "sustain", envelope.sustain);
        setParameter (processor, "release", envelope.release);
    }

    /** Renders blocks of 64 for the given time of the amplitude envelope,
        which counts 44100 samples a second at every playback rate. */
    void renderFor (plimosynth2& processor, double seconds)
    {
        for (auto samples = (int) (seconds * 44100.0); samples > 0; samples -= 64)
            renderBlock (processor, std::min (64, samples));
    }

    /** How many samples pass, from the first (which carries the given events)
        to the one on which the voice frees itself. It should be about the
        given number: up to a little before that the blocks are long, then
        they are one sample each. */
    int samplesUntilFree (plimosynth2& processor, int voice, int about,
                          const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
    {
        auto isFree = [&] { return ! voiceOf (processor, voice).isVoiceActive(); };

        renderBlock (processor, 1, events);
        int samples = 1;

        for (; samples + 64 < about - 200 && ! isFree(); samples += 64)
            renderBlock (processor, 64);

        for (; samples < 2 * about && ! isFree(); ++samples)
            renderBlock (processor, 1);

        return isFree() ? samples : -1;
    }

    /** JUCE's release subtracts the same single-precision step at every
        sample; over the longest releases the rounding adds up to a few
        hundredths of a per cent. */
    int tolerance (float release)
    {
        return std::max (1, (int) std::ceil (release * 44100.0f * 0.0006f));
    }
}

TEST (Release, ANoteLetGoInAnyStageFadesInItsReleaseTimeAndFreesItsVoice)
{
    struct Stage
    {
        const char* name;
        float attack, decay;
        double held;
    };

    const Stage stages[] {
        { "attack", 0.5f, 1.0f, 0.1 },
        { "decay", 0.002f, 1.0f, 0.2 },
        { "sustain", 0.002f, 0.01f, 0.2 },
    };

    for (const auto rate : { 44100.0, 96000.0 })
        for (const auto& stage : stages)
            for (const auto sustain : { 0.001f, 0.05f, 0.5f, 1.0f })
                for (const auto release : { 0.1f, 1.0f })
                {
                    auto processor = makeProcessor (Edition::plimosynth55, rate, 64);
                    setEnvelope (*processor, { stage.attack, stage.decay, sustain, release });
                    renderBlock (*processor, 64, { { 0, noteOn (60, 100) } });
                    renderFor (*processor, stage.held);

                    const auto expected = (int) std::lround (release * 44100.0f);
                    const auto measured = samplesUntilFree (*processor, 0, expected, { { 0, noteOff (60) } });
                    EXPECT_NEAR (measured, expected, tolerance (release))
                        << "let go in " << stage.name << " at " << rate << " Hz, sustain " << sustain << ", release " << release;
                }
}

TEST (Release, ANewReleaseTimeStartsTheFadeAgainFromWhereItHasCome)
{
    for (const auto& [first, second] : { std::pair { 1.0f, 0.1f }, std::pair { 0.1f, 0.3f } })
    {
        auto processor = makeProcessor (Edition::plimosynth55, 44100.0, 64);
        setEnvelope (*processor, { 0.002f, 1.0f, 0.05f, first });
        renderBlock (*processor, 64, { { 0, noteOn (60, 100) } });
        renderFor (*processor, 0.2);
        renderBlock (*processor, 64, { { 0, noteOff (60) } });
        renderFor (*processor, first * 0.3);
        ASSERT_EQ (voiceOf (*processor, 0).ampEnvelope.getStage(), AmpEnvelope::Stage::release);

        setParameter (*processor, "release", second);
        const auto expected = (int) std::lround (second * 44100.0f);
        EXPECT_NEAR (samplesUntilFree (*processor, 0, expected), expected, tolerance (second))
            << "from " << first << " s to " << second << " s";
    }
}

TEST (Release, ANoteThatStealsAFadingVoiceStartsFromTheDeliveredSettings)
{
    auto processor = makeProcessor (Edition::plimosynth55, 44100.0, 64);
    setEnvelope (*processor, { 0.002f, 0.01f, 0.5f, 1.0f });

    // Eight notes let go, all still fading, then a ninth takes the oldest voice.
    std::vector<std::pair<int, juce::MidiMessage>> chord, letGo;
    for (int i = 0; i < 8; ++i)
    {
        chord.emplace_back (i, noteOn (60 + i, 100));
        letGo.emplace_back (i, noteOff (60 + i));
    }
    renderBlock (*processor, 64, chord);
    renderFor (*processor, 0.1);
    renderBlock (*processor, 64, letGo);
    renderFor (*processor, 0.1);

    const Envelope delivered { 0.05f, 0.2f, 0.25f, 0.1f };
    setEnvelope (*processor, delivered);
    renderBlock (*processor, 64, { { 0, noteOn (72, 100) } });

    int stolen = -1;
    for (int v = 0; v < 8; ++v)
        if (voiceOf (*processor, v).getCurrentlyPlayingNote() == 72)
            stolen = v;
    ASSERT_GE (stolen, 0);

    // It rises at the delivered attack, falls to the delivered sustain...
    auto& envelope = voiceOf (*processor, stolen).ampEnvelope;
    EXPECT_EQ (envelope.getStage(), AmpEnvelope::Stage::attack);
    renderFor (*processor, delivered.attack + delivered.decay);
    EXPECT_EQ (envelope.getStage(), AmpEnvelope::Stage::sustain);
    EXPECT_EQ (envelope.getLevel(), delivered.sustain);

    // ...and lets go in the delivered release time.
    const auto expected = (int) std::lround (delivered.release * 44100.0f);
    EXPECT_NEAR (samplesUntilFree (*processor, stolen, expected, { { 0, noteOff (72) } }), expected, 1);
}
