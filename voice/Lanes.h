#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// With GCC or Clang the lanes are vectors of their own (the compilers'
// vector extensions); elsewhere only one lane at a time is built.
#if defined(__GNUC__) || defined(__clang__)
 #define PLIMOSYNTH_VECTOR_LANES 1
 #if defined(__x86_64__) || defined(__i386__)
  #include <immintrin.h>
 #endif
#endif

/** W voices' numbers side by side, one voice to a lane: Lanes<1> is plain
    float and double, Lanes<4> holds four voices' doubles in two SSE2
    registers or, as Avx2Lanes, in one AVX2 register. The voice kernels are
    written once over them (and over Twice<Lanes>, two groups stepped as one),
    and
    every lane takes the same single- and double-precision steps, in the same
    order, as one voice alone: a voice keeps its bits at every width.

    Arithmetic is the language's own (+, -, *, /, comparisons, with scalars
    taken into every lane); the rest is below: conversions between the
    precisions, choosing lane by lane, and reading and writing one lane. */
namespace lanes
{
    template <int W>
    struct Lanes;

    template <>
    struct Lanes<1>
    {
        static constexpr int width = 1;
        using Float = float;
        using Double = double;
        using FloatMask = bool;
        using DoubleMask = bool;

        static Double toDouble (Float x) { return (double) x; }
        static Float toFloat (Double x) { return (float) x; }
        static Float broadcast (float x) { return x; }
        static Double broadcast (double x) { return x; }

        static Float select (bool m, Float a, Float b) { return m ? a : b; }
        static Double select (bool m, Double a, Double b) { return m ? a : b; }
        static bool either (bool a, bool b) { return a || b; }
        static bool any (bool m) { return m; }
        static bool isSet (bool m, int) { return m; }

        static Double abs (Double x) { return std::abs (x); }

        /** -x where the lowest bit of `parity` is set, x elsewhere. */
        static Double negateWhereOdd (Double x, Double parity)
        {
            uint64_t bits;
            std::memcpy (&bits, &parity, sizeof bits);
            return (bits & 1) != 0 ? -x : x;
        }

        /** 2^n from a number whose lowest mantissa bits hold the whole number
            n, as adding 1.5 * 2^52 leaves them (|n| < 1023). */
        static Double twoToThe (Double shifted)
        {
            uint64_t bits;
            std::memcpy (&bits, &shifted, sizeof bits);
            bits = (bits + 1023) << 52;
            double result;
            std::memcpy (&result, &bits, sizeof result);
            return result;
        }

        static Float load (const float* p) { return *p; }
        static void store (float* p, Float x) { *p = x; }

        static float get (Float x, int) { return x; }
        static double get (Double x, int) { return x; }
        static void set (Float& x, int, float value) { x = value; }
        static void set (Double& x, int, double value) { x = value; }
    };

   #if PLIMOSYNTH_VECTOR_LANES
    typedef float FloatQuad __attribute__ ((vector_size (16)));
    typedef double DoubleQuad __attribute__ ((vector_size (32)));
    typedef int32_t FloatQuadMask __attribute__ ((vector_size (16)));
    typedef int64_t DoubleQuadMask __attribute__ ((vector_size (32)));
    typedef uint64_t BitsQuad __attribute__ ((vector_size (32)));

   #if defined(__x86_64__) || defined(__i386__)
    #define PLIMOSYNTH_X86_LANES 1
   #endif

    /** The operations of four lanes, on the compilers' vector types. */
    template <int W, typename F, typename D, typename FMask, typename DMask, typename Bits>
    struct VectorLanes
    {
        static constexpr int width = W;
        using Float = F;
        using Double = D;
        using FloatMask = FMask;
        using DoubleMask = DMask;

        static Double toDouble (Float x) { return __builtin_convertvector (x, Double); }
        static Float toFloat (Double x) { return __builtin_convertvector (x, Float); }

        static Float broadcast (float x)
        {
            Float v {};
            for (int i = 0; i < W; ++i)
                v[i] = x;
            return v;
        }

        static Double broadcast (double x)
        {
            Double v {};
            for (int i = 0; i < W; ++i)
                v[i] = x;
            return v;
        }

        // Comparisons give a mask lane by lane: all bits set where true.
        template <typename Mask>
        static Float select (Mask m, Float a, Float b) { return m ? a : b; }

        template <typename Mask>
        static Double select (Mask m, Double a, Double b) { return m ? a : b; }

        template <typename Mask>
        static Mask either (Mask a, Mask b) { return a | b; }

