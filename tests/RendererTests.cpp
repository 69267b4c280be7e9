/*
 * Runs the command-line renderer as a child process and checks what it produces: WAV files,
 * listings of parameters, list items and presets, state files, help text and one-line error
 * messages. runRenderer puts the built binary's path ahead of the given arguments, starts it, and
 * returns the exit code with whichever output streams were asked for. Each test inspects that
 * result or the files the run left in a per-test temporary folder. RendererTest creates that
 * folder in SetUp and deletes it with all its contents in TearDown, so files such as out.wav never
 * carry over from one test to the next.
 */
#include "BuildPaths.h"
#include "PresetHelpers.h"
#include "TestHelpers.h"

using namespace test_helpers;

namespace
{
    // An exit code of -1 with the text "could not start" marks a child that never ran; any other
    // value is what the renderer returned.
    struct RunResult
    {
        int exitCode;
        juce::String output;
    };

    /** Runs the renderer; streams chooses what output is kept (both by default). */
    RunResult runRenderer (const juce::StringArray& args,
                           int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
    {
        // The binary's path goes first, so the given args reach the renderer as its options in the
        // same order.
        juce::StringArray command { build_paths::renderBinary };
        command.addArray (args);

        juce::ChildProcess process;
        if (! process.start (command, streams))
            return { -1, "could not start" };

        // Output is collected first; the wait is capped at 60000 ms so a renderer that never exits
        // cannot stall the whole test run.
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return { (int) process.getExitCode(), output };
    }

    class RendererTest : public testing::Test
    {
    protected:
        // Resolves a plain file name inside this test's own folder.
        juce::File file (const char* name) const { return folder.getChildFile (name); }

        juce::File chordMidi()
        {
            auto midi = file ("chord.mid");
            // Notes 69 and 73 start together at 0 s and stop at 0.5 s; at 44100 Hz the last event
            // lands on sample 22050, which the length check below builds on.
            writeMidiFile (midi, { { 0.0, noteOn (69, 127) }, { 0.0, noteOn (73, 127) }, { 0.5, noteOff (69) }, { 0.5, noteOff (73) } });
            return midi;
        }

        // createTempFile only picks a fresh, unused name; SetUp turns that name into a directory.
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
    // No --rate or --channels option is given, so these checks fix the renderer's defaults: 44100
    // Hz, two channels, 32-bit float.
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    // Last event at 22050 samples plus 11025 of tail, rounded up to blocks of 100.
    EXPECT_EQ (reader->lengthInSamples, 33100);

    // Length worked out: 22050 + 11025 = 33075 samples, and the next multiple of 100 is 33100.
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // The first 22050 samples cover the held chord, so they must carry sound. The span from 32000
    // to 33100 is the end of the file, more than 0.2 s after the note-offs, and it must be exactly
    // silent.
    EXPECT_GT (audio.getMagnitude (0, 0, 22050), 0.05f);
    EXPECT_EQ (audio.getMagnitude (0, 32000, 1100), 0.0f) << "the release has died away";
}

TEST_F (RendererTest, ListsTheFortyParametersWithTheirTexts)
{
    // Each line holds tab-separated fields: ID, name, range, default, current value and that value
    // as text. Passing --set decay=2.5 shows the value field follow the setting while the default
    // stays, and it puts decay fourth in the list.
    const auto result = runRenderer ({ "--list-params", "--set", "decay=2.5" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // trim drops the final newline, so fromLines gives exactly one entry per parameter.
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
    // The twenty type items come first, then three filterType items, then five space items. So
    // index 14 is type 14, index 22 is filterType 2 (20 + 2), and index 27 is space 4 (20 + 3 +
    // 4).
    ASSERT_EQ (lines.size(), 20 + 3 + 5);
    EXPECT_EQ (lines[14], "type\t14\tsin wave");
    EXPECT_EQ (lines[22], "filterType\t2\tnone");
    EXPECT_EQ (lines[27], "space\t4\t5thBelow");
}

TEST_F (RendererTest, SavedStateLoadsBackAndTheOtherEditionWarnsAndIgnoresIt)
{
    const auto state = file ("state.bin");
    // type=9 differs from its default of 14, so a state that loads can be told apart from a fresh
    // start.
    ASSERT_EQ (runRenderer ({ "--set", "type=9", "--save-state", state.getFullPathName() }).exitCode, 0);

    const auto sameEdition = runRenderer ({ "--state", state.getFullPathName(), "--list-params" });
    EXPECT_EQ (sameEdition.exitCode, 0);
    EXPECT_TRUE (sameEdition.output.contains ("type\tType\t0..19\tdefault 14\tvalue 9\t9"));
    EXPECT_FALSE (sameEdition.output.contains ("warning"));

    // Loaded by the other edition, the file is refused with a warning and type falls back to its
    // default of 14. The exit code still stays 0.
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
    // A file that exists but holds text separates a format error from a read error.
    notMidi.replaceWithText ("these are not notes");

    // Each case carries a piece of the one error line expected. Every case names the same out.wav,
    // so the check that it does not exist applies to every case. The last case gives both a sound
    // and a state file, and must be refused before the state file is even read as one.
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
        { "unknown sound", { "--midi", midi, "--out", out.getFullPathName(), "--preset", "Glass Harp" }, "no sound named \"Glass Harp\"" },
        { "sound of the other edition", { "--midi", midi, "--out", out.getFullPathName(), "--edition", "plimosynth10", "--preset", "glass-bell" },
          "\"Glass Bell\" is a sound of plimosynth55, not of plimosynth10" },
        { "sound and state", { "--midi", midi, "--out", out.getFullPathName(), "--preset", "glass-bell", "--state", midi }, "give one" },
    };

    for (const auto& c : cases)
    {
        const auto result = runRenderer (c.args);
        EXPECT_NE (result.exitCode, 0) << c.name;
        EXPECT_TRUE (result.output.contains (c.message)) << c.name << ": " << result.output;
        // Both streams are captured by default, so a usage text or extra warning alongside the
        // error would give more than one line here.
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << c.name << ": " << result.output;
        // A run that fails must not leave even a partial WAV at the requested path.
        EXPECT_FALSE (out.exists()) << c.name;
    }
}

TEST_F (RendererTest, ASoundThatComesWithTheSynthRendersByEitherNameAsItsStateFileDoes)
{
    const auto midi = chordMidi().getFullPathName();
    // The presets folder holds one subfolder per edition, each with the .state files of that
    // edition's sounds.
    const auto presets = sourceTree.getChildFile ("presets");

    // Each case pairs a way of naming a sound with the state file of the same sound, and the two
    // renders must give identical bytes. The names cover the display name, the file stem, and a
    // lowercase name given without --edition.
    const struct { juce::StringArray preset; juce::StringArray state; } cases[] {
        { { "--preset", "Glass Bell" }, { "--state", presets.getChildFile ("plimosynth55/glass-bell.state").getFullPathName() } },
        { { "--preset", "glass-bell" }, { "--state", presets.getChildFile ("plimosynth55/glass-bell.state").getFullPathName() } },
        // In its own edition, with no --edition given.
        { { "--preset", "round saw bass" },
          { "--edition", "plimosynth10", "--state", presets.getChildFile ("plimosynth10/round-saw-bass.state").getFullPathName() } },
    };

    for (const auto& c : cases)
    {
        // Renders with a 0.5 s tail plus the given sound options and returns the WAV's raw bytes.
        // An empty output string means the renderer printed nothing at all, not even a warning.
        auto render = [&] (const juce::StringArray& sound, const char* name)
        {
            juce::StringArray args { "--midi", midi, "--out", file (name).getFullPathName(), "--tail", "0.5" };
            args.addArray (sound);
            const auto result = runRenderer (args);
            EXPECT_EQ (result.exitCode, 0) << result.output;
            EXPECT_EQ (result.output, "") << "no warning";
            juce::MemoryBlock samples;
            file (name).loadFileAsData (samples);
            return samples;
        };

        const auto fromPreset = render (c.preset, "preset.wav");
        // More than 100000 bytes shows real audio was written, so two empty or header-only files
        // cannot pass the byte comparison below.
        EXPECT_GT (fromPreset.getSize(), 100000u) << c.preset[1];
        EXPECT_EQ (fromPreset, render (c.state, "state.wav")) << c.preset[1];
    }

    // --preset combined with --list-params shows the preset's values; here the bell's decay reads
    // 2.2 s.
    const auto defaults = runRenderer ({ "--preset", "Glass Bell", "--list-params" });
    EXPECT_TRUE (defaults.output.contains ("\tvalue 2.2\t2.200 sec")) << "the bell's decay: " << defaults.output;
}

TEST_F (RendererTest, ListsTheSoundsThatComeWithTheSynthWithTheirDescriptions)
{
    const auto result = runRenderer ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto lines = juce::StringArray::fromLines (result.output.trim());
    // The renderer must list exactly the helper's table, one line per entry in the same order, as
    // edition, file, name and description separated by tabs.
    const auto presets = presetTable();
    ASSERT_EQ ((size_t) lines.size(), presets.size());

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& entry = presets[i].entry;
        EXPECT_EQ (lines[(int) i], entry.edition + "\t" + entry.file + "\t" + entry.name + "\t" + entry.description);
    }
}

TEST_F (RendererTest, HelpGivesEveryOptionOfTheUsageASentenceAndAnExample)
{
    const auto help = runRenderer ({ "--help" }).output;
    // The usage part is the text up to the first blank line.
    const auto usage = help.upToFirstOccurrenceOf ("\n\n", false, false);
    const auto lines = juce::StringArray::fromLines (help);

    juce::StringArray options;
    // Splitting on spaces, brackets, bars and dots leaves each option as its own token.
    // addIfNotAlreadyThere counts an option once even if several usage forms contain it, and there
    // must be 15 such options.
    for (const auto& token : juce::StringArray::fromTokens (usage, " []|.", ""))
        if (token.startsWith ("--"))
            options.addIfNotAlreadyThere (token);
    ASSERT_EQ (options.size(), 15) << usage;

    for (const auto& option : options)
    {
        // The option's line and the indented lines under it.
        juce::String entry;
        // An option's entry starts at a line indented by two spaces that holds the option and then
        // a space. It goes on over the following lines indented by 22 spaces. The outer loop stops
        // at the first match because entry is then no longer empty.
        for (int i = 0; i < lines.size() && entry.isEmpty(); ++i)
            if (lines[i].startsWith ("  " + option + " "))
                for (int next = i; next < lines.size() && (next == i || lines[next].startsWith (juce::String::repeatedString (" ", 22))); ++next)
                    entry << lines[next].trim() << " ";

        ASSERT_TRUE (entry.isNotEmpty()) << option << " is not explained";
        // The lines are joined with a trailing space, so ". " finds a sentence end even when it
        // falls at the end of a line.
        EXPECT_TRUE (entry.contains (". ")) << option << ": no sentence in " << entry;
        // Every option except --help must show up again after "Example: " in its own entry.
        if (option != "--help")
        {
            EXPECT_TRUE (entry.fromFirstOccurrenceOf ("Example: ", false, false).contains (option)) << option << ": no example in " << entry;
        }
    }

    EXPECT_TRUE (help.contains ("plimosynth-render --preset \"Glass Bell\" --midi melody.mid --out bell.wav"));
}

// Offline, the console line of "PlimoSpace" is written for every upper key,
// in order, as the renderer always did; only real time may drop lines.
TEST_F (RendererTest, PlimoSpacePrintsOneLinePerUpperKeyInOrder)
{
    // 1000 notes, 2 ms apart, each released 1 ms after it starts. The keys cycle through 60 to 127
    // (60 + i % 68), so every key is one that prints a line.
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

    // Only stdout is kept so the console lines can be compared as whole text; space=1 selects
    // PlimoSpace.
    const auto result = runRenderer ({ "--midi", midi.getFullPathName(), "--out", file ("out.wav").getFullPathName(),
                                       "--set", "space=1" },
                                     juce::ChildProcess::wantStdOut);
    ASSERT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.output.toStdString(), expected);
}

TEST_F (RendererTest, ASineNoteRendersFiniteAtItsPitch)
{
    const auto midi = file ("a440.mid");
    // Note 69 is held for one second; no type is set, so the default type 14, the sine wave,
    // plays.
    writeMidiFile (midi, { { 0.0, noteOn (69, 127) }, { 1.0, noteOff (69) } });
    const auto out = file ("a440.wav");
    // One channel, so the reader fills a single buffer channel.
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
    // Rising zero crossings are searched only between samples 10000 and 40000, well inside the
    // held note. Each crossing is placed between two samples by linear interpolation: with samples
    // -0.2 then 0.6, it lies 0.2 / 0.8 = 0.25 of a sample after i - 1.
    for (size_t i = 10000; i < 40000; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            crossings.push_back ((double) (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]));
    ASSERT_GT (crossings.size(), 100u);
    // The mean spacing between the first and last crossing must match one period of 440 Hz, 44100
    // / 440 ≈ 100.23 samples, within 0.01 of a sample.
    EXPECT_NEAR ((crossings.back() - crossings.front()) / (double) (crossings.size() - 1), 44100.0 / 440.0, 0.01);
}

TEST_F (RendererTest, MisuseIsToldOnStandardErrorWithTheUsageButHelpIsNot)
{
    // Each misuse must put its own message as the first line on stderr, followed by a usage line,
    // and write nothing to stdout.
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
        // The same arguments are run again with only stdout kept, to show that stream stays empty.
        EXPECT_EQ (runRenderer (c.args, juce::ChildProcess::wantStdOut).output, "") << c.message;
    }

