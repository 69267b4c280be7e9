#pragma once

#include "Lanes.h"

#include <array>
#include <cmath>
#include <limits>

/** Attack-decay-sustain-release generator with exponential segments whose
    curvature is set by target ratios: a small ratio bends a segment hard,
    a large one makes it nearly straight. Computes in double precision.

    The settings and gates are one voice's (CurveEnvelope); the steps run
    over lanes, one voice's envelope in each. */
template <typename L>
class CurveEnvelopeOf
{
    using Double = typename L::Double;

public:
    enum State
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    void setAttackSamples (double n)
    {
        attackSamples = n;
        attackCoefficient = coefficient (n, attackTargetRatio);
        updateAttackOffset();
    }

    void setDecaySamples (double n)
    {
        decaySamples = n;
        decayCoefficient = coefficient (n, releaseTargetRatio);
        updateDecayOffset();
    }

    void setReleaseSamples (double n)
    {
        releaseSamples = n;
        releaseCoefficient = coefficient (n, releaseTargetRatio);
        updateReleaseOffset();
    }

    void setSustainLevel (double s)
    {
        sustainLevel = s;
        updateDecayOffset();
    }

    void setAttackTargetRatio (double r)
    {
        attackTargetRatio = r < minimumRatio ? minimumRatio : r;
        attackCoefficient = coefficient (attackSamples, attackTargetRatio);
        updateAttackOffset();
    }

    void setReleaseTargetRatio (double r)
    {
        releaseTargetRatio = r < minimumRatio ? minimumRatio : r;
        decayCoefficient = coefficient (decaySamples, releaseTargetRatio);
        releaseCoefficient = coefficient (releaseSamples, releaseTargetRatio);
        updateDecayOffset();
        updateReleaseOffset();
    }

    void gateOn() { state[0] = attack; }

    void gateOff()
    {
        if (state[0] != idle)
            state[0] = release;
    }

    /** One step of one voice's envelope. */
    double step()
    {
        beginRun();
        return advance();
    }

    int getState() const { return state[0]; }
    Double getLevel() const { return level; }
    double getAttackCoefficient() const { return attackCoefficient; }
    double getDecayCoefficient() const { return decayCoefficient; }
    double getReleaseCoefficient() const { return releaseCoefficient; }
    double getAttackTargetRatio() const { return attackTargetRatio; }
    double getReleaseTargetRatio() const { return releaseTargetRatio; }
    double getSustainLevel() const { return sustainLevel; }

    /** Per-sample multiplier that makes a full-scale segment last n samples. */
    static double coefficient (double n, double ratio)
    {
        return n <= 0.0 ? 0.0 : std::exp (-std::log ((1.0 + ratio) / ratio) / n);
    }

    /** Readies each lane's segment before a run of advance(): the settings
        only change between runs. */
    void beginRun()
    {
        for (int lane = 0; lane < L::width; ++lane)
            enterSegment (lane);
    }

    /** One step in every lane: the level moves by offset + level x
        coefficient, and where it has reached its segment's end it stops
        there and the next state begins. Idle and sustain hold their level. */
    Double advance()
    {
        auto value = segmentOffset + level * segmentCoefficient;
        const auto ended = L::either (value >= riseEnd, value <= fallEnd);
        if (L::any (ended))
            value = endSegments (value, ended);

        level = value;
        return value;
    }

    /** Moves one voice's envelope between its own and a lane (see lanes::IntoLanes). */
    template <typename Move>
    void exchange (const Move& move)
    {
        using One = CurveEnvelopeOf<lanes::Lanes<1>>;
        move.moved (level, &One::level);
        move.moved (state, &One::state);
        move.fixed (attackCoefficient, &One::attackCoefficient);
        move.fixed (decayCoefficient, &One::decayCoefficient);
        move.fixed (releaseCoefficient, &One::releaseCoefficient);
        move.fixed (attackOffset, &One::attackOffset);
        move.fixed (decayOffset, &One::decayOffset);
        move.fixed (releaseOffset, &One::releaseOffset);
        move.fixed (sustainLevel, &One::sustainLevel);
    }

private:
    template <typename>
    friend class CurveEnvelopeOf;

    static constexpr double minimumRatio = 1.0e-9;
    static constexpr double never = std::numeric_limits<double>::quiet_NaN(); // no level compares with it

    template <typename Mask>
    Double endSegments (Double value, Mask ended)
    {
        for (int lane = 0; lane < L::width; ++lane)
        {
            if (! L::isSet (ended, lane))
                continue;

            auto& s = state[(size_t) lane];
            L::set (value, lane, s == attack ? 1.0 : s == decay ? L::get (sustainLevel, lane) : 0.0);
            s = s == attack ? decay : s == decay ? sustain : idle;
            enterSegment (lane);
        }

        return value;
    }

    void enterSegment (int lane)
    {
        auto segment = [&] (Double coefficientOf, Double offsetOf, double rise, double fall)
        {
            L::set (segmentCoefficient, lane, L::get (coefficientOf, lane));
            L::set (segmentOffset, lane, L::get (offsetOf, lane));
            L::set (riseEnd, lane, rise);
            L::set (fallEnd, lane, fall);
        };

        switch (state[(size_t) lane])
        {
            case attack:  segment (attackCoefficient, attackOffset, 1.0, never); break;
            case decay:   segment (decayCoefficient, decayOffset, never, L::get (sustainLevel, lane)); break;
            case release: segment (releaseCoefficient, releaseOffset, never, 0.0); break;
            // Adding -0 leaves every level as it is, -0 included.
            default:      segment (L::broadcast (1.0), L::broadcast (-0.0), never, never); break;
        }
    }

    void updateAttackOffset() { attackOffset = (1.0 + attackTargetRatio) * (1.0 - attackCoefficient); }
    void updateDecayOffset() { decayOffset = (sustainLevel - releaseTargetRatio) * (1.0 - decayCoefficient); }
    void updateReleaseOffset() { releaseOffset = -releaseTargetRatio * (1.0 - releaseCoefficient); }

    std::array<int, L::width> state {};
    Double level = L::broadcast (0.0);
    Double attackCoefficient = L::broadcast (0.0);
    Double decayCoefficient = L::broadcast (0.0);
    Double releaseCoefficient = L::broadcast (0.0);
    Double sustainLevel = L::broadcast (1.0);
    Double attackOffset = L::broadcast (1.3);
    Double decayOffset = L::broadcast (0.9999);
    Double releaseOffset = L::broadcast (-0.0001);

    // One voice's settings, from which the coefficients and offsets come.
    double attackSamples = 0.0;
    double decaySamples = 0.0;
    double releaseSamples = 0.0;
    double attackTargetRatio = 0.3;
    double releaseTargetRatio = 0.0001;

    // The segment each lane is in, during a run.
    Double segmentCoefficient = L::broadcast (1.0);
    Double segmentOffset = L::broadcast (-0.0);
    Double riseEnd = L::broadcast (never);
    Double fallEnd = L::broadcast (never);
};

using CurveEnvelope = CurveEnvelopeOf<lanes::Lanes<1>>;
