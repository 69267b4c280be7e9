#pragma once

#include "BuildPaths.h"
#include "PresetTable.h"
#include "TestHelpers.h"

namespace test_helpers
{
    const juce::File sourceTree { build_paths::sourceDir };

    /** A sound of presets/presets.txt, with its edition and saved state found. */
    struct Preset
    {
        PresetEntry entry;
        const Edition& edition;
        juce::File file;
    };

    inline std::vector<Preset> presetTable()
    {
        juce::String error;
        const auto entries = readPresetTable (sourceTree.getChildFile ("presets/presets.txt").loadFileAsString(), error);
        EXPECT_EQ (error, "") << "presets/presets.txt";

        std::vector<Preset> presets;
        for (const auto& entry : entries)
        {
            const auto* edition = Edition::findByName (entry.edition);
            EXPECT_NE (edition, nullptr) << entry.file;
            /* An entry whose edition is not found is left out, after the failure above has named
               it. */
            if (edition != nullptr)
                presets.push_back ({ entry, *edition,
                                     sourceTree.getChildFile ("presets").getChildFile (entry.edition).getChildFile (entry.file + ".state") });
        }
        return presets;
    }

    /** Sets "id=value" as a host would. */
    inline void applySetting (plimosynth2& processor, const juce::String& setting)
    {
        /* Splits at the first "=", so a setting with no "=" uses the whole text as the ID and sets
           it to 0. */
        setParameter (processor, setting.upToFirstOccurrenceOf ("=", false, false).toRawUTF8(),
                      setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
    }
}
