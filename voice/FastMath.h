#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define PLIMOSYNTH_SSE2 1
#endif

// On x86 with GCC or Clang the run kernels also come in an AVX2 form,
// chosen at run time (FastMathWide.cpp).
#if PLIMOSYNTH_SSE2 && (defined(__GNUC__) || defined(__clang__))
 #define PLIMOSYNTH_AVX2 1
#endif

/** Sine, arctangent and hyperbolic tangent of single-precision arguments,
    inlined for the per-sample path. Both work in double precision internally, so the float
    result is within a unit in the last place of the standard functions over
    every argument the voices produce (a test sweeps them). */
namespace fast_math
{
    /** Rounds to the nearest whole number without a library call: adding and
        taking away 1.5 * 2^52 leaves no fraction bits (for |x| < 2^51). */
    inline double roundToWhole (double x)
    {
        constexpr double shift = 6755399441055744.0;
        return (x + shift) - shift;
    }

    /** The sine's steps, shared by the single-sample and the run forms: the
        whole half turns k come off in two parts, the first exact for
        |k| < 2^20, so the remainder keeps its precision even next to a zero
        crossing: sin (x) = (-1)^k sin (r), |r| <= pi/2; then an odd polynomial
        on |r| <= pi/2 (Chebyshev fit, error 2e-11). */
    namespace sine
    {
        constexpr double inversePi = 0.3183098861837907;
        constexpr double piHigh = 3.1415926534682512;
        constexpr double piLow = 1.2154201013012384e-10;
        constexpr double shift = 6755399441055744.0; // after adding it, the lowest mantissa bit is k's lowest bit
        constexpr double c5 = -2.3889217773452805805e-8, c4 = 2.7525269812298849002e-6, c3 = -0.000198408611793195517,
                         c2 = 0.0083333309742075828373, c1 = -0.16666666616815566616, c0 = 0.99999999998291910728;
    }

    inline float sin (float x)
    {
        const auto shifted = (double) x * sine::inversePi + sine::shift;
        uint64_t shiftedBits;
        std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
        const auto k = shifted - sine::shift;
        const auto r = ((double) x - k * sine::piHigh) - k * sine::piLow;

        const auto u = r * r;
        const auto p = ((((sine::c5 * u + sine::c4) * u + sine::c3) * u + sine::c2) * u + sine::c1) * u + sine::c0;
        const auto s = r * p;
        return (float) ((shiftedBits & 1) != 0 ? -s : s);
    }

   #if PLIMOSYNTH_AVX2
    /** Whether the run kernels use AVX2: the processor has it, and the
        environment variable PLIMOSYNTH_BASELINE_ONLY is not set. */
    extern const bool avx2InUse;

    void sinOfMultiplesAvx2 (const float* values, float factor, float* out, int n);
    void addProductsAvx2 (float* const* channels, int numChannels, int offset,
                          const float* a, double gain, const float* b, int n);
   #endif

