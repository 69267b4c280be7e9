/*
 * Gives TitledComboBox its own accessibility handler. The handler takes the combo box role, and
 * its press and show-menu actions both open the popup. A text value interface reports the shown
 * item and lets a screen reader set it. The state is always expandable, and it reads expanded only
 * while the popup is open.
 */
#include "TitledComboBox.h"

namespace
{
    class ShownItem : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit ShownItem (juce::ComboBox& box) : comboBox (box) {}

        bool isReadOnly() const override { return false; }
        juce::String getCurrentValueAsString() const override { return comboBox.getText(); }

        void setValueAsString (const juce::String& item) override
        {
            // Every item whose text matches is selected in turn, so with duplicate texts the last
            // one stays; text that matches no item changes nothing.
            for (int i = 0; i < comboBox.getNumItems(); ++i)
                if (comboBox.getItemText (i) == item)
                    comboBox.setSelectedItemIndex (i, juce::sendNotificationSync);
        }

    private:
        juce::ComboBox& comboBox;
    };

    class TitledComboBoxHandler : public juce::AccessibilityHandler
    {
    public:
        explicit TitledComboBoxHandler (juce::ComboBox& box)
            : AccessibilityHandler (box, juce::AccessibilityRole::comboBox,
                                    juce::AccessibilityActions()
                                        .addAction (juce::AccessibilityActionType::press, [&box] { box.showPopup(); })
                                        .addAction (juce::AccessibilityActionType::showMenu, [&box] { box.showPopup(); }),
                                    { std::make_unique<ShownItem> (box) }),
              comboBox (box)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            const auto state = AccessibilityHandler::getCurrentState().withExpandable();
            // Asked on each query, so the state follows the popup as it opens and closes.
            return comboBox.isPopupActive() ? state.withExpanded() : state.withCollapsed();
        }

        // The tooltip doubles as the help a screen reader gives.
        juce::String getHelp() const override { return comboBox.getTooltip(); }

    private:
        juce::ComboBox& comboBox;
    };
}

std::unique_ptr<juce::AccessibilityHandler> TitledComboBox::createAccessibilityHandler()
{
    return std::make_unique<TitledComboBoxHandler> (*this);
}
