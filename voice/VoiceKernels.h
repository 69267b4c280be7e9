#pragma once

#include "FastMath.h"
#include "RunPlan.h"
#include "ScalarWaves.h"
#include "VoiceCore.h"

#include <cmath>

/** The steps of the synthesis core, written once over the lanes: one voice
    per lane, every lane through the same single- and double-precision steps
    in the same order as the voice alone would take them; a Run (below)
    steps a group of voices through a run of samples. */
namespace voice_kernels
{
    template <typename L>
    using Core = VoiceCore<L>;

    /** Brings a phase back into 0..1. One subtraction covers every increment
        below a whole cycle; larger ones (only at the top of the pitch and
        detune ranges, which c.largeSteps tells) drop the whole cycles instead
        of letting the phase grow. */
    template <typename L>
    typename L::Float wrapPhase (const Core<L>& c, typename L::Float y)
    {
        y = L::select (y < 0.0f, y + 1.0f, L::select (y >= 1.0f, y - 1.0f, y));

        if (c.largeSteps && L::any (y >= 1.0f))
            for (int lane = 0; lane < L::width; ++lane)
                if (const auto x = L::get (y, lane); x >= 1.0f)
                    L::set (y, lane, x - std::floor (x));

        return y;
    }

    /** Whether any phase or increment of the run lies outside 0..1, so that
        one step could take a phase beyond 2 (or below 0). */
    template <typename L>
    bool takesLargeSteps (const Core<L>& c)
    {
        auto outside = c.phase < 0.0f;
        for (const auto x : { c.phase, c.phase2, c.phase3, c.phase4, c.phaseIncrement, c.fm4Fundamental,
                              c.fm4Fourth, c.fm4Fifteenth, c.fundamental, c.second, c.third })
            outside = L::either (outside, L::either (x < 0.0f, x >= 1.0f));
        return L::any (outside);
    }

    template <typename L>
    void advancePhase (Core<L>& c)
    {
        c.phase = wrapPhase<L> (c, c.phase + c.phaseIncrement);
        c.timeAccumulator = c.timeAccumulator + c.timeIncrement;
    }

    /** The saturated saw of a phase, given its steepness k and tanh (k). */
    template <typename L>
    typename L::Float saturatedSaw (typename L::Float p, typename L::Float k, typename L::Float tanhOfK)
    {
        const auto x = 2.0f * p - 1.0f;
        return fast_math::tanh<L> (x * k) / tanhOfK - x;
    }

    template <typename L>
    typename L::Float atMost (typename L::Float x, float limit) // std::min (limit, x)
    {
        return L::select (x < limit, x, L::broadcast (limit));
    }

    template <typename L>
    typename L::Float toneCutoff (const Core<L>& c, typename L::Float e)
    {
        const auto base = c.cutoff * 20000.0f;
        auto cutoff = base + e * base * c.filtAmount * 10.0f + e * c.velocity * 10.0f * c.filtVelocity * base;
        cutoff = cutoff + c.noteNumberValue * (c.cutoffKeyboard * cutoff);
        return atMost<L> (cutoff, 15000.0f) * c.toneCutoffScale;
    }

    //==============================================================================
    // The wave types. Each gives this sample's value from the phases and
    // feedbacks, and moves its own operators' phases.

    template <typename L>
    typename L::Float fm1 (Core<L>& c)
    {
        const auto k = c.gravy - 0.0005f * c.frequency;
        const auto a = fast_math::sin<L> (k * c.feedback6 * 0.8f + twoPi * c.phase);
        c.feedback6 = a;
        const auto s = fast_math::sin<L> ((c.velocity / 5.0f + c.grease) * 10.0f * a + twoPi * c.phase + k * c.feedback1 * 0.8f);
        c.feedback1 = s;
        return s;
    }

    template <typename L>
    typename L::Float pulseWave (Core<L>& c)
    {
        const auto k = c.pulseSteepness;
        const auto tanhOfK = c.pulseTanh;
        auto d = c.phase + c.grease / 2.0f + 0.5f;
        d = L::select (d >= 1.0f, d - 1.0f, d);
        auto e = c.phase - c.grease / 2.0f + 0.5f;
        e = L::select (e >= 1.0f, e - 1.0f, e);
        return (saturatedSaw<L> (d, k, tanhOfK) - c.gravy * saturatedSaw<L> (e, k, tanhOfK)) * 0.8f;
    }

