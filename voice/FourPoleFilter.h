#pragma once

#include "FastMath.h"
#include "Lanes.h"

#include <cmath>

/** "Rozez Aruv": four one-pole stages in a resonance loop, running at a fixed
    96000 Hz, with a saturating first stage. The output is tapped after the
    first pole, so the slope is one pole's while the loop spans all four.
    Runs over lanes, one voice's filter in each. */
template <typename L>
class FourPoleFilterOf
{
    using Float = typename L::Float;

public:
    void setResonance (Float x) { feedbackAmount = 3.5f * x; }

    /** Sets each lane's cutoff for the next samples. */
    void setCutoff (Float cutoffHz)
    {
        // The warped gain only changes with the cutoff, which stands still
        // whenever the filter envelope does (or does not reach the cutoff).
        if (L::any (cutoffHz != lastCutoffHz))
            updateCutoff (cutoffHz);
    }

    /** One sample in every lane, at the cutoffs set. */
    Float process (Float x)
    {
        const auto s = (((p * stage1 + stage2) * p + stage3) * p + stage4) * inverseOnePlusG;
        const auto p2 = p * p;
        const auto y0 = (x - feedbackAmount * s) / (1.0f + feedbackAmount * (p2 * p2));

        const auto v = (L::toDouble (y0) - L::toDouble (stage1)) * L::toDouble (p);
        const auto y1 = L::toFloat (L::toDouble (stage1) + v);
        stage1 = fast_math::atan<L> (L::toFloat ((L::toDouble (stage1) + 2.0 * v) * (double) damping)) * dampingInverse;

        const auto y2 = onePole (stage2, y1);
        const auto y3 = onePole (stage3, y2);
        onePole (stage4, y3);

        return L::toFloat ((1.0 + 0.45 * L::toDouble (feedbackAmount)) * L::toDouble (y1));
    }

    /** Moves one voice's filter between its own and a lane (see lanes::IntoLanes). */
    template <typename Move>
    void exchange (const Move& move)
    {
        using One = FourPoleFilterOf<lanes::Lanes<1>>;
        move.moved (stage1, &One::stage1);
        move.moved (stage2, &One::stage2);
        move.moved (stage3, &One::stage3);
        move.moved (stage4, &One::stage4);
        move.moved (feedbackAmount, &One::feedbackAmount);
        move.moved (lastCutoffHz, &One::lastCutoffHz);
        move.moved (p, &One::p);
        move.moved (inverseOnePlusG, &One::inverseOnePlusG);
    }

private:
    template <typename>
    friend class FourPoleFilterOf;

    static constexpr double pi = 3.14159265358979323846;
    static constexpr float damping = 0.014924844f;
    static constexpr float dampingInverse = 67.00237f;
    static constexpr float sampleRateInverse = 1.0f / 96000.0f;

    void updateCutoff (Float cutoffHz)
    {
        for (int lane = 0; lane < L::width; ++lane)
        {
            const auto c = L::get (cutoffHz, lane);
            if (c == L::get (lastCutoffHz, lane))
                continue;

            const auto g = (float) std::tan ((double) c * (double) sampleRateInverse * pi);
            const auto onePlusG = g + 1.0f;
            L::set (lastCutoffHz, lane, c);
            L::set (p, lane, g / onePlusG);
            L::set (inverseOnePlusG, lane, 1.0f / onePlusG);
        }
    }

    // Trapezoidal one-pole step; g / (g + 1) is p.
    Float onePole (Float& stage, Float input) const
    {
        const auto w = (input - stage) * p;
        const auto y = stage + w;
        stage = stage + 2.0f * w;
        return y;
    }

    Float stage1 = L::broadcast (0.0f);
    Float stage2 = L::broadcast (0.0f);
    Float stage3 = L::broadcast (0.0f);
    Float stage4 = L::broadcast (0.0f);
    Float feedbackAmount = L::broadcast (0.0f);

    Float lastCutoffHz = L::broadcast (-1.0f);
    Float p = L::broadcast (0.0f);
    Float inverseOnePlusG = L::broadcast (1.0f);
};

using FourPoleFilter = FourPoleFilterOf<lanes::Lanes<1>>;
