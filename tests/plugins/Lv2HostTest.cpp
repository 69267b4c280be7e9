// Loads each edition's LV2 bundle in a small lilv host, as a DAW would: it
// plays notes, sets parameters with patch:Set, reads back the values the
// plugin reports, carries the plugin's state to a second instance, and
// applies each of the bundle's presets.

#include "BuildPaths.h"
#include "PresetPhrase.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Besides naming the plugin, each URI prefixes its parameters' URIs (see parameterUri), and
    // its last path segment names the edition's folder of sounds in the preset test.
    constexpr const char* plimosynth55 = "https://plimosynth.org/plugins/plimosynth55";
    constexpr const char* plimosynth10 = "https://plimosynth.org/plugins/plimosynth10";
    // These match preset_phrase's sampleRate and blockSize, so playPhrase here cuts the phrase
    // into the same 512-frame blocks as the other hosts.
    constexpr double sampleRate = 44100.0;
    constexpr int32_t blockSize = 512;

    // Hands out URIDs in the order URIs are first asked for, starting at 1 because LV2 reserves 0
    // as no URID; unmap reverses this by indexing uris with id - 1.
    class UridMap
    {
    public:
        LV2_URID map (const char* uri)
        {
            // emplace leaves an existing entry untouched, so a URI mapped before keeps its first
            // id and the candidate size() + 1 is used only when inserted. Example: the first URI
            // gets 1, the second 2, and mapping the first again still gives 1.
            const auto [it, inserted] = ids.emplace (uri, (LV2_URID) (ids.size() + 1));
            if (inserted)
                uris.push_back (it->first);
            return it->second;
        }

        // Returns nullptr for 0 or for any id never handed out, instead of indexing past the end
        // of uris.
        const char* unmap (LV2_URID id) const { return id > 0 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

        // Both features carry this as their handle, so a copy of a UridMap would still call back
        // into the original. The captureless lambdas convert to the plain C function pointers the
        // LV2 structs hold.
        LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
        LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

    private:
        // ids and uris grow together, so uris.size() is always the largest id handed out so far.
        std::map<std::string, LV2_URID> ids;
        std::vector<std::string> uris;
    };

    // frame is an offset into the block being run, not into the whole performance; playPhrase
    // subtracts each block's start before building these.
    struct MidiEvent
    {
        int64_t frame;
        uint8_t status, data1, data2;
    };

    /** One plugin instance in a world of its own, with every port connected. */
    class Lv2Plugin
    {
    public:
        // Each instance loads a world of its own, so two plugins in one test, such as source and
        // target, share no lilv state. If the plugin is not found or will not instantiate, the
        // constructor returns early with instance null: loaded() is false and the destructor frees
        // only the world.
        explicit Lv2Plugin (const char* pluginUri)
            : uri (pluginUri)
        {
            lilv_world_load_all (world);
            LilvNode* node = lilv_new_uri (world, pluginUri);
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
            lilv_node_free (node);

            if (plugin == nullptr)
                return;

            // Minimum block length 1, maximum and nominal both blockSize, and the sample rate as a
            // float; the entry of zeros ends the list.
            const LV2_Options_Option options[] {
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &minBlock },
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
                { LV2_OPTIONS_INSTANCE, 0, urids.map ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), urids.map (LV2_ATOM__Float), &rate },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
            };

            LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
            LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
            LV2_Feature optionsFeature { LV2_OPTIONS__options, (void*) options };
            // This feature carries no data; listing it tells the plugin that every block stays
            // within the minimum and maximum given in the options.
            LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
            // The list ends with nullptr, as lilv_plugin_instantiate requires.
            const LV2_Feature* featureList[] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

            instance = lilv_plugin_instantiate (plugin, sampleRate, featureList);
            if (instance == nullptr)
                return;

            // Ports are connected before activation, so the plugin's first run already finds every
            // buffer. The forge is initialised here because it needs the URID map.
            connectPorts();
            lv2_atom_forge_init (&forge, &urids.mapFeature);
            lilv_instance_activate (instance);
        }

        // The instance is deactivated before it is freed, and the world goes last because the
        // plugin description belongs to it.
        ~Lv2Plugin()
        {
            if (instance != nullptr)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }
            lilv_world_free (world);
        }

        // The other methods assume a loaded instance; every test asserts this first.
        bool loaded() const { return instance != nullptr; }

        /** The URI of a parameter, from its identifier. */
        std::string parameterUri (const std::string& id) const { return uri + ":" + id; }

        /** Every parameter the plugin declares writable, with its default. */
        std::map<std::string, float> declaredDefaults()
        {
            // Parameters are the objects of patch:writable on the plugin's URI. Only those with an
            // lv2:default enter the map, keyed by the parameter's full URI, not its short id.
            std::map<std::string, float> defaults;
            LilvNode* subject = lilv_new_uri (world, uri.c_str());
            LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
            LilvNode* defaultPredicate = lilv_new_uri (world, LV2_CORE__default);

            LilvNodes* parameters = lilv_world_find_nodes (world, subject, writable, nullptr);
            LILV_FOREACH (nodes, i, parameters)
            {
                const LilvNode* parameter = lilv_nodes_get (parameters, i);
                // lilv_world_get returns a new node that the caller owns, hence the free inside
                // the branch.
                if (LilvNode* value = lilv_world_get (world, parameter, defaultPredicate, nullptr))
                {
                    defaults[lilv_node_as_uri (parameter)] = lilv_node_as_float (value);
                    lilv_node_free (value);
                }
            }

            lilv_nodes_free (parameters);
            lilv_node_free (defaultPredicate);
            lilv_node_free (writable);
            lilv_node_free (subject);
            return defaults;
        }

        /** Runs one block with the given notes and parameter changes; returns
            the left channel. The values the plugin reports go into reported. */
        std::vector<float> run (const std::vector<MidiEvent>& midi = {}, const std::map<std::string, float>& changes = {})
        {
            // The forge writes eventsIn again from its start on every call, so events sent in
            // earlier blocks are not repeated.
            lv2_atom_forge_set_buffer (&forge, eventsIn.data(), eventsIn.size());
            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);

            // Every parameter change goes at frame 0, ahead of the notes, keeping the sequence in
            // time order. Example: {"cutoff", 0.42} becomes a patch:Set whose property is the
            // plugin URI plus ":cutoff" and whose value is the Float 0.42.
            for (const auto& [id, value] : changes)
            {
                lv2_atom_forge_frame_time (&forge, 0);
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, urids.map (parameterUri (id).c_str()));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &object);
            }

            // Each note becomes a 3-byte MIDI atom at its frame; the forge writes them in the
            // order given, so callers must pass them sorted by frame.
            for (const auto& event : midi)
            {
                const uint8_t bytes[] { event.status, event.data1, event.data2 };
                lv2_atom_forge_frame_time (&forge, event.frame);
                lv2_atom_forge_atom (&forge, 3, urids.map (LV2_MIDI__MidiEvent));
                lv2_atom_forge_write (&forge, bytes, 3);
            }

            lv2_atom_forge_pop (&forge, &sequence);

            // Before each run the output port is offered as a Chunk as large as the buffer minus
            // the atom header, which is how an LV2 host gives a plugin room for its own sequence.
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (eventsOut.data());
            out->atom.size = (uint32_t) (eventsOut.size() - sizeof (LV2_Atom));
            out->atom.type = urids.map (LV2_ATOM__Chunk);

            lilv_instance_run (instance, blockSize);
            // reported is not cleared here, so values from earlier blocks stay and a new report
            // overwrites only its own parameter.
            readReports (*out);
            // Returns a copy of left, the buffer of the first audio port; right is written but
            // never returned.
            return left;
        }

        /** Saves the plugin's state, as a host does into its session. */
        LilvState* saveState()
        {
            // Only the URID map is passed, and no directories are given; the flags mark the state
            // as plain, portable data.
            LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
            const LV2_Feature* featureList[] { &mapFeature, nullptr };
            return lilv_state_new_from_instance (plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, featureList);
        }

        // The caller keeps ownership of state; the state test frees it through a unique_ptr.
        void restoreState (const LilvState* state)
        {
            LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
            const LV2_Feature* featureList[] { &mapFeature, nullptr };
            lilv_state_restore (state, instance, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, featureList);
        }

        struct Preset
        {
            std::string uri, label, comment;
        };

        /** The presets the world knows for the plugin, with their names and descriptions. */
        std::vector<Preset> presets()
        {
            std::vector<Preset> found;
            // Presets are the plugin's related resources of class pset:Preset. Each one is loaded
            // into the world before its rdfs:label and rdfs:comment are queried.
            LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
            LilvNode* label = lilv_new_uri (world, LILV_NS_RDFS "label");
            LilvNode* comment = lilv_new_uri (world, LILV_NS_RDFS "comment");
            LilvNodes* related = lilv_plugin_get_related (plugin, presetClass);

            LILV_FOREACH (nodes, i, related)
            {
                const LilvNode* preset = lilv_nodes_get (related, i);
                lilv_world_load_resource (world, preset);
                auto text = [this, preset] (const LilvNode* predicate)
                {
                    LilvNode* value = lilv_world_get (world, preset, predicate, nullptr);
                    // A missing label or comment gives an empty string, which the tests treat as a
                    // failure.
                    std::string result = value != nullptr ? lilv_node_as_string (value) : "";
                    lilv_node_free (value);
                    return result;
                };
                found.push_back ({ lilv_node_as_uri (preset), text (label), text (comment) });
            }

            lilv_nodes_free (related);
            lilv_node_free (comment);
            lilv_node_free (label);
            lilv_node_free (presetClass);
            return found;
        }

        /** Applies a preset through the plugin's state interface, as a host's preset menu does. */
        bool applyPreset (const std::string& presetUri)
        {
            // Builds a state from the preset's loaded resource and restores it into this instance;
            // it returns false only when lilv cannot build that state.
            LilvNode* node = lilv_new_uri (world, presetUri.c_str());
            lilv_world_load_resource (world, node);
            LilvState* state = lilv_state_new_from_world (world, &urids.mapFeature, node);
            lilv_node_free (node);
            if (state == nullptr)
                return false;
            restoreState (state);
            lilv_state_free (state);
            return true;
        }

        /** Plays the preset phrase and returns its first channel. */
        std::vector<float> playPhrase()
        {
            // Each block takes the events whose frame lies in [start, start + blockSize), made
            // relative to start. Example: the event at 2940 falls in the block starting at 2560 (5
            // × 512), at offset 380. The 88200 frames take 173 blocks (88576 frames), and
            // firstDifference compares only the first 88200.
            std::vector<float> played;
            const auto& events = preset_phrase::events();
            for (int start = 0; start < preset_phrase::length; start += blockSize)
            {
                std::vector<MidiEvent> midi;
                for (const auto& event : events)
                    if (event.frame >= start && event.frame < start + blockSize)
                        midi.push_back ({ event.frame - start, event.status, event.data1, event.data2 });
                const auto block = run (midi);
                played.insert (played.end(), block.begin(), block.end());
            }
            return played;
        }

        // lilv_node_as_uri returns the node's whole text, scheme included, so the test compares
        // the full mailto: URI.
        std::string authorEmail() const
        {
            LilvNode* email = lilv_plugin_get_author_email (plugin);
            std::string result = email != nullptr ? lilv_node_as_uri (email) : "";
            lilv_node_free (email);
            return result;
        }

        // Keyed by each parameter's full URI, as unmap returns it for the patch:property URID.
        std::map<std::string, float> reported;

    private:
        // The first audio port gets left and every later one right. Atom ports are split by
        // whether they are inputs. The port with symbol "enabled" reads 1.0, and every other port
        // uses slot i % 64 of spareControls, so two ports 64 indices apart would share a value.
        void connectPorts()
        {
            LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
            LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
            LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
            int audioOutputs = 0;

            for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
            {
                const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
                const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

                if (lilv_port_is_a (plugin, port, audioClass))
                    lilv_instance_connect_port (instance, i, audioOutputs++ == 0 ? left.data() : right.data());
                else if (lilv_port_is_a (plugin, port, atomClass))
                    lilv_instance_connect_port (instance, i, lilv_port_is_a (plugin, port, inputClass) ? eventsIn.data() : eventsOut.data());
                else if (symbol == "enabled")
                    lilv_instance_connect_port (instance, i, &enabled);
                else
                    lilv_instance_connect_port (instance, i, &spareControls[i % spareControls.size()]);
            }

            lilv_node_free (audioClass);
            lilv_node_free (atomClass);
            lilv_node_free (inputClass);
        }

        // Only patch:Set objects with a URID property and a Float value are recorded; anything
        // else the plugin writes is skipped.
        void readReports (const LV2_Atom_Sequence& out)
        {
            LV2_ATOM_SEQUENCE_FOREACH (&out, event)
            {
                if (event->body.type != urids.map (LV2_ATOM__Object))
                    continue;

                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                if (object->body.otype != urids.map (LV2_PATCH__Set))
                    continue;

                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                // The key and pointer pairs end with 0; a key the object lacks leaves its pointer
                // null, hence the checks below.
                lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);

                if (property != nullptr && value != nullptr && property->type == urids.map (LV2_ATOM__URID)
                    && value->type == urids.map (LV2_ATOM__Float))
                    reported[urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)]
                        = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            }
        }

        std::string uri;
        // Created in its member initialiser, so the world exists even when the constructor returns
        // early, and the destructor always frees it.
        LilvWorld* world = lilv_world_new();
        const LilvPlugin* plugin = nullptr;
        LilvInstance* instance = nullptr;
        UridMap urids;
        LV2_Atom_Forge forge {};
        int32_t minBlock = 1, maxBlock = blockSize;
        float rate = (float) sampleRate;
        std::vector<float> left = std::vector<float> (blockSize), right = std::vector<float> (blockSize);
        // 16384 bytes for each event buffer; all of a block's messages, in either direction, must
        // fit in this space.
        std::vector<uint8_t> eventsIn = std::vector<uint8_t> (16384), eventsOut = std::vector<uint8_t> (16384);
        float enabled = 1.0f;
        std::vector<float> spareControls = std::vector<float> (64, 0.0f);
    };

    // Shown in failure messages so that a plugin not found can be traced to the search path;
    // "unset" when the variable is absent.
    std::string lv2Path()
    {
        const auto* path = std::getenv ("LV2_PATH");
        return path != nullptr ? path : "unset";
    }

    /** Plays a held note for about a second. */
    struct Playing
    {
        bool finite = true;
        double energy = 0.0, differenceEnergy = 0.0;

        /** How bright the note is: the energy of its slope against its own. */
        double brightness() const { return differenceEnergy / energy; }
    };

    // The sizes must match first, so an extra reported parameter is not missed. The tolerance is
    // 1e-6 plus 1e-6 of the value: for 3.5 that is 4.5e-6.
    void expectSameValues (const std::map<std::string, float>& reported, const std::map<std::string, float>& expected,
                           const std::string& when)
    {
        ASSERT_EQ (reported.size(), expected.size()) << when;
        for (const auto& [parameter, value] : expected)
        {
            ASSERT_EQ (reported.count (parameter), 1u) << parameter << " " << when;
            // at is used only after count confirmed the key, so it does not throw.
            EXPECT_NEAR (reported.at (parameter), value, 1.0e-6f + std::abs (value) * 1.0e-6f) << parameter << " " << when;
        }
    }

    // 86 blocks of 512 are 44032 frames, about a second. The note starts at frame 10 of block 1
    // (frame 522) and ends at frame 10 of block 60 (frame 30730). Settings go in block 0, so they
    // hold before the note starts. previous carries across blocks, so the slope stays continuous
    // at block edges.
    Playing playANote (Lv2Plugin& plugin, const std::map<std::string, float>& settings = {})
    {
        Playing result;
        float previous = 0.0f;

        for (int block = 0; block < 86; ++block)
        {
            std::vector<MidiEvent> midi;
            if (block == 1)
                midi.push_back ({ 10, 0x90, 57, 127 });
            if (block == 60)
                midi.push_back ({ 10, 0x80, 57, 0 });

            for (const auto x : plugin.run (midi, block == 0 ? settings : std::map<std::string, float>{}))
            {
                result.finite = result.finite && std::isfinite (x);
                result.energy += (double) x * x;
                result.differenceEnergy += (double) (x - previous) * (x - previous);
                previous = x;
            }
        }

        return result;
    }
}

