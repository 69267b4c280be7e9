// Loads each edition's LV2 bundle in a small lilv host, as a DAW would, and
// plays a note through it.

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
    class UridMap
    {
    public:
        LV2_URID map (const char* uri)
        {
            const auto [it, inserted] = ids.emplace (uri, (LV2_URID) (ids.size() + 1));
            return it->second;
        }

        static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri)
        {
            return static_cast<UridMap*> (handle)->map (uri);
        }

        LV2_URID_Map feature { this, mapCallback };

    private:
        std::map<std::string, LV2_URID> ids;
    };

    struct RenderResult
    {
        bool instantiated = false;
        double energy = 0.0;
        bool finite = true;
    };

    RenderResult playANote (const char* pluginUri)
    {
        constexpr double sampleRate = 44100.0;
        constexpr int32_t blockSize = 512;

        RenderResult result;
        LilvWorld* world = lilv_world_new();
        lilv_world_load_all (world);

        LilvNode* uri = lilv_new_uri (world, pluginUri);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);

        if (plugin != nullptr)
        {
            UridMap urids;
            const auto atomInt = urids.map (LV2_ATOM__Int);
            const auto atomFloat = urids.map (LV2_ATOM__Float);
            int32_t minBlock = 1, maxBlock = blockSize, nominalBlock = blockSize;
            float rate = (float) sampleRate;

            const LV2_Options_Option options[] {
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlock },
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlock },
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &nominalBlock },
                { LV2_OPTIONS_INSTANCE, 0, urids.map ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), atomFloat, &rate },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
            };

            LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
            LV2_Feature optionsFeature { LV2_OPTIONS__options, (void*) options };
            LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
            const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

            if (LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRate, features))
            {
                result.instantiated = true;

                std::vector<float> left (blockSize), right (blockSize);
                std::vector<uint8_t> eventsIn (8192), eventsOut (8192);
                float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
                std::vector<float> spareControls (64, 0.0f);

                const auto numPorts = lilv_plugin_get_num_ports (plugin);
                LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
                LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
                LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
                int audioOutputs = 0;

                for (uint32_t i = 0; i < numPorts; ++i)
                {
                    const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
                    const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

                    if (lilv_port_is_a (plugin, port, audioClass))
                        lilv_instance_connect_port (instance, i, audioOutputs++ == 0 ? left.data() : right.data());
                    else if (lilv_port_is_a (plugin, port, atomClass))
                        lilv_instance_connect_port (instance, i, lilv_port_is_a (plugin, port, inputClass) ? eventsIn.data() : eventsOut.data());
                    else if (symbol == "latency")
                        lilv_instance_connect_port (instance, i, &latency);
                    else if (symbol == "freeWheeling")
                        lilv_instance_connect_port (instance, i, &freeWheeling);
                    else if (symbol == "enabled")
                        lilv_instance_connect_port (instance, i, &enabled);
                    else
                        lilv_instance_connect_port (instance, i, &spareControls[i % spareControls.size()]);
                }

                lilv_instance_activate (instance);

                const auto chunkType = urids.map (LV2_ATOM__Chunk);
                const auto midiEvent = urids.map (LV2_MIDI__MidiEvent);
                LV2_Atom_Forge forge;
                lv2_atom_forge_init (&forge, &urids.feature);

                for (int block = 0; block < 86; ++block)
                {
                    lv2_atom_forge_set_buffer (&forge, eventsIn.data(), eventsIn.size());
                    LV2_Atom_Forge_Frame frame;
                    lv2_atom_forge_sequence_head (&forge, &frame, 0);

                    auto sendMidi = [&] (uint8_t status, uint8_t note, uint8_t velocity)
                    {
                        const uint8_t bytes[] { status, note, velocity };
                        lv2_atom_forge_frame_time (&forge, 10);
                        lv2_atom_forge_atom (&forge, 3, midiEvent);
                        lv2_atom_forge_write (&forge, bytes, 3);
                    };

                    if (block == 1)
                        sendMidi (0x90, 69, 127);
                    if (block == 40)
                        sendMidi (0x80, 69, 0);

                    lv2_atom_forge_pop (&forge, &frame);

                    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (eventsOut.data());
                    out->atom.size = (uint32_t) (eventsOut.size() - sizeof (LV2_Atom));
                    out->atom.type = chunkType;

                    lilv_instance_run (instance, blockSize);

                    for (int i = 0; i < blockSize; ++i)
                    {
                        result.finite = result.finite && std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]);
                        result.energy += (double) left[(size_t) i] * left[(size_t) i];
                    }
                }

                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
                lilv_node_free (audioClass);
                lilv_node_free (atomClass);
                lilv_node_free (inputClass);
            }
        }

        lilv_node_free (uri);
        lilv_world_free (world);
        return result;
    }
}

TEST (Lv2Host, EachEditionLoadsAndPlaysANote)
{
    for (const auto* uri : { "https://plimosynth.org/plugins/plimosynth55", "https://plimosynth.org/plugins/plimosynth10" })
    {
        const auto result = playANote (uri);
        ASSERT_TRUE (result.instantiated) << uri << " (LV2_PATH " << (std::getenv ("LV2_PATH") ? std::getenv ("LV2_PATH") : "unset") << ")";
        EXPECT_TRUE (result.finite) << uri;
        EXPECT_GT (result.energy, 1.0) << uri;
    }
}
