// The user's manual, in docs/manual.md and as the web page the build makes of
// it: every link and picture leads somewhere, it names every control and
// list item the window shows, its ranges and defaults are the controls' own,
// and its list of sounds is the table the presets are made from.

#include "PresetHelpers.h"

#include "PluginEditor.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>

using namespace test_helpers;

namespace
{
    juce::String manualText()
    {
        return sourceTree.getChildFile ("docs/manual.md").loadFileAsString();
    }

    /** Every target of a markdown link or picture ("](target)"). */
    juce::StringArray markdownTargets (const juce::String& markdown)
    {
        juce::StringArray targets;
        for (auto rest = markdown.fromFirstOccurrenceOf ("](", false, false); rest.isNotEmpty();
             rest = rest.fromFirstOccurrenceOf ("](", false, false))
            targets.add (rest.upToFirstOccurrenceOf (")", false, false));
        return targets;
    }

    /** The values of one attribute throughout an HTML page. */
    juce::StringArray attributeValues (const juce::String& html, const juce::String& attribute)
    {
        juce::StringArray values;
        const auto opening = attribute + "=\"";
        for (auto rest = html.fromFirstOccurrenceOf (opening, false, false); rest.isNotEmpty();
             rest = rest.fromFirstOccurrenceOf (opening, false, false))
            values.add (rest.upToFirstOccurrenceOf ("\"", false, false));
        return values;
    }

    /** A heading's anchor as the project's web pages and the manual's own web page make it. */
    juce::String anchorOf (const juce::String& heading)
    {
        juce::String anchor;
        for (const auto c : heading.trim().toLowerCase())
            if (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-')
                anchor << juce::String::charToString (c);
            else if (c == ' ')
                anchor << "-";
        return anchor;
    }

    std::set<juce::String> markdownAnchors (const juce::String& markdown)
    {
        std::set<juce::String> anchors;
        for (const auto& line : juce::StringArray::fromLines (markdown))
            if (line.startsWith ("#"))
                anchors.insert (anchorOf (line.trimCharactersAtStart ("#")));
        return anchors;
    }

    /** The cells of the manual's table row that starts with the given first cell. */
    juce::StringArray tableRow (const juce::String& markdown, const juce::String& firstCell)
    {
        for (const auto& line : juce::StringArray::fromLines (markdown))
        {
            auto cells = juce::StringArray::fromTokens (line, "|", "");
            if (cells.size() > 2 && cells[1].trim() == firstCell)
            {
                cells.removeRange (0, 1);
                cells.remove (cells.size() - 1);
                cells.trim();
                return cells;
            }
        }
        return {};
    }

    /** The shown controls of the real editor: each label above the control it names. */
    struct ShownSlider
    {
        juce::String label;
        juce::Slider* slider;
    };

    std::vector<ShownSlider> shownSliders (plimosynth2AudioProcessorEditor& editor)
    {
        std::vector<ShownSlider> sliders;
        for (auto* child : editor.getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && ! slider->getBounds().isEmpty())
                for (auto* other : editor.getChildren())
                    if (auto* label = dynamic_cast<juce::Label*> (other);
                        label != nullptr && label->getBottom() == slider->getY() && label->getX() == slider->getX())
                        sliders.push_back ({ label->getText(), slider });
        return sliders;
    }

    double numberIn (const juce::String& text)
    {
        return text.retainCharacters ("-0123456789.").getDoubleValue();
    }

    /** The real processor with its editor open, as the window shows them. */
    struct OpenEditor
    {
        std::unique_ptr<plimosynth2> processor = makeProcessor();
        std::unique_ptr<juce::AudioProcessorEditor> base { processor->createEditor() };
        plimosynth2AudioProcessorEditor& editor = dynamic_cast<plimosynth2AudioProcessorEditor&> (*base);
    };
}

TEST (Manual, EveryLinkAndPictureLeadsSomewhere)
{
    const auto manual = manualText();
    const auto anchors = markdownAnchors (manual);
    int pictures = 0;

    for (const auto& target : markdownTargets (manual))
    {
        if (target.startsWith ("#"))
        {
            EXPECT_EQ (anchors.count (target.substring (1)), 1u) << "no heading for the link " << target;
            continue;
        }

        // Links stay within the manual and its pictures, so that the installed page keeps them.
        EXPECT_TRUE (target.startsWith ("manual/")) << target << " leaves the manual's folder";
        EXPECT_TRUE (sourceTree.getChildFile ("docs").getChildFile (target).existsAsFile()) << target;
        pictures += target.endsWith (".png") ? 1 : 0;
    }

    // A picture of each wave type and of each sound, and the quick start's and the signal path's.
    EXPECT_GE (pictures, 20 + (int) presetTable().size() + 2);
}

TEST (Manual, TheWebPageKeepsEveryLinkAndPicture)
{
    const juce::File page (build_paths::manualHtml);
    const auto html = page.loadFileAsString();
    ASSERT_TRUE (html.contains ("<h2 id=\"quick-start\">")) << page.getFullPathName();

    const auto ids = attributeValues (html, "id");
    int pictures = 0;
    for (const auto& target : attributeValues (html, "href"))
        if (target.startsWith ("#"))
            EXPECT_TRUE (ids.contains (target.substring (1))) << "no anchor for " << target;
        else
            EXPECT_TRUE (page.getSiblingFile (target).existsAsFile()) << target;

    for (const auto& picture : attributeValues (html, "src"))
    {
        EXPECT_TRUE (page.getSiblingFile (picture).existsAsFile()) << picture;
        ++pictures;
    }

    int inTheText = 0;
    for (const auto& target : markdownTargets (manualText()))
        inTheText += target.endsWith (".png") ? 1 : 0;
    EXPECT_EQ (pictures, inTheText) << "every picture of the text is on the page";
}

// A picture written right under its paragraph joined the paragraph on the
// page, and the paragraph's last words hung beside the picture's foot.
TEST (Manual, EveryPictureOnTheWebPageIsAParagraphOfItsOwn)
{
    const auto html = juce::File (build_paths::manualHtml).loadFileAsString();
    int pictures = 0;

    for (int start = html.indexOf ("<p>"); start >= 0; start = html.indexOf (start + 1, "<p>"))
    {
        const auto paragraph = html.substring (start + 3, html.indexOf (start, "</p>"));
        if (! paragraph.contains ("<img"))
            continue;

        auto besideThePictures = paragraph;
        while (besideThePictures.contains ("<img"))
        {
            const auto tag = besideThePictures.indexOf ("<img");
            besideThePictures = besideThePictures.substring (0, tag) + besideThePictures.substring (besideThePictures.indexOf (tag, ">") + 1);
        }

        EXPECT_TRUE (besideThePictures.trim().isEmpty()) << "a picture inside the text: " << paragraph;
        ++pictures;
    }

    EXPECT_GT (pictures, 40);
}

TEST (Manual, NamesEveryLabelAndListItemOfTheWindow)
{
    const auto manual = manualText();
    OpenEditor open;

    int labels = 0, items = 0;
    for (auto* child : open.editor.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() != "Plimosynth")
        {
            ++labels;
            EXPECT_TRUE (manual.contains ("\"" + label->getText() + "\"")) << "label " << label->getText();
        }

        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
        {
            for (int i = 0; i < box->getNumItems(); ++i, ++items)
                EXPECT_TRUE (manual.contains ("\"" + box->getItemText (i) + "\"")) << "item " << box->getItemText (i);
        }
    }