        template <typename Mask>
        static bool any (Mask m)
        {
           #if PLIMOSYNTH_X86_LANES
            // The lanes' sign bits, in one instruction per SSE2 register.
            if constexpr (sizeof (Mask) == 32)
                return _mm_movemask_pd ((__m128d) (__builtin_shufflevector (m, m, 0, 1) | __builtin_shufflevector (m, m, 2, 3))) != 0;
            else if constexpr (sizeof (Mask) == 16)
                return _mm_movemask_ps ((__m128) m) != 0;
           #endif

            auto merged = m[0];
            for (int i = 1; i < W; ++i)
                merged |= m[i];
            return merged != 0;
        }

        template <typename Mask>
        static bool isSet (Mask m, int lane) { return m[lane] != 0; }

        static Double abs (Double x) { return (Double) ((Bits) x & ~(Bits) broadcast (-0.0)); }

        static Double negateWhereOdd (Double x, Double parity)
        {
            return (Double) ((Bits) x ^ ((Bits) parity << 63));
        }

        static Double twoToThe (Double shifted) { return (Double) (((Bits) shifted + 1023) << 52); }

        static Float load (const float* p)
        {
            Float v;
            std::memcpy (&v, p, sizeof v);
            return v;
        }

        static void store (float* p, Float x) { std::memcpy (p, &x, sizeof x); }

        static float get (Float x, int lane) { return x[lane]; }
        static double get (Double x, int lane) { return x[lane]; }
        static void set (Float& x, int lane, float value) { x[lane] = value; }
        static void set (Double& x, int lane, double value) { x[lane] = value; }
    };

    template <>
    struct Lanes<4> : VectorLanes<4, FloatQuad, DoubleQuad, FloatQuadMask, DoubleQuadMask, BitsQuad> {};

   #if PLIMOSYNTH_X86_LANES
    /** Four lanes with AVX2's own instructions where the compiler's vectors
        would take several: the four doubles fill one register. What works on
        them is compiled for AVX2 only (see VoiceLanes.cpp). */
    struct Avx2Lanes : Lanes<4>
    {
       #if ! defined(__clang__)
        // GCC takes several instructions for these in the vectors' own form.
        // Clang finds the single ones itself, and refuses a call between
        // functions compiled for different instruction sets.
        using Lanes<4>::any;

        __attribute__ ((target ("avx2")))
        static bool any (DoubleQuadMask m) { return _mm256_movemask_pd ((__m256d) m) != 0; }

        __attribute__ ((target ("avx2")))
        static Double toDouble (Float x) { return (Double) _mm256_cvtps_pd ((__m128) x); }
       #endif
    };
   #endif
   #endif

    /** Two groups of lanes in one: each half holds its own voices, and every
        step is taken for one half and then the other, so that while one
        half's chain of dependent steps waits, the other's goes ahead, and a
        choice that depends on the lanes (any) is made once for both. */
    template <typename T>
    struct Pair
    {
        T low, high;
    };

    template <typename T> Pair<T> operator- (Pair<T> a) { return { -a.low, -a.high }; }

    // Every operator takes two pairs, or a pair and a number for every lane.
   #define PLIMOSYNTH_PAIR_OPERATOR(op) \
    template <typename T> auto operator op (Pair<T> a, Pair<T> b) -> Pair<decltype (a.low op b.low)> { return { a.low op b.low, a.high op b.high }; } \
    template <typename T, typename S> auto operator op (Pair<T> a, S b) -> Pair<decltype (a.low op b)> { return { a.low op b, a.high op b }; } \
    template <typename T, typename S> auto operator op (S a, Pair<T> b) -> Pair<decltype (a op b.low)> { return { a op b.low, a op b.high }; }

    PLIMOSYNTH_PAIR_OPERATOR (+)
    PLIMOSYNTH_PAIR_OPERATOR (-)
    PLIMOSYNTH_PAIR_OPERATOR (*)
    PLIMOSYNTH_PAIR_OPERATOR (/)
    PLIMOSYNTH_PAIR_OPERATOR (<)
    PLIMOSYNTH_PAIR_OPERATOR (<=)
    PLIMOSYNTH_PAIR_OPERATOR (>)
    PLIMOSYNTH_PAIR_OPERATOR (>=)
    PLIMOSYNTH_PAIR_OPERATOR (==)
    PLIMOSYNTH_PAIR_OPERATOR (!=)
   #undef PLIMOSYNTH_PAIR_OPERATOR

    template <typename L>
    struct Twice
    {
        static constexpr int width = 2 * L::width;
        using Float = Pair<typename L::Float>;
        using Double = Pair<typename L::Double>;

