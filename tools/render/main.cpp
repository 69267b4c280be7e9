/*
 * Command-line entry of the renderer: reads the arguments, then renders with JUCE initialised.
 */
#include "RenderJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Help anywhere among the arguments wins over every other option and skips parsing.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << renderHelp() << std::endl;
        return 0;
    }

    juce::String error;
    const auto options = parseRenderOptions (args, error);

    if (! options)
    {
        std::cerr << "plimosynth-render: " << error << std::endl;
        // Exit code 2 marks a bad command line, and is reached before JUCE starts.
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return runRenderJob (*options);
}
