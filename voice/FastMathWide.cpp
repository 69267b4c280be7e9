/*
 * Four-lane AVX2 forms of two run kernels, built only with PLIMOSYNTH_AVX2: sines of scaled
 * values, and products added into every channel. Both work in double precision without fused
 * multiply-adds, so the lanes round like the scalar steps, and each hands its last n mod 4 values
 * to its baseline form.
 */
#include "FastMath.h"

#if PLIMOSYNTH_AVX2

#include <cstdlib>
#include <immintrin.h>

// The AVX2 forms of the run kernels: the same double-precision steps, four
// lanes at a time. No fused multiply-adds are used, so every lane rounds as
// the baseline does and the bits are the same.

namespace fast_math
{
    // False when the CPU lacks AVX2 or the environment sets PLIMOSYNTH_BASELINE_ONLY; it is worked
    // out once, at static initialisation.
    const bool avx2InUse = __builtin_cpu_supports ("avx2") && std::getenv ("PLIMOSYNTH_BASELINE_ONLY") == nullptr;

    __attribute__ ((target ("avx2")))
    void sinOfMultiplesAvx2 (const float* values, float factor, float* out, int n)
    {
        const auto scale = _mm_set1_ps (factor);
        const auto inversePi = _mm256_set1_pd (sine::inversePi), piHigh = _mm256_set1_pd (sine::piHigh);
        const auto piLow = _mm256_set1_pd (sine::piLow), shift = _mm256_set1_pd (sine::shift);
        const auto c5 = _mm256_set1_pd (sine::c5), c4 = _mm256_set1_pd (sine::c4), c3 = _mm256_set1_pd (sine::c3);
        const auto c2 = _mm256_set1_pd (sine::c2), c1 = _mm256_set1_pd (sine::c1), c0 = _mm256_set1_pd (sine::c0);

        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            // The product with factor is rounded to float before it is widened to double.
            const auto x = _mm256_cvtps_pd (_mm_mul_ps (_mm_loadu_ps (values + i), scale));
            const auto shifted = _mm256_add_pd (_mm256_mul_pd (x, inversePi), shift);
            const auto k = _mm256_sub_pd (shifted, shift);
            const auto r = _mm256_sub_pd (_mm256_sub_pd (x, _mm256_mul_pd (k, piHigh)), _mm256_mul_pd (k, piLow));
            const auto u = _mm256_mul_pd (r, r);
            auto p = _mm256_add_pd (_mm256_mul_pd (c5, u), c4);
            p = _mm256_add_pd (_mm256_mul_pd (p, u), c3);
            p = _mm256_add_pd (_mm256_mul_pd (p, u), c2);
            p = _mm256_add_pd (_mm256_mul_pd (p, u), c1);
            p = _mm256_add_pd (_mm256_mul_pd (p, u), c0);
            // Moving the lowest bit of shifted, which is k's lowest bit, into bit 63 gives a sign
            // mask: the XOR negates r·p for odd k, giving (-1)^k sin r.
            const auto sign = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_castpd_si256 (shifted), 63));
            _mm_storeu_ps (out + i, _mm256_cvtpd_ps (_mm256_xor_pd (_mm256_mul_pd (r, p), sign)));
        }

        sinOfMultiplesBaseline (values + i, factor, out + i, n - i);
    }

    __attribute__ ((target ("avx2")))
    void addProductsAvx2 (float* const* channels, int numChannels, int offset,
                          const float* a, double gain, const float* b, int n)
    {
        const auto g = _mm256_set1_pd (gain);

        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const auto x = _mm256_cvtps_pd (_mm_loadu_ps (a + i));
            const auto y = _mm256_cvtps_pd (_mm_loadu_ps (b + i));
            // Each product a·gain·b is taken in double and rounded once to float, then added in
            // float to every channel at the same sample.
            const auto four = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_mul_pd (x, g), y));

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* samples = channels[channel] + offset + i;
                _mm_storeu_ps (samples, _mm_add_ps (_mm_loadu_ps (samples), four));
            }
        }

        // For n = 10 the loop covers samples 0 to 7, and the baseline adds the last two at offset
        // + 8.
        addProductsBaseline (channels, numChannels, offset + i, a + i, gain, b + i, n - i);
    }
}

#endif
