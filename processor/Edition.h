#pragma once

#include <juce_core/juce_core.h>

/** What tells the two editions of the synth apart: their name (also the
    identifier of their saved state), their version, and the scale of the
    tone filter's cutoff. Everything else is shared. */
struct Edition
{
    const char* name;
    const char* version;
    float toneCutoffScale;

    static const Edition plimosynth55;
    static const Edition plimosynth10;

    /** The edition with the given name, or nullptr. */
    static const Edition* findByName (juce::StringRef name);
};
