/*
 * Builds a mono synthesiser voice and the synthesiser that owns its voices on top of JUCE's
 * Synthesiser. A voice turns note and wheel events into values on its Oscillator core and its
 * amplitude envelope, and calls settingsChanged so the core works out its derived values again at
 * its next step. Rendering goes through VoiceBlockRenderer, either one voice alone or all voices
 * side by side. The synthesiser hands each setting to every voice and replaces JUCE's voice
 * stealing with a version that reuses one candidate list.
 */
#include "MySynthesiser.h"

#include "VoiceBlockRenderer.h"

#include <algorithm>
#include <cmath>

bool MySynthesiserSound::appliesToNote (int) { return true; }
bool MySynthesiserSound::appliesToChannel (int) { return true; }

//==============================================================================
MySynthesiserVoice::MySynthesiserVoice (float toneCutoffScale)
    : oscillator (toneCutoffScale)
{
    // Fixed at the voice's rate at construction (JUCE's default, 44100 Hz),
    // so envelope times count 44100 samples per second at any playback rate.
    ampEnvelope.setSampleRate (getSampleRate());
}

bool MySynthesiserVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<MySynthesiserSound*> (sound) != nullptr;
}

void MySynthesiserVoice::startNote (int midiNoteNumber, float noteVelocity, juce::SynthesiserSound*, int)
{
    const auto sr = (float) getSampleRate();
    oscillator.noteStartReset (sr);
    // Full velocity 1.0 gives a gain of 0.15, and velocity 0.5 gives 0.075.
    velocityGain = (double) noteVelocity * 0.15;
    ampEnvelope.noteOn();
    oscillator.noteNumber = midiNoteNumber;

    // Equal temperament with note 69 at 440 Hz: note 81 gives 880 Hz and note 57 gives 220 Hz.
    const auto frequency = (float) (440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0));
    // Note 127 works out to about 12544 Hz and is held at maxFrequency, 11025 Hz.
    oscillator.frequency = frequency < 0.00001f ? 0.00001f : juce::jmin (frequency, oscillator.maxFrequency);

    oscillator.velocity = noteVelocity;
    oscillator.filterEnvelope.gateOn();
    oscillator.settingsChanged();
}

void MySynthesiserVoice::stopNote (float, bool)
{
    // Always a release, even when JUCE steals the voice.
    ampEnvelope.noteOff();
    oscillator.filterEnvelope.gateOff();
}

void MySynthesiserVoice::pitchWheelMoved (int newPitchWheelValue)
{
    // Mode 0 always bends. Mode 1 bends only notes struck with velocity above 0.5. Any other mode
    // pins the bend at 1.
    const auto bends = oscillator.pitchWheelMode == 0
                    || (oscillator.pitchWheelMode == 1 && oscillator.velocity > 0.5f);

    // It is fine to mark the core stale before the bend is written, because the derived values are
    // only recomputed at the next step.
    oscillator.settingsChanged();

    if (! bends)
    {
        oscillator.pitchBend = 1.0f;
        return;
    }

    const auto x = (float) newPitchWheelValue;
    // The wheel's centre is 8192. Above it the bend rises by 1/10000 per step, so 16383 gives
    // about 1.82, which is limited to 1.5. At or below the centre it falls by 1/8192 per step, so
    // 8192 gives exactly 1 and 0 gives 0, which is limited to 0.5.
    const auto bend = newPitchWheelValue >= 8193 ? 1.0f + (x - 8192.0f) / 10000.0f
                                                 : (8192.0f - x) * -0.0001220703125f + 1.0f;
    oscillator.pitchBend = juce::jlimit (0.5f, 1.5f, bend);
}

void MySynthesiserVoice::controllerMoved (int, int) {}

void MySynthesiserVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    // A one-element array lets a lone voice take the same renderer path as the synthesiser's
    // side-by-side rendering.
    juce::SynthesiserVoice* self[] { this };
    VoiceBlockRenderer().render (self, 1, outputBuffer, startSample, numSamples);
}

