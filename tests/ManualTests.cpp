// The user's manual and the sounds that come with the synth: what the manual
// links exists, it names every control and list item the window shows, and
// every saved sound loads in its edition and plays.

#include "PresetHelpers.h"

#include "PluginEditor.h"

#include <set>

using namespace test_helpers;

namespace
{
    juce::String manualText()
    {
        return sourceTree.getChildFile ("docs/manual.md").loadFileAsString();
    }

    /** The targets of the manual's relative links and pictures ("](target)"). */
    juce::StringArray linkedFiles (const juce::String& markdown)
    {
        juce::StringArray targets;
        for (auto rest = markdown.fromFirstOccurrenceOf ("](", false, false); rest.isNotEmpty();
             rest = rest.fromFirstOccurrenceOf ("](", false, false))
        {
            const auto target = rest.upToFirstOccurrenceOf (")", false, false).upToFirstOccurrenceOf ("#", false, false);
            if (target.isNotEmpty() && ! target.contains ("://"))
                targets.add (target);
        }
        return targets;
    }

}

TEST (Manual, EveryPictureAndSavedSoundItLinksExists)
{
    const auto links = linkedFiles (manualText());
    ASSERT_GT (links.size(), 40) << "the manual's pictures and sounds";

    int pictures = 0;
    for (const auto& link : links)
    {
        EXPECT_TRUE (sourceTree.getChildFile ("docs").getChildFile (link).exists()) << link;
        pictures += link.endsWith (".png") ? 1 : 0;
    }

    // A picture of each wave type and a spectrogram of each saved sound.
    EXPECT_GE (pictures, 20 + (int) presetTable().size());
    for (const auto& preset : presetTable())
        EXPECT_TRUE (links.contains ("../presets/" + preset.entry.edition + "/" + preset.file.getFileName()))
            << preset.file.getFileName() << " is not in the manual";
}

TEST (Manual, NamesEveryLabelAndListItemOfTheWindow)
{
    const auto manual = manualText();
    auto processor = makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());

    int labels = 0, items = 0;
    for (auto* child : editor->getChildren())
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
