/*
 * Checks the fast_math sine, arctangent and hyperbolic tangent against the standard library to
 * within two units in the last place. The check samples floats by bit pattern and also probes the
 * awkward regions. A last test requires the block kernels to give bit-identical output to the
 * single-sample functions, on the baseline path and on the AVX2 path when it is built and the
 * processor supports it. ulpsApart and stepped share one mapping of float bits onto an ordered
 * integer line, and worstOver uses both to sweep a range.
 */
#include "voice/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>

namespace
{
    /** Distance in units in the last place between two floats. */
    int64_t ulpsApart (float a, float b)
    {
        auto ordered = [] (float f)
        {
            int32_t bits;
            std::memcpy (&bits, &f, sizeof bits);
            // Negative floats map below zero in reverse bit order, keeping the line monotonic:
            // -0.0f (bits INT32_MIN) maps to 0 like +0.0f, and the smallest negative subnormal
            // maps to -1. The int64 arithmetic keeps INT32_MIN - bits from overflowing.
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
        ordered += steps;
        // Reverses that mapping: stepping 0.0f by -1 gives ordered -1 and bits INT32_MIN + 1, the
        // smallest negative subnormal.
        bits = (int32_t) (ordered < 0 ? INT32_MIN - ordered : ordered);
        std::memcpy (&x, &bits, sizeof bits);
        return x;
    }

    /** Worst distance over every stride-th float from low to high. */
    template <typename Fast, typename Standard>
    int64_t worstOver (float low, float high, int stride, Fast fast, Standard standard, float& where)
    {
        int64_t worst = 0;
        // x moves by a count of representable floats rather than a fixed amount, so samples crowd
        // near zero where floats are densest.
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
        // k times pi rounded to float, swept 300 floats each side with every float checked; k = 0
        // covers the values around zero.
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

TEST (FastMath, TheRunKernelsGiveTheBitsOfTheSingleSampleFunctionsOnEveryPath)
{
    // Phases, gains and envelope levels as a voice has them, odd lengths included.
    constexpr int n = 61;
    float phases[n], core[n], envelope[n];
    for (int i = 0; i < n; ++i)
    {
        phases[i] = (float) std::fmod (0.0137 * i * i + 0.31 * i, 1.0);
        core[i] = (float) std::sin (0.7 * i) * 0.9f;
        envelope[i] = 1.0f - (float) i / n;
    }

    float expectedSines[n], expectedMix[2][n];
    for (int i = 0; i < n; ++i)
    {
        // The product with 6.2831855f is rounded to float before the sine, which is the same
        // product the kernel must form to match bit for bit.
        expectedSines[i] = fast_math::sin (6.2831855f * phases[i]);
        // Worked in double and rounded once, then added to 0.25 because the channels start filled
        // with 0.25, so the kernel must add to what is there rather than overwrite it.
        expectedMix[0][i] = expectedMix[1][i] = 0.25f + (float) ((double) core[i] * 0.1275 * (double) envelope[i]);
    }

    auto check = [&] (const char* path, auto sines, auto mix)
    {
        float out[n], left[n], right[n];
        std::fill (left, left + n, 0.25f);
        std::fill (right, right + n, 0.25f);
        float* channels[] { left, right };

        sines (phases, 6.2831855f, out, n);
        mix (channels, 2, 0, core, 0.1275, envelope, n);

        for (int i = 0; i < n; ++i)
        {
            // EXPECT_EQ on floats demands identical values, not just nearby ones.
            EXPECT_EQ (out[i], expectedSines[i]) << path << " sine " << i;
            EXPECT_EQ (left[i], expectedMix[0][i]) << path << " mix " << i;
            EXPECT_EQ (right[i], expectedMix[1][i]) << path << " mix " << i;
        }
    };

    check ("baseline", fast_math::sinOfMultiplesBaseline, fast_math::addProductsBaseline);

   #if PLIMOSYNTH_AVX2
    // __builtin_cpu_supports checks the running processor, so an AVX2 build still passes on a
    // machine without it by checking the baseline only.
    if (__builtin_cpu_supports ("avx2"))
        check ("AVX2", fast_math::sinOfMultiplesAvx2, fast_math::addProductsAvx2);
    else
        std::cout << "This processor has no AVX2: only the baseline path was checked" << std::endl;
   #endif
}
