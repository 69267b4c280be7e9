// The floor of the LV2 measurements: the synth's processor, with its forty
// parameters and its output bus, behind the same JUCE LV2 wrapper, but with
// a processBlock that does nothing. What the wrapper itself costs per frame
// is what no work in the synth can take away.

#include "PluginProcessor.h"

namespace
{
    class FloorProcessor : public plimosynth2
    {
    public:
        FloorProcessor() : plimosynth2 (Edition::plimosynth55) {}

        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using plimosynth2::processBlock;
    };
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FloorProcessor();
}
