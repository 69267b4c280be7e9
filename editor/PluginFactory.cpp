#include "PluginEditor.h"
#include "PluginProcessor.h"

// Each plugin target names its edition; processor and editor code are shared.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new plimosynth2 (Edition::PLIMOSYNTH_EDITION, &plimosynth2AudioProcessorEditor::createFor);
}