    template <typename L>
    typename L::Float fm2 (Core<L>& c)
    {
        return fast_math::sin<L> (fast_math::sin<L> (twoPi * c.phase) * 10.0f * c.grease + twoPi * c.phase);
    }

    template <typename L>
    typename L::Float sawtooth (Core<L>& c)
    {
        auto h = c.phase + 0.5f;
        h = L::select (h >= 1.0f, h - 1.0f, h);
        return saturatedSaw<L> (h, c.sawSteepness, c.sawTanh);
    }

    template <typename L>
    typename L::Float fixedPulse (Core<L>& c)
    {
        const auto t = c.timeAccumulator;
        auto s = L::select (t < 0.1f, 10.0f * c.grease * t, 2.0f - 10.0f * c.grease * t);
        s = L::select (0.0f < s, s, L::broadcast (0.0f)); // std::max (0.0f, s)
        c.timeAccumulator = L::select (c.phase < 0.1f, L::broadcast (0.0f), c.timeAccumulator);
        return s;
    }

    template <typename L>
    typename L::Float twoOpVersion2 (Core<L>& c)
    {
        const auto o = fast_math::sin<L> (fast_math::sin<L> (twoPi * c.phase) * 10.0f * c.mod + twoPi * c.phase + c.gravy * c.feedback1);
        c.feedback1 = o;
        c.feedback6 = o;
        return (o + o) * 0.5f;
    }

    /** The three operators that "FM3" and "FM5" share, each fed back into its
        own next sample, the second modulated by the first. */
    template <typename L>
    struct FeedbackOperators
    {
        typename L::Float a, b, cc;
    };

    template <typename L>
    FeedbackOperators<L> feedbackOperators (Core<L>& c, typename L::Float p2)
    {
        const auto x = c.index;
        const auto a = fast_math::sin<L> (x * c.feedback5 + p2);
        c.feedback5 = 0.7f * a;
        const auto b = fast_math::sin<L> (x * c.feedback4 + twoPi * c.phase3 + c.velocity * c.bumpedGrease * 10.0f * a);
        c.feedback4 = 0.6f * b;
        const auto cc = fast_math::sin<L> (x * c.feedback3 + p2);
        c.feedback3 = 0.8f * cc;
        return { a, b, cc };
    }

    template <typename L>
    typename L::Float fm3 (Core<L>& c, typename L::Float e)
    {
        const auto x = c.index;
        const auto g = c.bumpedGrease;
        const auto v = c.velocity;
        const auto p2 = twoPi * c.phase2;

        const auto [a, b, cc] = feedbackOperators<L> (c, p2);
        const auto d = fast_math::sin<L> (e * 0.8f * v * g * 10.0f * cc + (x * c.feedback2 + p2) + c.mod * 0.8f * v * 10.0f * b);
        c.feedback2 = d;

        // The operators follow the main phase one sample late.
        c.phase2 = wrapPhase<L> (c, c.phase);
        c.phase3 = wrapPhase<L> (c, c.phase);
        return d + b;
    }

    template <typename L>
    typename L::Float sinWithFeedback (Core<L>& c)
    {
        auto x = L::toFloat (0.95 * L::toDouble (c.cutoff) - 0.0004 * L::toDouble (c.frequency));
        x = L::select (L::either (x > 1.0f, x < 0.1f), L::broadcast (0.6f), x);
        const auto s = fast_math::sin<L> (twoPi * c.phase + x * c.feedback1);
        c.feedback1 = s;
        return s;
    }

    template <typename L>
    typename L::Float sinWave (Core<L>& c)
    {
        return fast_math::sin<L> (twoPi * c.phase);
    }