TEST (Lv2Host, EachEditionLoadsAndPlaysANote)
{
    for (const auto* uri : { plimosynth55, plimosynth10 })
    {
        Lv2Plugin plugin (uri);
        ASSERT_TRUE (plugin.loaded()) << uri << " (LV2_PATH " << lv2Path() << ")";
        const auto played = playANote (plugin);
        EXPECT_TRUE (played.finite) << uri;
        EXPECT_GT (played.energy, 1.0) << uri;
    }
}

// Brightness, slope energy over energy, grows with high frequencies; with the filter set the same
// way, the 55 edition must come out more than four times brighter.
TEST (Lv2Host, EachBundleHoldsItsOwnEditionByItsSound)
{
    // The same filtered saw: plimosynth10's tone filter sits 0.05 times as high.
    const std::map<std::string, float> filteredSaw { { "type", 13.0f }, { "filterType", 0.0f }, { "cutoff", 0.1f } };

    Lv2Plugin bright (plimosynth55), dark (plimosynth10);
    ASSERT_TRUE (bright.loaded() && dark.loaded()) << "LV2_PATH " << lv2Path();
    const auto brightness55 = playANote (bright, filteredSaw).brightness();
    const auto brightness10 = playANote (dark, filteredSaw).brightness();
    EXPECT_GT (brightness55, 4.0 * brightness10) << brightness55 << " against " << brightness10;
}

