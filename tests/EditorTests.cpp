/*
 * Tests the plugin editor's layout at its opening size of 1200 by 900 and how its rows shrink at
 * other sizes. It also checks the two-way link between each of the forty controls and its
 * parameter, what a screen reader gets from each control, the combo-box lists, text-box parsing,
 * child order and painting. The fixture builds a processor and asks it for its editor.
 * controlGroups pairs every control with its expected label text and parameter ID, and several
 * tests loop over that list.
 */
#include "TestHelpers.h"

#include "PluginEditor.h"

#include <set>

using namespace test_helpers;
using Editor = plimosynth2AudioProcessorEditor;

namespace
{
    // Members initialise in declaration order, so the processor exists before createEditor is
    // called on it.
    struct EditorFixture : public testing::Test
    {
        std::unique_ptr<plimosynth2> processor = makeProcessor();
        // The static_cast relies on createEditor returning this editor class.
        std::unique_ptr<Editor> editor { static_cast<Editor*> (processor->createEditor()) };

        // Destroys the editor first, while the processor it came from still exists.
        void TearDown() override { editor.reset(); }

        // Each entry sets exactly one of slider and combo; control() returns the slider's
        // component when slider is set and otherwise dereferences combo.
        struct ControlGroup
        {
            const char* label;
            const char* id;
            Editor::SliderGroup* slider;
            Editor::ComboGroup* combo;

            juce::Component& control() const { return slider != nullptr ? (juce::Component&) slider->slider : combo->comboBox; }
        };

        /** Every control group of the editor, with its label text and parameter. */
        std::vector<ControlGroup> controlGroups() const
        {
            // The label strings must match the on-screen text exactly, since both the binding test
            // and the screen-reader test compare against them.
            return {
                { "Linear Attack", "attack", &editor->attack, nullptr },
                { "exp Att Rate", "attackRate", &editor->attackRate, nullptr },
                { "exp Att Shape", "attackShape", &editor->attackShape, nullptr },
                { "Decay", "decay", &editor->decay, nullptr },
                { "Sustain", "sustain", &editor->sustain, nullptr },
                { "Release", "release", &editor->release, nullptr },
                { "Wave Type", "type", nullptr, &editor->type },
                { "Filter Type", "filterType", nullptr, &editor->filterType },
                { "Hyperspace", "space", nullptr, &editor->space },
                { "Osc Gravy", "sharp", &editor->sharp, nullptr },
                { "Osc Grease", "mod", &editor->mod, nullptr },
                { "grease mod", "greaseMod", &editor->greaseMod, nullptr },
                { "Cutoff", "cutoff", &editor->cutoff, nullptr },
                { "GravyMod", "cutoffMod", &editor->cutoffMod, nullptr },
                { "Resonance", "resonance", &editor->resonance, nullptr },
                { "Bassoff", "bassoff", &editor->bassoff, nullptr },
                { "Detune", "detune", &editor->detune, nullptr },
                { "Gain", "gain", &editor->gain, nullptr },
                { "Filter Velocity", "filtVelocity", &editor->filtVelocity, nullptr },
                { "Filter Amount", "filtAmount", &editor->filtAmount, nullptr },
                { "Filter Attack", "filtAttack", &editor->filtAttack, nullptr },
                { "Flt Att Shape", "filtAttackShape", &editor->filtAttackShape, nullptr },
                { "Filter Decay", "filtDecay", &editor->filtDecay, nullptr },
                { "Filt Decay Shp", "filtDecayShape", &editor->filtDecayShape, nullptr },
                { "Filter Sustain", "filtSustain", &editor->filtSustain, nullptr },
                { "Filter Release", "filtRelease", &editor->filtRelease, nullptr },
                { "filterFM", "filtFM", &editor->filtFM, nullptr },
                { "filterFM Velocity", "filtFMVelocity", &editor->filtFMVelocity, nullptr },
                { "mod Atk", "greaseAttack", &editor->greaseAttack, nullptr },
                { "mod Att Shp", "greaseAttackShape", &editor->greaseAttackShape, nullptr },
                { "mod Decay", "greaseDecay", &editor->greaseDecay, nullptr },
                { "mod Dcy Shp", "greaseDecayShape", &editor->greaseDecayShape, nullptr },
                { "mod Sustain", "greaseSustain", &editor->greaseSustain, nullptr },
                { "mod Release", "greaseRelease", &editor->greaseRelease, nullptr },
                { "grease Velocity", "greaseVelocity", &editor->greaseVelocity, nullptr },
                { "grease Kboard", "greaseKeyboard", &editor->greaseKeyboard, nullptr },
                { "gravy Velocity", "gravyVelocity", &editor->gravyVelocity, nullptr },
                { "gravy Keyboard", "gravyKeyboard", &editor->gravyKeyboard, nullptr },
                { "cutoff Velocity", "cutoffVelocity", &editor->cutoffVelocity, nullptr },
                { "cutoff Keyboard", "cutoffKeyboard", &editor->cutoffKeyboard, nullptr },
            };
        }
    };

