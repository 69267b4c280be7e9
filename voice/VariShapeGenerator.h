/*
 * Steps a smoothed morph of triangle, saw and square one sample at a time. Each edge's residual is
 * split between the sample returned now and the one kept for the next call, so the output lags the
 * phase by one sample. The caller sets the frequency, then the pulse width, then waveshape, and
 * calls next.
 */
#pragma once

#include "ShapeResiduals.h"

#include <algorithm>

/** "Vari Osc": a waveform that morphs from triangle (waveshape 0) through saw
    (0.5) to square (1), with pulse width, smoothed at both edges. The output
    lags the phase by one sample. */
class VariShapeGenerator
{
public:
    void reset (float newSampleRate)
    {
        sampleRate = newSampleRate;
        phase = 0.0f;
        nextSample = 0.0f;
        previousPulseWidth = 0.5f;
        high = true;
        waveshape = 0.0f;
    }

    /** Cycles per sample, at most 0.25. */
    void setFrequency (float x) { frequency = std::min (0.25f, x); }

    /** Keeps both edges at least two samples' travel apart; call after setFrequency. */
    void setPulseWidth (float w)
    {
        /* At 0.25 cycles per sample both bounds equal 0.5; above it they would cross. */
        pulseWidth = frequency >= 0.25f ? 0.5f
                                        : std::clamp (w, 2.0f * frequency, 1.0f - 2.0f * frequency);
    }

    float next()
    {
        using namespace shape_residuals;

        auto thisSample = nextSample;
        auto next = 0.0f;

        /* Waveshape 0.75 gives square 0.5 and triangle 0, so the naive sample lies halfway between
           saw and pulse. */
        const auto square = std::max (waveshape - 0.5f, 0.0f) * 2.0f;
        const auto triangle = std::max (1.0f - 2.0f * waveshape, 0.0f);
        const auto up = 1.0f / pulseWidth;
        const auto down = 1.0f / (1.0f - pulseWidth);
        const auto step = (up + down) * frequency * triangle;

        phase += frequency;

        /* Loops so that one sample can handle the rising edge and the wrap together. After a wrap
           it also handles the new low half's edge if the phase is already past the width. */
        for (;;)
        {
            if (! high)
            {
                if (phase < pulseWidth)
                    break;

                const auto t = (phase - pulseWidth) / (previousPulseWidth - pulseWidth + frequency);
                high = true;
                /* Only the square jumps at the rising edge, from 0 to 1; the saw runs straight
                   through it. */
                thisSample += square * beforeStep (t) - step * integratedStep (1.0f - t);
                next += square * afterStep (t) - step * integratedStep (t);
            }

            if (phase < 1.0f)
                break;

            high = false;
            phase -= 1.0f;
            const auto t = phase / frequency;
            /* At the wrap the saw and square parts drop by 1 - triangle. The triangle part changes
               slope instead of jumping. */
            thisSample += -(1.0f - triangle) * beforeStep (t) + step * integratedStep (1.0f - t);
            next += -(1.0f - triangle) * afterStep (t) + step * integratedStep (t);
        }

        previousPulseWidth = pulseWidth;

        const auto below = phase < pulseWidth;
        const auto saw = phase;
        const auto pulse = below ? 0.0f : 1.0f;
        const auto tri = below ? phase * up : 1.0f - (phase - pulseWidth) * down;
        /* Blends the saw towards the pulse by square, then towards the triangle by triangle. One
           of those two weights is always 0. */
        auto naive = saw + (pulse - saw) * square;
        naive += (tri - naive) * triangle;

        nextSample = next + naive;
        return 2.0f * thisSample - 1.0f;
    }

    float sampleRate = 44100.0f;
    float waveshape = 0.0f;

private:
    float phase = 0.0f;
    float nextSample = 0.0f;
    float previousPulseWidth = 0.5f;
    bool high = true;
    float frequency = 0.0f;
    float pulseWidth = 0.0f;
};
