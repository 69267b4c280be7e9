#pragma once

#include "Lanes.h"

/** Sine, arctangent and hyperbolic tangent of single-precision arguments,
    inlined for the per-sample path, each written once over the lanes (a
    voice per lane) and for one voice below. They work in double precision
    internally, so the float result is within a unit in the last place of the
    standard functions over every argument the voices produce (a test sweeps
    them). Where a lane's argument calls for one formula or another, every
    formula is worked out and the lane keeps its own: the same bits as
    branching would give. */
namespace fast_math
{
    namespace constants
    {
        constexpr double shift = 6755399441055744.0; // 1.5 * 2^52: adding it leaves no fraction bits

        // The sine: the whole half turns k come off in two parts, the first
        // exact for |k| < 2^20, so the remainder keeps its precision even next
        // to a zero crossing: sin (x) = (-1)^k sin (r), |r| <= pi/2; then an odd
        // polynomial on |r| <= pi/2 (Chebyshev fit, error 2e-11).
        constexpr double inversePi = 0.3183098861837907;
        constexpr double piHigh = 3.1415926534682512;
        constexpr double piLow = 1.2154201013012384e-10;
        constexpr double s5 = -2.3889217773452805805e-8, s4 = 2.7525269812298849002e-6, s3 = -0.000198408611793195517,
                         s2 = 0.0083333309742075828373, s1 = -0.16666666616815566616, s0 = 0.99999999998291910728;

        constexpr double quarterPi = 0.78539816339744830962;
        constexpr double halfPi = 1.5707963267948966192;
        constexpr double tanEighthPi = 0.41421356237309504880;

        constexpr double log2e = 1.4426950408889634;
        constexpr double ln2High = 0.6931471803691238;
        constexpr double ln2Low = 1.9082149292705877e-10;
    }

    template <typename L>
    inline typename L::Float sin (typename L::Float x)
    {
        using namespace constants;
        const auto d = L::toDouble (x);
        const auto shifted = d * inversePi + shift; // its lowest mantissa bit is k's lowest bit
        const auto k = shifted - shift;
        const auto r = (d - k * piHigh) - k * piLow;

        const auto u = r * r;
        const auto p = ((((s5 * u + s4) * u + s3) * u + s2) * u + s1) * u + s0;
        return L::toFloat (L::negateWhereOdd (r * p, shifted));
    }

    template <typename L>
    inline typename L::Float atan (typename L::Float x)
    {
        using namespace constants;

        // atan (a) = pi/2 - atan (1/a) above 1, and pi/4 + atan ((a-1)/(a+1))
        // above tan (pi/8), leave a polynomial (Chebyshev fit, error 2e-11)
        // on |t| <= tan (pi/8).
        // Each reduction is worked out only where some lane needs it (the
        // voices' arguments mostly lie below tan (pi/8)); a lane that does
        // not need it keeps its own value either way.
        const auto d = L::toDouble (x);
        const auto magnitude = L::abs (d);
        const auto inverted = magnitude > 1.0;
        const auto anyInverted = L::any (inverted);
        auto a = anyInverted ? L::select (inverted, 1.0 / L::select (inverted, magnitude, L::broadcast (1.0)), magnitude)
                             : magnitude;

        const auto reduced = a > tanEighthPi;
        auto offset = L::broadcast (0.0);
        if (L::any (reduced))
        {
            a = L::select (reduced, (a - 1.0) / (a + 1.0), a);
            offset = L::select (reduced, L::broadcast (quarterPi), offset);
        }

        const auto u = a * a;
        const auto p = (((((0.047073481419680201663 * u - 0.084561928869404960153) * u
                           + 0.11040489227218240327) * u - 0.14281588772654124125) * u
                         + 0.19999883856551302778) * u - 0.33333332097609385878) * u
                       + 0.99999999997839877638;
        auto result = offset + a * p;
        if (anyInverted)
            result = L::select (inverted, halfPi - result, result);

        return L::toFloat (L::select (d < 0.0, -result, result));
    }

    /** e^y for |y| < 700, good to a few parts in 10^13. */
    template <typename L>
    inline typename L::Double exp (typename L::Double y)
    {
        using namespace constants;

        // e^y = 2^n e^f with |f| <= ln 2 / 2; 2^n is built from its bits.
        const auto shifted = y * log2e + shift;
        const auto n = shifted - shift;
        const auto f = (y - n * ln2High) - n * ln2Low;
        const auto ef = 1.0 + f * (1.0 + f * (1.0 / 2 + f * (1.0 / 6 + f * (1.0 / 24 + f * (1.0 / 120
                        + f * (1.0 / 720 + f * (1.0 / 5040 + f * (1.0 / 40320 + f * (1.0 / 362880
                        + f * (1.0 / 3628800))))))))));
        return ef * L::twoToThe (shifted);
    }

    template <typename L>
    inline typename L::Float tanh (typename L::Float x)
    {
        const auto d = L::toDouble (x);
        const auto a = L::abs (d);

        // Odd polynomial below 0.55 (Chebyshev fit of tanh (a) / a, error
        // 3e-11), then 1 - 2 / (e^2a + 1), then 1, which is what tanh rounds
        // to in single precision from 9.1 on; not a number stays as it is.
        const auto u = a * a;
        const auto small = a * ((((((0.0023824582644639489053 * u - 0.0084009220033428796006) * u
                                     + 0.021777947615093916481) * u - 0.053958777520673205606) * u
                                   + 0.13333286160970318921) * u - 0.33333332447163824395) * u
                                 + 0.99999999997268047522);
        const auto middle = a < 9.1;
        const auto large = 1.0 - 2.0 / (exp<L> (2.0 * L::select (middle, a, L::broadcast (0.0))) + 1.0);

        auto t = L::select (a >= 9.1, L::broadcast (1.0), a);
        t = L::select (middle, large, t);
        t = L::select (a < 0.55, small, t);

        return L::toFloat (L::select (d < 0.0, -t, t));
    }

    using One = lanes::Lanes<1>;

    inline float sin (float x) { return sin<One> (x); }
    inline float atan (float x) { return atan<One> (x); }
    inline float tanh (float x) { return tanh<One> (x); }
}
