#pragma once

#include "Oscillator.h"

#include <array>

/** One voice setting that the processor writes into every voice before
    every block: the parameter that feeds it (which shares its name, but for
    `oscType`, fed by "type"), the limits the voice's setter applies before
    storing, and the core's field that holds it. */
struct VoiceSetting
{
    const char* parameterID;
    float lowest, highest;
    float Oscillator::* field;
};

/** The two selectors, stored as whole numbers from 0 to 19, and only when
    the truncated value differs from the stored one. */
struct VoiceSelector
{
    const char* parameterID;
    int Oscillator::* field;
};

inline constexpr int lowestSelector = 0, highestSelector = 19;

inline const std::array<VoiceSelector, 2> voiceSelectors { {
    { "type", &Oscillator::oscType },
    { "filterType", &Oscillator::filterType },
} };

/** The other settings, in the order of delivery, after the amplitude
    envelope's parameters and the selectors. */
inline const std::array<VoiceSetting, 23> voiceSettings { {
    { "sharp",           0.0f, 1.0f, &Oscillator::sharp },
    { "mod",             0.0f, 1.0f, &Oscillator::mod },
    { "attackRate",      0.0f, 1.0f, &Oscillator::attackRate },
    { "attackShape",     0.0f, 1.0f, &Oscillator::attackShape },
    { "filtVelocity",    0.0f, 1.0f, &Oscillator::filtVelocity },
    { "greaseVelocity", -1.0f, 1.0f, &Oscillator::greaseVelocity },
    { "greaseKeyboard", -1.0f, 1.0f, &Oscillator::greaseKeyboard },
    { "gravyVelocity",  -1.0f, 1.0f, &Oscillator::gravyVelocity },
    { "gravyKeyboard",  -1.0f, 1.0f, &Oscillator::gravyKeyboard },
    { "filtAmount",      0.0f, 1.0f, &Oscillator::filtAmount },
    { "filtAttack",      0.0f, 1.0f, &Oscillator::filtAttack },
    { "filtFM",          0.0f, 1.0f, &Oscillator::filtFM },
    { "filtFMVelocity",  0.0f, 1.0f, &Oscillator::filtFMVelocity },
    { "filtSustain",     0.0f, 1.0f, &Oscillator::filtSustain },
    { "filtAttackShape", 0.0f, 1.0f, &Oscillator::filtAttackShape },
    { "filtRelease",     0.0f, 1.0f, &Oscillator::filtRelease },
    { "filtDecay",       0.0f, 1.0f, &Oscillator::filtDecay },
    { "filtDecayShape",  0.0f, 1.0f, &Oscillator::filtDecayShape },
    { "cutoff",          0.0f, 1.0f, &Oscillator::cutoff },
    { "cutoffKeyboard",  0.0f, 1.0f, &Oscillator::cutoffKeyboard },
    { "resonance",       0.0f, 1.0f, &Oscillator::resonance },
    { "bassoff",         0.0f, 1.0f, &Oscillator::bassoff },
    { "detune",          0.5f, 2.0f, &Oscillator::detune },
} };
