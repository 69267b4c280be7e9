#pragma once

#include <array>

/** The synth's voices: how many notes sound at once. */
inline constexpr int polyphony = 8;

/** A whole cycle of the oscillators' phases, in single precision. */
inline constexpr float twoPi = 6.2831855f;

/** The wave types, in the order of the "type" values, and their on-screen names. */
enum class WaveType
{
    fm1, pulseWave, fm2, sawtooth, fixedPulse, pulseUp, twoOpVersion2, tanOfSin, pulseWave2, fm3,
    variOsc, variSaw, sinWithFeedback, saw2, sinWave, fm4, fm5, organ, fm6, fm7
};

inline constexpr std::array<const char*, 20> waveTypeNames {
    "FM 1", "Pulse Wave", "FM 2", "Sawtooth", "Fixed Pulse", "Pulse Up", "2 OP version2", "Tan of Sin",
    "Pulse Wave 2", "FM3", "Vari Osc", "Vari Saw", "Sin w Feedbk", "Saw 2", "sin wave", "FM4", "FM5",
    "organ", "FM6", "fM7"
};

/** The tone filters, in the order of the "filterType" values, and their on-screen names. */
enum class ToneFilter
{
    rozezAruv, smoothZorpa, none
};

inline constexpr std::array<const char*, 3> toneFilterNames { "Rozez Aruv", "Smooth Zorpa", "none" };

/** The voice setting `filterType` runs a tone filter at 0 and 1; any other value runs none. */
constexpr ToneFilter toneFilterOf (int filterType)
{
    return filterType == 0 ? ToneFilter::rozezAruv : filterType == 1 ? ToneFilter::smoothZorpa : ToneFilter::none;
}