void MySynthesiserVoice::setAmpEnvelopeParameters (const AmpEnvelope::Parameters& parameters)
{
    ampEnvelope.setParameters (parameters);
}

void MySynthesiserVoice::setSelector (const VoiceSelector& selector, int value)
{
    auto& stored = oscillator.*selector.field;
    // Only a changed value marks the core stale, so writing the same value before every block
    // costs no recomputation.
    const auto limited = juce::jlimit (lowestSelector, highestSelector, value);
    if (stored != limited)
    {
        stored = limited;
        oscillator.settingsChanged();
    }
}

void MySynthesiserVoice::set (const VoiceSetting& setting, float value)
{
    auto& stored = oscillator.*setting.field;
    const auto limited = juce::jlimit (setting.lowest, setting.highest, value);
    if (stored != limited)
    {
        stored = limited;
        oscillator.settingsChanged();
    }
}

//==============================================================================
MySynthesiser::MySynthesiser()
{
    // Storage is reserved here so the audio thread's stealing does not have to grow the list for
    // small voice counts.
    stealCandidates.ensureStorageAllocated (32);
}

bool MySynthesiser::isAnyVoiceSounding() const
{
    // A voice still counts after its note has ended, for as long as its envelope is active.
    return std::any_of (voices.begin(), voices.end(), [] (const juce::SynthesiserVoice* voice)
                        { return voice->getCurrentlyPlayingNote() >= 0 || static_cast<const MySynthesiserVoice*> (voice)->ampEnvelope.isActive(); });
}

void MySynthesiser::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    renderer.render (voices.begin(), voices.size(), outputAudio, startSample, numSamples);
}

void MySynthesiser::stepIdleVoices()
{
    // A voice without a note renders one sample per call, at a level of zero.
    for (auto* voice : voices)
        static_cast<MySynthesiserVoice*> (voice)->oscillator.idleStep();
}

juce::SynthesiserVoice* MySynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int,
                                                          int midiNoteNumber) const
{
    // Protect the lowest and highest notes still held (or sustained); among
    // the rest prefer, oldest first, the same pitch, then released notes,
    // then notes without a finger on them.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    stealCandidates.clearQuick();
    // Once the storage is as large as the voice list, later steals allocate nothing.
    stealCandidates.ensureStorageAllocated (voices.size());

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        stealCandidates.add (voice);

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // The candidates are sorted oldest first, so every pass below takes the oldest voice that
    // qualifies.
    std::sort (stealCandidates.begin(), stealCandidates.end(),
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    // When only one voice is held, low and top are the same voice. Top is cleared, so that voice
    // is protected once and is the last resort.
    if (top == low)
        top = nullptr;

    const auto unprotected = [&] (const juce::SynthesiserVoice* voice) { return voice != low && voice != top; };

    // A voice already playing the same note is taken even if it is protected.
    for (auto* voice : stealCandidates)
        if (voice->getCurrentlyPlayingNote() == midiNoteNumber)
            return voice;

    for (auto* voice : stealCandidates)
        if (unprotected (voice) && voice->isPlayingButReleased())
            return voice;

    for (auto* voice : stealCandidates)
        if (unprotected (voice) && ! voice->isKeyDown())
            return voice;

    for (auto* voice : stealCandidates)
        if (unprotected (voice))
            return voice;

    // This is reached only when every candidate is protected. The top note is given up before the
    // lowest.
    return top != nullptr ? top : low;
}

void MySynthesiser::setAmpEnvelopeParameters (const AmpEnvelope::Parameters& parameters)
{
    applyToVoices ([&] (MySynthesiserVoice& voice) { voice.setAmpEnvelopeParameters (parameters); });
}

void MySynthesiser::setSelector (const VoiceSelector& selector, int value)
{
    applyToVoices ([&] (MySynthesiserVoice& voice) { voice.setSelector (selector, value); });
}

void MySynthesiser::set (const VoiceSetting& setting, float value)
{
    applyToVoices ([&] (MySynthesiserVoice& voice) { voice.set (setting, value); });
}
