#include "Oscillator.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** The saturated saw of a phase, given its steepness k and tanh (k). */
    inline float saturatedSaw (float p, float k, float tanhOfK)
    {
        const auto x = 2.0f * p - 1.0f;
        return fast_math::tanh (x * k) / tanhOfK - x;
    }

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

    void prepareStateVariableFilter (juce::dsp::StateVariableTPTFilter<float>& filter,
                                     juce::dsp::StateVariableTPTFilterType type)
    {
        filter.prepare ({ 44100.0, 512, 1 });
        filter.setType (type);
    }
}

Oscillator::Oscillator (float scale)
    : toneCutoffScale (scale)
{
    prepareStateVariableFilter (bassCut, juce::dsp::StateVariableTPTFilterType::highpass);
    prepareStateVariableFilter (smoothFilter, juce::dsp::StateVariableTPTFilterType::lowpass);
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
    RunPlan plan {};
    plan.wave = (WaveType) oscType;

    // "Pulse Wave 2" limits the cutoff to 0.75 at its first sample, before the
    // filter stage looks at it, so it is always filtered.
    const auto effectiveCutoff = plan.wave == WaveType::pulseWave2 ? std::min (cutoff, 0.75f) : cutoff;
    plan.toneFilter = (double) effectiveCutoff < 0.99 ? toneFilterOf (filterType) : ToneFilter::none;

    // With both depths at 0 the envelope's terms of the tone cutoff are 0.
    plan.cutoffFollowsEnvelope = plan.toneFilter != ToneFilter::none && (filtAmount != 0.0f || filtVelocity != 0.0f);

    // "FM3" and "FM4" deepen operators with the filter envelope.
    plan.envelopeLevelsRead = plan.cutoffFollowsEnvelope || plan.wave == WaveType::fm3 || plan.wave == WaveType::fm4;

    plan.bassCut = frequency > 0.0f && (double) bassoff > 0.1;
    return plan;
}

void Oscillator::render (float* out, int n)
{
    run<true> (out, n);
}

void Oscillator::idleStep()
{
    if (derivedValuesStale)
        updateDerivedValues();

    const auto& plan = derived.plan;
    if (plan.wave != WaveType::sinWave || plan.filtersReadSamples())
    {
        float ignored;
        run<false> (&ignored, 1);
        return;
    }

    // Nothing reads a silent sine's sample, and the sine keeps no state:
    // only its phase, the filter envelope and the ramp move on.
    float level;
    stepFilterEnvelope (plan, &level, 1, [this] (int) { advancePhase(); });
    attackRamp.advance (attackRate);
    filterEnvelopeValue = (float) filterEnvelope.getLevel();
}

// outputHeard tells whether the run's samples reach the output: a silent
// voice's are multiplied by an envelope of zero, so for it only what the run
// leaves in the core matters, unless a filter reads them.
template <bool outputHeard>
void Oscillator::run (float* out, int n)
{
    if (derivedValuesStale)
        updateDerivedValues();

    const auto& plan = derived.plan;
    const auto samplesRead = outputHeard || plan.filtersReadSamples();
    float levels[maxRunLength];

    if (plan.wave == WaveType::sinWave)
    {
        if (samplesRead)
            renderSine<true> (plan, out, levels, n);
        else
            renderSine<false> (plan, out, levels, n);
    }
    else
    {
        stepFilterEnvelope (plan, levels, n, [] (int) {});
        renderWave (plan.wave, out, levels, n);
    }

    if (samplesRead)
        attackRamp.apply (out, n, attackRate, attackShape);
    else
        attackRamp.advance (attackRate, n);

    renderToneFilter (plan, out, levels, n);

    if (plan.bassCut)
        for (int i = 0; i < n; ++i)
            out[i] = bassCutStage (out[i]);

    filterEnvelopeValue = (float) filterEnvelope.getLevel();
}

