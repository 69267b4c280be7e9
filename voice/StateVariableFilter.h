#pragma once

#include "Lanes.h"

#include <cmath>

/** The topology-preserving state variable filter of JUCE's
    dsp::StateVariableTPTFilter, with the same arithmetic to the bit, at a
    fixed 44100 Hz: "Smooth Zorpa" is its low-pass output and the bass cut its
    high-pass one. Runs over lanes, one voice's filter in each. */
template <typename L>
class StateVariableFilterOf
{
    using Float = typename L::Float;

public:
    /** JUCE's default, which the bass cut keeps. */
    static constexpr float defaultResonance = (float) 0.70710678118654752440;

    /** Sets each lane's cutoff and resonance for the next samples. */
    void setParameters (Float cutoffHz, Float newResonance)
    {
        if (L::any (L::either (cutoffHz != cutoff, newResonance != resonance)))
            updateCoefficients (cutoffHz, newResonance);
    }

    /** One sample in every lane; the low-pass output. */
    Float lowpass (Float x) { return step (x).lowpass; }

    /** One sample in every lane; the high-pass output. */
    Float highpass (Float x) { return step (x).highpass; }

    Float getCutoffFrequency() const { return cutoff; }
    Float getResonance() const { return resonance; }

    /** Moves one voice's filter between its own and a lane (see lanes::IntoLanes). */
    template <typename Move>
    void exchange (const Move& move)
    {
        using One = StateVariableFilterOf<lanes::Lanes<1>>;
        move.moved (state1, &One::state1);
        move.moved (state2, &One::state2);
        move.moved (cutoff, &One::cutoff);
        move.moved (resonance, &One::resonance);
        move.moved (g, &One::g);
        move.moved (r2, &One::r2);
        move.moved (h, &One::h);
    }

private:
    template <typename>
    friend class StateVariableFilterOf;

    static constexpr double sampleRate = 44100.0;
    static constexpr double pi = 3.14159265358979323846;

    struct Outputs
    {
        Float highpass, lowpass;
    };

    Outputs step (Float x)
    {
        const auto yHP = h * (x - state1 * (g + r2) - state2);

        const auto yBP = yHP * g + state1;
        state1 = yHP * g + yBP;

        const auto yLP = yBP * g + state2;
        state2 = yBP * g + yLP;

        return { yHP, yLP };
    }

    void updateCoefficients (Float cutoffHz, Float newResonance)
    {
        cutoff = cutoffHz;
        resonance = newResonance;

        for (int lane = 0; lane < L::width; ++lane)
        {
            const auto gain = (float) std::tan (pi * (double) L::get (cutoff, lane) / sampleRate);
            const auto r = (float) (1.0 / (double) L::get (resonance, lane));
            L::set (g, lane, gain);
            L::set (r2, lane, r);
            L::set (h, lane, (float) (1.0 / (1.0 + r * gain + gain * gain)));
        }
    }

    Float state1 = L::broadcast (0.0f);
    Float state2 = L::broadcast (0.0f);

    // Nothing is set until the first sample: no cutoff compares equal to this.
    Float cutoff = L::broadcast (-1.0f);
    Float resonance = L::broadcast (-1.0f);
    Float g = L::broadcast (0.0f);
    Float r2 = L::broadcast (0.0f);
    Float h = L::broadcast (0.0f);
};

using StateVariableFilter = StateVariableFilterOf<lanes::Lanes<1>>;
