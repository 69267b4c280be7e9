#include "FastMath.h"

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
        bits = (int32_t) (ordered < 0 ? INT32_MIN - ordered : ordered);
        std::memcpy (&x, &bits, sizeof bits);
        return x;
    }

    /** Worst distance over every stride-th float from low to high. */
    template <typename Fast, typename Standard>
    int64_t worstOver (float low, float high, int stride, Fast fast, Standard standard, float& where)
    {
        int64_t worst = 0;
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
    // Phases, gains and envelope levels as a voice has them.
    constexpr int longest = 67;
    float phases[longest], core[longest], envelope[longest];
    for (int i = 0; i < longest; ++i)
    {
        phases[i] = (float) std::fmod (0.0137 * i * i + 0.31 * i, 1.0);
        core[i] = (float) std::sin (0.7 * i) * 0.9f;
        envelope[i] = 1.0f - (float) i / longest;
    }

    // Both paths are called side by side: every length up to a whole run
    // and more (so every remainder after the steps of four and of two), at
    // several offsets into the channels, into 1, 2 and 8 channels.
    auto check = [&] (const char* path, auto sines, auto mix)
    {
        for (int n = 0; n <= longest; ++n)
        {
            float out[longest];
            sines (phases, 6.2831855f, out, n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (out[i], fast_math::sin (6.2831855f * phases[i])) << path << " sine " << i << " of " << n;

            for (const auto numChannels : { 1, 2, 8 })
            {
                for (const auto offset : { 0, 1, 3 })
                {
                    std::vector<std::vector<float>> buffers ((size_t) numChannels, std::vector<float> ((size_t) (offset + n + 1), 0.25f));
                    std::vector<float*> channels;
                    for (auto& buffer : buffers)
                        channels.push_back (buffer.data());

                    mix (channels.data(), numChannels, offset, core, 0.1275, envelope, n);

                    for (const auto& buffer : buffers)
                        for (int i = 0; i < offset + n + 1; ++i)
                        {
                            const auto inRun = i >= offset && i < offset + n;
                            const auto expected = inRun ? 0.25f + (float) ((double) core[i - offset] * 0.1275 * (double) envelope[i - offset])
                                                        : 0.25f;
                            ASSERT_EQ (buffer[(size_t) i], expected) << path << " mix into " << numChannels << " channels at offset "
                                                                     << offset << ", sample " << i << " of " << n;
                        }
                }
            }
        }
    };

    check ("baseline", fast_math::sinOfMultiplesBaseline, fast_math::addProductsBaseline);

   #if PLIMOSYNTH_AVX2
    if (__builtin_cpu_supports ("avx2"))
        check ("AVX2", fast_math::sinOfMultiplesAvx2, fast_math::addProductsAvx2);
    else
        GTEST_SKIP() << "This processor has no AVX2: only the baseline path was checked";
   #endif
}