    using R = juce::Rectangle<int>;
}

TEST_F (EditorFixture, LaysOutItsSixRowsAndTheKeyboardAtTheInitialSize)
{
    ASSERT_EQ (editor->getWidth(), 1200);
    ASSERT_EQ (editor->getHeight(), 900);

    // Labels are 80 by 20 and centred in columns inside a 12-pixel margin. The working width 1200
    // - 24 = 1176 gives eight columns of 147, so 12 + (147 - 80) / 2 = 45, or six columns of 196,
    // so 12 + (196 - 80) / 2 = 70. The fourth and fifth rows count columns from the right, for
    // example 12 + 5 * 196 + 58 = 1050.
    const struct { const char* name; Editor::SliderGroup& group; R label; } sliders[] {
        { "sharp", editor->sharp, { 45, 27, 80, 20 } },
        { "mod", editor->mod, { 192, 27, 80, 20 } },
        { "cutoff", editor->cutoff, { 339, 27, 80, 20 } },
        { "resonance", editor->resonance, { 486, 27, 80, 20 } },
        { "bassoff", editor->bassoff, { 633, 27, 80, 20 } },
        { "gain", editor->gain, { 780, 27, 80, 20 } },
        { "attack", editor->attack, { 70, 142, 80, 20 } },
        { "attackRate", editor->attackRate, { 266, 142, 80, 20 } },
        { "attackShape", editor->attackShape, { 462, 142, 80, 20 } },
        { "decay", editor->decay, { 658, 142, 80, 20 } },
        { "sustain", editor->sustain, { 854, 142, 80, 20 } },
        { "release", editor->release, { 1050, 142, 80, 20 } },
        { "filtAttack", editor->filtAttack, { 45, 247, 80, 20 } },
        { "filtVelocity", editor->filtVelocity, { 192, 247, 80, 20 } },
        { "filtAmount", editor->filtAmount, { 339, 247, 80, 20 } },
        { "filtAttackShape", editor->filtAttackShape, { 486, 247, 80, 20 } },
        { "filtDecay", editor->filtDecay, { 633, 247, 80, 20 } },
        { "filtDecayShape", editor->filtDecayShape, { 780, 247, 80, 20 } },
        { "filtSustain", editor->filtSustain, { 927, 247, 80, 20 } },
        { "filtRelease", editor->filtRelease, { 1074, 247, 80, 20 } },
        { "gravyVelocity", editor->gravyVelocity, { 1050, 357, 80, 20 } },
        { "gravyKeyboard", editor->gravyKeyboard, { 854, 357, 80, 20 } },
        { "cutoffVelocity", editor->cutoffVelocity, { 658, 357, 80, 20 } },
        { "cutoffKeyboard", editor->cutoffKeyboard, { 462, 357, 80, 20 } },
        { "greaseVelocity", editor->greaseVelocity, { 1074, 467, 80, 20 } },
        { "greaseKeyboard", editor->greaseKeyboard, { 927, 467, 80, 20 } },
        { "detune", editor->detune, { 780, 467, 80, 20 } },
    };

    for (const auto& s : sliders)
    {
        EXPECT_EQ (s.group.label.getBounds(), s.label) << s.name;
        // Each knob sits directly below its label and is 80 pixels square.
        EXPECT_EQ (s.group.slider.getBounds(), R (s.label.getX(), s.label.getY() + 20, 80, 80)) << s.name;
    }

    // Boxes are 170 wide and centred in the 196 columns counted from the right: 12 + 5 * 196 +
    // (196 - 170) / 2 = 1005.
    const struct { const char* name; Editor::ComboGroup& group; R label; R box; } combos[] {
        { "type", editor->type, { 1050, 572, 80, 25 }, { 1005, 592, 170, 30 } },
        { "space", editor->space, { 854, 572, 80, 25 }, { 809, 592, 170, 30 } },
        { "filterType", editor->filterType, { 658, 572, 80, 25 }, { 613, 592, 170, 30 } },
    };

    for (const auto& c : combos)
    {
        EXPECT_EQ (c.group.label.getBounds(), c.label) << c.name;
        EXPECT_EQ (c.group.comboBox.getBounds(), c.box) << c.name;
    }

    // The keyboard fills the bottom across the 1176 working width: 900 - 12 margin - 90 height =
    // 798.
    EXPECT_EQ (editor->keyboard.getBounds(), R (12, 798, 1176, 90));

    // These ten groups get no room on screen but stay visible, so they remain in the component
    // tree where the screen-reader test still finds them.
    for (auto* hidden : { &editor->greaseMod, &editor->cutoffMod, &editor->filtFM, &editor->filtFMVelocity,
                          &editor->greaseAttack, &editor->greaseAttackShape, &editor->greaseDecay,
                          &editor->greaseDecayShape, &editor->greaseSustain, &editor->greaseRelease })
    {
        EXPECT_TRUE (hidden->slider.getBounds().isEmpty());
        EXPECT_TRUE (hidden->label.getBounds().isEmpty());
        EXPECT_TRUE (hidden->slider.isVisible());
    }
    EXPECT_TRUE (editor->titleLabel.getBounds().isEmpty());
}

