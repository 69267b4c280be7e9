/*
 * Tests a single synth voice and voices inside the processor: note pitch and velocity gain, the
 * pitch wheel, release and freeing, idle and empty renders, the same sample on every channel,
 * settings held until the next block, measured pitch and detune, voice stealing against JUCE's own
 * Synthesiser, and timing across playback rates. VoiceFixture builds a synthesiser with one voice
 * and one sound at 44100 Hz, sets type 14 and cutoff 1, and renders straight through the voice.
 * The processor tests go through the test helpers and measure pitch from interpolated zero
 * crossings.
 */
#include "TestHelpers.h"

#include <random>

using namespace test_helpers;

namespace
{
    struct VoiceFixture : public testing::Test
    {
        VoiceFixture()
        {
            // The synthesiser owns the voice and the sound, so the raw pointers kept here stay
            // valid for as long as the fixture lives.
            synth.addVoice (voice = new MySynthesiserVoice (1.0f));
            synth.addSound (sound = new MySynthesiserSound());
            synth.setCurrentPlaybackSampleRate (44100.0);
            voice->setSelector (voiceSelector ("type"), 14);
            voice->set (voiceSetting ("cutoff"), 1.0f);
        }

        // Renders straight through the voice into a fresh cleared buffer, without the
        // synthesiser's MIDI handling.
        juce::AudioBuffer<float> render (int numSamples, int channels = 2)
        {
            juce::AudioBuffer<float> buffer (channels, numSamples);
            buffer.clear();
            voice->renderNextBlock (buffer, 0, numSamples);
            return buffer;
        }

        MySynthesiser synth;
        MySynthesiserVoice* voice;
        MySynthesiserSound* sound;
    };

    // Returns the fractional position of each rise through zero from sample `from` on, found by
    // linear interpolation. For example, -0.2 at index 9 followed by 0.6 gives 9 + (-0.2) / (-0.8)
    // = 9.25.
    std::vector<float> positiveZeroCrossings (const std::vector<float>& samples, size_t from)
    {
        std::vector<float> crossings;
        for (auto i = from + 1; i < samples.size(); ++i)
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
                crossings.push_back ((float) (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]));
        return crossings;
    }
}

TEST_F (VoiceFixture, NoteFrequencyFollowsEqualTemperamentAndIsLimitedToAQuarterOfTheRate)
{
    // Each 12 notes double the frequency from 440 at note 69, so note 57 gives 220 and note 0
    // about 8.176. Notes 125 and up are held at 11025, a quarter of 44100, while note 124 lies
    // just below that.
    const struct { int note; float frequency; } cases[] { { 69, 440.0f }, { 57, 220.0f }, { 0, 8.175799f }, { 124, 10548.08f }, { 125, 11025.0f }, { 127, 11025.0f } };

    for (const auto& c : cases)
    {
        // 8192 is the pitch wheel's centre.
        voice->startNote (c.note, 1.0f, sound, 8192);
        EXPECT_NEAR (voice->oscillator.frequency, c.frequency, c.frequency * 1.0e-6f) << c.note;
    }

    voice->startNote (69, 1.0f, sound, 8192);
    // Velocity gain is expected to scale linearly: 0.15 at full velocity and half of that at 0.5.
    EXPECT_DOUBLE_EQ (voice->velocityGain, 0.15);
    voice->startNote (69, 0.5f, sound, 8192);
    EXPECT_DOUBLE_EQ (voice->velocityGain, 0.075);
    EXPECT_EQ (voice->oscillator.noteNumber, 69);
    EXPECT_EQ (voice->oscillator.velocity, 0.5f);
}

TEST_F (VoiceFixture, PitchWheelBendsOnlyNotesStruckHarderThanHalf)
{
    // At velocity 0.8, the bend rises by 1/10000 per wheel step above 8192, up to 1.5, and falls
    // by 1/8192 per step below it, down to 0.5. For example, 10192 is 2000 above centre and gives
    // 1.2.
    const struct { int wheel; float loud; } cases[] {
        { 16383, 1.5f }, { 13192, 1.5f }, { 10192, 1.2f }, { 8193, 1.0001f }, { 8192, 1.0f }, { 6144, 0.75f }, { 4096, 0.5f }, { 0, 0.5f },
    };

    for (const auto& c : cases)
    {
        voice->startNote (60, 0.8f, sound, 8192);
        voice->pitchWheelMoved (c.wheel);
        EXPECT_FLOAT_EQ (voice->oscillator.pitchBend, c.loud) << c.wheel;

        // At a velocity of exactly 0.5 the wheel must leave the bend at 1, so the 1.3 set by hand
        // is overwritten.
        voice->startNote (60, 0.5f, sound, 8192);
        voice->oscillator.pitchBend = 1.3f;
        voice->pitchWheelMoved (c.wheel);
        EXPECT_EQ (voice->oscillator.pitchBend, 1.0f) << c.wheel;
    }
}