    // --help is the opposite case: the usage goes to stdout, the exit code is 0, and stderr stays
    // empty.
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
        // The returned values follow the order of getParameters, which the --set loop below relies
        // on when it pairs index i with parameter i.
        const auto values = setEveryParameterAwayFromItsDefault (*processor);
        juce::MemoryBlock expected;
        processor->getStateInformation (expected);

        juce::StringArray args { "--edition", edition->name };
        // Each value is passed as text with nine decimal places. The byte comparison below
        // therefore requires --set to reproduce exactly what the processor holds.
        for (int i = 0; i < (int) values.size(); ++i)
            args.addArray ({ "--set", dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[i])->paramID
                                          + "=" + juce::String (values[(size_t) i], 9) });

        const auto saved = file ("saved.bin"), resaved = file ("resaved.bin");
        args.addArray ({ "--save-state", saved.getFullPathName() });
        ASSERT_EQ (runRenderer (args).exitCode, 0);
        // Loading the saved file and saving it again checks that --state restores every parameter,
        // since each one sits away from its default.
        ASSERT_EQ (runRenderer ({ "--edition", edition->name, "--state", saved.getFullPathName(),
                                  "--save-state", resaved.getFullPathName() }).exitCode, 0);

        juce::MemoryBlock first, second;
        saved.loadFileAsData (first);
        resaved.loadFileAsData (second);
        EXPECT_EQ (first, expected) << edition->name << ": --set gives what the parameters hold";
        EXPECT_EQ (second, expected) << edition->name << ": --state loads all forty";
    }
}
