#pragma once

#include "RunPlan.h"
#include "ScalarWaves.h"
#include "VoiceCore.h"
#include "VoiceTypes.h"

#include <array>

/** The synthesis core of one voice: the voice settings the processor writes
    before every block, the state of the current note, and everything that
    makes its sound: its lanes' numbers (VoiceCore, one lane) and the parts
    that step one voice at a time (VoiceGenerators). The kernels that step
    it (VoiceKernels.h) run it alone or side by side with the other voices
    (VoiceLanes.h); the core itself only works out what its settings give. */
class Oscillator : public VoiceCore<lanes::Lanes<1>>, public VoiceGenerators
{
public:
    /** toneCutoffScale is the edition's constant of the tone filter's cutoff. */
    explicit Oscillator (float toneCutoffScale);

    /** Readies the core for a new note at the given playback rate. */
    void noteStartReset (float sr);

    /** The longest run that render takes at once. */
    static constexpr int maxRunLength = 256;

    /** The next n mono samples of the voice (n at most maxRunLength). */
    void render (float* out, int n);

    /** Moves the core on by one sample whose value is not wanted, leaving it
        as step() would. */
    void idleStep();

    /** One mono sample of the voice. */
    float step()
    {
        float s;
        render (&s, 1);
        return s;
    }

    /** Tells the core that a setting, the note or the pitch bend changed.
        Whatever depends only on those is then worked out once, at the next
        step, instead of at every sample. */
    void settingsChanged() { derivedValuesStale = true; }

    /** Brings what the settings, the note and the bend give up to date, and
        tells what the next run does. */
    const RunPlan& prepareRun()
    {
        if (derivedValuesStale)
            updateDerivedValues();
        return plan;
    }

    const RunPlan& getRunPlan() const { return plan; }

    /** The tone filter's cutoff in Hz for this sample's envelope value. */
    float toneCutoff();

    float sampleRate = 44100.0f;
    float samplePeriod = 1.0f / 44100.0f;
    static constexpr float maxFrequency = 11025.0f;

    int oscType = 2;
    int filterType = 1;
    float pitchBend = 1.0f;
    int noteNumber = 0;
    int pitchWheelMode = 1;

    // Voice settings, written by the processor before every block (those
    // the kernels read are in VoiceCore).
    float sharp = 0.0f;
    float greaseVelocity = 0.0f;
    float greaseKeyboard = 0.0f;
    float gravyVelocity = 0.0f;
    float gravyKeyboard = 0.0f;
    float filtAttack = 0.0f;
    float filtAttackShape = 0.1f;
    float filtDecay = 0.0f;
    float filtDecayShape = 0.1f;
    float filtSustain = 0.2f;
    float filtRelease = 0.2f;
    float filtFMVelocity = 0.0f;
    float filtFM = 0.0f;
    float detune = 1.0f;

private:
    void updateDerivedValues();
    RunPlan planRun() const;
    void configureFilterEnvelope();
    void updateShapeAmounts();
    void updateOperatorValues();

    bool derivedValuesStale = true;
    RunPlan plan;
    std::array<float, 6> lastEnvelopeInputs { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
};
