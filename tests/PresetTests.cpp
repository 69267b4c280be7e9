// The sounds that come with the synth: each is the synth's own save of its
// row of presets/presets.txt, loads in its edition and plays, and means what
// it says: every setting it lists changes how it sounds.

#include "BuiltInSounds.h"
#include "PresetHelpers.h"

#include <set>

using namespace test_helpers;

namespace
{
    // Reads the whole file into memory so callers can compare it byte for byte with the
    // processor's own state or with the built-in data.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    /** Four notes from the bass to the treble, each struck soft and then
        hard, then one held for four seconds, as a pad or a drone is played,
        and the tails after them. */
    std::vector<float> playPhrase (plimosynth2& processor)
    {
        // Events are (sample position, message) pairs, and at is the running position, counted at
        // 44100 samples a second.
        std::vector<std::pair<int, juce::MidiMessage>> events;
        int at = 0;
        auto play = [&] (int note, int velocity, double seconds)
        {
            events.emplace_back (at, noteOn (note, velocity));
            // A 0.4 s note is held for 17640 samples and then rests 4410 samples (0.1 s), so each
            // strike advances at by 22050.
            at += (int) (seconds * 44100.0);
            events.emplace_back (at, noteOff (note));
            at += 4410;
        };

        // The eight strikes end at 176400, and the four-second note 60 adds 176400 + 4410, leaving
        // at at 357210.
        for (const auto note : { 36, 48, 60, 72 })
            for (const auto velocity : { 40, 120 })
                play (note, velocity, 0.4);
        play (60, 90, 4.0);
        // The extra 66150 samples (1.5 s) let the last release ring out.
        return renderChannel (processor, at + 66150, 512, events);
    }

    /** How far one render is from another: the level of their difference
        against the level of the first. */
    double relativeDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        // This is the root of the summed squared differences over the summed squares of a. If b is
        // a scaled by 0.9, the result is 0.1.
        double difference = 0.0, level = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            difference += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
            level += (double) a[i] * a[i];
        }
        return std::sqrt (difference / level);
    }
}

// Each row's listed settings go onto a fresh processor of its edition, and the processor's saved
// state must equal the .state file exactly.
TEST (Presets, EverySavedSoundIsTheSynthsOwnSaveOfItsTableRow)
{
    const auto presets = presetTable();
    // There must be at least twenty rows, since the set of wave types below has to reach 20.
    ASSERT_GE (presets.size(), 20u);

    std::set<int> types;
    std::set<std::string> editions;
    for (const auto& preset : presets)
    {
        auto processor = makeProcessor (preset.edition);
        for (const auto& setting : preset.entry.settings)
            applySetting (*processor, setting);

        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        EXPECT_EQ (bytesOf (preset.file), saved) << preset.file.getFileName() << " differs from its row of presets.txt";

        // The type is read back from the processor, so a row that leaves type at its default still
        // counts toward the 20.
        types.insert ((int) parameterValue (*processor, "type"));
        editions.insert (preset.edition.name);
        EXPECT_TRUE (preset.entry.name.isNotEmpty() && preset.entry.description.length() > 40) << preset.entry.file;
    }

    EXPECT_EQ (types.size(), 20u) << "a sound for every wave type";
    EXPECT_EQ (editions.size(), 2u) << "sounds for both editions";

    // This is the reverse check: every .state file under presets must be some row's file. With the
    // count below, a stray file or an extra row fails.
    int files = 0;
    for (const auto& file : sourceTree.getChildFile ("presets").findChildFiles (juce::File::findFiles, true, "*.state"))
    {
        ++files;
        EXPECT_TRUE (std::any_of (presets.begin(), presets.end(), [&] (const Preset& p) { return p.file == file; }))
            << file.getFileName() << " has no row in presets.txt";
    }
    EXPECT_EQ (files, (int) presets.size());
}

// The renderer offers the sounds by name from data built into it.
TEST (Presets, EverySoundBuiltIntoTheProgramsIsItsTableRowAndItsSavedFile)
{
    const auto presets = presetTable();
    ASSERT_EQ (builtInSounds().size(), presets.size());

    for (const auto& preset : presets)
    {
        const auto* byFile = findBuiltInSound (preset.entry.file);
        ASSERT_NE (byFile, nullptr) << preset.entry.file;
        // The upper-cased display name must find the same entry that the file name finds.
        EXPECT_EQ (findBuiltInSound (preset.entry.name.toUpperCase()), byFile) << preset.entry.name;
        EXPECT_EQ (byFile->entry.edition, preset.entry.edition);
        EXPECT_EQ (byFile->entry.description, preset.entry.description);
        EXPECT_EQ (byFile->state, bytesOf (preset.file)) << preset.entry.file;
    }

    EXPECT_EQ (findBuiltInSound ("Glass"), nullptr);
}

TEST (Presets, EverySavedSoundLoadsInItsEditionAndPlays)
{
    for (const auto& preset : presetTable())
    {
        const auto bytes = bytesOf (preset.file);
        // The state must parse as XML whose tag is the edition's name.
        const auto xml = parseStateBlob (bytes.getData(), (int) bytes.getSize());
        ASSERT_NE (xml, nullptr) << preset.file.getFileName();
        EXPECT_EQ (xml->getTagName(), preset.edition.name) << preset.file.getFileName() << " would be ignored with a warning";

        auto processor = makeProcessor (preset.edition);
        processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
        // Each child element carries a parameter id and value. After setStateInformation, the
        // processor's parameter must match it within 1e-6.
        for (auto* param : xml->getChildIterator())
            EXPECT_NEAR (parameterValue (*processor, param->getStringAttribute ("id").toRawUTF8()),
                         (float) param->getDoubleAttribute ("value"), 1.0e-6f)
                << preset.file.getFileName() << " " << param->getStringAttribute ("id");

        // The render is two seconds at 44100. Notes 48 and 64 sound from the start and 67 enters
        // at 0.5 s. The first two are let go at 1 s and 67 at 1.5 s, leaving half a second of
        // tail.
        const auto played = renderChannel (*processor, 88200, 512,
                                           { { 0, noteOn (48, 100) }, { 0, noteOn (64, 90) }, { 22050, noteOn (67, 110) },
                                             { 44100, noteOff (48) }, { 44100, noteOff (64) }, { 66150, noteOff (67) } });
        EXPECT_TRUE (allFinite (played)) << preset.file.getFileName();
        EXPECT_GT (peak (played), 0.01f) << preset.file.getFileName() << " is silent";
        EXPECT_LT (peak (played), 8.0f) << preset.file.getFileName();
    }
}

TEST (Presets, EverySettingASoundListsChangesHowItSounds)
{
    for (const auto& preset : presetTable())
    {
        // Renders the phrase with every listed setting except the one passed, which stays at the
        // processor's default.
        auto play = [&preset] (const juce::String& leftAtDefault)
        {
            auto processor = makeProcessor (preset.edition);
            for (const auto& setting : preset.entry.settings)
                if (setting != leftAtDefault)
                    applySetting (*processor, setting);
            return playPhrase (*processor);
        };

        const auto sound = play ({});
        // Leaving a setting at its default must move the output by more than 0.1 % of its level,
        // measured as relative RMS.
        for (const auto& setting : preset.entry.settings)
            EXPECT_GT (relativeDifference (sound, play (setting)), 1.0e-3)
                << preset.entry.file << ": " << setting << " changes nothing audible, set to its default";
    }
}
