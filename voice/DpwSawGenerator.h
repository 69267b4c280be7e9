/*
 * Makes a rising saw by differencing the squares of a wrapping phase ramp; reset must come before
 * next, and frequency and amplitude may change between calls.
 */
#pragma once

#include <cmath>

/** "Saw 2": a rising saw made by differentiating a parabola, which spreads
    its jump over one sample. */
class DpwSawGenerator
{
public:
    void reset (float newSampleRate)
    {
        sampleRate = newSampleRate;
        twoOverSampleRate = 2.0f / newSampleRate;
        frequency = 440.0f;
        amplitude = 0.5f;
        counter = 0.0f;
        previousSquare = 0.0f;
        scale = 0.0f;
    }

    float next()
    {
        counter = (float) std::fmod ((double) counter + 1.0, (double) sampleRate / (double) frequency);
        const auto x = frequency * twoOverSampleRate * counter - 1.0f;
        const auto q = x * x;
        /* Successive squares differ by about 4x·f/sr, so the scaling makes y about amplitude × x;
           scale is 0 on the first sample after reset, which therefore gives 0. */
        const auto y = (q - previousSquare) * scale * (amplitude / frequency * sampleRate);
        previousSquare = q;
        scale = 0.25f;
        return y;
    }

    float frequency = 440.0f;
    float amplitude = 0.5f;

private:
    float counter = 0.0f;
    float previousSquare = 0.0f;
    float scale = 0.0f;
    float sampleRate = 44100.0f;
    float twoOverSampleRate = 2.0f / 44100.0f;
};
