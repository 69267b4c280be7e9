/*
 * Builds the list of built-in sounds once, from resources compiled into the program. The presets
 * table text is parsed, and each entry is paired with the resource named after its file plus
 * ".state".
 */
#include "BuiltInSounds.h"

#include "SoundData.h"

namespace
{
    juce::MemoryBlock resourceNamed (const juce::String& fileName)
    {
        // A linear search by original file name; when nothing matches, the result is an empty
        // block, so a sound without a state resource gets an empty state.
        for (int i = 0; i < SoundData::namedResourceListSize; ++i)
        {
            if (fileName == SoundData::originalFilenames[i])
            {
                int size = 0;
                const auto* data = SoundData::getNamedResource (SoundData::namedResourceList[i], size);
                return { data, (size_t) size };
            }
        }

        return {};
    }

    std::vector<BuiltInSound> readBuiltInSounds()
    {
        juce::String error;
        const auto entries = readPresetTable (resourceNamed ("presets.txt").toString(), error);
        // The build makes the table and the states into data; the tests read both.
        jassert (error.isEmpty());

        std::vector<BuiltInSound> sounds;
        for (const auto& entry : entries)
            sounds.push_back ({ entry, resourceNamed (entry.file + ".state") });

        return sounds;
    }
}

const std::vector<BuiltInSound>& builtInSounds()
{
    // A function-local static is parsed on the first call and shared by every later caller, so
    // pointers into it stay valid for the life of the program.
    static const auto sounds = readBuiltInSounds();
    return sounds;
}

const BuiltInSound* findBuiltInSound (const juce::String& name)
{
    // The first match in table order wins, whether it matches by file name or by shown name.
    for (const auto& sound : builtInSounds())
        if (name.equalsIgnoreCase (sound.entry.file) || name.equalsIgnoreCase (sound.entry.name))
            return &sound;

    return nullptr;
}
