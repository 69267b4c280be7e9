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
        switch (state)
        {
            case attack:  stepAttack(); break;
            case decay:   stepDecay(); break;
            case release: stepRelease(); break;
            default:      break;
        }

        return level;
    }

    /** The next n levels, rounded to float, as n calls of step() give them;
        each segment runs in a loop of its own. */
    void render (float* out, int n)
    {
        auto segment = [&] (int segmentState, auto stepOnce, int& i)
        {
            for (; i < n && state == segmentState; ++i)
            {
                stepOnce();
                out[i] = (float) level;
            }
        };

        for (int i = 0; i < n;)
        {
            switch (state)
            {
                case attack:  segment (attack, [this] { stepAttack(); }, i); break;
                case decay:   segment (decay, [this] { stepDecay(); }, i); break;
                case release: segment (release, [this] { stepRelease(); }, i); break;
                default:
                    // Idle and sustain hold their level.
                    std::fill (out + i, out + n, (float) level);
                    return;
            }
        }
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

    void stepAttack()
    {
        level = attackOffset + level * attackCoefficient;
        if (level >= 1.0)
        {
            level = 1.0;
            state = decay;
        }
    }

    void stepDecay()
    {
        level = decayOffset + level * decayCoefficient;
        if (level <= sustainLevel)
        {
            level = sustainLevel;
            state = sustain;
        }
    }

    void stepRelease()
    {
        level = releaseOffset + level * releaseCoefficient;
        if (level <= 0.0)
        {
            level = 0.0;
            state = idle;
        }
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