TEST_F (VoiceFixture, ReleaseAlwaysTailsOffAndTheVoiceThenFreesItself)
{
    // The last value, 0.05, matches the 44100 / 20 samples rendered after the tail check, by which
    // time the voice must have cleared its note.
    voice->setAmpEnvelopeParameters ({ 0.001f, 0.1f, 1.0f, 0.05f });
    voice->set (voiceSetting ("attackRate"), 1.0f);
    synth.noteOn (1, 60, 1.0f);
    render (2000);

    voice->stopNote (0.0f, false);
    EXPECT_TRUE (voice->isVoiceActive()) << "no tail-off flag cuts the note short";

    const auto tail = render (500);
    // Only the first 100 samples after the stop are checked, where the tail must still be above
    // 0.01.
    EXPECT_GT (tail.getMagnitude (0, 0, 100), 0.01f);

    render (44100 / 20);
    EXPECT_FALSE (voice->isVoiceActive());
    // -1 is what JUCE reports for a voice that holds no note.
    EXPECT_EQ (voice->getCurrentlyPlayingNote(), -1);
}

TEST_F (VoiceFixture, AnIdleVoiceStepsItsCoreOnceAndAddsNothing)
{
    // With no note playing, the voice must still advance its core by one step per render call
    // rather than per sample, so after 64 samples the phase has moved by a single 441 / 44100
    // increment.
    voice->oscillator.frequency = 441.0f;
    voice->oscillator.settingsChanged();
    const auto phaseBefore = voice->oscillator.phase;
    const auto output = render (64);

    EXPECT_FLOAT_EQ (voice->oscillator.phase, phaseBefore + 441.0f / 44100.0f);
    EXPECT_EQ (output.getMagnitude (0, 64), 0.0f);
    EXPECT_FALSE (voice->isVoiceActive());
}

TEST_F (VoiceFixture, AnEmptyStretchChangesNothing)
{
    synth.noteOn (1, 60, 1.0f);
    const auto phase = voice->oscillator.phase;
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    // A render of zero samples at offset 8 must neither advance the phase nor write to the buffer,
    // so the buffer's cleared flag survives.
    voice->renderNextBlock (buffer, 8, 0);
    EXPECT_EQ (voice->oscillator.phase, phase);
    EXPECT_TRUE (buffer.hasBeenCleared());
}

TEST_F (VoiceFixture, EveryChannelGetsTheSameMonoSample)
{
    synth.noteOn (1, 60, 1.0f);
    const auto output = render (256, 2);
    EXPECT_GT (output.getMagnitude (0, 0, 256), 0.0f);
    // Uses exact equality, because each channel must receive the very same sample value.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (output.getSample (0, i), output.getSample (1, i));
}

TEST (Voice, ANoteStartedMidBlockKeepsItsResetSettingsUntilTheNextBlock)
{
    auto processor = makeProcessor();
    setParameter (*processor, "detune", 2.0f);
    setParameter (*processor, "attackRate", 0.5f);
    setParameter (*processor, "attackShape", 0.3f);
    renderBlock (*processor, 512);

    // The note starts at sample 200. The voice is expected to keep its reset values (detune 1,
    // attackRate 0.1, attackShape 0.75, filtFM 0.1) for the rest of this block.
    renderBlock (*processor, 512, { { 200, noteOn (60) } });
    auto* voice = static_cast<MySynthesiserVoice*> (processor->synth.getVoice (0));
    ASSERT_TRUE (voice->isVoiceActive());
    EXPECT_EQ (voice->oscillator.detune, 1.0f);
    EXPECT_EQ (voice->oscillator.attackRate, 0.1f);
    EXPECT_EQ (voice->oscillator.attackShape, 0.75f);
    EXPECT_EQ (voice->oscillator.filtFM, 0.1f);

    // The settings made before the note reach the voice only at the start of this next block.
    renderBlock (*processor, 512);
    EXPECT_FLOAT_EQ (voice->oscillator.detune, 2.0f);
    EXPECT_FLOAT_EQ (voice->oscillator.attackRate, 0.5f);
    EXPECT_FLOAT_EQ (voice->oscillator.attackShape, 0.3f);
}

TEST (Voice, ASineNoteSoundsAtItsPitchAndDetuneActsSquared)
{
    for (const auto detune : { 1.0f, 2.0f })
    {
        // A fresh processor for each detune, so no state carries over between the two
        // measurements.
        auto processor = makeProcessor();
        setParameter (*processor, "detune", detune);
        setParameter (*processor, "bassoff", 0.0f);
        setParameter (*processor, "cutoff", 1.0f);
        renderBlock (*processor, 64);

        const auto samples = renderChannel (*processor, 44100, 512, { { 0, noteOn (69, 127) } });
        // Crossings are taken from sample 4096 on, past the note's onset. The mean period is the
        // span from the first to the last crossing divided by one less than their count.
        const auto crossings = positiveZeroCrossings (samples, 4096);
        ASSERT_GT (crossings.size(), 10u);
        const auto measured = (crossings.back() - crossings.front()) / (float) (crossings.size() - 1);
        // The period shrinks with the square of detune: at detune 2 the pitch is 1760 Hz, a period
        // of about 25.06 samples.
        EXPECT_NEAR (measured, 44100.0f / (440.0f * detune * detune), 0.01f) << detune;
        EXPECT_TRUE (allFinite (samples));
    }
}

