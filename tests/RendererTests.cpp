#include "BuildPaths.h"
#include "TestHelpers.h"

using namespace test_helpers;

namespace
{
    struct RunResult
    {
        int exitCode;
        juce::String output;
    };

    /** Runs the renderer; streams chooses what output is kept (both by default). */
    RunResult runRenderer (const juce::StringArray& args,
                           int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
    {
        juce::StringArray command { build_paths::renderBinary };
        command.addArray (args);

        juce::ChildProcess process;
        if (! process.start (command, streams))
            return { -1, "could not start" };

        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return { (int) process.getExitCode(), output };
    }

    class RendererTest : public testing::Test
    {
    protected:
        juce::File file (const char* name) const { return folder.getChildFile (name); }

        juce::File chordMidi()
        {
            auto midi = file ("chord.mid");
            writeMidiFile (midi, { { 0.0, noteOn (69, 127) }, { 0.0, noteOn (73, 127) }, { 0.5, noteOff (69) }, { 0.5, noteOff (73) } });
            return midi;
        }

        juce::File folder = juce::File::createTempFile ("plimosynth-render-test");

        void SetUp() override { folder.createDirectory(); }
        void TearDown() override { folder.deleteRecursively(); }
    };
}

TEST_F (RendererTest, RendersAMidiFileToAFloatWavOfWholeBlocks)
{
    const auto out = file ("out.wav");
    const auto result = runRenderer ({ "--midi", chordMidi().getFullPathName(), "--out", out.getFullPathName(),
                                       "--block", "100", "--tail", "0.25" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    // Last event at 22050 samples plus 11025 of tail, rounded up to blocks of 100.
    EXPECT_EQ (reader->lengthInSamples, 33100);

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GT (audio.getMagnitude (0, 0, 22050), 0.05f);
    EXPECT_EQ (audio.getMagnitude (0, 32000, 1100), 0.0f) << "the release has died away";
}

TEST_F (RendererTest, ListsTheFortyParametersWithTheirTexts)
{
    const auto result = runRenderer ({ "--list-params", "--set", "decay=2.5" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto lines = juce::StringArray::fromLines (result.output.trim());
    ASSERT_EQ (lines.size(), 40);
    EXPECT_TRUE (lines[0].startsWith ("attack\tAttack\t0.001..1\tdefault 0.002\tvalue 0.002\t0.002 sec"));
    EXPECT_TRUE (lines[3].contains ("value 2.5\t2.500 sec"));
    EXPECT_TRUE (lines[39].startsWith ("filtFM\tfiltFM"));
}

TEST_F (RendererTest, ListsWhatTheValuesOfTheThreeListsStandFor)
{
    const auto result = runRenderer ({ "--list-items" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto lines = juce::StringArray::fromLines (result.output.trim());
    ASSERT_EQ (lines.size(), 20 + 3 + 5);
    EXPECT_EQ (lines[14], "type\t14\tsin wave");
    EXPECT_EQ (lines[22], "filterType\t2\tnone");
    EXPECT_EQ (lines[27], "space\t4\t5thBelow");
}

TEST_F (RendererTest, SavedStateLoadsBackAndTheOtherEditionWarnsAndIgnoresIt)
{
    const auto state = file ("state.bin");
    ASSERT_EQ (runRenderer ({ "--set", "type=9", "--save-state", state.getFullPathName() }).exitCode, 0);

    const auto sameEdition = runRenderer ({ "--state", state.getFullPathName(), "--list-params" });
    EXPECT_EQ (sameEdition.exitCode, 0);
    EXPECT_TRUE (sameEdition.output.contains ("type\tType\t0..19\tdefault 14\tvalue 9\t9"));
    EXPECT_FALSE (sameEdition.output.contains ("warning"));

    const auto otherEdition = runRenderer ({ "--edition", "plimosynth10", "--state", state.getFullPathName(), "--list-params" });
    EXPECT_EQ (otherEdition.exitCode, 0);
    EXPECT_TRUE (otherEdition.output.contains ("warning: state file"));
    EXPECT_TRUE (otherEdition.output.contains ("value 14\t14"));
}

TEST_F (RendererTest, BadInputFailsWithOneLineAndLeavesNoOutputFile)
{
    const auto midi = chordMidi().getFullPathName();
    const auto out = file ("out.wav");
    const auto notMidi = file ("notes.txt");
    notMidi.replaceWithText ("these are not notes");

    const struct { const char* name; juce::StringArray args; const char* message; } cases[] {
        { "missing MIDI file", { "--midi", file ("absent.mid").getFullPathName(), "--out", out.getFullPathName() }, "cannot read MIDI file" },
        { "not a MIDI file", { "--midi", notMidi.getFullPathName(), "--out", out.getFullPathName() }, "is not a standard MIDI file" },
        { "unknown parameter", { "--midi", midi, "--out", out.getFullPathName(), "--set", "wobble=1" }, "unknown parameter" },
        { "value not a number", { "--midi", midi, "--out", out.getFullPathName(), "--set", "decay=long" }, "--set wants ID=NUMBER" },
        { "unwritable output", { "--midi", midi, "--out", "/nonexistent-folder/out.wav" }, "cannot write output file" },
        { "block too large", { "--midi", midi, "--out", out.getFullPathName(), "--block", "1000000" }, "--block wants" },
        { "rate too low", { "--midi", midi, "--out", out.getFullPathName(), "--rate", "10" }, "--rate wants" },
        { "three channels", { "--midi", midi, "--out", out.getFullPathName(), "--channels", "3" }, "--channels wants 1 or 2" },
        { "unknown edition", { "--midi", midi, "--out", out.getFullPathName(), "--edition", "plimosynth99" }, "unknown edition" },
    };

    for (const auto& c : cases)
    {
        const auto result = runRenderer (c.args);
        EXPECT_NE (result.exitCode, 0) << c.name;
        EXPECT_TRUE (result.output.contains (c.message)) << c.name << ": " << result.output;
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << c.name << ": " << result.output;
        EXPECT_FALSE (out.exists()) << c.name;
    }
}

// Offline, the console line of "PlimoSpace" is written for every upper key,
// in order, as the renderer always did; only real time may drop lines.
TEST_F (RendererTest, PlimoSpacePrintsOneLinePerUpperKeyInOrder)
{
    std::vector<std::pair<double, juce::MidiMessage>> events;
    std::string expected;
    for (int i = 0; i < 1000; ++i)
    {
        const auto key = 60 + i % 68;
        events.push_back ({ i * 0.002, noteOn (key) });
        events.push_back ({ i * 0.002 + 0.001, noteOff (key) });
        expected += "The midi note is " + std::to_string (key) + "\n";
    }
    const auto midi = file ("upper-keys.mid");
    writeMidiFile (midi, events);

    const auto result = runRenderer ({ "--midi", midi.getFullPathName(), "--out", file ("out.wav").getFullPathName(),
                                       "--set", "space=1" },
                                     juce::ChildProcess::wantStdOut);
    ASSERT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.output.toStdString(), expected);
}

TEST_F (RendererTest, ASineNoteRendersFiniteAtItsPitch)
{
    const auto midi = file ("a440.mid");
    writeMidiFile (midi, { { 0.0, noteOn (69, 127) }, { 1.0, noteOff (69) } });
    const auto out = file ("a440.wav");
    ASSERT_EQ (runRenderer ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--channels", "1" }).exitCode, 0);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);

    std::vector<float> samples (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    EXPECT_TRUE (allFinite (samples));

    std::vector<double> crossings;
    for (size_t i = 10000; i < 40000; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            crossings.push_back ((double) (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]));
    ASSERT_GT (crossings.size(), 100u);
    EXPECT_NEAR ((crossings.back() - crossings.front()) / (double) (crossings.size() - 1), 44100.0 / 440.0, 0.01);
}

TEST_F (RendererTest, MisuseIsToldOnStandardErrorWithTheUsageButHelpIsNot)
{
    const struct { juce::StringArray args; const char* message; } cases[] {
        { {}, "plimosynth-render: no arguments given" },
        { { "--bogus" }, "plimosynth-render: unknown option --bogus" },
        { { "--list-params", "--bogus", "1" }, "plimosynth-render: unknown option --bogus" },
        { { "--midi" }, "plimosynth-render: --midi needs a value" },
        { { "--list-params", "--set" }, "plimosynth-render: --set needs a value" },
        { { "stray" }, "plimosynth-render: unexpected argument \"stray\"" },
    };

    for (const auto& c : cases)
    {
        const auto errors = runRenderer (c.args, juce::ChildProcess::wantStdErr);
        const auto lines = juce::StringArray::fromLines (errors.output.trim());
        EXPECT_NE (errors.exitCode, 0) << c.message;
        EXPECT_EQ (lines[0], c.message);
        EXPECT_TRUE (lines[1].startsWith ("usage: plimosynth-render")) << errors.output;
        EXPECT_EQ (runRenderer (c.args, juce::ChildProcess::wantStdOut).output, "") << c.message;
    }

    const auto help = runRenderer ({ "--help" }, juce::ChildProcess::wantStdOut);
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("usage: plimosynth-render")) << help.output;
    EXPECT_EQ (runRenderer ({ "--help" }, juce::ChildProcess::wantStdErr).output, "");
}

TEST_F (RendererTest, EveryParameterGoesThroughSaveStateAndStateUnchanged)
{
    for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
    {
        auto processor = makeProcessor (*edition);
        const auto values = setEveryParameterAwayFromItsDefault (*processor);
        juce::MemoryBlock expected;
        processor->getStateInformation (expected);

        juce::StringArray args { "--edition", edition->name };
        for (int i = 0; i < (int) values.size(); ++i)
            args.addArray ({ "--set", dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[i])->paramID
                                          + "=" + juce::String (values[(size_t) i], 9) });

        const auto saved = file ("saved.bin"), resaved = file ("resaved.bin");
        args.addArray ({ "--save-state", saved.getFullPathName() });
        ASSERT_EQ (runRenderer (args).exitCode, 0);
        ASSERT_EQ (runRenderer ({ "--edition", edition->name, "--state", saved.getFullPathName(),
                                  "--save-state", resaved.getFullPathName() }).exitCode, 0);

        juce::MemoryBlock first, second;
        saved.loadFileAsData (first);
        resaved.loadFileAsData (second);
        EXPECT_EQ (first, expected) << edition->name << ": --set gives what the parameters hold";
        EXPECT_EQ (second, expected) << edition->name << ": --state loads all forty";
    }
}