TEST (Lv2Host, ThePluginReportsEveryValueAfterLoadingAndAfterAStateRestore)
{
    for (const auto* uri : { plimosynth55, plimosynth10 })
    {
        Lv2Plugin source (uri);
        ASSERT_TRUE (source.loaded()) << uri << " (LV2_PATH " << lv2Path() << ")";
        const auto defaults = source.declaredDefaults();
        ASSERT_EQ (defaults.size(), 40u) << uri;

        // Reports only come out through run's output port, so one block must run before the
        // defaults can be checked.
        source.run();
        expectSameValues (source.reported, defaults, std::string (uri) + " after loading");

        // The three changes go in one block as patch:Set messages before the state is saved.
        source.run ({}, { { "cutoff", 0.42f }, { "decay", 3.5f }, { "type", 9.0f } });
        std::unique_ptr<LilvState, decltype (&lilv_state_free)> state (source.saveState(), lilv_state_free);
        ASSERT_NE (state, nullptr) << uri;

        Lv2Plugin target (uri);
        ASSERT_TRUE (target.loaded());
        target.run();
        // Clearing drops the defaults reported by the first run, so only reports made after the
        // restore are compared.
        target.reported.clear();
        target.restoreState (state.get());
        target.run();

        auto expected = defaults;
        // Defaults are keyed by full URI, so the overrides use parameterUri to land on the same
        // keys.
        expected[target.parameterUri ("cutoff")] = 0.42f;
        expected[target.parameterUri ("decay")] = 3.5f;
        expected[target.parameterUri ("type")] = 9.0f;
        expectSameValues (target.reported, expected, std::string (uri) + " after a state restore");
    }
}

