#include "Oscillator.h"

#include "VoiceKernels.h"
#include "VoiceLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Polynomial band-limited step residual around the edges of "Pulse Wave 2".
    inline float edge (float t, float w)
    {
        if (t < w)
        {
            const auto u = t / w - 1.0f;
            return -(u * u);
        }

        if (t > 1.0f - w)
        {
            const auto u = (t - 1.0f) / w + 1.0f;
            return u * u;
        }

        return 0.0f;
    }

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

Oscillator::RunPlan Oscillator::planRun() const
{
    RunPlan next {};
    next.wave = (WaveType) oscType;

    // "Pulse Wave 2" limits the cutoff to 0.75 at its first sample, before the
    // filter stage looks at it, so it is always filtered.
    const auto effectiveCutoff = next.wave == WaveType::pulseWave2 ? std::min (cutoff, 0.75f) : cutoff;
    next.toneFilter = (double) effectiveCutoff < 0.99 ? toneFilterOf (filterType) : ToneFilter::none;

    // With both depths at 0 the envelope's terms of the tone cutoff are 0.
    next.cutoffFollowsEnvelope = next.toneFilter != ToneFilter::none && (filtAmount != 0.0f || filtVelocity != 0.0f);

    next.bassCut = frequency > 0.0f && (double) bassoff > 0.1;
    return next;
}

void Oscillator::render (float* out, int n)
{
    voice_lanes::renderAlone (*this, out, n);
}

void Oscillator::idleStep()
{
    if (prepareRun().wave != WaveType::sinWave || plan.filtersReadSamples())
    {
        float ignored;
        render (&ignored, 1);
        return;
    }

    // Nothing reads a silent sine's sample, and the sine keeps no state:
    // only its phase, the filter envelope and the ramp move on.
    filterEnvelopeValue = (float) filterEnvelope.step();
    voice_kernels::advancePhase<lanes::Lanes<1>> (*this);
    attackRamp.advance (attackRate);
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

float Oscillator::pulseUp (float cyclePhase, float greaseAmount)
{
    const auto a = std::min (20.0f, 20.0f * greaseAmount + 2.0f);
    auto m = 1.0 - std::pow ((double) (a * cyclePhase - 1.0f), 5.6);
    if (std::isnan (m))
        m = 0.0;
    return (float) std::clamp (m, 0.0, 1.0);
}

float Oscillator::tanOfSin (float cyclePhase, float greaseAmount)
{
    const auto a = 3.0f * (greaseAmount + 0.3f);
    const auto u = std::sin ((double) a * pi * (double) cyclePhase);
    const auto w = fast_math::tanh ((float) u * twoPi);
    const auto s = cyclePhase > 1.0f / a ? 0.0f : w;
    return s * 0.9f;
}

float Oscillator::pulseWave2 (float cyclePhase, float greaseAmount, float gravyAmount)
{
    const auto w = std::clamp (greaseAmount, 0.2f, 0.8f);
    const auto dt = 0.15f - gravyAmount / 10.0f;
    const auto p = std::abs (std::fmod (cyclePhase, 1.0f));
    const auto q = std::abs (std::fmod (cyclePhase - w, 1.0f));
    return ((p < w ? 1.0f : -1.0f) + edge (p, dt) - edge (q, dt)) * 0.9f;
}

float Oscillator::variOsc()
{
    variShape.setFrequency (pitchBend * frequency / sampleRate);
    variShape.waveshape = gravy;
    variShape.setPulseWidth (grease);
    return 0.9f * variShape.next();
}

float Oscillator::variSawType()
{
    variSaw.waveshape = gravy;
    variSaw.setPulseWidth (grease);
    variSaw.setFrequency (pitchBend * frequency * detune / sampleRate);
    return 0.9f * variSaw.next();
}

float Oscillator::saw2()
{
    dpwSaw.frequency = frequency;
    dpwSaw.amplitude = 0.9f;
    return dpwSaw.next();
}

float Oscillator::toneCutoff()
{
    prepareRun();
    return voice_kernels::toneCutoff<lanes::Lanes<1>> (*this, filterEnvelopeValue);
}
