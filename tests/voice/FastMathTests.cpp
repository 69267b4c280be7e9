/*
 * Measures the fast sine, arctangent and hyperbolic tangent against the standard library in units
 * in the last place. It then checks that every vector-lane build of them returns exactly the bits
 * of the single-lane build. Floats are mapped to an ordered integer line so that distances and
 * neighbouring values can be counted, and worstOver walks a range in float steps and keeps the
 * worst distance and where it fell. The lane checks feed one list of arguments through each lane
 * width, shifted so that each argument visits each lane, and compare the results byte for byte
 * with the one-lane result.
 */
#include "FastMath.h"
#include "Lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <vector>

namespace
{
    /** Distance in units in the last place between two floats. */
    int64_t ulpsApart (float a, float b)
    {
        auto ordered = [] (float f)
        {
            int32_t bits;
            std::memcpy (&bits, &f, sizeof bits);
            // Negative floats are folded below zero so that the integers rise with the float
            // value. -0.0, whose bits are INT32_MIN, lands on 0 like +0.0, so the two zeros are 0
            // ulps apart. Working in int64 keeps the subtraction from overflowing.
            return bits < 0 ? (int64_t) INT32_MIN - bits : (int64_t) bits;
        };
        return std::abs (ordered (a) - ordered (b));
    }

    /** The float that lies the given number of representable values above x. */
    float stepped (float x, int64_t steps)
    {
        int32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        auto ordered = bits < 0 ? (int64_t) INT32_MIN - bits : (int64_t) bits;
        // The step is taken on the ordered line and mapped back with the same fold, so stepping -1
        // from +0.0 gives the smallest negative denormal.
        ordered += steps;
        bits = (int32_t) (ordered < 0 ? INT32_MIN - ordered : ordered);
        std::memcpy (&x, &bits, sizeof bits);
        return x;
    }

    /** Worst distance over every stride-th float from low to high. */
    template <typename Fast, typename Standard>
    int64_t worstOver (float low, float high, int stride, Fast fast, Standard standard, float& where)
    {
        int64_t worst = 0;
        // Each pass moves up by stride representable floats, so a stride of 1 tests every float in
        // the range and 97 tests about one in a hundred.
        for (auto x = low; x <= high; x = stepped (x, stride))
        {
            const auto distance = ulpsApart (fast (x), standard (x));
            if (distance > worst)
            {
                worst = distance;
                where = x;
            }
        }
        return worst;
    }
}

TEST (FastMath, SineStaysWithinTwoUlpsOfTheStandardSine)
{
    const auto fast = [] (float x) { return fast_math::sin (x); };
    const auto standard = [] (float x) { return std::sin (x); };
    float where = 0.0f;

    EXPECT_LE (worstOver (-1000.0f, 1000.0f, 97, fast, standard, where), 2) << "at " << where;

    // Close to every zero crossing in the range, where the value is tiny.
    for (int k = -200; k <= 200; ++k)
    {
        // k times pi is rounded from double, and the 300 floats on either side take in the tiny
        // results, where a small absolute error is many ulps.
        const auto crossing = (float) (k * 3.14159265358979323846);
        EXPECT_LE (worstOver (stepped (crossing, -300), stepped (crossing, 300), 1, fast, standard, where), 2) << "near " << crossing;
    }

    EXPECT_EQ (fast_math::sin (0.0f), 0.0f);
    EXPECT_TRUE (std::isnan (fast_math::sin (NAN)));
    EXPECT_TRUE (std::isnan (fast_math::sin (INFINITY)));
}

TEST (FastMath, ArctangentStaysWithinTwoUlpsOfTheStandardArctangent)
{
    const auto fast = [] (float x) { return fast_math::atan (x); };
    const auto standard = [] (float x) { return std::atan (x); };
    float where = 0.0f;

    EXPECT_LE (worstOver (-1.0e6f, 1.0e6f, 97, fast, standard, where), 2) << "at " << where;
    EXPECT_EQ (fast_math::atan (0.0f), 0.0f);
    // EXPECT_FLOAT_EQ accepts a result within 4 ulps of the float nearest pi/2 instead of asking
    // for exact bits.
    EXPECT_FLOAT_EQ (fast_math::atan (INFINITY), (float) (3.14159265358979323846 / 2));
    EXPECT_TRUE (std::isnan (fast_math::atan (NAN)));
}

TEST (FastMath, HyperbolicTangentStaysWithinTwoUlpsOfTheStandardOne)
{
    const auto fast = [] (float x) { return fast_math::tanh (x); };
    const auto standard = [] (float x) { return std::tanh (x); };
    float where = 0.0f;

    EXPECT_LE (worstOver (-200.0f, 200.0f, 97, fast, standard, where), 2) << "at " << where;
    EXPECT_LE (worstOver (0.5f, 0.6f, 1, fast, standard, where), 2) << "at " << where << ", where the two methods meet";
    EXPECT_LE (worstOver (8.9f, 9.3f, 1, fast, standard, where), 2) << "at " << where << ", where it reaches 1";
    EXPECT_EQ (fast_math::tanh (0.0f), 0.0f);
    EXPECT_EQ (fast_math::tanh (INFINITY), 1.0f);
    EXPECT_EQ (fast_math::tanh (-INFINITY), -1.0f);
    EXPECT_TRUE (std::isnan (fast_math::tanh (NAN)));
}