TEST_F (EditorFixture, SmallAndOddSizesShrinkTheStripsButKeepTheBoxes)
{
    // At 800 by 600 the working width of 776 gives columns of 97 (776 / 8) and 129 (776 / 6,
    // rounded down), and 600 is below 696, so the keyboard gets no height.
    editor->setSize (800, 600);
    EXPECT_EQ (editor->sharp.label.getBounds(), R (12 + (97 - 80) / 2, 27, 80, 20));
    EXPECT_EQ (editor->attack.label.getBounds(), R (12 + (129 - 80) / 2, 142, 80, 20));
    EXPECT_EQ (editor->type.label.getY(), 530);
    EXPECT_EQ (editor->keyboard.getHeight(), 0);

    editor->setSize (20, 20);
    // At 20 by 20 the columns shrink to zero width while labels, knobs and boxes keep their size
    // and stay centred on the column, so they spill left: 12 - 80 / 2 = -28 and 12 - 170 / 2 =
    // -73.
    EXPECT_EQ (editor->sharp.label.getBounds(), R (-28, -38, 80, 20));
    EXPECT_EQ (editor->sharp.slider.getBounds(), R (-28, -18, 80, 80));
    EXPECT_EQ (editor->type.label.getBounds(), R (-28, -38, 80, 25));
    EXPECT_EQ (editor->type.comboBox.getBounds(), R (-73, -18, 170, 30));
    // The keyboard collapses to an empty box at the top-left margin.
    EXPECT_EQ (editor->keyboard.getBounds(), R (12, 12, 0, 0));

    editor->setSize (1201, 800);
    EXPECT_EQ (editor->filtRelease.label.getX(), 1074) << "a working width of 1177 keeps the 147 column";
    EXPECT_EQ (editor->gravyVelocity.label.getX(), 1051) << "the remainder stays empty at the left of the right-hand rows";

    for (const auto height : { 24, 500, 696, 697, 750, 786, 900 })
    {
        editor->setSize (1000, height);
        // The keyboard takes the height left above 696, up to 90. So 750 gives 54 at y 750 - 12 -
        // 54 = 684, 786 and 900 give 90, and 696 or less gives 0, while the width stays 1000 - 24
        // = 976.
        const auto expectedHeight = juce::jmin (90, juce::jmax (0, height - 696));
        EXPECT_EQ (editor->keyboard.getHeight(), expectedHeight) << height;
        EXPECT_EQ (editor->keyboard.getY(), height - 12 - expectedHeight) << height;
        EXPECT_EQ (editor->keyboard.getX(), 12);
        EXPECT_EQ (editor->keyboard.getWidth(), 976);
    }
}