    template <typename L>
    typename L::Float fm4 (Core<L>& c, typename L::Float e)
    {
        const auto x = c.index;
        const auto g = c.bumpedGrease;
        const auto v = c.velocity;

        const auto u = fast_math::sin<L> (twoPi * c.phase4);
        const auto a = fast_math::sin<L> (u * (v * 0.05f * g) + twoPi * c.phase3);
        const auto cc = fast_math::sin<L> (x * c.feedback3 * 0.5f * v * 0.4f + twoPi * c.phase2);
        c.feedback3 = 0.8f * cc;
        const auto d = fast_math::sin<L> (v * 0.6f * e * g * 10.0f * cc + twoPi * c.phase2
                                          + v * 0.2f * g * 0.5f * a * e + x * c.feedback2);
        c.feedback2 = d;

        c.phase2 = wrapPhase<L> (c, c.phase2 + c.fm4Fundamental);
        c.phase3 = wrapPhase<L> (c, c.phase3 + c.fm4Fourth);
        c.phase4 = wrapPhase<L> (c, c.phase4 + c.fm4Fifteenth);
        return d + a;
    }

    template <typename L>
    typename L::Float fm5 (Core<L>& c)
    {
        const auto x = c.index;
        const auto g = c.bumpedGrease;
        const auto v = c.velocity;
        const auto p2 = twoPi * c.phase2;

        const auto [a, b, cc] = feedbackOperators<L> (c, p2);
        const auto k = v * 0.8f * g * 10.0f;
        const auto d = fast_math::sin<L> (x * c.feedback2 + p2 + k * cc + k * b);
        c.feedback2 = d;

        c.phase2 = wrapPhase<L> (c, c.phase2 + c.fundamental);
        c.phase3 = wrapPhase<L> (c, c.phase3 + c.second);
        return d + b;
    }

    template <typename L>
    typename L::Float organ (Core<L>& c)
    {
        const auto depth = 5.0f * c.grease;
        const auto a = fast_math::sin<L> (twoPi * c.phase + depth * c.feedback2);
        c.feedback2 = a;
        const auto b = fast_math::sin<L> (depth * c.feedback3 + twoPi * c.phase2);
        const auto cc = fast_math::sin<L> (depth * c.feedback4 + twoPi * c.phase3);
        c.feedback3 = cc;

        c.phase2 = wrapPhase<L> (c, c.phase2 + c.second);
        c.phase3 = wrapPhase<L> (c, c.phase3 + c.third);
        return (c.gravy * b + a + c.cutoff * cc) / 3.0f;
    }

    template <typename L>
    typename L::Float twoSineFm (Core<L>& c, float p, float q, float m)
    {
        const auto a = fast_math::sin<L> (m * c.gravy * c.feedback2 * (1.0f - c.grease) + twoPi * c.phase);
        c.feedback2 = a;
        const auto s = 0.7f * fast_math::sin<L> (twoPi * c.phase + a * c.grease * p + q * c.gravy * c.feedback3);
        c.feedback3 = s;
        return s;
    }

    /** A type whose steps stay one voice at a time, lane by lane: "Pulse Up",
        "Tan of Sin", "Pulse Wave 2" and "Saw 2" call the C library (pow,
        sin, fmod), which has no form over lanes that gives its bits, and
        "Vari Osc" and "Vari Saw" step generators whose edges fall on a few
        samples of each voice's own, where lanes would work every edge out in
        every lane on every sample. Lanes beyond count are not voices. */
    template <typename L, typename PerVoice>
    typename L::Float eachVoice (int count, PerVoice&& perVoice)
    {
        auto s = L::broadcast (0.0f);
        for (int lane = 0; lane < count; ++lane)
            L::set (s, lane, perVoice (lane));
        return s;
    }

