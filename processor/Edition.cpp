/*
 * Defines the two editions and finds one by its name; a name that matches neither gives nullptr.
 */
#include "Edition.h"

const Edition Edition::plimosynth55 { "plimosynth55", "1.0.0", 1.0f };
const Edition Edition::plimosynth10 { "plimosynth10", "2.0", 0.05f };

const Edition* Edition::findByName (juce::StringRef name)
{
    for (auto* edition : { &plimosynth55, &plimosynth10 })
        if (name == juce::StringRef (edition->name))
            return edition;

    return nullptr;
}