TEST_F (EditorFixture, EveryControlIsLabelledAndBoundToItsOwnParameterBothWays)
{
    const auto groups = controlGroups();
    ASSERT_EQ (groups.size(), 40u);

    for (const auto& g : groups)
    {
        // The ID must be known to apvts, because the returned pointer is dereferenced at once.
        auto& parameter = *processor->apvts.getParameter (g.id);
        // Drops the entry at this parameter's index, so the remaining values can be compared
        // before and after to show no other parameter moved.
        auto othersOf = [&] (std::vector<float> values)
        {
            values.erase (values.begin() + parameter.getParameterIndex());
            return values;
        };
        const auto othersBefore = othersOf (plainValuesOf (*processor));

        EXPECT_EQ ((g.slider != nullptr ? g.slider->label : g.combo->label).getText(), g.label) << g.id;

        // From the control to its parameter, and to no other.
        if (g.slider != nullptr)
            g.slider->slider.setValue (g.slider->slider.getMaximum(), juce::sendNotificationSync);
        else
            g.combo->comboBox.setSelectedId (g.combo->comboBox.getNumItems(), juce::sendNotificationSync);

        // A slider at its maximum and a combo box at its last item ID both map to a normalized 1,
        // because item IDs start at 1.
        EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f) << g.id;
        // Each pass takes its own before-values, so the parameters earlier passes left at 0 do not
        // upset this comparison.
        EXPECT_EQ (othersOf (plainValuesOf (*processor)), othersBefore) << g.id << " moved another parameter";

        // From the parameter to its control.
        parameter.setValueNotifyingHost (0.0f);
        // The control is read straight after the parameter changes, so the binding must update it
        // without waiting for a message loop.
        if (g.slider != nullptr)
            EXPECT_EQ (g.slider->slider.getValue(), g.slider->slider.getMinimum()) << g.id;
        else
            EXPECT_EQ (g.combo->comboBox.getSelectedItemIndex(), 0) << g.id;
    }
}

