/*
 * Checks the curve envelope's timing and state changes and the ramp shaper's length and shape by
 * stepping each one sample or one call at a time. Segment lengths are given in samples, so the
 * envelope tests count steps until the state changes and compare the count with the length they
 * set. The ramp tests count calls to next until the factor reaches 1. The envelope tests also rely
 * on gateOn and gateOff moving the state without resetting the level.
 */
#include "CurveEnvelope.h"
#include "RampShaper.h"

#include <gtest/gtest.h>

namespace
{
    /** Steps until the state changes; returns the number of steps taken. */
    int stepsUntilStateLeaves (CurveEnvelope& envelope, int state, int limit = 1000000)
    {
        int steps = 0;
        // The limit ends the loop if the state never changes, so a broken envelope fails on the
        // count instead of hanging.
        while (envelope.getState() == state && steps < limit)
        {
            envelope.step();
            ++steps;
        }
        return steps;
    }

    void configure (CurveEnvelope& envelope, double attack, double decay, double release, double sustain,
                    double attackRatio, double releaseRatio)
    {
        envelope.setAttackSamples (attack);
        envelope.setDecaySamples (decay);
        envelope.setReleaseSamples (release);
        envelope.setSustainLevel (sustain);
        envelope.setAttackTargetRatio (attackRatio);
        envelope.setReleaseTargetRatio (releaseRatio);
    }
}

TEST (CurveEnvelope, EachFullScaleSegmentLastsItsNumberOfSamples)
{
    for (const auto ratio : { 1.0e-9, 0.03, 0.1 })
    {
        CurveEnvelope envelope;
        // Sustain 0 makes decay fall the whole way from 1, and the release ratio is a hundred
        // times the attack's, e.g. 0.1 and 10.
        configure (envelope, 48000.0, 2000.0, 500.0, 0.0, ratio, ratio * 100.0);

        envelope.gateOn();
        EXPECT_NEAR (stepsUntilStateLeaves (envelope, CurveEnvelope::attack), 48000, 1) << ratio;
        EXPECT_EQ (envelope.getLevel(), 1.0);
        EXPECT_EQ (envelope.getState(), CurveEnvelope::decay);

        EXPECT_NEAR (stepsUntilStateLeaves (envelope, CurveEnvelope::decay), 2000, 1) << ratio;
        EXPECT_EQ (envelope.getState(), CurveEnvelope::sustain);

        // With sustain at 1 the level is already at full scale when attack ends, so the release
        // below also falls from 1 and its 500 samples cover the full range.
        envelope.setSustainLevel (1.0);
        envelope.gateOn();
        stepsUntilStateLeaves (envelope, CurveEnvelope::attack);
        envelope.gateOff();
        EXPECT_NEAR (stepsUntilStateLeaves (envelope, CurveEnvelope::release), 500, 1) << ratio;
        EXPECT_EQ (envelope.getLevel(), 0.0);
        EXPECT_EQ (envelope.getState(), CurveEnvelope::idle);
    }
}

TEST (CurveEnvelope, ZeroLengthSegmentsTakeOneSampleAndRatiosStayAboveZero)
{
    CurveEnvelope envelope;
    // Zero lengths and zero ratios: the ratios come back clamped to 1e-9, and each segment
    // finishes in the one step that follows its gate.
    configure (envelope, 0.0, 0.0, 0.0, 0.4, 0.0, 0.0);
    EXPECT_EQ (envelope.getAttackTargetRatio(), 1.0e-9);
    EXPECT_EQ (envelope.getReleaseTargetRatio(), 1.0e-9);

    envelope.gateOn();
    EXPECT_EQ (envelope.step(), 1.0);
    EXPECT_EQ (envelope.step(), 0.4);
    EXPECT_EQ (envelope.getState(), CurveEnvelope::sustain);
    envelope.gateOff();
    EXPECT_EQ (envelope.step(), 0.0);
    EXPECT_EQ (envelope.getState(), CurveEnvelope::idle);
}

