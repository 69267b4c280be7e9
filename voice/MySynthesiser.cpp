#include "MySynthesiser.h"

#include "VoiceLanes.h"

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
    velocityGain = (double) noteVelocity * 0.15;
    ampEnvelope.noteOn();
    oscillator.noteNumber = midiNoteNumber;

    const auto frequency = (float) (440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0));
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
    const auto bends = oscillator.pitchWheelMode == 0
                    || (oscillator.pitchWheelMode == 1 && oscillator.velocity > 0.5f);

    oscillator.settingsChanged();

    if (! bends)
    {
        oscillator.pitchBend = 1.0f;
        return;
    }

    const auto x = (float) newPitchWheelValue;
    const auto bend = newPitchWheelValue >= 8193 ? 1.0f + (x - 8192.0f) / 10000.0f
                                                 : (8192.0f - x) * -0.0001220703125f + 1.0f;
    oscillator.pitchBend = juce::jlimit (0.5f, 1.5f, bend);
}

void MySynthesiserVoice::controllerMoved (int, int) {}

void MySynthesiserVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    juce::SynthesiserVoice* self[] { this };
    renderSideBySide (self, 1, outputBuffer, startSample, numSamples);
}

// Each voice works a run of samples out at a time: the amplitude envelope (up
// to the sample on which it reaches zero, where the note ends), then the core,
// then their product, which is added to every channel. The envelope and the
// core do not read each other, and the voices are added in their order at
// every sample, so this gives what one voice after the other, one sample
// after the other, gives; the cores of a run are rendered side by side.
void MySynthesiserVoice::renderSideBySide (juce::SynthesiserVoice* const* voices, int count,
                                           juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    constexpr int runLength = Oscillator::maxRunLength;
    constexpr int mostAtOnce = 8;

    struct Run
    {
        MySynthesiserVoice* voice;
        float envelope[runLength];
        float core[runLength];
        int length;
        int rendered;
        bool finished;
    };

    // Asking for the channels marks the buffer as written to.
    if (numSamples <= 0)
        return;

    const auto numChannels = outputBuffer.getNumChannels();
    auto* const* channels = outputBuffer.getArrayOfWritePointers();

    // The voices in groups: each group's voices are added in order, and the
    // groups in order, so every sample still sums the voices in their order.
    for (int first = 0; first < count; first += mostAtOnce)
    {
        Run runs[mostAtOnce];
        voice_lanes::Run coreRuns[mostAtOnce];
        auto going = 0;

        for (int v = first; v < std::min (count, first + mostAtOnce); ++v)
            runs[going++].voice = static_cast<MySynthesiserVoice*> (voices[v]);

        for (int done = 0; done < numSamples && going > 0;)
        {
            const auto length = std::min (runLength, numSamples - done);

            // A voice without a note renders the one sample on which it clears itself.
            for (int r = 0; r < going; ++r)
                runs[r].length = runs[r].voice->ampEnvelope.isActive() ? length : 1;

            AmpEnvelope* sounding[mostAtOnce];
            float* levels[mostAtOnce];
            auto soundingCount = 0;
            for (int r = 0; r < going; ++r)
            {
                auto& run = runs[r];
                if (run.length == length)
                {
                    sounding[soundingCount] = &run.voice->ampEnvelope;
                    levels[soundingCount++] = run.envelope;
                }
                else
                {
                    run.voice->ampEnvelope.render (run.envelope, run.length);
                }
            }

            if (soundingCount > 0)
                voice_lanes::envelopes (sounding, soundingCount, levels, length);

            for (int r = 0; r < going; ++r)
            {
                auto& run = runs[r];
                auto& envelope = run.voice->ampEnvelope;
                const auto n = run.length;

                // Only a release reaches zero, and then the envelope is idle (a
                // sustain level of zero would end the note too).
                const auto mayHaveEnded = ! envelope.isActive() || envelope.getParameters().sustain <= 0.0f;
                const auto end = mayHaveEnded ? std::find_if (run.envelope, run.envelope + n, [] (float e) { return e <= 0.0f; })
                                              : run.envelope + n;
                run.finished = end != run.envelope + n;
                run.rendered = (int) (end - run.envelope) + (run.finished ? 1 : 0);
                coreRuns[r] = { &run.voice->oscillator, run.core, run.rendered };
            }

            voice_lanes::render (coreRuns, going);

            voice_lanes::Part parts[mostAtOnce];
            auto longest = 0;
            for (int r = 0; r < going; ++r)
            {
                const auto& run = runs[r];
                parts[r] = { run.core, run.envelope, run.voice->velocityGain, run.rendered };
                longest = std::max (longest, run.rendered);
            }

            voice_lanes::mix (channels, numChannels, startSample + done, parts, going, longest);

            for (int r = 0; r < going; ++r)
                if (runs[r].finished)
                    runs[r].voice->clearCurrentNote();

            going = (int) (std::remove_if (runs, runs + going, [] (const Run& run) { return run.finished; }) - runs);
            done += length;
        }
    }
}

