// Scans each edition's VST3 bundle with JUCE's own plugin hosting, as a DAW
// would: instantiate it, play a note, and carry its state to a new instance.
// The same host is cross-built for Windows and run under Wine; there the
// plugins are named by PLIMOSYNTH55_VST3 and PLIMOSYNTH10_VST3 (JUCE's hosting
// on Windows loads the module file inside the bundle, Contents\x86_64-win).
// With --render BUNDLE OUT.wav it plays a fixed phrase and writes the sound,
// so that one platform's plugin can be compared with the other's. Each
// edition's .vstpreset files are loaded as a host's preset browser loads them.

#include "BuildPaths.h"
#include "PresetPhrase.h"
#include "PresetTable.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    /** The .vst3 bundle folder around a plugin binary (Contents/<arch>/<name>), or
        the plugin the environment names. */
    juce::String bundleOf (const char* binary, const char* environmentVariable)
    {
        if (const auto named = juce::SystemStats::getEnvironmentVariable (environmentVariable, {}); named.isNotEmpty())
            return named;

        return juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
    }

    juce::String bundle55() { return bundleOf (build_paths::plimosynth55Vst3, "PLIMOSYNTH55_VST3"); }
    juce::String bundle10() { return bundleOf (build_paths::plimosynth10Vst3, "PLIMOSYNTH10_VST3"); }

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& bundle)
    {
        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();

        juce::VST3PluginFormat vst3;
        juce::OwnedArray<juce::PluginDescription> found;
        vst3.findAllTypesForFile (found, bundle);
        if (found.isEmpty())
            return nullptr;

        juce::String error;
        auto instance = formats.createPluginInstance (*found[0], 44100.0, 512, error);
        if (error.isNotEmpty())
            std::cerr << "cannot load " << bundle << ": " << error << std::endl;
        return instance;
    }

    struct Playing
    {
        double energy = 0.0, differenceEnergy = 0.0;

        /** How bright the note is: the energy of its slope against its own. */
        double brightness() const { return differenceEnergy / energy; }
    };

    /** Plays a held note, block by block; each block goes to the listener. */
    Playing playANote (juce::AudioPluginInstance& plugin,
                       const std::function<void (const juce::AudioBuffer<float>&)>& listener = nullptr)
    {
        plugin.enableAllBuses();
        plugin.prepareToPlay (44100.0, 512);
        Playing played;
        float previous = 0.0f;

        for (int block = 0; block < 80; ++block)
        {
            juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), 512);
            buffer.clear();
            juce::MidiBuffer midi;
            if (block == 1)
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 127), 10);
            if (block == 60)
                midi.addEvent (juce::MidiMessage::noteOff (1, 57), 10);

            plugin.processBlock (buffer, midi);
            if (listener != nullptr)
                listener (buffer);

            for (int i = 0; i < 512; ++i)
            {
                const auto x = buffer.getSample (0, i);
                EXPECT_TRUE (std::isfinite (x));
                played.energy += (double) x * x;
                played.differenceEnergy += (double) (x - previous) * (x - previous);
                previous = x;
            }
        }

        plugin.releaseResources();
        return played;
    }

    /** Sets a parameter from its text, as a host's generic editor does. */
    void setFromText (juce::AudioPluginInstance& plugin, int index, const juce::String& text)
    {
        auto* parameter = plugin.getParameters()[index];
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }
}

TEST (Vst3Host, EachEditionLoadsPlaysANoteAndRoundTripsItsState)
{
    for (const auto& bundle : { bundle55(), bundle10() })
    {
        auto plugin = load (bundle);
        ASSERT_NE (plugin, nullptr) << bundle;
        // The forty come first; JUCE's VST3 wrapper adds the bypass and the
        // parameters that carry MIDI controllers and the pitch wheel.
        const auto& parameters = plugin->getParameters();
        ASSERT_GE (parameters.size(), 40) << bundle;
        EXPECT_EQ (parameters[0]->getName (100), "Attack");
        EXPECT_EQ (parameters[39]->getName (100), "filtFM");
        EXPECT_TRUE (plugin->acceptsMidi());
        EXPECT_GT (playANote (*plugin).energy, 1.0) << bundle;

        auto* cutoff = plugin->getParameters()[13];
        EXPECT_EQ (cutoff->getName (100), "Cutoff");
        cutoff->setValueNotifyingHost (0.75f);

        juce::MemoryBlock state;
        plugin->getStateInformation (state);

        auto second = load (bundle);
        ASSERT_NE (second, nullptr);
        second->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_FLOAT_EQ (second->getParameters()[13]->getValue(), 0.75f) << bundle;

        juce::MemoryBlock again;
        second->getStateInformation (again);
        EXPECT_EQ (again, state) << bundle;
    }
}