TEST_F (EditorFixture, ScreenReadersHearEveryControlByItsNameAndItsValueTextAndCanSetIt)
{
    // JUCE gives controls to a screen reader only once they are on the desktop.
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);

    // Where the label alone does not say what the control does, a description follows it.
    const std::set<std::string> described { "attackRate", "attackShape", "space", "sharp", "mod", "bassoff", "detune",
                                            "filtVelocity", "filtAmount", "filtAttackShape", "filtDecayShape",
                                            "greaseVelocity", "greaseKeyboard", "gravyVelocity", "gravyKeyboard",
                                            "cutoffKeyboard", "cutoffVelocity", "greaseMod", "cutoffMod", "filtFM",
                                            "filtFMVelocity", "greaseAttack", "greaseAttackShape", "greaseDecay",
                                            "greaseDecayShape", "greaseSustain", "greaseRelease" };

    for (const auto& g : controlGroups())
    {
        // Each control needs a handler with the label as title and a writable value interface.
        auto* handler = g.control().getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << g.id;
        EXPECT_EQ (handler->getTitle(), g.label) << g.id;
        // A description must be present for exactly the IDs in the set and absent for every other
        // control.
        EXPECT_EQ (handler->getDescription().isNotEmpty(), described.count (g.id) > 0) << g.id << ": " << handler->getDescription();
        EXPECT_EQ (handler->getRole(), g.slider != nullptr ? juce::AccessibilityRole::slider : juce::AccessibilityRole::comboBox) << g.id;

        auto* value = handler->getValueInterface();
        ASSERT_NE (value, nullptr) << g.id;
        ASSERT_FALSE (value->isReadOnly()) << g.id;
        auto& parameter = *processor->apvts.getParameter (g.id);

        if (g.slider != nullptr)
        {
            // The value is the control's own text, from the parameter's formatter.
            EXPECT_EQ (value->getCurrentValueAsString(), parameter.getCurrentValueAsText()) << g.id;

            // Text for a normalized 0.75, of at most 64 characters, goes back through the
            // control's parser, and the 2e-3 tolerance allows for rounding in the printed text.
            value->setValueAsString (parameter.getText (0.75f, 64));
            EXPECT_NEAR (parameter.getValue(), 0.75f, 2.0e-3f) << g.id << " does not follow its control";
            EXPECT_EQ (value->getCurrentValueAsString(), parameter.getCurrentValueAsText()) << g.id;
        }
        else
        {
            const auto names = itemNamesOf (g.id);
            // The shown item is the one indexed by the parameter's plain value, taken as a 0-based
            // position in the list.
            EXPECT_EQ (value->getCurrentValueAsString(), names[(int) parameter.convertFrom0to1 (parameter.getValue())]) << g.id;

            // Choosing the last name by text must drive the parameter to exactly 1.
            value->setValueAsString (names[names.size() - 1]);
            EXPECT_EQ (parameter.getValue(), 1.0f) << g.id << " does not follow its list";
            EXPECT_EQ (value->getCurrentValueAsString(), names[names.size() - 1]) << g.id;
        }
    }

    auto* keyboard = editor->keyboard.getAccessibilityHandler();
    ASSERT_NE (keyboard, nullptr);
    EXPECT_EQ (keyboard->getTitle(), "Keyboard");
    EXPECT_TRUE (keyboard->getDescription().isNotEmpty());
}

TEST_F (EditorFixture, ComboBoxesListTheirItemsAndShowTheDefaults)
{
    const struct { Editor::ComboGroup& group; juce::StringArray items; const char* shown; } combos[] {
        { editor->type, { "FM 1", "Pulse Wave", "FM 2", "Sawtooth", "Fixed Pulse", "Pulse Up", "2 OP version2",
                          "Tan of Sin", "Pulse Wave 2", "FM3", "Vari Osc", "Vari Saw", "Sin w Feedbk", "Saw 2",
                          "sin wave", "FM4", "FM5", "organ", "FM6", "fM7" }, "sin wave" },
        { editor->filterType, { "Rozez Aruv", "Smooth Zorpa", "none" }, "none" },
        { editor->space, { "Normal", "PlimoSpace", "SpicySpace", "QuixSpace", "5thBelow" }, "Normal" },
    };

    for (const auto& c : combos)
    {
        auto& box = c.group.comboBox;
        ASSERT_EQ (box.getNumItems(), c.items.size()) << c.shown;
        for (int i = 0; i < c.items.size(); ++i)
        {
            EXPECT_EQ (box.getItemText (i), c.items[i]);
            // Item IDs are the 0-based list position plus one, which the binding test relies on
            // when it selects the item ID getNumItems.
            EXPECT_EQ (box.getItemId (i), i + 1) << c.items[i];
        }
        // The defaults shown are "sin wave", item 14 of the wave list, "none" for the filter and
        // "Normal" for the space.
        EXPECT_EQ (box.getText(), c.shown);
    }

    // Plain value 16 is the 0-based index of "FM5", whose item ID is 17.
    setParameter (*processor, "type", 16.0f);
    EXPECT_EQ (editor->type.comboBox.getText(), "FM5");
}