    /** sin (factor * value), the product in single precision, for every value
        of a run: two at a time where the processor has SSE2, in the same
        double-precision steps as sin above, so with the same bits. */
    inline void sinOfMultiplesBaseline (const float* values, float factor, float* out, int n)
    {
        int i = 0;

       #if PLIMOSYNTH_SSE2
        const auto scale = _mm_set1_ps (factor);
        const auto inversePi = _mm_set1_pd (sine::inversePi), piHigh = _mm_set1_pd (sine::piHigh);
        const auto piLow = _mm_set1_pd (sine::piLow), shift = _mm_set1_pd (sine::shift);
        const auto c5 = _mm_set1_pd (sine::c5), c4 = _mm_set1_pd (sine::c4), c3 = _mm_set1_pd (sine::c3);
        const auto c2 = _mm_set1_pd (sine::c2), c1 = _mm_set1_pd (sine::c1), c0 = _mm_set1_pd (sine::c0);

        for (; i + 2 <= n; i += 2)
        {
            const auto pair = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (values + i)));
            const auto x = _mm_cvtps_pd (_mm_mul_ps (pair, scale));
            const auto shifted = _mm_add_pd (_mm_mul_pd (x, inversePi), shift);
            const auto k = _mm_sub_pd (shifted, shift);
            const auto r = _mm_sub_pd (_mm_sub_pd (x, _mm_mul_pd (k, piHigh)), _mm_mul_pd (k, piLow));
            const auto u = _mm_mul_pd (r, r);
            auto p = _mm_add_pd (_mm_mul_pd (c5, u), c4);
            p = _mm_add_pd (_mm_mul_pd (p, u), c3);
            p = _mm_add_pd (_mm_mul_pd (p, u), c2);
            p = _mm_add_pd (_mm_mul_pd (p, u), c1);
            p = _mm_add_pd (_mm_mul_pd (p, u), c0);
            // The half turn's parity, the lowest mantissa bit of shifted, becomes the sign.
            const auto sign = _mm_castsi128_pd (_mm_slli_epi64 (_mm_castpd_si128 (shifted), 63));
            const auto s = _mm_xor_pd (_mm_mul_pd (r, p), sign);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + i), _mm_castps_si128 (_mm_cvtpd_ps (s)));
        }
       #endif

        for (; i < n; ++i)
            out[i] = sin (factor * values[i]);
    }

    /** Adds a * gain * b to every channel from the offset on, for every
        sample of a run, each product in double precision and then rounded, as
        the float (float) ((double) a * gain * (double) b) would be. */
    inline void addProductsBaseline (float* const* channels, int numChannels, int offset,
                                     const float* a, double gain, const float* b, int n)
    {
        int i = 0;

       #if PLIMOSYNTH_SSE2
        // Four products at a time, each channel's samples loaded and stored once.
        const auto g = _mm_set1_pd (gain);
        auto products = [&] (int at)
        {
            auto pairOf = [at] (const float* x, int from)
            {
                return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x + at + from))));
            };
            const auto low = _mm_cvtpd_ps (_mm_mul_pd (_mm_mul_pd (pairOf (a, 0), g), pairOf (b, 0)));
            const auto high = _mm_cvtpd_ps (_mm_mul_pd (_mm_mul_pd (pairOf (a, 2), g), pairOf (b, 2)));
            return _mm_movelh_ps (low, high);
        };

        auto addTo = [] (float* samples, __m128 four) { _mm_storeu_ps (samples, _mm_add_ps (_mm_loadu_ps (samples), four)); };

        if (numChannels == 2)
        {
            for (; i + 4 <= n; i += 4)
            {
                const auto four = products (i);
                addTo (channels[0] + offset + i, four);
                addTo (channels[1] + offset + i, four);
            }
        }
        else
        {
            for (; i + 4 <= n; i += 4)
            {
                const auto four = products (i);
                for (int channel = 0; channel < numChannels; ++channel)
                    addTo (channels[channel] + offset + i, four);
            }
        }
       #endif

        for (; i < n; ++i)
        {
            const auto product = (float) ((double) a[i] * gain * (double) b[i]);
            for (int channel = 0; channel < numChannels; ++channel)
                channels[channel][offset + i] += product;
        }
    }

    /** sinOfMultiplesBaseline, four at a time where AVX2 is in use: the same bits. */
    inline void sinOfMultiples (const float* values, float factor, float* out, int n)
    {
       #if PLIMOSYNTH_AVX2
        if (avx2InUse)
            return sinOfMultiplesAvx2 (values, factor, out, n);
       #endif
        sinOfMultiplesBaseline (values, factor, out, n);
    }

    /** addProductsBaseline, with AVX2 where it is in use: the same bits. */
    inline void addProducts (float* const* channels, int numChannels, int offset,
                             const float* a, double gain, const float* b, int n)
    {
       #if PLIMOSYNTH_AVX2
        if (avx2InUse)
            return addProductsAvx2 (channels, numChannels, offset, a, gain, b, n);
       #endif
        addProductsBaseline (channels, numChannels, offset, a, gain, b, n);
    }

    inline float atan (float x)
    {
        constexpr double quarterPi = 0.78539816339744830962;
        constexpr double halfPi = 1.5707963267948966192;
        constexpr double tanEighthPi = 0.41421356237309504880;

        // atan (a) = pi/2 - atan (1/a) above 1, and pi/4 + atan ((a-1)/(a+1))
        // above tan (pi/8), leave a polynomial (Chebyshev fit, error 2e-11)
        // on |t| <= tan (pi/8).
        auto a = std::abs ((double) x);
        const auto inverted = a > 1.0;
        if (inverted)
            a = 1.0 / a;

        auto offset = 0.0;
        if (a > tanEighthPi)
        {
            a = (a - 1.0) / (a + 1.0);
            offset = quarterPi;
        }

        const auto u = a * a;
        const auto p = (((((0.047073481419680201663 * u - 0.084561928869404960153) * u
                           + 0.11040489227218240327) * u - 0.14281588772654124125) * u
                         + 0.19999883856551302778) * u - 0.33333332097609385878) * u
                       + 0.99999999997839877638;
        auto result = offset + a * p;

        if (inverted)
            result = halfPi - result;

        return (float) (x < 0.0f ? -result : result);
    }

    /** e^y for |y| < 700, good to a few parts in 10^13. */
    inline double exp (double y)
    {
        constexpr double log2e = 1.4426950408889634;
        constexpr double ln2High = 0.6931471803691238;
        constexpr double ln2Low = 1.9082149292705877e-10;

        // e^y = 2^n e^f with |f| <= ln 2 / 2; 2^n is built from its bits.
        const auto n = roundToWhole (y * log2e);
        const auto f = (y - n * ln2High) - n * ln2Low;
        const auto ef = 1.0 + f * (1.0 + f * (1.0 / 2 + f * (1.0 / 6 + f * (1.0 / 24 + f * (1.0 / 120
                        + f * (1.0 / 720 + f * (1.0 / 5040 + f * (1.0 / 40320 + f * (1.0 / 362880
                        + f * (1.0 / 3628800))))))))));

        const auto exponentBits = (uint64_t) ((int64_t) n + 1023) << 52;
        double twoToTheN;
        std::memcpy (&twoToTheN, &exponentBits, sizeof twoToTheN);
        return ef * twoToTheN;
    }

    inline float tanh (float x)
    {
        const auto a = std::abs ((double) x);
        double t;

        if (a < 0.55)
        {
            // Odd polynomial (Chebyshev fit of tanh (a) / a, error 3e-11).
            const auto u = a * a;
            t = a * ((((((0.0023824582644639489053 * u - 0.0084009220033428796006) * u
                         + 0.021777947615093916481) * u - 0.053958777520673205606) * u
                       + 0.13333286160970318921) * u - 0.33333332447163824395) * u
                     + 0.99999999997268047522);
        }
        else if (a < 9.1)
        {
            t = 1.0 - 2.0 / (exp (2.0 * a) + 1.0);
        }
        else if (a >= 9.1)
        {
            t = 1.0; // what tanh rounds to in single precision from here on
        }
        else
        {
            t = a; // not a number
        }

        return (float) (x < 0.0f ? -t : t);
    }
}