    EXPECT_EQ (labels, 40);
    EXPECT_EQ (items, 20 + 3 + 5);
}

TEST (Manual, EveryRangeAndDefaultItGivesIsTheControlsOwn)
{
    const auto manual = manualText();
    OpenEditor open;
    auto& editor = open.editor;

    const auto sliders = shownSliders (editor);
    ASSERT_EQ (sliders.size(), 27u);

    for (const auto& [label, slider] : sliders)
    {
        const auto row = tableRow (manual, "\"" + label + "\"");
        ASSERT_EQ (row.size(), 4) << "no table row for \"" << label << "\"";
        const auto& range = row[2];
        const auto& defaultText = row[3];

        // The range as "lowest to highest", in the units the control shows.
        ASSERT_TRUE (range.contains (" to ")) << label << ": " << range;
        EXPECT_NEAR (numberIn (range.upToFirstOccurrenceOf (" to ", false, false)),
                     numberIn (slider->getTextFromValue (slider->getMinimum())), 1.0e-9) << label << ": " << range;
        EXPECT_NEAR (numberIn (range.fromFirstOccurrenceOf (" to ", false, false).upToFirstOccurrenceOf (" (", false, false)),
                     numberIn (slider->getTextFromValue (slider->getMaximum())), 1.0e-9) << label << ": " << range;

        // The default as the control's own text of it.
        EXPECT_TRUE (defaultText.startsWith (slider->getTextFromValue (slider->getDoubleClickReturnValue())))
            << label << ": " << defaultText << ", not " << slider->getTextFromValue (slider->getDoubleClickReturnValue());
    }

    for (auto* group : { &editor.type, &editor.filterType, &editor.space })
    {
        const auto row = tableRow (manual, "\"" + group->label.getText() + "\"");
        ASSERT_EQ (row.size(), 3) << group->label.getText();
        EXPECT_EQ (row[2], "\"" + group->comboBox.getText() + "\"") << group->label.getText();
    }
}

