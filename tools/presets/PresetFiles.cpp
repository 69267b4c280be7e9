// Makes the sounds that come with the synth into presets that plugin hosts
// list, from presets/presets.txt and the saved states beside it:
//
//   plimosynth-preset-files lv2 TABLE PRESETS EDITION PLUGIN_URI BUNDLE
//       writes BUNDLE/presets.ttl, one pset:Preset per sound holding its state
//       as JUCE's LV2 wrapper restores it, and lists them at the end of
//       BUNDLE/manifest.ttl (which JUCE writes anew whenever it links the plugin),
//       where it leaves out JUCE's preset for the synth's one unnamed program;
//   plimosynth-preset-files vst3 TABLE PRESETS EDITION CLASS_ID FOLDER
//       writes FOLDER/<name>.vstpreset for each sound, the state as the
//       plugin's component state, for the plugin whose processor class ID
//       (32 hexadecimal digits) is given.
//
// Only the edition's own sounds are written.

#include "PresetTable.h"

#include <iostream>

namespace
{
    const juce::String manifestMarker = "# The sounds that come with the synth, in presets.ttl.";

    int fail (const juce::String& message)
    {
        std::cerr << "plimosynth-preset-files: " << message << std::endl;
        return 1;
    }

    juce::String turtleString (const juce::String& text)
    {
        return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
    }

    juce::String presetUri (const juce::String& pluginUri, const PresetEntry& preset)
    {
        return pluginUri + "/presets/" + preset.file;
    }

    /** The manifest as JUCE's LV2 wrapper writes it, less the presets it makes
        of unnamed programs: hosts would list them as sounds without a name.
        The program itself stays (a host may still select it by its index). */
    juce::String withoutUnnamedPresets (const juce::String& manifest)
    {
        // JUCE writes one subject per block, the blocks apart by a blank line.
        juce::StringArray kept;
        for (auto rest = manifest; rest.isNotEmpty();)
        {
            const auto blockEnd = rest.indexOf ("\n\n");
            const auto block = blockEnd < 0 ? rest : rest.substring (0, blockEnd);
            rest = blockEnd < 0 ? juce::String() : rest.substring (blockEnd + 2);

            if (! (block.contains ("\ta pset:Preset ;") && block.contains ("\trdfs:label \"\" ;")))
                kept.add (block);
        }
        return kept.joinIntoString ("\n\n");
    }

    bool replaceWithText (const juce::File& file, const juce::String& text)
    {
        return file.replaceWithText (text, false, false, "\n");
    }

    int writeLv2 (const std::vector<PresetEntry>& presets, const std::vector<juce::MemoryBlock>& states,
                  const juce::String& pluginUri, const juce::File& bundle)
    {
        // The state property and its text are those of JUCE's LV2 wrapper.
        const auto stateProperty = pluginUri + ":StateString";
        juce::String presetsTurtle = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                                     "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                     "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                     "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                     "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                     "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                     "\n"
                                     "<" + stateProperty + ">\n"
                                     "\ta rdf:Property ;\n"
                                     "\trdfs:label \"saved state\" ;\n"
                                     "\trdfs:comment \"The plugin's whole saved state, as its LV2 wrapper stores it.\" ;\n"
                                     "\trdfs:range atom:String .\n";
        juce::String listing = manifestMarker + "\n";

        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto uri = "<" + presetUri (pluginUri, presets[i]) + ">";
            presetsTurtle << "\n" << uri << "\n"
                          << "\ta pset:Preset ;\n"
                          << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                          << "\trdfs:label " << turtleString (presets[i].name) << " ;\n"
                          << "\trdfs:comment " << turtleString (presets[i].description) << " ;\n"
                          << "\tstate:state [\n"
                          << "\t\t<" << stateProperty << "> " << turtleString (states[i].toBase64Encoding()) << "\n"
                          << "\t] .\n";
            listing << "\n" << uri << "\n"
                    << "\ta pset:Preset ;\n"
                    << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                    << "\trdfs:seeAlso <presets.ttl> .\n";
        }

        const auto manifest = bundle.getChildFile ("manifest.ttl");
        const auto written = manifest.loadFileAsString().upToFirstOccurrenceOf (manifestMarker, false, false).trimEnd();
        if (written.isEmpty())
            return fail ("no manifest.ttl in " + bundle.getFullPathName());

        if (! replaceWithText (bundle.getChildFile ("presets.ttl"), presetsTurtle)
            || ! replaceWithText (manifest, withoutUnnamedPresets (written) + "\n\n" + listing))
            return fail ("cannot write into " + bundle.getFullPathName());

        return 0;
    }

    /** A .vstpreset: the header with the class ID, the component state as its
        one chunk, and the list of chunks (Steinberg's preset file format). */
    juce::MemoryBlock vstPreset (const juce::String& classId, const juce::MemoryBlock& state)
    {
        constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
        juce::MemoryOutputStream out;
        out.write ("VST3", 4);
        out.writeInt (1);
        out.write (classId.toRawUTF8(), 32);
        out.writeInt64 (headerSize + (juce::int64) state.getSize());
        out.write (state.getData(), state.getSize());
        out.write ("List", 4);
        out.writeInt (1);
        out.write ("Comp", 4);
        out.writeInt64 (headerSize);
        out.writeInt64 ((juce::int64) state.getSize());
        return out.getMemoryBlock();
    }

    int writeVst3 (const std::vector<PresetEntry>& presets, const std::vector<juce::MemoryBlock>& states,
                   const juce::String& classId, const juce::File& folder)
    {
        if (classId.length() != 32 || ! classId.containsOnly ("0123456789ABCDEF"))
            return fail ("the class ID must be 32 hexadecimal digits, not " + classId.quoted());

        folder.deleteRecursively();
        if (! folder.createDirectory())
            return fail ("cannot make " + folder.getFullPathName());

        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto preset = vstPreset (classId, states[i]);
            if (! folder.getChildFile (presets[i].name + ".vstpreset").replaceWithData (preset.getData(), preset.getSize()))
                return fail ("cannot write into " + folder.getFullPathName());
        }

        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc != 7 || (juce::String (argv[1]) != "lv2" && juce::String (argv[1]) != "vst3"))
        return fail ("usage: plimosynth-preset-files lv2|vst3 TABLE PRESETS EDITION PLUGIN_URI|CLASS_ID BUNDLE|FOLDER");

    const juce::String format (argv[1]), edition (argv[4]), target (argv[5]);
    const juce::File table (argv[2]), presetFolder (argv[3]), output (argv[6]);

    juce::String error;
    std::vector<PresetEntry> presets;
    for (const auto& preset : readPresetTable (table.loadFileAsString(), error))
        if (preset.edition == edition)
            presets.push_back (preset);

    if (error.isNotEmpty())
        return fail (table.getFullPathName() + ", " + error);
    if (presets.empty())
        return fail ("no sounds of " + edition + " in " + table.getFullPathName());

    std::vector<juce::MemoryBlock> states;
    for (const auto& preset : presets)
    {
        const auto file = presetFolder.getChildFile (edition).getChildFile (preset.file + ".state");
        if (! file.loadFileAsData (states.emplace_back()) || states.back().isEmpty())
            return fail ("cannot read " + file.getFullPathName());
    }

    return format == "lv2" ? writeLv2 (presets, states, target, output) : writeVst3 (presets, states, target, output);
}