TEST (Voice, StealingPicksTheSameVoicesAsJucesOwnSynthesiser)
{
    // Both synthesisers get eight identical voices and one sound, and each block feeds them the
    // same MIDI. After every block, each voice index must hold the same note in both.
    juce::Synthesiser reference;
    MySynthesiser ours;
    for (auto* synth : { &reference, static_cast<juce::Synthesiser*> (&ours) })
    {
        for (int i = 0; i < 8; ++i)
        {
            auto* voice = new MySynthesiserVoice (1.0f);
            voice->set (voiceSetting ("cutoff"), 1.0f);
            voice->setAmpEnvelopeParameters ({ 0.001f, 0.1f, 0.5f, 0.3f });
            synth->addVoice (voice);
        }
        synth->addSound (new MySynthesiserSound());
        synth->setCurrentPlaybackSampleRate (44100.0);
    }

    // A fixed seed makes the event sequence the same on every run.
    std::mt19937 random (11);
    for (int block = 0; block < 400; ++block)
    {
        juce::MidiBuffer midi;
        for (int e = 0; e < 4; ++e)
        {
            const auto note = 30 + (int) (random() % 40);
            // About one event in three is a note-off. Velocities run from 1 to 127 and offsets
            // from 0 to 63 within the 64-sample block.
            midi.addEvent (random() % 3 == 0 ? noteOff (note) : noteOn (note, 1 + (int) (random() % 127)), (int) (random() % 64));
        }
        // Every 17th block sets the sustain pedal (controller 64): down on even multiples of 17
        // and up on odd ones.
        if (block % 17 == 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, block % 34 == 0 ? 127 : 0), 0);

        juce::AudioBuffer<float> a (1, 64), b (1, 64);
        a.clear();
        b.clear();
        reference.renderNextBlock (a, midi, 0, 64);
        ours.renderNextBlock (b, midi, 0, 64);

        for (int v = 0; v < 8; ++v)
            ASSERT_EQ (reference.getVoice (v)->getCurrentlyPlayingNote(), ours.getVoice (v)->getCurrentlyPlayingNote()) << "block " << block << " voice " << v;
    }
}

TEST (Voice, PitchFollowsThePlaybackRateWhileTheAmplitudeEnvelopeCounts44100SamplesASecond)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        // Pitch must follow the real playback rate, while the attack peak and the release length
        // are expected to be counted in samples as at 44100 Hz.
        const auto samplesPerSecond = (int) rate;

        auto pitched = makeProcessor (Edition::plimosynth55, rate);
        setParameter (*pitched, "bassoff", 0.0f);
        renderBlock (*pitched, 64);
        const auto note = renderChannel (*pitched, samplesPerSecond, 512, { { 0, noteOn (69, 127) } });
        // Crossings are taken only after the first tenth of a second.
        const auto crossings = positiveZeroCrossings (note, (size_t) samplesPerSecond / 10);
        const auto period = (crossings.back() - crossings.front()) / (float) (crossings.size() - 1);
        EXPECT_NEAR (rate / period, 440.0, 0.01) << rate;

        // A 0.5 s attack peaks after 22050 samples at every rate, then falls to a sustain of -60 dB.
        auto attacked = makeProcessor (Edition::plimosynth55, rate);
        setParameter (*attacked, "attack", 0.5f);
        setParameter (*attacked, "decay", 0.001f);
        setParameter (*attacked, "sustain", 0.001f);
        renderBlock (*attacked, 64);
        const auto swell = renderChannel (*attacked, 40000, 512, { { 0, noteOn (69, 127) } });
        const auto loudest = std::max_element (swell.begin(), swell.end()) - swell.begin();
        // The tolerance is one period of 440 Hz at this rate, because the loudest sample can fall
        // anywhere in the cycle around the envelope's peak.
        EXPECT_NEAR ((double) loudest, 22050.0, rate / 440.0) << rate;

        // A 0.25 s release from the sustain level lasts 11025 samples at every rate.
        auto released = makeProcessor (Edition::plimosynth55, rate);
        setParameter (*released, "decay", 0.001f);
        setParameter (*released, "release", 0.25f);
        renderBlock (*released, 64);
        renderBlock (*released, 1000, { { 0, noteOn (69, 127) } });
        // The note-off comes in a one-sample block, so tail starts at 1. It then counts each
        // further one-sample block while any voice sounds, capped at one second.
        renderBlock (*released, 1, { { 0, noteOff (69) } });
        int tail = 1;
        while (released->synth.isAnyVoiceSounding() && tail < samplesPerSecond)
        {
            renderBlock (*released, 1);
            ++tail;
        }
        // 0.25 s of 44100 samples is 11025.
        EXPECT_NEAR (tail, 11025, 2) << rate;
    }
}
