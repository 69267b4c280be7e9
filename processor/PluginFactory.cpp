#include "processor/PluginProcessor.h"

// Each plugin target names its edition; the processor code is shared.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new plimosynth2 (Edition::PLIMOSYNTH_EDITION);
}
