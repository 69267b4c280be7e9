#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "AmpEnvelope.h"
#include "Oscillator.h"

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

    /** Renders numSamples of the voices (all MySynthesiserVoice) into the
        buffer from startSample on, their cores side by side, each voice's part
        as its own render would give it, added in the voices' order. */
    static void renderSideBySide (juce::SynthesiserVoice* const* voices, int count, juce::AudioBuffer<float>& outputBuffer,
                                  int startSample, int numSamples);

    void setAmpEnvelopeParameters (const AmpEnvelope::Parameters& parameters);
    void setOscType (int value);
    void setFilterType (int value);
    void setSharp (float value);
    void setMod (float value);
    void setAttackRate (float value);
    void setAttackShape (float value);
    void setFiltVelocity (float value);
    void setGreaseVelocity (float value);
    void setGreaseKeyboard (float value);
    void setGravyVelocity (float value);
    void setGravyKeyboard (float value);
    void setFiltAmount (float value);
    void setFiltAttack (float value);
    void setFiltFM (float value);
    void setFiltFMVelocity (float value);
    void setFiltSustain (float value);
    void setFiltAttackShape (float value);
    void setFiltRelease (float value);
    void setFiltDecay (float value);
    void setFiltDecayShape (float value);
    void setCutoff (float value);
    void setCutoffKeyboard (float value);
    void setResonance (float value);
    void setBassoff (float value);
    void setDetune (float value);

    Oscillator oscillator;
    AmpEnvelope ampEnvelope;
    double velocityGain = 0.0;

private:
    void storeSelector (int& setting, int value);
    void storeLimited (float& setting, float value, float lowest, float highest);
};

/** JUCE's synthesiser, plus one operation per voice setting that hands the
    value to every voice. */
class MySynthesiser : public juce::Synthesiser
{
public:
    MySynthesiser();

    /** JUCE's own stealing heuristics, on storage reserved up front: JUCE
        7.0.5 frees and regrows its list on every steal, on the audio thread. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

    /** The voices side by side (MySynthesiserVoice::renderSideBySide). */
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    /** Whether any voice is playing a note (its release included) or has its
        amplitude envelope running. */
    bool isAnyVoiceSounding() const;

    /** What rendering a block without MIDI does while no voice sounds: each
        voice's core steps once and nothing is heard. */
    void stepIdleVoices();

    void setAmpEnvelopeParameters (const AmpEnvelope::Parameters& parameters);
    void setOscType (int value);
    void setFilterType (int value);
    void setSharp (float value);
    void setMod (float value);
    void setAttackRate (float value);
    void setAttackShape (float value);
    void setFiltVelocity (float value);
    void setGreaseVelocity (float value);
    void setGreaseKeyboard (float value);
    void setGravyVelocity (float value);
    void setGravyKeyboard (float value);
    void setFiltAmount (float value);
    void setFiltAttack (float value);
    void setFiltFM (float value);
    void setFiltFMVelocity (float value);
    void setFiltSustain (float value);
    void setFiltAttackShape (float value);
    void setFiltRelease (float value);
    void setFiltDecay (float value);
    void setFiltDecayShape (float value);
    void setCutoff (float value);
    void setCutoffKeyboard (float value);
    void setResonance (float value);
    void setBassoff (float value);
    void setDetune (float value);

private:
    mutable juce::Array<juce::SynthesiserVoice*> stealCandidates;

    // The voices are added once, before audio starts, so the audio thread can
    // walk them without taking the synthesiser's lock for every look-up.
    template <typename Value>
    void applyToVoices (void (MySynthesiserVoice::*setter) (Value), Value value)
    {
        for (auto* voice : voices)
            (static_cast<MySynthesiserVoice*> (voice)->*setter) (value);
    }
};