    template <typename L, WaveType wave>
    typename L::Float waveSample (Core<L>& c, VoiceGenerators* const* voices, int count, typename L::Float e)
    {
        const auto phase = [&c] (int lane) { return L::get (c.phase, lane); };
        const auto grease = [&c] (int lane) { return L::get (c.grease, lane); };
        const auto gravy = [&c] (int lane) { return L::get (c.gravy, lane); };

        switch (wave)
        {
            case WaveType::fm1:             return fm1<L> (c);
            case WaveType::pulseWave:       return pulseWave<L> (c);
            case WaveType::fm2:             return fm2<L> (c);
            case WaveType::sawtooth:        return sawtooth<L> (c);
            case WaveType::fixedPulse:      return fixedPulse<L> (c);
            case WaveType::pulseUp:
                return eachVoice<L> (count, [&] (int lane) { return scalar_waves::pulseUp (phase (lane), grease (lane)); });
            case WaveType::twoOpVersion2:   return twoOpVersion2<L> (c);
            case WaveType::tanOfSin:
                return eachVoice<L> (count, [&] (int lane) { return scalar_waves::tanOfSin (phase (lane), grease (lane)); });
            case WaveType::pulseWave2:
                return eachVoice<L> (count, [&] (int lane) { return scalar_waves::pulseWave2 (phase (lane), grease (lane), gravy (lane)); });
            case WaveType::fm3:             return fm3<L> (c, e);
            case WaveType::variOsc:
                return eachVoice<L> (count, [&] (int lane)
                                     { return scalar_waves::variOsc (voices[lane]->variShape, L::get (c.variOscStep, lane), gravy (lane), grease (lane)); });
            case WaveType::variSaw:
                return eachVoice<L> (count, [&] (int lane)
                                     { return scalar_waves::variSaw (voices[lane]->variSaw, L::get (c.variSawStep, lane), gravy (lane), grease (lane)); });
            case WaveType::sinWithFeedback: return sinWithFeedback<L> (c);
            case WaveType::saw2:
                return eachVoice<L> (count, [&] (int lane) { return scalar_waves::saw2 (voices[lane]->dpwSaw, L::get (c.frequency, lane)); });
            case WaveType::sinWave:         return sinWave<L> (c);
            case WaveType::fm4:             return fm4<L> (c, e);
            case WaveType::fm5:             return fm5<L> (c);
            case WaveType::organ:           return organ<L> (c);
            case WaveType::fm6:             return twoSineFm<L> (c, 7.0f, 1.2f, 0.7f);
            case WaveType::fm7:             return twoSineFm<L> (c, 8.0f, 1.3f, 0.8f);
        }

        return L::broadcast (0.0f);
    }

    //==============================================================================
    /** A run: n samples of up to L::width voices' cores that follow the same
        plan, one voice to a lane, each sample through the whole chain
        (filter envelope, wave, attack ramp, tone filter, bass cut) before
        the next, so that the chains of the stages and of the lanes overlap
        in the processor. What the settings give is set once at its start.
        The lanes' cores are c; voices are their generators (voices[0..count)
        in the first lanes); each lane writes its samples to its own output,
        those beyond count to one that nobody reads. */
    template <typename L, WaveType wave>
    class Run
    {
    public:
        Run (Core<L>& core, VoiceGenerators* const* generators, int voiceCount, float* const* laneOutputs, const RunPlan& runPlan)
            : c (core), voices (generators), count (voiceCount), outputs (laneOutputs), plan (runPlan)
        {
            c.filterEnvelope.beginRun();
            c.largeSteps = takesLargeSteps<L> (c);
            c.cutoff = L::select (c.cutoff >= plan.cutoffCeiling, L::broadcast (plan.cutoffCeiling), c.cutoff);

            if (plan.toneFilter == ToneFilter::smoothZorpa)
            {
                const auto resonance = L::toDouble (c.resonance);
                c.resonance = L::toFloat (L::select (resonance < 0.01, L::broadcast (0.01), resonance));
            }

            // A cutoff that does not follow the filter envelope has the
            // envelope's terms at zero, whichever level they are given.
            const auto toneCutoffOfRun = toneCutoff<L> (c, c.filterEnvelopeValue);

            if (plan.toneFilter == ToneFilter::rozezAruv)
            {
                c.toneFilter.setResonance (c.resonance);
                if (! plan.cutoffFollowsEnvelope)
                    c.toneFilter.setCutoff (toneCutoffOfRun);
            }

            if (plan.toneFilter == ToneFilter::smoothZorpa && ! plan.cutoffFollowsEnvelope)
                c.smoothFilter.setParameters (toneCutoffOfRun, c.resonance);

            if (plan.bassCut)
                c.bassCut.setParameters (c.frequency - c.frequency / (10.0f * c.bassoff),
                                         L::broadcast (StateVariableFilterOf<L>::defaultResonance));

            rampRises = anyRampRises();
        }

        /** Moves every lane on by one sample and writes it to sample i of the outputs. */
        void step (int i)
        {
            const auto s = sample<true>();
            for (int lane = 0; lane < L::width; ++lane)
                outputs[lane][i] = L::get (s, lane);
        }