// The one place where the filter envelope steps: once per sample of the run,
// keeping its levels where the plan says they are read. alongside (i) runs at
// each step, so that other work of the same samples overlaps the envelope's
// chain of multiplications and additions.
template <typename Alongside>
void Oscillator::stepFilterEnvelope (const RunPlan& plan, float* levels, int n, Alongside&& alongside)
{
    if (plan.envelopeLevelsRead)
        filterEnvelope.render (levels, n, alongside);
    else
        filterEnvelope.advance (n, alongside);
}

void Oscillator::renderWave (WaveType wave, float* out, const float* levels, int n)
{
    // Each type runs in a loop of its own: the choice is made once per run.
    auto run = [&] (auto sample)
    {
        for (int i = 0; i < n; ++i)
        {
            out[i] = sample();
            advancePhase();
        }
    };

    // "FM3" and "FM4" read the filter envelope's level of each sample.
    auto runWithEnvelope = [&] (auto sample)
    {
        for (int i = 0; i < n; ++i)
        {
            filterEnvelopeValue = levels[i];
            out[i] = sample();
            advancePhase();
        }
    };

    switch (wave)
    {
        case WaveType::fm1:             run ([this] { return fm1(); }); break;
        case WaveType::pulseWave:       run ([this] { return pulseWave(); }); break;
        case WaveType::fm2:             run ([this] { return fm2(); }); break;
        case WaveType::sawtooth:        run ([this] { return sawtooth(); }); break;
        case WaveType::fixedPulse:      run ([this] { return fixedPulse(); }); break;
        case WaveType::pulseUp:         run ([this] { return pulseUp(); }); break;
        case WaveType::twoOpVersion2:   run ([this] { return twoOpVersion2(); }); break;
        case WaveType::tanOfSin:        run ([this] { return tanOfSin(); }); break;
        case WaveType::pulseWave2:      run ([this] { return pulseWave2(); }); break;
        case WaveType::fm3:             runWithEnvelope ([this] { return fm3(); }); break;
        case WaveType::variOsc:         run ([this] { return variOsc(); }); break;
        case WaveType::variSaw:         run ([this] { return variSawType(); }); break;
        case WaveType::sinWithFeedback: run ([this] { return sinWithFeedback(); }); break;
        case WaveType::saw2:            run ([this] { return saw2(); }); break;
        case WaveType::sinWave:         break; // renderSine
        case WaveType::fm4:             runWithEnvelope ([this] { return fm4(); }); break;
        case WaveType::fm5:             run ([this] { return fm5(); }); break;
        case WaveType::organ:           run ([this] { return organ(); }); break;
        case WaveType::fm6:             run ([this] { return twoSineFm (7.0f, 1.2f, 0.7f); }); break;
        case WaveType::fm7:             run ([this] { return twoSineFm (8.0f, 1.3f, 0.8f); }); break;
    }
}

template <bool samplesRead>
void Oscillator::renderSine (const RunPlan& plan, float* out, float* levels, int n)
{
    // The sine has no state of its own: its phases follow one another
    // alongside the filter envelope's steps, and the sines of the run, where
    // they are read, then come several at a time.
    float phases[maxRunLength];
    auto p = phase, t = timeAccumulator;
    const auto increment = derived.phaseIncrement, timeIncrement = derived.timeIncrement;

    if (increment < 1.0f)
    {
        // Below a whole cycle per sample one subtraction always wraps a phase
        // that only grows, as wrapPhase does.
        stepFilterEnvelope (plan, levels, n, [&] (int i)
        {
            phases[i] = p;
            p = p + increment;
            p -= p >= 1.0f ? 1.0f : 0.0f;
            t = t + timeIncrement;
        });
    }
    else
    {
        stepFilterEnvelope (plan, levels, n, [&] (int i)
        {
            phases[i] = p;
            p = wrapPhase (p + increment);
            t = t + timeIncrement;
        });
    }

    phase = p;
    timeAccumulator = t;

    if constexpr (samplesRead)
        fast_math::sinOfMultiples (phases, twoPi, out, n);
}