void MySynthesiserVoice::storeSelector (int& setting, int value)
{
    const auto limited = juce::jlimit (0, 19, value);
    if (setting != limited)
    {
        setting = limited;
        oscillator.settingsChanged();
    }
}

void MySynthesiserVoice::storeLimited (float& setting, float value, float lowest, float highest)
{
    const auto limited = juce::jlimit (lowest, highest, value);
    if (setting != limited)
    {
        setting = limited;
        oscillator.settingsChanged();
    }
}

void MySynthesiserVoice::setAmpEnvelopeParameters (const AmpEnvelope::Parameters& parameters)
{
    ampEnvelope.setParameters (parameters);
}

void MySynthesiserVoice::setOscType (int value)          { storeSelector (oscillator.oscType, value); }
void MySynthesiserVoice::setFilterType (int value)       { storeSelector (oscillator.filterType, value); }
void MySynthesiserVoice::setSharp (float value) { storeLimited (oscillator.sharp, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setMod (float value) { storeLimited (oscillator.mod, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setAttackRate (float value) { storeLimited (oscillator.attackRate, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setAttackShape (float value) { storeLimited (oscillator.attackShape, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setFiltVelocity (float value) { storeLimited (oscillator.filtVelocity, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setGreaseVelocity (float value) { storeLimited (oscillator.greaseVelocity, value, -1.0f, 1.0f); }
void MySynthesiserVoice::setGreaseKeyboard (float value) { storeLimited (oscillator.greaseKeyboard, value, -1.0f, 1.0f); }
void MySynthesiserVoice::setGravyVelocity (float value) { storeLimited (oscillator.gravyVelocity, value, -1.0f, 1.0f); }
void MySynthesiserVoice::setGravyKeyboard (float value) { storeLimited (oscillator.gravyKeyboard, value, -1.0f, 1.0f); }
void MySynthesiserVoice::setFiltAmount (float value) { storeLimited (oscillator.filtAmount, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setFiltAttack (float value) { storeLimited (oscillator.filtAttack, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setFiltFM (float value) { storeLimited (oscillator.filtFM, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setFiltFMVelocity (float value) { storeLimited (oscillator.filtFMVelocity, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setFiltSustain (float value) { storeLimited (oscillator.filtSustain, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setFiltAttackShape (float value) { storeLimited (oscillator.filtAttackShape, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setFiltRelease (float value) { storeLimited (oscillator.filtRelease, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setFiltDecay (float value) { storeLimited (oscillator.filtDecay, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setFiltDecayShape (float value) { storeLimited (oscillator.filtDecayShape, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setCutoff (float value) { storeLimited (oscillator.cutoff, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setCutoffKeyboard (float value) { storeLimited (oscillator.cutoffKeyboard, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setResonance (float value) { storeLimited (oscillator.resonance, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setBassoff (float value) { storeLimited (oscillator.bassoff, value, 0.0f, 1.0f); }
void MySynthesiserVoice::setDetune (float value) { storeLimited (oscillator.detune, value, 0.5f, 2.0f); }

//==============================================================================
MySynthesiser::MySynthesiser()
{
    stealCandidates.ensureStorageAllocated (32);
}

bool MySynthesiser::isAnyVoiceSounding() const
{
    return std::any_of (voices.begin(), voices.end(), [] (const juce::SynthesiserVoice* voice)
                        { return voice->getCurrentlyPlayingNote() >= 0 || static_cast<const MySynthesiserVoice*> (voice)->ampEnvelope.isActive(); });
}

void MySynthesiser::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    MySynthesiserVoice::renderSideBySide (voices.begin(), voices.size(), outputAudio, startSample, numSamples);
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

    std::sort (stealCandidates.begin(), stealCandidates.end(),
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    if (top == low)
        top = nullptr;

    const auto unprotected = [&] (const juce::SynthesiserVoice* voice) { return voice != low && voice != top; };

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

    return top != nullptr ? top : low;
}

void MySynthesiser::setAmpEnvelopeParameters (const AmpEnvelope::Parameters& parameters)
{
    applyToVoices<const AmpEnvelope::Parameters&> (&MySynthesiserVoice::setAmpEnvelopeParameters, parameters);
}

void MySynthesiser::setOscType (int value)           { applyToVoices (&MySynthesiserVoice::setOscType, value); }
void MySynthesiser::setFilterType (int value)        { applyToVoices (&MySynthesiserVoice::setFilterType, value); }
void MySynthesiser::setSharp (float value)           { applyToVoices (&MySynthesiserVoice::setSharp, value); }
void MySynthesiser::setMod (float value)             { applyToVoices (&MySynthesiserVoice::setMod, value); }
void MySynthesiser::setAttackRate (float value)      { applyToVoices (&MySynthesiserVoice::setAttackRate, value); }
void MySynthesiser::setAttackShape (float value)     { applyToVoices (&MySynthesiserVoice::setAttackShape, value); }
void MySynthesiser::setFiltVelocity (float value)    { applyToVoices (&MySynthesiserVoice::setFiltVelocity, value); }
void MySynthesiser::setGreaseVelocity (float value)  { applyToVoices (&MySynthesiserVoice::setGreaseVelocity, value); }
void MySynthesiser::setGreaseKeyboard (float value)  { applyToVoices (&MySynthesiserVoice::setGreaseKeyboard, value); }
void MySynthesiser::setGravyVelocity (float value)   { applyToVoices (&MySynthesiserVoice::setGravyVelocity, value); }
void MySynthesiser::setGravyKeyboard (float value)   { applyToVoices (&MySynthesiserVoice::setGravyKeyboard, value); }
void MySynthesiser::setFiltAmount (float value)      { applyToVoices (&MySynthesiserVoice::setFiltAmount, value); }
void MySynthesiser::setFiltAttack (float value)      { applyToVoices (&MySynthesiserVoice::setFiltAttack, value); }
void MySynthesiser::setFiltFM (float value)          { applyToVoices (&MySynthesiserVoice::setFiltFM, value); }
void MySynthesiser::setFiltFMVelocity (float value)  { applyToVoices (&MySynthesiserVoice::setFiltFMVelocity, value); }
void MySynthesiser::setFiltSustain (float value)     { applyToVoices (&MySynthesiserVoice::setFiltSustain, value); }
void MySynthesiser::setFiltAttackShape (float value) { applyToVoices (&MySynthesiserVoice::setFiltAttackShape, value); }
void MySynthesiser::setFiltRelease (float value)     { applyToVoices (&MySynthesiserVoice::setFiltRelease, value); }
void MySynthesiser::setFiltDecay (float value)       { applyToVoices (&MySynthesiserVoice::setFiltDecay, value); }
void MySynthesiser::setFiltDecayShape (float value)  { applyToVoices (&MySynthesiserVoice::setFiltDecayShape, value); }
void MySynthesiser::setCutoff (float value)          { applyToVoices (&MySynthesiserVoice::setCutoff, value); }
void MySynthesiser::setCutoffKeyboard (float value)  { applyToVoices (&MySynthesiserVoice::setCutoffKeyboard, value); }
void MySynthesiser::setResonance (float value)       { applyToVoices (&MySynthesiserVoice::setResonance, value); }
void MySynthesiser::setBassoff (float value)         { applyToVoices (&MySynthesiserVoice::setBassoff, value); }
void MySynthesiser::setDetune (float value)          { applyToVoices (&MySynthesiserVoice::setDetune, value); }
