#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "AmpEnvelope.h"
#include "Oscillator.h"
#include "VoiceBlockRenderer.h"
#include "VoiceSettings.h"

/** The one sound: every note, every channel. */
class MySynthesiserSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int midiChannel) override;
};

/** One mono voice: the synthesis core, the amplitude envelope and the
    velocity gain. */
class MySynthesiserVoice : public juce::SynthesiserVoice
{
public:
    explicit MySynthesiserVoice (float toneCutoffScale);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** The voice settings' setters: each stores its value in the core
        under its limits (VoiceSettings.h). */
    void setAmpEnvelopeParameters (const AmpEnvelope::Parameters& parameters);
    void setSelector (const VoiceSelector& selector, int value);
    void set (const VoiceSetting& setting, float value);

    Oscillator oscillator;
    AmpEnvelope ampEnvelope;
    double velocityGain = 0.0;

private:
    friend class VoiceBlockRenderer; // ends the note when the envelope has died away
};

/** JUCE's synthesiser, plus the operations that hand a voice setting's
    value to every voice. */
class MySynthesiser : public juce::Synthesiser
{
public:
    MySynthesiser();

    /** JUCE's own stealing heuristics, on storage reserved up front: JUCE
        7.0.5 frees and regrows its list on every steal, on the audio thread. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

    /** The voices side by side (VoiceBlockRenderer). */
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    /** Whether any voice is playing a note (its release included) or has its
        amplitude envelope running. */
    bool isAnyVoiceSounding() const;

    /** What rendering a block without MIDI does while no voice sounds: each
        voice's core steps once and nothing is heard. */
    void stepIdleVoices();

    /** Hands a setting's value to every voice's setter. */
    void setAmpEnvelopeParameters (const AmpEnvelope::Parameters& parameters);
    void setSelector (const VoiceSelector& selector, int value);
    void set (const VoiceSetting& setting, float value);

private:
    mutable juce::Array<juce::SynthesiserVoice*> stealCandidates;
    VoiceBlockRenderer renderer;

    // The voices are added once, before audio starts, so the audio thread can
    // walk them without taking the synthesiser's lock for every look-up.
    template <typename Setter>
    void applyToVoices (Setter&& setter)
    {
        for (auto* voice : voices)
            setter (*static_cast<MySynthesiserVoice*> (voice));
    }
};