void Oscillator::renderToneFilter (const RunPlan& plan, float* samples, const float* levels, int n)
{
    switch (plan.toneFilter)
    {
        case ToneFilter::rozezAruv:
            toneFilter.setResonance (resonance);

            if (! plan.cutoffFollowsEnvelope)
            {
                toneFilter.process (samples, n, toneCutoff());
                return;
            }

            for (int i = 0; i < n; ++i)
            {
                filterEnvelopeValue = levels[i];
                samples[i] = toneFilter.process (samples[i], toneCutoff());
            }
            return;

        case ToneFilter::smoothZorpa:
            for (int i = 0; i < n; ++i)
            {
                if (plan.cutoffFollowsEnvelope)
                    filterEnvelopeValue = levels[i];
                samples[i] = smoothZorpaStage (samples[i]);
            }
            return;

        case ToneFilter::none:
            return;
    }
}

// The settings change only between blocks, at a note start or with the pitch
// wheel, so the values below come out the same as working them out at every
// sample, as the envelope, the shape amounts and the phase advance describe.
void Oscillator::updateDerivedValues()
{
    derived.plan = planRun();
    configureFilterEnvelope();
    updateShapeAmounts();
    derived.phaseIncrement = detune * pitchBend * frequency * samplePeriod * detune;
    updateOperatorValues();
    derived.timeIncrement = samplePeriod * 11000.0f;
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
    auto& operators = derived.operators;

    auto x = (float) ((double) gravy + 0.4 - 0.0004 * (double) frequency);
    if (x > 1.0f)
        x = 0.9f;
    if (x < 0.1f)
        x = 0.1f;
    operators.index = x;

    // Note 1 alone gets a whole 1 added: the integer quotient of 1 by the note.
    operators.bumpedGrease = grease + (float) (noteNumber > 0 ? 1 / noteNumber : 0);

    const auto b = pitchBend;
    const auto f = frequency;
    const auto t = samplePeriod;
    operators.fm4Fundamental = t * b * f;
    operators.fm4Fourth = 4.0f * b * f * t;
    operators.fm4Fifteenth = 15.0f * b * f * t;
    operators.fundamental = b * f * t;
    operators.second = 2.0f * b * f * t;
    operators.third = 3.0f * b * f * t;

    // The edge steepness of "Pulse Wave" and "Sawtooth", and its tanh.
    operators.pulseSteepness = std::min (84.0f, 3.0f * maxFrequency / frequency);
    operators.pulseTanh = std::tanh (operators.pulseSteepness);
    operators.sawSteepness = std::min (4.0f * maxFrequency / frequency, 100.0f * gravy + 4.0f);
    operators.sawTanh = std::tanh (operators.sawSteepness);
}

float Oscillator::fm1()
{
    const auto k = gravy - 0.0005f * frequency;
    const auto a = fast_math::sin (k * feedback6 * 0.8f + twoPi * phase);
    feedback6 = a;
    const auto s = fast_math::sin ((velocity / 5.0f + grease) * 10.0f * a + twoPi * phase + k * feedback1 * 0.8f);
    feedback1 = s;
    return s;
}

float Oscillator::pulseWave()
{
    const auto k = derived.operators.pulseSteepness;
    const auto tanhOfK = derived.operators.pulseTanh;
    auto d = phase + grease / 2.0f + 0.5f;
    if (d >= 1.0f)
        d -= 1.0f;
    auto c = phase - grease / 2.0f + 0.5f;
    if (c >= 1.0f)
        c -= 1.0f;
    return (saturatedSaw (d, k, tanhOfK) - gravy * saturatedSaw (c, k, tanhOfK)) * 0.8f;
}

