#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A combo box that screen readers announce by its title (the name of its
    list), with the item it shows as its value, which they can also set.
    JUCE's own announces the shown item in place of a name. */
class TitledComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};
