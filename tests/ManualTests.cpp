// The user's manual and the sounds that come with the synth: what the manual
// links exists, it names every control and list item the window shows, and
// every saved sound loads in its edition and plays.

#include "TestHelpers.h"

#include "PluginEditor.h"

#include <set>

using namespace test_helpers;

namespace
{
    const juce::File sourceTree { PLIMOSYNTH_SOURCE_DIR };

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

    struct Preset
    {
        const Edition& edition;
        juce::File file;
        juce::StringArray settings;
    };

    /** The sounds of presets/presets.txt: edition, file and settings. */
    std::vector<Preset> presetTable()
    {
        std::vector<Preset> presets;
        for (const auto& line : juce::StringArray::fromLines (sourceTree.getChildFile ("presets/presets.txt").loadFileAsString()))
        {
            auto words = juce::StringArray::fromTokens (line, " ", "");
            words.removeEmptyStrings();
            if (words.isEmpty() || words[0].startsWith ("#"))
                continue;

            const auto* edition = Edition::findByName (words[0]);
            EXPECT_NE (edition, nullptr) << line;
            if (edition == nullptr)
                continue;

            const auto file = sourceTree.getChildFile ("presets").getChildFile (words[0]).getChildFile (words[1] + ".state");
            words.removeRange (0, 2);
            presets.push_back ({ *edition, file, words });
        }
        return presets;
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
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
        EXPECT_TRUE (links.contains ("../presets/" + juce::String (preset.edition.name) + "/" + preset.file.getFileName()))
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

TEST (Presets, EverySavedSoundIsTheSynthsOwnSaveOfItsTableRow)
{
    const auto presets = presetTable();
    ASSERT_GE (presets.size(), 20u);

    std::set<int> types;
    std::set<std::string> editions;
    for (const auto& preset : presets)
    {
        auto processor = makeProcessor (preset.edition);
        for (const auto& setting : preset.settings)
            setParameter (*processor, setting.upToFirstOccurrenceOf ("=", false, false).toRawUTF8(),
                          setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue());

        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        EXPECT_EQ (bytesOf (preset.file), saved) << preset.file.getFileName() << " differs from its row of presets.txt";

        types.insert ((int) parameterValue (*processor, "type"));
        editions.insert (preset.edition.name);
    }

    EXPECT_EQ (types.size(), 20u) << "a sound for every wave type";
    EXPECT_EQ (editions.size(), 2u) << "sounds for both editions";

    int files = 0;
    for (const auto& file : sourceTree.getChildFile ("presets").findChildFiles (juce::File::findFiles, true, "*.state"))
    {
        ++files;
        EXPECT_TRUE (std::any_of (presets.begin(), presets.end(), [&] (const Preset& p) { return p.file == file; }))
            << file.getFileName() << " has no row in presets.txt";
    }
    EXPECT_EQ (files, (int) presets.size());
}

TEST (Presets, EverySavedSoundLoadsInItsEditionAndPlays)
{
    for (const auto& preset : presetTable())
    {
        const auto bytes = bytesOf (preset.file);
        const auto xml = parseStateBlob (bytes.getData(), (int) bytes.getSize());
        ASSERT_NE (xml, nullptr) << preset.file.getFileName();
        EXPECT_EQ (xml->getTagName(), preset.edition.name) << preset.file.getFileName() << " would be ignored with a warning";

        auto processor = makeProcessor (preset.edition);
        processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
        for (auto* param : xml->getChildIterator())
            EXPECT_NEAR (parameterValue (*processor, param->getStringAttribute ("id").toRawUTF8()),
                         (float) param->getDoubleAttribute ("value"), 1.0e-6f)
                << preset.file.getFileName() << " " << param->getStringAttribute ("id");

        const auto played = renderChannel (*processor, 88200, 512,
                                           { { 0, noteOn (48, 100) }, { 0, noteOn (64, 90) }, { 22050, noteOn (67, 110) },
                                             { 44100, noteOff (48) }, { 44100, noteOff (64) }, { 66150, noteOff (67) } });
        EXPECT_TRUE (allFinite (played)) << preset.file.getFileName();
        EXPECT_GT (peak (played), 0.01f) << preset.file.getFileName() << " is silent";
        EXPECT_LT (peak (played), 8.0f) << preset.file.getFileName();
    }
}