float Oscillator::fm2()
{
    return fast_math::sin (fast_math::sin (twoPi * phase) * 10.0f * grease + twoPi * phase);
}

float Oscillator::sawtooth()
{
    auto h = phase + 0.5f;
    if (h >= 1.0f)
        h -= 1.0f;
    return saturatedSaw (h, derived.operators.sawSteepness, derived.operators.sawTanh);
}

float Oscillator::fixedPulse()
{
    const auto t = timeAccumulator;
    auto s = t < 0.1f ? 10.0f * grease * t : 2.0f - 10.0f * grease * t;
    s = std::max (0.0f, s);
    if (phase < 0.1f)
        timeAccumulator = 0.0f;
    return s;
}

float Oscillator::pulseUp()
{
    const auto a = std::min (20.0f, 20.0f * grease + 2.0f);
    auto m = 1.0 - std::pow ((double) (a * phase - 1.0f), 5.6);
    if (std::isnan (m))
        m = 0.0;
    return (float) std::clamp (m, 0.0, 1.0);
}

float Oscillator::twoOpVersion2()
{
    const auto o = fast_math::sin (fast_math::sin (twoPi * phase) * 10.0f * mod + twoPi * phase + gravy * feedback1);
    feedback1 = o;
    feedback6 = o;
    return (o + o) * 0.5f;
}

float Oscillator::tanOfSin()
{
    const auto a = 3.0f * (grease + 0.3f);
    const auto u = std::sin ((double) a * pi * (double) phase);
    const auto w = fast_math::tanh ((float) u * twoPi);
    const auto s = phase > 1.0f / a ? 0.0f : w;
    return s * 0.9f;
}

float Oscillator::pulseWave2()
{
    // The type limits the tone cutoff for this sample, so it is always filtered.
    if (cutoff >= 0.75f)
        cutoff = 0.75f;

    const auto w = std::clamp (grease, 0.2f, 0.8f);
    const auto dt = 0.15f - gravy / 10.0f;
    const auto p = std::abs (std::fmod (phase, 1.0f));
    const auto q = std::abs (std::fmod (phase - w, 1.0f));
    return ((p < w ? 1.0f : -1.0f) + edge (p, dt) - edge (q, dt)) * 0.9f;
}

