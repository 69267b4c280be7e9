#pragma once

#include "CurveEnvelope.h"
#include "FourPoleFilter.h"
#include "Lanes.h"
#include "StateVariableFilter.h"

/** What the synthesis kernels read and move from sample to sample, for W
    voices side by side, one voice to a lane. VoiceCore<Lanes<1>> is one
    voice's own (its Oscillator); wider cores are gathered from those for a
    run and given back after it. */
template <typename L>
struct VoiceCore
{
    using Float = typename L::Float;
    static Float value (float x) { return L::broadcast (x); }

    // The note and the settings the kernels read.
    Float velocity = value (0.0f);
    Float frequency = value (1.0f);
    Float mod = value (0.0f);
    Float cutoff = value (0.0f);
    Float resonance = value (0.01f);
    Float bassoff = value (0.0f);
    Float filtAmount = value (0.1f);
    Float filtVelocity = value (0.0f);
    Float cutoffKeyboard = value (0.0f);
    Float attackRate = value (0.1f);
    Float attackShape = value (0.75f);
    Float toneCutoffScale = value (1.0f); // the edition's constant of the tone filter's cutoff

    // Worked out from the settings, the note and the bend, fixed between changes of those.
    Float grease = value (0.001f);
    Float gravy = value (0.001f);
    Float noteNumberValue = value (0.0f);
    Float phaseIncrement = value (0.0f);
    Float timeIncrement = value (0.0f);
    Float index = value (0.1f);
    Float bumpedGrease = value (0.001f);
    Float fm4Fundamental = value (0.0f), fm4Fourth = value (0.0f), fm4Fifteenth = value (0.0f);
    Float fundamental = value (0.0f), second = value (0.0f), third = value (0.0f);
    Float pulseSteepness = value (1.0f), pulseTanh = value (1.0f);
    Float sawSteepness = value (1.0f), sawTanh = value (1.0f);
    Float variOscStep = value (0.0f), variSawStep = value (0.0f); // the generators' cycles per sample

    // Moved by every sample.
    Float phase = value (0.0f);
    Float phase2 = value (0.0f);
    Float phase3 = value (0.0f);
    Float phase4 = value (0.0f);
    Float feedback1 = value (0.0f);
    Float feedback2 = value (0.0f);
    Float feedback3 = value (0.0f);
    Float feedback4 = value (0.0f);
    Float feedback5 = value (0.0f);
    Float feedback6 = value (0.0f);
    Float timeAccumulator = value (0.0f);
    Float filterEnvelopeValue = value (0.0f);

    // Whether a phase may leave 0..2 in one step this run (see wrapPhase).
    bool largeSteps = true;

    CurveEnvelopeOf<L> filterEnvelope;
    FourPoleFilterOf<L> toneFilter;
    StateVariableFilterOf<L> smoothFilter;
    StateVariableFilterOf<L> bassCut;

    /** Moves the voices' cores between their own and the lanes: every number
        into the lanes before a run, and back what the run moves (see
        lanes::IntoLanes). */
    template <typename Move>
    void exchange (const Move& move)
    {
        using One = VoiceCore<lanes::Lanes<1>>;
        move.fixed (velocity, &One::velocity);
        move.fixed (frequency, &One::frequency);
        move.fixed (mod, &One::mod);
        move.fixed (bassoff, &One::bassoff);
        move.fixed (filtAmount, &One::filtAmount);
        move.fixed (filtVelocity, &One::filtVelocity);
        move.fixed (cutoffKeyboard, &One::cutoffKeyboard);
        move.fixed (attackRate, &One::attackRate);
        move.fixed (attackShape, &One::attackShape);
        move.fixed (toneCutoffScale, &One::toneCutoffScale);
        move.fixed (grease, &One::grease);
        move.fixed (gravy, &One::gravy);
        move.fixed (noteNumberValue, &One::noteNumberValue);
        move.fixed (phaseIncrement, &One::phaseIncrement);
        move.fixed (timeIncrement, &One::timeIncrement);
        move.fixed (index, &One::index);
        move.fixed (bumpedGrease, &One::bumpedGrease);
        move.fixed (fm4Fundamental, &One::fm4Fundamental);
        move.fixed (fm4Fourth, &One::fm4Fourth);
        move.fixed (fm4Fifteenth, &One::fm4Fifteenth);
        move.fixed (fundamental, &One::fundamental);
        move.fixed (second, &One::second);
        move.fixed (third, &One::third);
        move.fixed (pulseSteepness, &One::pulseSteepness);
        move.fixed (pulseTanh, &One::pulseTanh);
        move.fixed (sawSteepness, &One::sawSteepness);
        move.fixed (sawTanh, &One::sawTanh);
        move.fixed (variOscStep, &One::variOscStep);
        move.fixed (variSawStep, &One::variSawStep);

        // "Pulse Wave 2" and "Smooth Zorpa" limit these settings.
        move.moved (cutoff, &One::cutoff);
        move.moved (resonance, &One::resonance);

        move.moved (phase, &One::phase);
        move.moved (phase2, &One::phase2);
        move.moved (phase3, &One::phase3);
        move.moved (phase4, &One::phase4);
        move.moved (feedback1, &One::feedback1);
        move.moved (feedback2, &One::feedback2);
        move.moved (feedback3, &One::feedback3);
        move.moved (feedback4, &One::feedback4);
        move.moved (feedback5, &One::feedback5);
        move.moved (feedback6, &One::feedback6);
        move.moved (timeAccumulator, &One::timeAccumulator);
        move.moved (filterEnvelopeValue, &One::filterEnvelopeValue);

        filterEnvelope.exchange (move.unit (&One::filterEnvelope));
        toneFilter.exchange (move.unit (&One::toneFilter));
        smoothFilter.exchange (move.unit (&One::smoothFilter));
        bassCut.exchange (move.unit (&One::bassCut));
    }
};