TEST (Lv2Host, TheBundleGivesTheMakersAddressAsAMailtoUri)
{
    for (const auto* uri : { plimosynth55, plimosynth10 })
    {
        Lv2Plugin plugin (uri);
        ASSERT_TRUE (plugin.loaded()) << uri << " (LV2_PATH " << lv2Path() << ")";
        // Both editions must give the same address, compared as a full mailto: URI.
        EXPECT_EQ (plugin.authorEmail(), "mailto:plimosynth@plimosynth.org") << uri;
    }
}

// JUCE's wrapper lists each program as a preset, the synth's one unnamed
// program too, which hosts showed first, as a sound without a name.
TEST (Lv2Host, ListsOnlyTheSoundsAsPresetsAndNoneWithoutAName)
{
    for (const auto* uri : { plimosynth55, plimosynth10 })
    {
        Lv2Plugin lister (uri);
        ASSERT_TRUE (lister.loaded()) << uri << " (LV2_PATH " << lv2Path() << ")";
        ASSERT_FALSE (lister.presets().empty()) << uri;

        for (const auto& preset : lister.presets())
        {
            EXPECT_FALSE (preset.label.empty()) << preset.uri;
            // A URI containing "/presets/" marks one of the sounds; any other entry, such as a
            // program from the wrapper, fails here.
            EXPECT_NE (preset.uri.find ("/presets/"), std::string::npos) << preset.uri << " is not one of the sounds";
        }
    }
}

