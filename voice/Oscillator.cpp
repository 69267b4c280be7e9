#include "Oscillator.h"

#include "VoiceKernels.h"
#include "VoiceLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
    inline float atLeastMinimumShape (float x)
    {
        return (double) x < 0.001 ? 0.001f : x;
    }
}

Oscillator::Oscillator (float scale)
{
    toneCutoffScale = scale;
    noteStartReset (44100.0f);
}

void Oscillator::noteStartReset (float sr)
{
    sampleRate = sr;
    samplePeriod = 1.0f / sr;
    phase = phase2 = phase3 = phase4 = 0.0f;
    pitchBend = 1.0f;
    detune = 1.0f;
    attackRamp.reset();
    attackRate = 0.1f;
    attackShape = 0.75f;
    filtFMVelocity = 0.1f;
    filtFM = 0.1f;
    variShape.reset (sr);
    variSaw.reset (sr);
    dpwSaw.reset (sr);
    settingsChanged();
}

RunPlan Oscillator::planRun() const
{
    RunPlan next {};
    next.wave = (WaveType) oscType;

    if (next.wave == WaveType::pulseWave2)
        next.cutoffCeiling = 0.75f;

    const auto effectiveCutoff = cutoff >= next.cutoffCeiling ? next.cutoffCeiling : cutoff;
    next.toneFilter = (double) effectiveCutoff < 0.99 ? toneFilterOf (filterType) : ToneFilter::none;

    // With both depths at 0 the envelope's terms of the tone cutoff are 0.
    next.cutoffFollowsEnvelope = next.toneFilter != ToneFilter::none && (filtAmount != 0.0f || filtVelocity != 0.0f);

    next.bassCut = frequency > 0.0f && (double) bassoff > 0.1;
    next.silentStepMovesStateOnly = next.wave == WaveType::sinWave && ! next.filtersReadSamples();
    return next;
}

void Oscillator::render (float* out, int n)
{
    voice_lanes::renderAlone (*this, out, n);
}

void Oscillator::idleStep()
{
    if (prepareRun().silentStepMovesStateOnly)
    {
        voice_lanes::stepSilently (*this);
        return;
    }

    float ignored;
    render (&ignored, 1);
}

// The settings change only between blocks, at a note start or with the pitch
// wheel, so the values below come out the same as working them out at every
// sample, as the envelope, the shape amounts and the phase advance describe.
void Oscillator::updateDerivedValues()
{
    plan = planRun();
    configureFilterEnvelope();
    updateShapeAmounts();
    phaseIncrement = detune * pitchBend * frequency * samplePeriod * detune;
    variOscStep = pitchBend * frequency / sampleRate;
    variSawStep = pitchBend * frequency * detune / sampleRate;
    updateOperatorValues();
    timeIncrement = samplePeriod * 11000.0f;
    noteNumberValue = (float) noteNumber;

    // A run works this out for its voices; a silent step takes it from here,
    // where a new pitch may have made the steps larger than a cycle.
    largeSteps = voice_kernels::takesLargeSteps<lanes::Lanes<1>> (*this);
    derivedValuesStale = false;
}

void Oscillator::configureFilterEnvelope()
{
    const std::array<float, 6> inputs { filtAttack * 5.0f * sampleRate, filtDecay * 5.0f * sampleRate,
                                        filtRelease * sampleRate, filtSustain,
                                        filtAttackShape / 10.0f, filtDecayShape * 100.0f };

    // Three logarithms and three exponentials are worth skipping for idle voices.
    if (inputs == lastEnvelopeInputs)
        return;

    lastEnvelopeInputs = inputs;
    filterEnvelope.setAttackSamples (inputs[0]);
    filterEnvelope.setDecaySamples (inputs[1]);
    filterEnvelope.setReleaseSamples (inputs[2]);
    filterEnvelope.setSustainLevel (inputs[3]);
    filterEnvelope.setAttackTargetRatio (inputs[4]);
    filterEnvelope.setReleaseTargetRatio (inputs[5]);
}

void Oscillator::updateShapeAmounts()
{
    const auto n = (float) noteNumber;
    const auto v = velocity;
    grease = atLeastMinimumShape ((greaseVelocity * v * mod + mod + n * greaseKeyboard / 127.0f) / 3.0f);
    gravy = atLeastMinimumShape ((gravyVelocity * v * mod + sharp + n * gravyKeyboard / 127.0f) / 3.0f);
}

void Oscillator::updateOperatorValues()
{
    auto x = (float) ((double) gravy + 0.4 - 0.0004 * (double) frequency);
    if (x > 1.0f)
        x = 0.9f;
    if (x < 0.1f)
        x = 0.1f;
    index = x;

    // Note 1 alone gets a whole 1 added: the integer quotient of 1 by the note.
    bumpedGrease = grease + (float) (noteNumber > 0 ? 1 / noteNumber : 0);

    const auto b = pitchBend;
    const auto f = frequency;
    const auto t = samplePeriod;
    fm4Fundamental = t * b * f;
    fm4Fourth = 4.0f * b * f * t;
    fm4Fifteenth = 15.0f * b * f * t;
    fundamental = b * f * t;
    second = 2.0f * b * f * t;
    third = 3.0f * b * f * t;

    // The edge steepness of "Pulse Wave" and "Sawtooth", and its tanh.
    pulseSteepness = std::min (84.0f, 3.0f * maxFrequency / frequency);
    pulseTanh = std::tanh (pulseSteepness);
    sawSteepness = std::min (4.0f * maxFrequency / frequency, 100.0f * gravy + 4.0f);
    sawTanh = std::tanh (sawSteepness);
}

float Oscillator::toneCutoff()
{
    prepareRun();
    return voice_kernels::toneCutoff<lanes::Lanes<1>> (*this, filterEnvelopeValue);
}