TEST (Vst3Host, EachBundleHoldsItsOwnEditionByItsSound)
{
    // The same filtered saw: plimosynth10's tone filter sits 0.05 times as high.
    double brightness[2] {};
    const juce::String bundles[] { bundle55(), bundle10() };

    for (int i = 0; i < 2; ++i)
    {
        auto plugin = load (bundles[i]);
        ASSERT_NE (plugin, nullptr) << bundles[i];
        setFromText (*plugin, 7, "13");
        setFromText (*plugin, 8, "0");
        setFromText (*plugin, 13, "0.1");
        EXPECT_EQ (plugin->getParameters()[7]->getText (plugin->getParameters()[7]->getValue(), 64), "13");
        brightness[i] = playANote (*plugin).brightness();
    }

    EXPECT_GT (brightness[0], 4.0 * brightness[1]) << brightness[0] << " against " << brightness[1];
}

namespace
{
    /** A folder named by the environment (under Wine), else the build's. */
    juce::File folderOf (const char* environmentVariable, const juce::File& built)
    {
        const auto named = juce::SystemStats::getEnvironmentVariable (environmentVariable, {});
        return named.isNotEmpty() ? juce::File (named) : built;
    }

    /** Loads a .vstpreset through the plugin's VST3 interface, as a host does. */
    bool loadPreset (juce::AudioPluginInstance& plugin, const juce::File& file)
    {
        struct Loader : public juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }

            juce::MemoryBlock data;
            bool loaded = false;
        } loader;

        if (! file.loadFileAsData (loader.data))
            return false;
        plugin.getExtensions (loader);
        return loader.loaded;
    }

    /** The first channel of the preset phrase, played in blocks as the renderer plays it. */
    std::vector<float> playPhrase (juce::AudioPluginInstance& plugin)
    {
        plugin.enableAllBuses();
        plugin.prepareToPlay (preset_phrase::sampleRate, preset_phrase::blockSize);
        std::vector<float> played;

        for (int start = 0; start < preset_phrase::length; start += preset_phrase::blockSize)
        {
            juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), preset_phrase::blockSize);
            buffer.clear();
            juce::MidiBuffer midi;
            for (const auto& event : preset_phrase::events())
                if (event.frame >= start && event.frame < start + preset_phrase::blockSize)
                    midi.addEvent (juce::MidiMessage (event.status, event.data1, event.data2), event.frame - start);

            plugin.processBlock (buffer, midi);
            played.insert (played.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + preset_phrase::blockSize);
        }

        plugin.releaseResources();
        return played;
    }

    /** What the saved state sounds like: through the renderer where there is
        one to run, else through the same plugin given the state as a host
        gives it back from a session (the plugin's component state, in JUCE's
        hosting's own wrapping). */
    std::vector<float> soundOfState (const juce::String& bundle, const juce::String& edition, const juce::File& state)
    {
        if (*build_paths::renderBinary != 0)
        {
            const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("plimosynth-vst3-presets");
            const auto sound = preset_phrase::renderFromState (build_paths::renderBinary, edition.toStdString(),
                                                               state.getFullPathName().toStdString(),
                                                               scratch.getFullPathName().toStdString());
            scratch.deleteRecursively();
            return sound;
        }

        auto plugin = load (bundle);
        juce::MemoryBlock bytes;
        if (plugin == nullptr || ! state.loadFileAsData (bytes))
            return {};

        juce::XmlElement session ("VST3PluginState");
        session.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (session, wrapped);
        plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        return playPhrase (*plugin);
    }
}

