// Feeds arbitrary bytes to the state restore: it must never crash, and no
// parameter may leave its range or become non-finite.

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Made once and kept for the whole run: JUCE is not shut down at exit.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new plimosynth2 (Edition::plimosynth55);
    juce::ignoreUnused (juce);

    processor.setStateInformation (data, (int) std::min<size_t> (size, 1 << 20));

    for (auto* base : processor.getParameters())
    {
        auto* parameter = static_cast<juce::RangedAudioParameter*> (base);
        const auto value = processor.apvts.getRawParameterValue (parameter->paramID)->load();
        const auto& range = parameter->getNormalisableRange();
        if (! std::isfinite (value) || value < range.start || value > range.end)
            std::abort();
    }

    return 0;
}