TEST (Lv2Host, EverySoundOfTheEditionIsAPresetWithItsNameAndDescriptionAndSoundsAsItsSavedState)
{
    const std::filesystem::path sounds = std::filesystem::path (build_paths::sourceDir) / "presets";
    // The process id makes the scratch folder differ between concurrent runs.
    const auto scratch = std::filesystem::temp_directory_path() / ("plimosynth-lv2-presets-" + std::to_string (::getpid()));

    for (const auto* uri : { plimosynth55, plimosynth10 })
    {
        // The edition is the segment after the URI's last '/', e.g. "plimosynth55".
        const std::string edition = std::string (uri).substr (std::string (uri).rfind ('/') + 1);
        Lv2Plugin lister (uri);
        ASSERT_TRUE (lister.loaded()) << uri << " (LV2_PATH " << lv2Path() << ")";

        std::vector<Lv2Plugin::Preset> presets;
        for (const auto& preset : lister.presets())
            if (preset.uri.find ("/presets/") != std::string::npos)
                presets.push_back (preset);

        // Counts every entry in the edition's folder, so the count matches only when the folder
        // holds nothing but one file per sound.
        const auto files = std::distance (std::filesystem::directory_iterator (sounds / edition), std::filesystem::directory_iterator());
        EXPECT_EQ ((long) presets.size(), (long) files) << uri << ": a preset for every sound of the edition";

        for (const auto& preset : presets)
        {
            // Each sound's state file is named by the last segment of its preset URI plus
            // ".state".
            const auto state = sounds / edition / (preset.uri.substr (preset.uri.rfind ('/') + 1) + ".state");
            EXPECT_TRUE (std::filesystem::exists (state)) << preset.uri;
            EXPECT_FALSE (preset.label.empty()) << preset.uri;
            EXPECT_GT (preset.comment.size(), 40u) << preset.uri << " has no description";

            // A fresh instance for each preset, so nothing from an earlier preset or the lister
            // carries over.
            Lv2Plugin plugin (uri);
            ASSERT_TRUE (plugin.applyPreset (preset.uri)) << preset.uri;
            const auto played = plugin.playPhrase();
            const auto rendered = preset_phrase::renderFromState (build_paths::renderBinary, edition, state, scratch);
            ASSERT_FALSE (rendered.empty()) << "the renderer did not render " << state;
            // -1 means the first 88200 frames match bit for bit; otherwise it gives the first
            // frame that differs.
            EXPECT_EQ (preset_phrase::firstDifference (played, rendered), -1) << preset.label << " differs from its saved state";
        }
    }

    // Removed once, after both editions; a failed ASSERT returns from the test earlier and leaves
    // the folder behind.
    std::filesystem::remove_all (scratch);
}
