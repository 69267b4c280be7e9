#pragma once

#include "PresetTable.h"

/** A sound that comes with the synth, as built into the program: its entry of
    the presets table and its saved state. */
struct BuiltInSound
{
    PresetEntry entry;
    juce::MemoryBlock state;
};

/** Every sound that comes with the synth, in the order of the presets table. */
const std::vector<BuiltInSound>& builtInSounds();

/** The sound with this file name (without ".state") or shown name, letter case
    ignored; nullptr if no sound has it. */
const BuiltInSound* findBuiltInSound (const juce::String& name);