namespace
{
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

    /** Arguments as the voices give them, and every edge of the formulas:
        signed zeros, the reductions' and branches' limits, huge values, not
        a number. */
    std::vector<float> argumentsToCompare()
    {
        std::vector<float> xs { 0.0f, -0.0f, 1.0f, -1.0f, 0.41421356f, 0.55f, -0.55f, 9.1f, -9.1f, 1.0e-30f, -1.0e-30f,
                                3.4e38f, -3.4e38f, INFINITY, -INFINITY, NAN, 6.2831855f, 3.1415927f, 1.5707964f };
        // 8001 arguments spread over about plus and minus 14.8. The i % 7 term, which is negative
        // for negative i, moves each one off the regular 0.0037 grid by up to 6e-4.
        for (int i = -4000; i <= 4000; ++i)
            xs.push_back ((float) i * 0.0037f + (float) (i % 7) * 1.0e-4f);
        // The three floats on either side of each of these four values, so both sides of each one
        // are compared.
        for (const auto x : { 0.41421356f, 0.55f, 1.0f, 9.1f })
            for (int steps = -3; steps <= 3; ++steps)
                xs.push_back (stepped (x, steps));
        return xs;
    }

    enum class Function { sin, atan, tanh };
    constexpr const char* functionNames[] { "sin", "atan", "tanh" };

    template <typename L>
    typename L::Float apply (Function f, typename L::Float x)
    {
        switch (f)
        {
            case Function::sin:  return fast_math::sin<L> (x);
            case Function::atan: return fast_math::atan<L> (x);
            case Function::tanh: return fast_math::tanh<L> (x);
        }
        return x;
    }

    /** f of every x, W at a time in lanes (the last group padded). */
    template <typename L>
    void applyInLanes (Function f, const float* xs, float* ys, size_t n)
    {
        // The last group is padded with zeros from broadcast, and only its real lanes are written
        // back: n = 10 at width 4 gives groups of 4, 4 and 2.
        for (size_t i = 0; i < n; i += L::width)
        {
            auto x = L::broadcast (0.0f);
            for (int lane = 0; lane < L::width && i + (size_t) lane < n; ++lane)
                L::set (x, lane, xs[i + (size_t) lane]);

            const auto y = apply<L> (f, x);
            for (int lane = 0; lane < L::width && i + (size_t) lane < n; ++lane)
                ys[i + (size_t) lane] = L::get (y, lane);
        }
    }

   #if PLIMOSYNTH_VECTOR_LANES
    void applyInFourLanes (Function f, const float* xs, float* ys, size_t n)
    {
        applyInLanes<lanes::Lanes<4>> (f, xs, ys, n);
    }

   #if PLIMOSYNTH_X86_LANES
    // AVX2's lanes are compiled for it, as the voices' are.
    __attribute__ ((target ("avx2"), flatten))
    void applyInAvx2Lanes (Function f, const float* xs, float* ys, size_t n)
    {
        // flatten pulls the lane code inline here so that the avx2 target reaches it too.
        applyInLanes<lanes::Avx2Lanes> (f, xs, ys, n);
    }
   #endif

    template <typename InLanes>
    void expectEveryLaneAsAlone (int width, InLanes inLanes)
    {
        const auto xs = argumentsToCompare();

        // Every argument in every lane: the list shifted by each lane's offset.
        for (int shift = 0; shift < width; ++shift)
        {
            for (const auto f : { Function::sin, Function::atan, Function::tanh })
            {
                // Starting shift elements in moves each argument one lane along per pass, so after
                // width passes every argument has been computed in every lane.
                std::vector<float> ys (xs.size() - (size_t) shift);
                inLanes (f, xs.data() + shift, ys.data(), ys.size());

                for (size_t i = 0; i < ys.size(); ++i)
                {
                    const auto x = xs[i + (size_t) shift];
                    // The one-lane build is the reference, and sameBits compares bytes, so signed
                    // zeros and not-a-number results must match bit for bit too.
                    ASSERT_TRUE (sameBits (ys[i], apply<lanes::Lanes<1>> (f, x)))
                        << functionNames[(int) f] << " of " << x << " in lane " << (int) (i % (size_t) width) << " of " << width;
                }
            }
        }
    }
   #endif
}

TEST (FastMath, EveryLaneGivesTheBitsOfTheFunctionAlone)
{
   #if PLIMOSYNTH_VECTOR_LANES
    expectEveryLaneAsAlone (4, applyInFourLanes);
    // Twice of the four-lane type gives eight lanes.
    expectEveryLaneAsAlone (8, [] (Function f, const float* xs, float* ys, size_t n)
                            { applyInLanes<lanes::Twice<lanes::Lanes<4>>> (f, xs, ys, n); });
   #if PLIMOSYNTH_X86_LANES
    // The four- and eight-lane checks above have already run when this skips, so only the AVX2
    // check is left out.
    if (! __builtin_cpu_supports ("avx2"))
        GTEST_SKIP() << "This processor has no AVX2: its lanes were not checked";
    expectEveryLaneAsAlone (4, applyInAvx2Lanes);
   #endif
   #else
    GTEST_SKIP() << "This compiler builds one lane at a time only";
   #endif
}
