#pragma once

#include "BuiltInSounds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

/** Everything the command line asked for. */
struct RenderOptions
{
    juce::File midiFile;
    juce::File outputFile;
    juce::String edition { "plimosynth55" };
    juce::File stateFile;
    const BuiltInSound* preset = nullptr;
    std::vector<std::pair<juce::String, double>> settings;
    double sampleRate = 44100.0;
    int blockSize = 512;
    int channels = 2;
    double tailSeconds = 1.0;
    juce::File saveStateFile;
    bool listParameters = false;
    bool listItems = false;
    bool listPresets = false;
};

/** Parses the arguments; on failure returns nothing and sets the error text. */
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error);

/** Runs the render; returns the process exit code. Errors and warnings go to stderr. */
int runRenderJob (const RenderOptions& options);

/** The short usage, shown with a misuse of the command line. */
juce::String renderUsage();

/** The usage with a sentence and an example for every option. */
juce::String renderHelp();