        static Double toDouble (Float x) { return { L::toDouble (x.low), L::toDouble (x.high) }; }
        static Float toFloat (Double x) { return { L::toFloat (x.low), L::toFloat (x.high) }; }
        static Float broadcast (float x) { return { L::broadcast (x), L::broadcast (x) }; }
        static Double broadcast (double x) { return { L::broadcast (x), L::broadcast (x) }; }

        template <typename Mask, typename T>
        static Pair<T> select (Pair<Mask> m, Pair<T> a, Pair<T> b)
        {
            return { L::select (m.low, a.low, b.low), L::select (m.high, a.high, b.high) };
        }

        template <typename Mask>
        static auto either (Pair<Mask> a, Pair<Mask> b)
        {
            return Pair<decltype (L::either (a.low, b.low))> { L::either (a.low, b.low), L::either (a.high, b.high) };
        }

        template <typename Mask>
        static bool any (Pair<Mask> m) { return L::any (L::either (m.low, m.high)); }

        template <typename Mask>
        static bool isSet (Pair<Mask> m, int lane)
        {
            return lane < L::width ? L::isSet (m.low, lane) : L::isSet (m.high, lane - L::width);
        }

        static Double abs (Double x) { return { L::abs (x.low), L::abs (x.high) }; }

        static Double negateWhereOdd (Double x, Double parity)
        {
            return { L::negateWhereOdd (x.low, parity.low), L::negateWhereOdd (x.high, parity.high) };
        }

        static Double twoToThe (Double shifted) { return { L::twoToThe (shifted.low), L::twoToThe (shifted.high) }; }

        template <typename T>
        static auto get (Pair<T> x, int lane)
        {
            return lane < L::width ? L::get (x.low, lane) : L::get (x.high, lane - L::width);
        }

        template <typename T, typename Value>
        static void set (Pair<T>& x, int lane, Value value)
        {
            if (lane < L::width)
                L::set (x.low, lane, value);
            else
                L::set (x.high, lane - L::width, value);
        }
    };

    /** Gathers W voices' numbers into their lanes before a run: what the
        lanes' exchange functions are called with, each number named by its
        member in the one-voice form. `of (lane)` is the lane's voice's own
        part (its core, or a unit of it). Each number is put together in a
        register and stored once. */
    template <typename L, typename Of>
    struct IntoLanes
    {
        Of of;

        template <typename Lanes, typename Owner, typename Own>
        void fixed (Lanes& lanes, Own Owner::* member) const
        {
            auto gathered = lanes;
            for (int lane = 0; lane < L::width; ++lane)
                put (gathered, lane, of (lane).*member);
            lanes = gathered;
        }

        template <typename Lanes, typename Owner, typename Own>
        void moved (Lanes& lanes, Own Owner::* member) const { fixed (lanes, member); }

        /** The mover for a unit of the voices' own parts. */
        template <typename Owner, typename Unit>
        auto unit (Unit Owner::* member) const
        {
            auto inner = [outer = of, member] (int lane) -> Unit& { return outer (lane).*member; };
            return IntoLanes<L, decltype (inner)> { inner };
        }

    private:
        static void put (typename L::Float& lanes, int lane, float own) { L::set (lanes, lane, own); }
        static void put (typename L::Double& lanes, int lane, double own) { L::set (lanes, lane, own); }

        template <std::size_t W>
        static void put (std::array<int, W>& lanes, int lane, const std::array<int, 1>& own) { lanes[(std::size_t) lane] = own[0]; }
    };

    /** Gives back to the first `count` voices what a run moved in their lanes. */
    template <typename L, typename Of>
    struct OutOfLanes
    {
        Of of;
        int count;

        template <typename Lanes, typename Owner, typename Own>
        void fixed (Lanes&, Own Owner::*) const {}

        template <typename Lanes, typename Owner, typename Own>
        void moved (Lanes& lanes, Own Owner::* member) const
        {
            for (int lane = 0; lane < count; ++lane)
                take (lanes, lane, of (lane).*member);
        }

        template <typename Owner, typename Unit>
        auto unit (Unit Owner::* member) const
        {
            auto inner = [outer = of, member] (int lane) -> Unit& { return outer (lane).*member; };
            return OutOfLanes<L, decltype (inner)> { inner, count };
        }

    private:
        static void take (const typename L::Float& lanes, int lane, float& own) { own = L::get (lanes, lane); }
        static void take (const typename L::Double& lanes, int lane, double& own) { own = L::get (lanes, lane); }

        template <std::size_t W>
        static void take (const std::array<int, W>& lanes, int lane, std::array<int, 1>& own) { own[0] = lanes[(std::size_t) lane]; }
    };
}
