#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

#include "CurveEnvelope.h"
#include "DpwSawGenerator.h"
#include "FastMath.h"
#include "FourPoleFilter.h"
#include "RampShaper.h"
#include "VariSawGenerator.h"
#include "VariShapeGenerator.h"
#include "VoiceTypes.h"

/** The synthesis core of one voice: the voice settings the processor writes
    before every block, the state of the current note, and everything that
    makes its sound, stepped once per sample. */
class Oscillator
{
public:
    /** toneCutoffScale is the edition's constant of the tone filter's cutoff. */
    explicit Oscillator (float toneCutoffScale);

    /** Readies the core for a new note at the given playback rate. */
    void noteStartReset (float sr);

    /** The longest run that render takes at once. */
    static constexpr int maxRunLength = 64;

    /** The next n mono samples of the voice (n at most maxRunLength), exactly
        as n single steps give them: each stage works through the whole run in
        turn, since within a run no setting, note or bend changes. */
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

    /** What the operator types and the saturated saws take from the note,
        the bend and the shape amounts: fixed between changes of those. */
    struct OperatorValues
    {
        float index = 0.1f;
        float bumpedGrease = 0.001f;
        float fm4Fundamental = 0.0f, fm4Fourth = 0.0f, fm4Fifteenth = 0.0f;
        float fundamental = 0.0f, second = 0.0f, third = 0.0f;
        float pulseSteepness = 1.0f, pulseTanh = 1.0f, sawSteepness = 1.0f, sawTanh = 1.0f;
    };

    /** What a run of samples does, worked out from the settings in one
        place: the run and the silent step both follow it. */
    struct RunPlan
    {
        WaveType wave = WaveType::fm2;
        ToneFilter toneFilter = ToneFilter::none;   // none also while the cutoff bypasses it
        bool cutoffFollowsEnvelope = false;         // the tone cutoff reads the filter envelope's levels
        bool envelopeLevelsRead = false;            // by the tone cutoff or by the wave
        bool bassCut = false;

        /** Whether a filter reads the wave's samples, so that they count even where nobody hears them. */
        bool filtersReadSamples() const { return toneFilter != ToneFilter::none || bassCut; }
    };

    /** Everything worked out from the settings, the note and the bend alone
        (besides `grease`, `gravy` and the filter envelope's coefficients). */
    struct DerivedValues
    {
        RunPlan plan;
        float phaseIncrement = 0.0f;
        float timeIncrement = 0.0f;
        OperatorValues operators;
    };

    const DerivedValues& getDerivedValues() const { return derived; }

    /** The tone filter's cutoff in Hz for this sample's envelope value. */
    float toneCutoff() const;

    juce::dsp::StateVariableTPTFilter<float> bassCut;
    juce::dsp::StateVariableTPTFilter<float> smoothFilter;
    RampShaper attackRamp;
    FourPoleFilter toneFilter;
    CurveEnvelope filterEnvelope;
    VariShapeGenerator variShape;
    VariSawGenerator variSaw;
    DpwSawGenerator dpwSaw;

    float sampleRate = 44100.0f;
    float samplePeriod = 1.0f / 44100.0f;
    const float twoPi = 6.2831855f;
    const float maxFrequency = 11025.0f;

    int oscType = 2;
    int filterType = 1;
    float frequency = 1.0f;
    float pitchBend = 1.0f;

    // Voice settings, written by the processor before every block.
    float sharp = 0.0f;
    float mod = 0.0f;
    float attackRate = 0.1f;
    float attackShape = 0.75f;
    float filtVelocity = 0.0f;
    float greaseVelocity = 0.0f;
    float greaseKeyboard = 0.0f;
    float gravyVelocity = 0.0f;
    float gravyKeyboard = 0.0f;
    float filtAmount = 0.1f;
    float filtAttack = 0.0f;
    float filtAttackShape = 0.1f;
    float filtDecay = 0.0f;
    float filtDecayShape = 0.1f;
    float filtSustain = 0.2f;
    float filtRelease = 0.2f;
    float cutoff = 0.0f;
    float cutoffKeyboard = 0.0f;
    float filtFMVelocity = 0.0f;
    float filtFM = 0.0f;
    float resonance = 0.01f;
    float bassoff = 0.0f;
    float detune = 1.0f;

    float phase = 0.0f;
    float phase2 = 0.0f;
    float phase3 = 0.0f;
    float phase4 = 0.0f;
    float filterEnvelopeValue = 0.0f;
    float feedback1 = 0.0f;
    float feedback2 = 0.0f;
    float feedback3 = 0.0f;
    float feedback4 = 0.0f;
    float feedback5 = 0.0f;
    float feedback6 = 0.0f;
    float timeAccumulator = 0.0f;
    float velocity = 0.0f;
    int noteNumber = 0;
    int pitchWheelMode = 1;

    float grease = 0.001f;
    float gravy = 0.001f;

private:
    void updateDerivedValues();
    RunPlan planRun() const;
    template <bool outputHeard>
    void run (float* out, int n);
    template <typename Alongside>
    void stepFilterEnvelope (const RunPlan& plan, float* levels, int n, Alongside&& alongside);
    void renderWave (WaveType wave, float* out, const float* levels, int n);
    template <bool samplesRead>
    void renderSine (const RunPlan& plan, float* out, float* levels, int n);
    void renderToneFilter (const RunPlan& plan, float* samples, const float* levels, int n);

    void advancePhase()
    {
        phase = wrapPhase (phase + derived.phaseIncrement);
        timeAccumulator = timeAccumulator + derived.timeIncrement;
    }

    void configureFilterEnvelope();
    void updateShapeAmounts();
    // Brings a phase back into 0..1. One subtraction covers every increment
    // below a whole cycle; larger ones (only at the top of the pitch and
    // detune ranges) drop the whole cycles instead of letting the phase grow.
    static float wrapPhase (float y)
    {
        if (y < 0.0f)
            y += 1.0f;
        else if (y >= 1.0f)
            y -= 1.0f;

        if (y >= 1.0f)
            y -= std::floor (y);

        return y;
    }

    float smoothZorpaStage (float s);
    float bassCutStage (float s);

    float fm1();
    float pulseWave();
    float fm2();
    float sawtooth();
    float fixedPulse();
    float pulseUp();
    float twoOpVersion2();
    float tanOfSin();
    float pulseWave2();
    float fm3();
    float variOsc();
    float variSawType();
    float sinWithFeedback();
    float saw2();
    float sinWave();
    float fm4();
    float fm5();
    float organ();
    float twoSineFm (float p, float q, float m);

    void updateOperatorValues();

    const float toneCutoffScale;
    bool derivedValuesStale = true;
    std::array<float, 6> lastEnvelopeInputs { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    DerivedValues derived;
    float lastSmoothCutoff = -1.0f;
    float lastSmoothResonance = -1.0f;
    float lastBassCutoff = -1.0f;
};