float Oscillator::fm3()
{
    const auto x = derived.operators.index;
    const auto g = derived.operators.bumpedGrease;
    const auto v = velocity;
    const auto p2 = twoPi * phase2;

    const auto a = fast_math::sin (x * feedback5 + p2);
    feedback5 = 0.7f * a;
    const auto b = fast_math::sin (x * feedback4 + twoPi * phase3 + v * g * 10.0f * a);
    feedback4 = 0.6f * b;
    const auto c = fast_math::sin (x * feedback3 + p2);
    feedback3 = 0.8f * c;
    const auto d = fast_math::sin (filterEnvelopeValue * 0.8f * v * g * 10.0f * c + (x * feedback2 + p2)
                             + mod * 0.8f * v * 10.0f * b);
    feedback2 = d;

    // The operators follow the main phase one sample late.
    phase2 = wrapPhase (phase);
    phase3 = wrapPhase (phase);
    return d + b;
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

float Oscillator::sinWithFeedback()
{
    auto x = (float) (0.95 * (double) cutoff - 0.0004 * (double) frequency);
    if (x > 1.0f || x < 0.1f)
        x = 0.6f;
    const auto s = fast_math::sin (twoPi * phase + x * feedback1);
    feedback1 = s;
    return s;
}

float Oscillator::saw2()
{
    dpwSaw.frequency = frequency;
    dpwSaw.amplitude = 0.9f;
    return dpwSaw.next();
}

float Oscillator::sinWave()
{
    return fast_math::sin (twoPi * phase);
}

float Oscillator::fm4()
{
    const auto x = derived.operators.index;
    const auto g = derived.operators.bumpedGrease;
    const auto v = velocity;
    const auto e = filterEnvelopeValue;

    const auto u = fast_math::sin (twoPi * phase4);
    const auto a = fast_math::sin (u * (v * 0.05f * g) + twoPi * phase3);
    const auto c = fast_math::sin (x * feedback3 * 0.5f * v * 0.4f + twoPi * phase2);
    feedback3 = 0.8f * c;
    const auto d = fast_math::sin (v * 0.6f * e * g * 10.0f * c + twoPi * phase2
                             + v * 0.2f * g * 0.5f * a * e + x * feedback2);
    feedback2 = d;

    phase2 = wrapPhase (phase2 + derived.operators.fm4Fundamental);
    phase3 = wrapPhase (phase3 + derived.operators.fm4Fourth);
    phase4 = wrapPhase (phase4 + derived.operators.fm4Fifteenth);
    return d + a;
}

float Oscillator::fm5()
{
    const auto x = derived.operators.index;
    const auto g = derived.operators.bumpedGrease;
    const auto v = velocity;
    const auto p2 = twoPi * phase2;

    const auto a = fast_math::sin (x * feedback5 + p2);
    feedback5 = 0.7f * a;
    const auto b = fast_math::sin (x * feedback4 + twoPi * phase3 + v * g * 10.0f * a);
    feedback4 = 0.6f * b;
    const auto c = fast_math::sin (x * feedback3 + p2);
    feedback3 = 0.8f * c;
    const auto k = v * 0.8f * g * 10.0f;
    const auto d = fast_math::sin (x * feedback2 + p2 + k * c + k * b);
    feedback2 = d;

    phase2 = wrapPhase (phase2 + derived.operators.fundamental);
    phase3 = wrapPhase (phase3 + derived.operators.second);
    return d + b;
}

float Oscillator::organ()
{
    const auto depth = 5.0f * grease;
    const auto a = fast_math::sin (twoPi * phase + depth * feedback2);
    feedback2 = a;
    const auto b = fast_math::sin (depth * feedback3 + twoPi * phase2);
    const auto c = fast_math::sin (depth * feedback4 + twoPi * phase3);
    feedback3 = c;

    phase2 = wrapPhase (phase2 + derived.operators.second);
    phase3 = wrapPhase (phase3 + derived.operators.third);
    return (gravy * b + a + cutoff * c) / 3.0f;
}

float Oscillator::twoSineFm (float p, float q, float m)
{
    const auto a = fast_math::sin (m * gravy * feedback2 * (1.0f - grease) + twoPi * phase);
    feedback2 = a;
    const auto s = 0.7f * fast_math::sin (twoPi * phase + a * grease * p + q * gravy * feedback3);
    feedback3 = s;
    return s;
}

float Oscillator::toneCutoff() const
{
    const auto e = filterEnvelopeValue;
    const auto base = cutoff * 20000.0f;
    auto c = base + e * base * filtAmount * 10.0f + e * velocity * 10.0f * filtVelocity * base;
    c = c + (float) noteNumber * (cutoffKeyboard * c);
    c = std::min (15000.0f, c);
    return c * toneCutoffScale;
}

float Oscillator::smoothZorpaStage (float s)
{
    if ((double) resonance < 0.01)
        resonance = 0.01f;

    const auto c = toneCutoff();

    if (resonance != lastSmoothResonance)
    {
        smoothFilter.setResonance (resonance);
        lastSmoothResonance = resonance;
    }

    if (c != lastSmoothCutoff)
    {
        smoothFilter.setCutoffFrequency (c);
        lastSmoothCutoff = c;
    }

    return smoothFilter.processSample (0, s);
}

float Oscillator::bassCutStage (float s)
{
    const auto c = frequency - frequency / (10.0f * bassoff);

    if (c != lastBassCutoff)
    {
        bassCut.setCutoffFrequency (c);
        lastBassCutoff = c;
    }

    return bassCut.processSample (0, s);
}