TEST (CurveEnvelope, GatesMoveStatesWithoutResettingTheLevel)
{
    CurveEnvelope envelope;
    envelope.gateOff();
    EXPECT_EQ (envelope.getState(), CurveEnvelope::idle);

    configure (envelope, 100.0, 100.0, 1000.0, 0.8, 0.1, 1.0);
    envelope.gateOn();
    // 100 attack and 100 decay samples leave it sustaining at 0.8 well before 300 steps; 100 of
    // the 1000 release samples then take it only part of the way down.
    for (int i = 0; i < 300; ++i)
        envelope.step();
    envelope.gateOff();
    for (int i = 0; i < 100; ++i)
        envelope.step();

    const auto levelInRelease = envelope.getLevel();
    ASSERT_GT (levelInRelease, 0.1);
    envelope.gateOn();
    EXPECT_EQ (envelope.getState(), CurveEnvelope::attack);
    EXPECT_GT (envelope.step(), levelInRelease) << "a retriggered attack rises from where it was";
}

TEST (CurveEnvelope, SustainChangesDoNotMoveALevelAlreadySustaining)
{
    CurveEnvelope envelope;
    configure (envelope, 0.0, 0.0, 10.0, 0.5, 0.1, 1.0);
    envelope.gateOn();
    envelope.step();
    envelope.step();
    // Two one-sample steps have already put it in sustain, and the held 0.5 does not follow the
    // new sustain level.
    envelope.setSustainLevel (0.9);
    EXPECT_EQ (envelope.step(), 0.5);
}

TEST (RampShaper, LastsNinetySixThousandStepsOverTheRateAndStaysBelowPointNinetyNine)
{
    // Each length is 960 divided by the rate setting, so 0.1 gives 9600 steps and 0.01 gives
    // 96000.
    const struct { float rateSetting; int length; } cases[] { { 0.1f, 9600 }, { 1.0f, 960 }, { 0.01f, 96000 } };

    for (const auto& c : cases)
    {
        RampShaper ramp;
        ramp.reset();
        int steps = 0;
        float factor = 0.0f, previous = 0.0f;
        // The loop counts only factors below 1, so the call that returns 1 adds one to the length.
        // The 200000 cap ends it if 1 is never reached, and the c.length / 500 + 1 tolerance is
        // 0.2%, e.g. 193 steps for 96000.
        while ((factor = ramp.next (c.rateSetting, 0.75f)) < 1.0f && steps < 200000)
        {
            EXPECT_LT (factor, 0.99f);
            EXPECT_GE (factor, previous);
            previous = factor;
            ++steps;
        }
        // Single-precision steps drift by a fraction of a percent over a long ramp.
        EXPECT_NEAR (steps + 1, c.length, c.length / 500 + 1) << c.rateSetting;
        // Once it has finished, the ramp stays at 1.
        EXPECT_EQ (ramp.next (c.rateSetting, 0.75f), 1.0f);
    }
}

TEST (RampShaper, AShapeOfOneRisesLinearlyAndARateBelowOneHundredthStaysSilent)
{
    RampShaper linear;
    linear.reset();
    int i = 1;
    // With shape 1, step i gives 0.99 times i / 960, so the last factor below 1 is about 0.99 and
    // the next call jumps to 1.
    for (float factor; (factor = linear.next (1.0f, 1.0f)) < 1.0f; ++i)
        ASSERT_NEAR (factor, 0.99f * (float) i / 960.0f, 1.0e-5f) << i;
    EXPECT_NEAR (i, 960, 1) << "then it steps to 1";

    RampShaper stuck;
    stuck.reset();
    // A rate of 0.005 is below a hundredth, and the ramp neither moves its position nor opens in
    // 10000 steps.
    for (int step = 0; step < 10000; ++step)
        ASSERT_EQ (stuck.next (0.005f, 0.9f), 0.0f);
    EXPECT_EQ (stuck.getPosition(), 0.0f);
}