TEST_F (EditorFixture, TextBoxesParseThroughTheParametersFormatters)
{
    auto& decay = editor->decay.slider;
    // The text comes from the parameter's own formatter, not the slider's default.
    EXPECT_EQ (decay.getTextFromValue (decay.getValue()), "1.678 sec");
    // Text of 12 is expected to land on 10, so entry above the top of the range is limited rather
    // than rejected.
    decay.setValue (decay.getValueFromText ("12"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameterValue (*processor, "decay"), 10.0f);

    auto& gain = editor->gain.slider;
    // 0 dB is parsed to a linear gain of 1.0 and printed back with two decimals.
    gain.setValue (gain.getValueFromText ("0 dB"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameterValue (*processor, "gain"), 1.0f);
    EXPECT_EQ (gain.getTextFromValue (gain.getValue()), "0.00 dB");

    EXPECT_EQ (decay.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (decay.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (decay.isTextBoxEditable());
}

TEST_F (EditorFixture, LabelsTitleAndChildOrderAreInPlace)
{
    EXPECT_EQ (editor->titleLabel.getText(), "Plimosynth");
    // The title font is exactly four points larger than a default Label's font.
    EXPECT_FLOAT_EQ (editor->titleLabel.getFont().getHeightInPoints(), juce::Label().getFont().getHeightInPoints() + 4.0f);

    EXPECT_EQ (editor->getIndexOfChildComponent (&editor->titleLabel), 0);
    // The filter-type box comes before its label in child order, while the wave-type label comes
    // before its box.
    EXPECT_LT (editor->getIndexOfChildComponent (&editor->filterType.comboBox), editor->getIndexOfChildComponent (&editor->filterType.label));
    EXPECT_LT (editor->getIndexOfChildComponent (&editor->type.label), editor->getIndexOfChildComponent (&editor->type.comboBox));
    // Title, forty groups and the keyboard, then JUCE's corner resizer, which stays on top.
    EXPECT_EQ (editor->getNumChildComponents(), 1 + 80 + 1 + 1);
    // The keyboard follows the title and the 80 group children, at index 1 + 80 = 81.
    EXPECT_EQ (editor->getIndexOfChildComponent (&editor->keyboard), 81);
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (editor->getChildComponent (82)), nullptr);
}

TEST_F (EditorFixture, PaintsTheGreyBackgroundAndTheLogoUnderTheControls)
{
    // A cleared ARGB image the size of the editor, so only what the editor paints shows up.
    juce::Image image (juce::Image::ARGB, 1200, 900, true);
    {
        juce::Graphics g (image);
        // The true argument also paints the child components over the background.
        editor->paintEntireComponent (g, true);
    }

    EXPECT_EQ (image.getPixelAt (1190, 700).getARGB(), 0xff333333u) << "background";
    EXPECT_EQ (image.getPixelAt (2, 322).getARGB(), 0xff333333u) << "logo corner is the same grey";

    // Counts exact matches of the logo's colour in the region x 0 to 503 and y 320 to 701; more
    // than 1000 of them show the artwork was drawn.
    int green = 0;
    for (int y = 320; y < 702; ++y)
        for (int x = 0; x < 504; ++x)
            green += image.getPixelAt (x, y) == juce::Colour (127, 195, 126) ? 1 : 0;
    EXPECT_GT (green, 1000) << "the logo's artwork";

    EXPECT_EQ (image.getPixelAt (40, 200).getARGB(), 0xff333333u) << "nothing of the logo above y 320";
}