TEST (Manual, ListsEverySoundWithItsTableNameAndDescription)
{
    const auto manual = manualText();
    for (const auto& preset : presetTable())
    {
        const auto row = tableRow (manual, preset.entry.name);
        ASSERT_EQ (row.size(), 4) << preset.entry.name << " is not in the manual's list of sounds";
        EXPECT_EQ (row[1], preset.entry.edition) << preset.entry.name;
        EXPECT_EQ (row[2], preset.file.getFileName()) << preset.entry.name;
        EXPECT_EQ (row[3], preset.entry.description) << preset.entry.name;
        EXPECT_TRUE (manual.contains ("(manual/preset-" + preset.entry.file + ".png)")) << preset.entry.name << " has no picture";
    }
}

namespace
{
    /** A control of the real editor that is on screen, with the label it shows. */
    struct ShownControl
    {
        juce::String label;
        std::function<double()> position;
    };

    std::vector<ShownControl> shownControls (plimosynth2AudioProcessorEditor& editor)
    {
        std::vector<ShownControl> controls;
        for (const auto& [label, slider] : shownSliders (editor))
            controls.push_back ({ label, [slider = slider] { return slider->getValue(); } });

        for (auto* group : { &editor.type, &editor.filterType, &editor.space })
            if (! group->comboBox.getBounds().isEmpty())
                controls.push_back ({ group->label.getText(), [group] { return (double) group->comboBox.getSelectedId(); } });

        return controls;
    }

    /** The label of the control on screen that follows the parameter, found
        by moving the parameter and seeing which one moves; empty when none
        does. The parameter is put back as it was. */
    juce::String labelOfControlMovedBy (juce::RangedAudioParameter& parameter, const std::vector<ShownControl>& controls)
    {
        std::vector<double> before;
        for (const auto& control : controls)
            before.push_back (control.position());

        const auto old = parameter.getValue();
        parameter.setValueNotifyingHost (old < 0.5f ? 1.0f : 0.0f);

        juce::StringArray moved;
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i].position() != before[i])
                moved.add (controls[i].label);

        parameter.setValueNotifyingHost (old);
        EXPECT_LE (moved.size(), 1) << parameter.paramID << " moves " << moved.joinIntoString (", ");
        return moved[0];
    }
}

TEST (Manual, ItsTableOfNamesGivesEveryParameterItsLabelInTheWindowItsNameInHostsItsRangeAndItsDefault)
{
    const auto manual = manualText();
    OpenEditor open;
    auto& editor = open.editor;
    const auto controls = shownControls (editor);

    // The table's rows, and only they, start with a renderer ID in backquotes.
    int rows = 0;
    for (const auto& line : juce::StringArray::fromLines (manual))
        rows += line.startsWith ("| `") ? 1 : 0;
    EXPECT_EQ (rows, open.processor->getParameters().size()) << "one row for each parameter, and no other";

    for (auto* each : open.processor->getParameters())
    {
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*each);
        const auto& id = parameter.paramID;
        const auto row = tableRow (manual, "`" + id + "`");
        ASSERT_EQ (row.size(), 5) << "no row of five cells for " << id;

        EXPECT_EQ (row[1], parameter.getName (1024)) << id;

        const auto label = labelOfControlMovedBy (parameter, controls);
        EXPECT_EQ (row[2], label.isEmpty() ? juce::String ("not shown") : "\"" + label + "\"") << id;

        // The plain values that hosts and the renderer's --set take.
        const auto& range = parameter.getNormalisableRange();
        const auto tolerance = [] (double x) { return 1.0e-4 * juce::jmax (1.0, std::abs (x)); };
        ASSERT_TRUE (row[3].contains (" to ")) << id << ": " << row[3];
        EXPECT_NEAR (numberIn (row[3].upToFirstOccurrenceOf (" to ", false, false)), range.start, tolerance (range.start)) << id;
        EXPECT_NEAR (numberIn (row[3].fromFirstOccurrenceOf (" to ", false, false)), range.end, tolerance (range.end)) << id;

        const auto defaultValue = (double) parameter.convertFrom0to1 (parameter.getDefaultValue());
        EXPECT_NEAR (numberIn (row[4]), defaultValue, tolerance (defaultValue)) << id << ": " << row[4];
    }
}
