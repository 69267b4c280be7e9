/*
 * Parses the presets table line by line, taking each sound line together with the indented
 * description line that must follow it directly. It stops at the first malformed line and puts
 * that line's number, counted from 1, in error.
 */
#include "PresetTable.h"

std::vector<PresetEntry> readPresetTable (const juce::String& text, juce::String& error)
{
    std::vector<PresetEntry> presets;
    const auto lines = juce::StringArray::fromLines (text);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        // Blank lines and # lines are skipped only where a sound line is expected; the description
        // must be the very next line, so nothing may sit between the two.
        if (line.trim().isEmpty() || line.startsWith ("#"))
            continue;

        auto fail = [&] (const juce::String& what)
        {
            error = "line " + juce::String (i + 1) + ": " + what;
            return std::vector<PresetEntry>();
        };

        if (juce::CharacterFunctions::isWhitespace (line[0]))
            return fail ("a description without its sound");

        // Only spaces split the words: "P55 pad cutoff=0.4" gives edition P55, file pad and
        // settings {cutoff=0.4}.
        auto words = juce::StringArray::fromTokens (line, " ", "");
        words.removeEmptyStrings();
        if (words.size() < 2)
            return fail ("an edition and a file name are needed");

        const auto next = lines[i + 1];
        if (i + 1 >= lines.size() || ! juce::CharacterFunctions::isWhitespace (next[0]) || ! next.contains (":"))
            return fail ("the sound has no indented \"Name: description\" line after it");

        PresetEntry preset;
        preset.edition = words[0];
        preset.file = words[1];
        words.removeRange (0, 2);
        preset.settings = words;
        // Text before the first colon is the name and the rest is the description, so the
        // description may itself contain colons.
        preset.name = next.upToFirstOccurrenceOf (":", false, false).trim();
        preset.description = next.fromFirstOccurrenceOf (":", false, false).trim();
        presets.push_back (preset);
        // Steps past the description line just consumed.
        ++i;
    }

    // error is cleared on success, so a caller can test it alone.
    error.clear();
    return presets;
}