        /** One sample of a silent voice that only moves its state, as the
            plan allows (RunPlan::silentStepMovesStateOnly): no wave, no
            ramp factor, no filter. Its phase steps are known to lie within a
            cycle (Oscillator's derived values), so nothing is set up first
            but the filter envelope's segment. */
        static void stepSilently (Core<L>& core, VoiceGenerators& generators, const RunPlan& runPlan)
        {
            core.filterEnvelope.beginRun();
            VoiceGenerators* const voices[] { &generators };
            Run run (core, voices, runPlan);
            run.template sample<false>();
        }

    private:
        Run (Core<L>& core, VoiceGenerators* const* generators, const RunPlan& runPlan)
            : c (core), voices (generators), count (1), outputs (nullptr), plan (runPlan), rampRises (anyRampRises())
        {
        }

        template <bool heard>
        typename L::Float sample()
        {
            const auto e = L::toFloat (c.filterEnvelope.advance());
            c.filterEnvelopeValue = e;

            auto s = heard ? waveSample<L, wave> (c, voices, count, e) : L::broadcast (0.0f);
            advancePhase<L> (c);

            if (rampRises)
            {
                s = s * rampFactors<heard>();
                rampRises = anyRampRises();
            }

            if (! heard)
                return s;

            if (plan.toneFilter == ToneFilter::rozezAruv)
            {
                if (plan.cutoffFollowsEnvelope)
                    c.toneFilter.setCutoff (toneCutoff<L> (c, e));
                s = c.toneFilter.process (s);
            }
            else if (plan.toneFilter == ToneFilter::smoothZorpa)
            {
                if (plan.cutoffFollowsEnvelope)
                    c.smoothFilter.setParameters (toneCutoff<L> (c, e), c.resonance);
                s = c.smoothFilter.lowpass (s);
            }

            if (plan.bassCut)
                s = c.bassCut.highpass (s);

            return s;
        }

        /** The attack ramps' factors while a voice's ramp still rises: its
            power function is the C library's, one voice at a time. A ramp
            that has run out leaves its sample as it is; unheard, the ramps
            only move on. */
        template <bool heard>
        typename L::Float rampFactors()
        {
            auto factors = L::broadcast (1.0f);
            for (int lane = 0; lane < count; ++lane)
            {
                auto& ramp = voices[lane]->attackRamp;
                if (ramp.getPosition() >= 1.0f)
                    continue;

                if (heard)
                    L::set (factors, lane, ramp.next (L::get (c.attackRate, lane), L::get (c.attackShape, lane)));
                else
                    ramp.advance (L::get (c.attackRate, lane));
            }
            return factors;
        }

        bool anyRampRises() const
        {
            for (int lane = 0; lane < count; ++lane)
                if (voices[lane]->attackRamp.getPosition() < 1.0f)
                    return true;
            return false;
        }

        Core<L>& c;
        VoiceGenerators* const* voices;
        int count;
        float* const* outputs;
        const RunPlan& plan;
        bool rampRises;
    };

    //==============================================================================
    /** One voice's part of the output: core x gain x envelope, sample by
        sample, for its first `length` samples. */
    struct Part
    {
        const float* core;
        const float* envelope;
        double gain;
        int length;
    };

    /** Adds the parts, each of which goes on to n at least, to every
        channel, at the samples from `from` to n (L::width of them at a
        time, from where one lies), each sample's parts in their order, so
        that the sums are those of adding one part after the other. Each
        product is worked out in double precision and then rounded, as
        (float) ((double) core * gain * (double) envelope). */
    template <typename L>
    void addParts (float* const* channels, int numChannels, int offset, const Part* parts, int count, int from, int n)
    {
        for (int first = 0; first < numChannels; first += 2)
        {
            auto* left = channels[first] + offset;
            auto* right = first + 1 < numChannels ? channels[first + 1] + offset : nullptr;

            for (int i = from; i < n; i += L::width)
            {
                auto a = L::load (left + i);
                auto b = right != nullptr ? L::load (right + i) : a;

                for (int p = 0; p < count; ++p)
                {
                    const auto& part = parts[p];
                    const auto product = L::toFloat (L::toDouble (L::load (part.core + i)) * part.gain
                                                      * L::toDouble (L::load (part.envelope + i)));
                    a = a + product;
                    b = b + product;
                }

                L::store (left + i, a);
                if (right != nullptr)
                    L::store (right + i, b);
            }
        }
    }
}
