/*
 * Steps a smoothed morphing ramp one sample at a time. When the phase crosses the pulse width from
 * below, or wraps at 1, next() adds step and slope residuals. These are split between the sample
 * it returns and the one it keeps for the next call, which is why the output lags. Per sample, the
 * caller sets the width, the frequency and waveshape, then calls next.
 */
#pragma once

#include "ShapeResiduals.h"

#include <algorithm>

/** "Vari Saw": a ramp with a raised notch (waveshape 0) that morphs into a
    triangle (waveshape 1), smoothed at its edges. The output lags the phase
    by one sample. */
class VariSawGenerator
{
public:
    void reset (float newSampleRate)
    {
        sampleRate = newSampleRate;
        phase = 0.0f;
        nextSample = 0.0f;
        previousPulseWidth = 0.5f;
        high = true;
        /* 220 Hz in cycles per sample: 220 / 44100 is about 0.005. The limit below then raises the
           width from 0 to twice that. */
        frequency = std::min (0.25f, 220.0f / sampleRate);
        pulseWidth = 0.0f;
        limitPulseWidth();
        waveshape = 1.0f;
    }

    /** Limited by the frequency in force, which the caller sets afterwards. */
    void setPulseWidth (float w)
    {
        pulseWidth = w;
        limitPulseWidth();
    }

    /** Cycles per sample, at most 0.25. */
    void setFrequency (float x)
    {
        frequency = std::min (0.25f, x);
        /* This matches limitPulseWidth, whose clamp range closes to exactly 0.5 at this frequency. */
        if (frequency == 0.25f)
            pulseWidth = 0.5f;
    }

    float next()
    {
        using namespace shape_residuals;

        auto thisSample = nextSample;
        auto next = 0.0f;

        const auto triangle = waveshape;
        const auto notch = 1.0f - waveshape;
        const auto down = 1.0f / (1.0f - pulseWidth);
        /* The slope change at each edge. The triangle rises at 1/pulseWidth and falls at 1/(1 -
           pulseWidth) per cycle; frequency turns that into a per-sample amount, and triangle
           weights it. */
        const auto step = (down + 1.0f / pulseWidth) * frequency * triangle;

        phase += frequency;

        /* The rising edge counts only from the low half. A sample that wraps handles the wrap
           alone and leaves any edge it also passed to the next sample. */
        if (! high && phase >= pulseWidth)
        {
            /* t is the share of this sample's travel that lies past the edge. The divisor allows
               for the edge moving when the width changed: with a fixed width of 0.3, frequency
               0.01 and phase 0.305, t is 0.5. */
            const auto t = (phase - pulseWidth) / (previousPulseWidth - pulseWidth + frequency);
            high = true;
            const auto d = (notchDepth + 1.0f - pulseWidth) * notch;
            thisSample += d * beforeStep (t) - step * integratedStep (1.0f - t);
            next += d * afterStep (t) - step * integratedStep (t);
        }
        else if (phase >= 1.0f)
        {
            high = false;
            phase -= 1.0f;
            /* With frequency 0.01, phase 1.004 wraps to 0.004, so t is 0.4 of a step past the
               wrap. */
            const auto t = phase / frequency;
            const auto d = (notchDepth + 1.0f) * notch;
            thisSample += -d * beforeStep (t) + step * integratedStep (1.0f - t);
            next += -d * afterStep (t) + step * integratedStep (t);
        }

        previousPulseWidth = pulseWidth;

        const auto below = phase < pulseWidth;
        const auto notched = below ? phase : notchDepth + 1.0f;
        const auto tri = below ? phase / pulseWidth : 1.0f - (phase - pulseWidth) * down;
        nextSample = next + notched * notch + tri * triangle;

        /* Centres 0.5 on zero and divides by notchDepth + 1. With notchDepth 0.2, the notch top of
           1.2 gives 1.4 / 1.2, about 1.17. */
        return (2.0f * thisSample - 1.0f) / (notchDepth + 1.0f);
    }

    float getFrequency() const { return frequency; }

    float sampleRate = 44100.0f;
    float waveshape = 1.0f;

private:
    void limitPulseWidth()
    {
        /* Above a quarter cycle per sample the bounds 2f and 1 - 2f would cross. Below it, each
           edge stays at least two samples' travel from the ends of the cycle. */
        pulseWidth = frequency >= 0.25f ? 0.5f
                                        : std::clamp (pulseWidth, 2.0f * frequency, 1.0f - 2.0f * frequency);
    }

    float phase = 0.0f;
    float nextSample = 0.0f;
    float previousPulseWidth = 0.5f;
    bool high = true;
    float notchDepth = 0.2f;
    float frequency = 0.0f;
    float pulseWidth = 0.0f;
};
