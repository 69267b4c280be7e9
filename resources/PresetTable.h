#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One of the sounds that come with the synth, as presets/presets.txt gives it. */
struct PresetEntry
{
    juce::String edition;       // the edition that plays it
    juce::String file;          // the saved state's file name, without ".state"
    juce::String name;          // the name a musician sees
    juce::String description;   // its character and the controls worth turning first
    juce::StringArray settings; // identifier=value for each setting away from its default
};

/** The sounds of a presets table: each is a line with the edition, the file
    name and the settings, followed by an indented line with the name, a colon
    and the description. Lines starting with # are comments. A table that
    does not follow this form gives an error text and no sounds. */
std::vector<PresetEntry> readPresetTable (const juce::String& text, juce::String& error);