TEST (Vst3Host, EverySoundOfTheEditionIsAVstPresetThatSoundsAsItsSavedState)
{
    const auto presets = folderOf ("PLIMOSYNTH_PRESETS", juce::File (build_paths::sourceDir).getChildFile ("presets"));
    const auto vstPresets = folderOf ("PLIMOSYNTH_VST3_PRESETS", juce::File (build_paths::vst3Presets));

    juce::String error;
    const auto table = readPresetTable (presets.getChildFile ("presets.txt").loadFileAsString(), error);
    ASSERT_EQ (error, "");

    for (const auto& [edition, bundle] : { std::pair { juce::String ("plimosynth55"), bundle55() },
                                           std::pair { juce::String ("plimosynth10"), bundle10() } })
    {
        const auto folder = vstPresets.getChildFile (edition);
        int sounds = 0;
        for (const auto& entry : table)
        {
            if (entry.edition != edition)
                continue;
            ++sounds;

            auto plugin = load (bundle);
            ASSERT_NE (plugin, nullptr) << bundle;
            ASSERT_TRUE (loadPreset (*plugin, folder.getChildFile (entry.name + ".vstpreset"))) << entry.name;
            const auto played = playPhrase (*plugin);
            const auto expected = soundOfState (bundle, edition, presets.getChildFile (edition).getChildFile (entry.file + ".state"));
            ASSERT_FALSE (expected.empty()) << entry.file;
            EXPECT_EQ (preset_phrase::firstDifference (played, expected), -1) << entry.name << " differs from its saved state";
        }

        EXPECT_GT (sounds, 0) << edition;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"), sounds) << edition;
    }
}

// Ardour 7.3 hung loading a VST3 preset of the synth: it holds a lock while the
// plugin loads the state, and the plugin tells it of the new values from inside
// that load, where Ardour waits for the same lock. The call is JUCE's VST3
// wrapper's (setComponentState), made by every JUCE plugin, as a one-parameter
// JUCE plugin showed in the same Ardour. The README and the manual therefore
// steer Ardour 7.3 users to the LV2 plugin; should this test fail, the call has
// gone and that advice with it.
TEST (Vst3Host, APresetLoadTellsTheHostOfTheNewValuesFromInsideTheLoadAsEveryJuceVst3Does)
{
    const auto vstPresets = folderOf ("PLIMOSYNTH_VST3_PRESETS", juce::File (build_paths::vst3Presets));
    auto plugin = load (bundle55());
    ASSERT_NE (plugin, nullptr);

    struct CallsDuringTheLoad : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        // JUCE's hosting reports each restartComponent of the plugin as this change.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            calls += loading && details.programChanged && details.parameterInfoChanged ? 1 : 0;
        }

        bool loading = false;
        int calls = 0;
    } listener;

    plugin->addListener (&listener);
    listener.loading = true;
    ASSERT_TRUE (loadPreset (*plugin, vstPresets.getChildFile ("plimosynth55").getChildFile ("Glass Bell.vstpreset")));
    listener.loading = false;
    plugin->removeListener (&listener);

    EXPECT_EQ (listener.calls, 1) << "restartComponent calls from inside the load";
}

namespace
{
    /** Plays "FM3" through "Rozez Aruv" and writes it as a 32-bit float WAV. */
    int renderToFile (const juce::String& bundle, const juce::File& output)
    {
        auto plugin = load (bundle);
        if (plugin == nullptr)
            return 1;

        setFromText (*plugin, 7, "9");
        setFromText (*plugin, 8, "0");
        setFromText (*plugin, 13, "0.3");

        output.deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            output.createOutputStream().release(), 44100.0, (unsigned int) plugin->getTotalNumOutputChannels(), 32, {}, 0));
        if (writer == nullptr)
            return 1;

        playANote (*plugin, [&] (const juce::AudioBuffer<float>& block) { writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()); });
        return 0;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc == 4 && juce::String (argv[1]) == "--render")
        return renderToFile (argv[2], juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
