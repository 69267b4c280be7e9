#pragma once

#include <algorithm>
#include <cmath>

/** Attack-decay-sustain-release generator with exponential segments whose
    curvature is set by target ratios: a small ratio bends a segment hard,
    a large one makes it nearly straight. Computes in double precision. */
class CurveEnvelope
{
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

    void gateOn() { state = attack; }

    void gateOff()
    {
        if (state != idle)
            state = release;
    }

    double step()
    {
        advance (1, [] (int) {});
        return level;
    }

    /** Steps n times, writing the levels, rounded to float, to out and
        calling alongside (i) at each step: other work of the same samples
        then overlaps the envelope's chain of multiplications and additions. */
    template <typename Alongside>
    void render (float* out, int n, Alongside&& alongside)
    {
        run<true> (out, n, alongside);
    }

    /** Steps n times where the levels themselves are not wanted, calling
        alongside (i) at each step. */
    template <typename Alongside>
    void advance (int n, Alongside&& alongside)
    {
        // Idle and sustain hold their level: only the work alongside remains.
        if (state == idle || state == sustain)
        {
            for (int i = 0; i < n; ++i)
                alongside (i);
            return;
        }

        run<false> (nullptr, n, alongside);
    }

    int getState() const { return state; }
    double getLevel() const { return level; }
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

private:
    static constexpr double minimumRatio = 1.0e-9;

    /** Steps n times, each segment in a loop of its own until it ends, and
        writes the levels to out when asked to. */
    template <bool writeLevels, typename Alongside>
    void run (float* out, int n, Alongside&& alongside)
    {
        for (int i = 0; i < n;)
        {
            switch (state)
            {
                case attack:
                    i = runSegment<writeLevels> (out, i, n, attackOffset, attackCoefficient,
                                                 [] (double v) { return v >= 1.0; }, 1.0, decay, alongside);
                    break;
                case decay:
                    i = runSegment<writeLevels> (out, i, n, decayOffset, decayCoefficient,
                                                 [this] (double v) { return v <= sustainLevel; }, sustainLevel, sustain,
                                                 alongside);
                    break;
                case release:
                    i = runSegment<writeLevels> (out, i, n, releaseOffset, releaseCoefficient,
                                                 [] (double v) { return v <= 0.0; }, 0.0, idle, alongside);
                    break;
                default:
                    // Idle and sustain hold their level.
                    if constexpr (writeLevels)
                        std::fill (out + i, out + n, (float) level);
                    for (; i < n; ++i)
                        alongside (i);
                    return;
            }
        }
    }

    /** Steps one segment from out[i] on, until the run or the segment ends:
        the level moves by offset + level * coefficient, and once it has
        reached the end it stops there and the next state begins. */
    template <bool writeLevels, typename Reached, typename Alongside>
    int runSegment (float* out, int i, int n, double offset, double coefficient, Reached reached,
                    double endLevel, int nextState, Alongside&& alongside)
    {
        auto value = level;

        for (; i < n; ++i)
        {
            alongside (i);
            value = offset + value * coefficient;
            if (reached (value))
            {
                value = endLevel;
                state = nextState;
                if constexpr (writeLevels)
                    out[i] = (float) value;
                ++i;
                break;
            }

            if constexpr (writeLevels)
                out[i] = (float) value;
        }

        level = value;
        return i;
    }

    void updateAttackOffset() { attackOffset = (1.0 + attackTargetRatio) * (1.0 - attackCoefficient); }
    void updateDecayOffset() { decayOffset = (sustainLevel - releaseTargetRatio) * (1.0 - decayCoefficient); }
    void updateReleaseOffset() { releaseOffset = -releaseTargetRatio * (1.0 - releaseCoefficient); }

    int state = idle;
    double level = 0.0;
    double attackSamples = 0.0;
    double decaySamples = 0.0;
    double releaseSamples = 0.0;
    double attackCoefficient = 0.0;
    double decayCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double sustainLevel = 1.0;
    double attackTargetRatio = 0.3;
    double releaseTargetRatio = 0.0001;
    double attackOffset = 1.3;
    double decayOffset = 0.9999;
    double releaseOffset = -0.0001;
};
