#pragma once

#include "FastMath.h"

#include <cmath>

/** "Rozez Aruv": four one-pole stages in a resonance loop, running at a fixed
    96000 Hz, with a saturating first stage. The output is tapped after the
    first pole, so the slope is one pole's while the loop spans all four. */
class FourPoleFilter
{
public:
    void setResonance (float x) { feedbackAmount = 3.5f * x; }

    float process (float x, float cutoffHz)
    {
        process (&x, 1, cutoffHz);
        return x;
    }

    /** A run of samples at one cutoff, in place; the stages' states stay in
        registers over the run. */
    void process (float* samples, int n, float cutoffHz)
    {
        // The warped gain only changes with the cutoff, which stands still
        // whenever the filter envelope does (or does not reach the cutoff).
        if (cutoffHz != lastCutoffHz)
        {
            lastCutoffHz = cutoffHz;
            g = (float) std::tan ((double) cutoffHz * (double) sampleRateInverse * pi);
            onePlusG = g + 1.0f;
            p = g / onePlusG;
        }

        Stages stages { stage1, stage2, stage3, stage4 };
        for (int i = 0; i < n; ++i)
            samples[i] = step (samples[i], stages);

        stage1 = stages.s1;
        stage2 = stages.s2;
        stage3 = stages.s3;
        stage4 = stages.s4;
    }

    float getFeedbackAmount() const { return feedbackAmount; }

private:
    static constexpr double pi = 3.14159265358979323846;

    struct Stages
    {
        float s1, s2, s3, s4;
    };

    float step (float x, Stages& stages) const
    {
        const auto s = (((p * stages.s1 + stages.s2) * p + stages.s3) * p + stages.s4) * (1.0f / onePlusG);
        const auto p2 = p * p;
        const auto y0 = (x - feedbackAmount * s) / (1.0f + feedbackAmount * (p2 * p2));

        const auto v = ((double) y0 - (double) stages.s1) * (double) p;
        const auto y1 = (float) ((double) stages.s1 + v);
        stages.s1 = fast_math::atan ((float) (((double) stages.s1 + 2.0 * v) * (double) damping)) * dampingInverse;

        const auto y2 = onePole (stages.s2, y1, p);
        const auto y3 = onePole (stages.s3, y2, p);
        onePole (stages.s4, y3, p);

        return (float) ((1.0 + 0.45 * (double) feedbackAmount) * (double) y1);
    }

    // Trapezoidal one-pole step; g / (g + 1) is passed in as p.
    static float onePole (float& stage, float input, float p)
    {
        const auto w = (input - stage) * p;
        const auto y = stage + w;
        stage = stage + 2.0f * w;
        return y;
    }

    float stage1 = 0.0f;
    float stage2 = 0.0f;
    float stage3 = 0.0f;
    float stage4 = 0.0f;
    float feedbackAmount = 0.0f;
    float damping = 0.014924844f;
    float dampingInverse = 67.00237f;
    float sampleRateInverse = 1.0f / 96000.0f;

    float lastCutoffHz = -1.0f;
    float g = 0.0f;
    float onePlusG = 1.0f;
    float p = 0.0f;
};
