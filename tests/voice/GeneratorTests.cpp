/*
 * Checks four waveform generators and a filter by rendering short stretches of samples and
 * measuring their shape: slopes between samples, how many times the wave wraps, how many samples
 * sit at each level, peaks, and filter gain at three frequencies. Each generator gets reset with a
 * 44100 Hz rate before any sample is drawn. Where a test sets frequency and pulse width, it sets
 * them again before every next() call.
 */
#include "DpwSawGenerator.h"
#include "FourPoleFilter.h"
#include "VariSawGenerator.h"
#include "VariShapeGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (DpwSawGenerator, RisesByTwiceTheAmplitudeEachPeriodAndStartsAtZero)
{
    // At 441 Hz and 44100 Hz one period is 100 samples. The rise per sample is therefore 2 × 0.9 /
    // 100 = 0.018, and 400 samples hold 4 downward jumps.
    DpwSawGenerator saw;
    saw.reset (44100.0f);
    saw.frequency = 441.0f;
    saw.amplitude = 0.9f;

    EXPECT_EQ (saw.next(), 0.0f);

    std::vector<float> out;
    for (int i = 0; i < 400; ++i)
        out.push_back (saw.next());

    int wraps = 0;
    for (size_t i = 1; i < out.size(); ++i)
    {
        // A negative step between neighbours marks a wrap; every other step must match the steady
        // rise.
        const auto slope = out[i] - out[i - 1];
        if (slope < 0.0f)
            ++wraps;
        else
            EXPECT_NEAR (slope, 0.018f, 2.0e-4f) << i;
    }
    EXPECT_EQ (wraps, 4) << "one jump every 100 samples";
    EXPECT_NEAR (*std::max_element (out.begin(), out.end()), 0.9f, 0.02f);
}

TEST (VariSawGenerator, NotchedRampRisesFromMinusPointEightThreeThenSitsNearOnePointOneSeven)
{
    VariSawGenerator saw;
    saw.reset (44100.0f);
    saw.waveshape = 0.0f;

    std::vector<float> cycle;
    for (int i = 0; i < 300; ++i)
    {
        saw.setPulseWidth (0.5f);
        // A frequency of 0.01 gives a 100-sample cycle. Samples from index 200 on are kept, so
        // cycle[k] starts two whole cycles in.
        saw.setFrequency (0.01f);
        const auto s = saw.next();
        if (i >= 200)
            cycle.push_back (s);
    }

    // Sample k of the cycle shows the ramp at phase k / 100, rising from about -0.83.
    EXPECT_NEAR (cycle[1], (2.0f * 0.01f - 1.0f) / 1.2f, 0.01f);
    // Worked example: at phase 0.25 the ramp is (0.5 − 1) / 1.2 ≈ −0.417.
    EXPECT_NEAR (cycle[25], (2.0f * 0.25f - 1.0f) / 1.2f, 0.01f);
    EXPECT_NEAR (cycle[48], (2.0f * 0.48f - 1.0f) / 1.2f, 0.01f);
    // From 55 to 97 the output must hold at 1.4 / 1.2 ≈ 1.167 within 0.001.
    for (int k = 55; k < 98; ++k)
        EXPECT_NEAR (cycle[(size_t) k], 1.4f / 1.2f, 0.001f) << k;
}

TEST (VariShapeGenerator, MorphsFromSquareToSawWithItsWaveshape)
{
    VariShapeGenerator square;
    square.reset (44100.0f);
    square.waveshape = 1.0f;

    VariShapeGenerator saw;
    saw.reset (44100.0f);
    saw.waveshape = 0.5f;

    std::vector<float> squareOut, sawOut;
    for (int i = 0; i < 400; ++i)
    {
        // Both generators get identical frequency and pulse width each sample, so only waveshape
        // tells them apart.
        for (auto* generator : { &square, &saw })
        {
            generator->setFrequency (0.01f);
            generator->setPulseWidth (0.5f);
        }
        const auto s = square.next();
        const auto w = saw.next();
        if (i >= 300)
        {
            squareOut.push_back (s);
            sawOut.push_back (w);
        }
    }

    // The 100 kept samples are one whole cycle at pulse width 0.5, so a square needs at least 45
    // samples at each rail.
    int high = 0, low = 0;
    for (auto s : squareOut)
    {
        EXPECT_LE (std::abs (s), 1.02f);
        high += s > 0.99f ? 1 : 0;
        low += s < -0.99f ? 1 : 0;
    }
    EXPECT_GE (high, 45);
    EXPECT_GE (low, 45);

    int rising = 0;
    for (size_t i = 1; i < sawOut.size(); ++i)
        rising += sawOut[i] > sawOut[i - 1] ? 1 : 0;
    // 99 differences with at least 97 rising allows only the smoothed drop.
    EXPECT_GE (rising, 97) << "a rising saw with one smoothed drop per cycle";
    EXPECT_NEAR (*std::max_element (sawOut.begin(), sawOut.end()), 1.0f, 0.03f);
    EXPECT_NEAR (*std::min_element (sawOut.begin(), sawOut.end()), -1.0f, 0.03f);
}

TEST (VariShapeGenerator, TheFirstCycleAfterResetGetsNoEdgeCorrection)
{
    VariShapeGenerator square;
    square.reset (44100.0f);
    square.waveshape = 1.0f;

    std::vector<float> out;
    for (int i = 0; i < 60; ++i)
    {
        // 1 / 0.0123 ≈ 81 samples per cycle, so all 60 samples lie in the first cycle. The output
        // must be exactly ±1 there.
        square.setFrequency (0.0123f);
        square.setPulseWidth (0.5f);
        out.push_back (square.next());
    }

    for (auto s : out)
        EXPECT_TRUE (s == -1.0f || s == 1.0f) << s;
}

TEST (FourPoleFilter, WithoutResonanceItIsAOnePoleLowPassAtNinetySixKilohertz)
{
    const auto cutoff = 2000.0f;
    const auto amplitude = 0.01f;

    // Each call builds a fresh filter and runs one second at 96000 Hz. The peak is read only after
    // sample 48000 so the start-up transient is ignored.
    auto gainAt = [&] (float frequency)
    {
        FourPoleFilter filter;
        filter.setResonance (0.0f);
        filter.setCutoff (cutoff);
        float peakOut = 0.0f;
        for (int i = 0; i < 96000; ++i)
        {
            const auto y = filter.process (amplitude * std::sin (6.2831853f * frequency * (float) i / 96000.0f));
            if (i > 48000)
                peakOut = std::max (peakOut, std::abs (y));
        }
        return peakOut / amplitude;
    };

    EXPECT_NEAR (gainAt (20.0f), 1.0f, 0.01f);
    // A single pole gives 1/√2 ≈ 0.707 at its corner and 1/√65 ≈ 0.124 at eight times the corner;
    // four poles would fall far lower.
    EXPECT_NEAR (gainAt (cutoff), 0.7071f, 0.01f);
    EXPECT_NEAR (gainAt (8.0f * cutoff), 1.0f / std::sqrt (1.0f + 64.0f), 0.02f) << "one pole's slope, not four";
}
