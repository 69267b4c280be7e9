/*
 * Works out one voice's sample for the wave types that step one voice at a time. Three of them are
 * pure functions of the phase and the grease and gravy settings. The other three copy the settings
 * into that voice's own generator and take its next sample, so each call moves that generator on
 * by one sample.
 */
#include "ScalarWaves.h"

#include "FastMath.h"
#include "VoiceTypes.h"

#include <algorithm>
#include <cmath>

namespace scalar_waves
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Polynomial band-limited step residual around the edges of "Pulse Wave 2".
    float edge (float t, float w)
    {
        // Within w after the rising edge at t = 0, the residual climbs from -1 to 0: w = 0.1 and t
        // = 0.05 give u = -0.5, so the result is -0.25.
        if (t < w)
        {
            const auto u = t / w - 1.0f;
            return -(u * u);
        }

        // The mirror image before the wrap at t = 1: 0 at t = 1 - w, rising to 1 at t = 1.
        if (t > 1.0f - w)
        {
            const auto u = (t - 1.0f) / w + 1.0f;
            return u * u;
        }

        return 0.0f;
    }
}

float pulseUp (float phase, float grease)
{
    // a stops growing at 20, which grease reaches at 0.9.
    const auto a = std::min (20.0f, 20.0f * grease + 2.0f);
    auto m = 1.0 - std::pow ((double) (a * phase - 1.0f), 5.6);
    // A negative base to the power 5.6 gives NaN, so every phase below 1/a gives 0. From there m
    // falls from 1 to 0 at phase 2/a, and the clamp holds it at 0 after that.
    if (std::isnan (m))
        m = 0.0;
    return (float) std::clamp (m, 0.0, 1.0);
}

float tanOfSin (float phase, float grease)
{
    const auto a = 3.0f * (grease + 0.3f);
    const auto u = std::sin ((double) a * pi * (double) phase);
    const auto w = fast_math::tanh ((float) u * twoPi);
    // The sine's first half-cycle ends at phase 1/a, and the sample is 0 beyond it. Grease 0 gives
    // a = 0.9, so 1/a is above 1 and no phase is cut.
    const auto s = phase > 1.0f / a ? 0.0f : w;
    return s * 0.9f;
}

float pulseWave2 (float phase, float grease, float gravy)
{
    const auto w = std::clamp (grease, 0.2f, 0.8f);
    const auto dt = 0.15f - gravy / 10.0f;
    const auto p = std::abs (std::fmod (phase, 1.0f));
    // q measures the phase from the falling edge at w, so the residual subtracted there mirrors
    // the one at the rising edge.
    const auto q = std::abs (std::fmod (phase - w, 1.0f));
    return ((p < w ? 1.0f : -1.0f) + edge (p, dt) - edge (q, dt)) * 0.9f;
}

float variOsc (VariShapeGenerator& generator, float step, float gravy, float grease)
{
    // The frequency is set first because setPulseWidth limits the width by the frequency in force.
    generator.setFrequency (step);
    generator.waveshape = gravy;
    generator.setPulseWidth (grease);
    return 0.9f * generator.next();
}

float variSaw (VariSawGenerator& generator, float step, float gravy, float grease)
{
    // Here the width is set before the frequency, so it is limited by the previous frequency. A
    // frequency of 0.25 still pins the width to 0.5.
    generator.waveshape = gravy;
    generator.setPulseWidth (grease);
    generator.setFrequency (step);
    return 0.9f * generator.next();
}

float saw2 (DpwSawGenerator& generator, float frequency)
{
    generator.frequency = frequency;
    generator.amplitude = 0.9f;
    return generator.next();
}
}
