/*
 * Plays a standard MIDI file through the synth offline and writes a 32-bit float WAV, or only
 * lists the synth's parameters, items and built-in sounds, or saves a state. parseRenderOptions
 * turns the arguments into RenderOptions and checks their ranges and combinations. runRenderJob
 * then builds the processor for one edition, sets its output layout, loads a preset or state file,
 * applies the --set values, answers the listing options and saves the state if asked. Only then
 * does it read the MIDI file into sample-timed events and render them block by block. The WAV goes
 * through a temporary file, so an existing output is replaced only after every block is written.
 */
#include "RenderJob.h"

#include "NumberText.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <unistd.h>

namespace
{
    // Limits checked by --rate, --block and --tail in parseRenderOptions; the block maximum also
    // bounds the buffer that render allocates.
    constexpr double minimumRate = 8000.0, maximumRate = 384000.0;
    constexpr int maximumBlockSize = 65536;
    constexpr double maximumTailSeconds = 600.0;

    void printError (const juce::String& message)
    {
        std::cerr << "plimosynth-render: " << message << std::endl;
    }

    void printWarning (const juce::String& message)
    {
        std::cerr << "plimosynth-render: warning: " << message << std::endl;
    }

    // One MIDI message with its position in samples from the start of the render, at the render's
    // sample rate.
    struct TimedEvent
    {
        int sample;
        juce::MidiMessage message;
    };

    // Returns the non-meta events of every track, sorted by sample, or nullopt with error set when
    // the file cannot be opened or parsed.
    std::optional<std::vector<TimedEvent>> readMidiEvents (const juce::File& file, double sampleRate, juce::String& error)
    {
        if (! file.existsAsFile())
        {
            error = "cannot read MIDI file " + file.getFullPathName().quoted();
            return std::nullopt;
        }

        juce::FileInputStream stream (file);
        juce::MidiFile midiFile;

        if (! stream.openedOk())
        {
            error = "cannot read MIDI file " + file.getFullPathName().quoted();
            return std::nullopt;
        }

        // A failed read and a time format of zero are both reported as not a standard MIDI file.
        if (! midiFile.readFrom (stream, false) || midiFile.getTimeFormat() == 0)
        {
            error = file.getFullPathName().quoted() + " is not a standard MIDI file";
            return std::nullopt;
        }

        // From here each timestamp is in seconds, which is what the sample conversion below
        // multiplies by the rate.
        midiFile.convertTimestampTicksToSeconds();

        std::vector<TimedEvent> events;

        for (int track = 0; track < midiFile.getNumTracks(); ++track)
        {
            for (const auto* holder : *midiFile.getTrack (track))
            {
                const auto& message = holder->message;
                if (message.isMetaEvent())
                    continue;

                // Negative times are clamped to the first sample, and the product is rounded to
                // the nearest sample; for example 1.5 s at 48000 Hz gives sample 72000.
                const auto sample = (int) std::llround (juce::jmax (0.0, message.getTimeStamp()) * sampleRate);
                events.push_back ({ sample, message });
            }
        }

        // Events at the same sample keep their file order.
        std::stable_sort (events.begin(), events.end(),
                          [] (const TimedEvent& a, const TimedEvent& b) { return a.sample < b.sample; });
        return events;
    }

    // The processor ignores a state of the other edition; the musician hears of it.
    void loadState (plimosynth2& processor, const juce::MemoryBlock& data, const juce::String& what)
    {
        // The check only decides whether to warn; the blob goes to setStateInformation either way,
        // and the processor itself decides whether to take it.
        const auto xml = parseStateBlob (data.getData(), (int) data.getSize());
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (processor.getName()))
            printWarning (what + " is not a " + processor.getName() + " state; it was ignored");

        processor.setStateInformation (data.getData(), (int) data.getSize());
    }

    bool loadStateFile (plimosynth2& processor, const juce::File& file)
    {
        // Only a file that cannot be read fails here; a file whose contents are not this edition's
        // state only draws the warning in loadState.
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
        {
            printError ("cannot read state file " + file.getFullPathName().quoted());
            return false;
        }

        loadState (processor, data, "state file " + file.getFullPathName().quoted());
        return true;
    }

    // Settings apply in command-line order, so a second --set of the same ID wins. Each plain
    // value is mapped to 0..1 through the parameter's own range. An unknown ID stops the job
    // before anything is listed, saved or rendered.
    bool applySettings (plimosynth2& processor, const RenderOptions& options)
    {
        for (const auto& [identifier, value] : options.settings)
        {
            auto* parameter = processor.apvts.getParameter (identifier);
            if (parameter == nullptr)
            {
                printError ("unknown parameter " + identifier.quoted() + " (see --list-params)");
                return false;
            }

            // The parameter is set only after the preset or state file has loaded, so the --set
            // value replaces the loaded one.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
        }

        return true;
    }

    // Prints one tab-separated line per ranged parameter; default and value are converted back
    // from 0..1 into the plain units that --set takes.
    void listParameters (plimosynth2& processor)
    {
        for (auto* base : processor.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
            if (parameter == nullptr)
                continue;

            const auto& range = parameter->getNormalisableRange();
            std::cout << parameter->paramID << "\t" << parameter->getName (128)
                      << "\t" << range.start << ".." << range.end
                      << "\tdefault " << parameter->convertFrom0to1 (parameter->getDefaultValue())
                      << "\tvalue " << parameter->convertFrom0to1 (parameter->getValue())
                      << "\t" << parameter->getCurrentValueAsText() << "\n";
        }
        std::cout.flush();
    }

    // What the values of the stepped parameters stand for, one per line.
    void listItems (plimosynth2& processor)
    {
        // A parameter for which itemNamesOf gives no names prints no lines, so only stepped
        // parameters appear.
        for (auto* base : processor.getParameters())
        {
            if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base))
            {
                const auto names = itemNamesOf (parameter->paramID);
                for (int value = 0; value < names.size(); ++value)
                    std::cout << parameter->paramID << "\t" << value << "\t" << names[value] << "\n";
            }
        }
        std::cout.flush();
    }

    void listPresets()
    {
        for (const auto& sound : builtInSounds())
            std::cout << sound.entry.edition << "\t" << sound.entry.file << "\t" << sound.entry.name
                      << "\t" << sound.entry.description << "\n";
        std::cout.flush();
    }

    // Saves whatever the processor holds at this point: the preset or state file with every --set
    // applied.
    bool saveState (plimosynth2& processor, const juce::File& file)
    {
        juce::MemoryBlock data;
        processor.getStateInformation (data);

        if (! file.replaceWithData (data.getData(), data.getSize()))
        {
            printError ("cannot write state file " + file.getFullPathName().quoted());
            return false;
        }

        return true;
    }

    /** Shows how far the render has come, on a terminal only. */
    class Progress
    {
    public:
        // Progress is drawn only when standard error is a terminal, so redirected logs get no
        // carriage-return lines.
        explicit Progress (int64_t totalSamples)
            : total (totalSamples), enabled (isatty (STDERR_FILENO) != 0)
        {
        }

        void update (int64_t done)
        {
            if (! enabled)
                return;

            const auto now = std::chrono::steady_clock::now();
            // Nothing is shown for the first two seconds, and after that at most every 250 ms; a
            // short render therefore prints nothing at all.
            if (now - started < std::chrono::seconds (2) || now - lastShown < std::chrono::milliseconds (250))
                return;

            lastShown = now;
            shown = true;
            // The jmax keeps a zero total from dividing by zero; for example 22050 done of 88200
            // shows 25%.
            std::cerr << "\rrendering " << (int) (100 * done / juce::jmax<int64_t> (1, total)) << "%" << std::flush;
        }

        // The final 100% line is printed only if a partial line was shown, so that line gets
        // finished and quiet renders stay quiet.
        ~Progress()
        {
            if (shown)
                std::cerr << "\rrendering 100%" << std::endl;
        }

    private:
        int64_t total;
        bool enabled;
        bool shown = false;
        std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point lastShown = started;
    };

    // Renders whole blocks until the last event plus the tail is covered, with at least one block.
    // For example, a last event at sample 44100 with a 1 s tail at 44100 Hz wants 88200 samples;
    // with 512-sample blocks that is 173 blocks, or 88576 samples written.
    bool render (plimosynth2& processor, const RenderOptions& options, const std::vector<TimedEvent>& events)
    {
        const auto lastEvent = events.empty() ? 0 : events.back().sample;
        const auto tailSamples = (int64_t) std::ceil (options.tailSeconds * options.sampleRate);
        const auto wanted = (int64_t) lastEvent + tailSamples;
        const auto numBlocks = juce::jmax<int64_t> (1, (wanted + options.blockSize - 1) / options.blockSize);

        // The temporary file sits beside the target, and the target is touched only by
        // overwriteTargetFileWithTemporary below.
        juce::TemporaryFile temporary (options.outputFile);
        std::unique_ptr<juce::AudioFormatWriter> writer;

        // If no writer is made, the stream stays with the unique_ptr and is deleted here. It is
        // released only when the writer has taken it.
        if (auto stream = temporary.getFile().createOutputStream(); stream != nullptr && stream->openedOk())
        {
            // The writer owns the stream once it exists.
            writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), options.sampleRate,
                                                                 (unsigned int) options.channels, 32, {}, 0));
            if (writer != nullptr)
                stream.release();
        }

        if (writer == nullptr)
        {
            printError ("cannot write output file " + options.outputFile.getFullPathName().quoted());
            return false;
        }

        // One buffer is reused for every block, sized to the block so that each call handles
        // exactly blockSize samples.
        juce::AudioBuffer<float> buffer (options.channels, options.blockSize);
        juce::MidiBuffer midi;
        size_t nextEvent = 0;
        Progress progress (numBlocks * options.blockSize);

        for (int64_t block = 0; block < numBlocks; ++block)
        {
            const auto blockStart = block * options.blockSize;
            midi.clear();

            // The events are sorted and nextEvent only moves forward, so each event lands in
            // exactly one block, at its offset within that block; for example sample 600 with
            // 512-sample blocks goes into block 1 at offset 88.
            for (; nextEvent < events.size() && events[nextEvent].sample < blockStart + options.blockSize; ++nextEvent)
                midi.addEvent (events[nextEvent].message, (int) (events[nextEvent].sample - blockStart));

            processor.processBlock (buffer, midi);

            // A failed write returns at once and leaves the existing output file as it was.
            if (! writer->writeFromAudioSampleBuffer (buffer, 0, options.blockSize))
            {
                printError ("cannot write output file " + options.outputFile.getFullPathName().quoted());
                return false;
            }

            progress.update (blockStart + options.blockSize);
        }

        // The writer must be destroyed first so that the WAV is finished and closed before the
        // temporary file replaces the target.
        writer.reset();

        if (! temporary.overwriteTargetFileWithTemporary())
        {
            printError ("cannot write output file " + options.outputFile.getFullPathName().quoted());
            return false;
        }

        return true;
    }

    // A relative path is taken from the current directory; an absolute path stands as given.
    juce::File fileArgument (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
}

juce::String renderUsage()
{
    return "usage: plimosynth-render --midi IN.mid --out OUT.wav [--edition plimosynth55|plimosynth10]\n"
           "                         [--preset NAME | --state FILE] [--set ID=VALUE]... [--rate HZ]\n"
           "                         [--block N] [--channels 1|2] [--tail SECONDS] [--save-state FILE]\n"
           "                         [--list-params] [--list-items] [--list-presets] [--help]";
}

juce::String renderHelp()
{
    return renderUsage() + "\n"
        "\n"
        "Plays a standard MIDI file through the synthesizer and writes what it plays to\n"
        "a 32-bit float WAV file.\n"
        "\n"
        "  --midi IN.mid       The MIDI file to play; the notes of all its tracks play.\n"
        "                      Example: --midi melody.mid\n"
        "  --out OUT.wav       The WAV file to write; an existing file is replaced only\n"
        "                      when the whole render has succeeded.\n"
        "                      Example: --out melody.wav\n"
        "  --edition NAME      The edition that plays: plimosynth55 (the default) or\n"
        "                      plimosynth10, whose tone filters sit 0.05 times as high.\n"
        "                      Example: --edition plimosynth10\n"
        "  --preset NAME       Starts from a sound that comes with the synth, named by its\n"
        "                      file name or its shown name (see --list-presets); it\n"
        "                      plays in its own edition.\n"
        "                      Example: --preset \"Glass Bell\"\n"
        "  --state FILE        Starts from a saved state: one the program saved with\n"
        "                      \"Save current state...\", or one --save-state wrote.\n"
        "                      Example: --state my-sound.state\n"
        "  --set ID=VALUE      Sets one parameter to a plain value, after --preset or\n"
        "                      --state; give it once per parameter (--list-params shows\n"
        "                      the IDs and ranges).\n"
        "                      Example: --set type=3 --set cutoff=0.2\n"
        "  --rate HZ           The sample rate, from 8000 to 384000 (default 44100).\n"
        "                      Example: --rate 48000\n"
        "  --block N           How many samples the synth renders at a time, from 1 to\n"
        "                      65536 (default 512), as a host's buffer size.\n"
        "                      Example: --block 64\n"
        "  --channels 1|2      Mono or stereo output (default 2).\n"
        "                      Example: --channels 1\n"
        "  --tail SECONDS      How long the render goes on after the file's last event,\n"
        "                      for releases to ring out, from 0 to 600 (default 1).\n"
        "                      Example: --tail 3\n"
        "  --save-state FILE   Writes the sound, after --preset, --state and --set, to a\n"
        "                      state file that the program and --state load; without\n"
        "                      --midi nothing is rendered.\n"
        "                      Example: --preset glass-bell --set decay=4 --save-state long-bell.state\n"
        "  --list-params       Prints every parameter: its ID, the name hosts show, its\n"
        "                      range, default, value and the value as text.\n"
        "                      Example: --state my-sound.state --list-params\n"
        "  --list-items        Prints what the values of the three lists stand for.\n"
        "                      Example: --list-items\n"
        "  --list-presets      Prints the sounds that come with the synth: edition, file\n"
        "                      name, shown name and description, separated by tabs.\n"
        "                      Example: --list-presets\n"
        "  --help              Prints this text.\n"
        "\n"
        "Examples:\n"
        "  plimosynth-render --preset \"Glass Bell\" --midi melody.mid --out bell.wav\n"
        "  plimosynth-render --edition plimosynth10 --set type=13 --midi bass.mid --out bass.wav --rate 48000";
}

// Returns the options, or nullopt with error set. A repeated option overrides the earlier one,
// except --set, which adds one setting each time.
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    // Misuse of the command line itself is answered with the usage too.
    auto misuse = [&error] (const juce::String& what)
    {
        // Wrong argument structure gets the usage appended; bad values only get their own message.
        error = what + "\n" + renderUsage() + "\n(--help says what each option does)";
        return std::nullopt;
    };

    if (args.isEmpty())
        return misuse ("no arguments given");

    static const juce::StringArray optionsWithValues { "--midi", "--out", "--state", "--preset", "--save-state", "--edition",
                                                       "--set", "--rate", "--block", "--channels", "--tail" };
    RenderOptions options;
    bool haveMidi = false, haveOutput = false, haveEdition = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];

        // The listing flags take no value, so they are handled before the value is read.
        if (flag == "--list-params")    { options.listParameters = true; continue; }
        if (flag == "--list-items")     { options.listItems = true; continue; }
        if (flag == "--list-presets")   { options.listPresets = true; continue; }

        if (! optionsWithValues.contains (flag))
            return misuse (flag.startsWith ("-") ? "unknown option " + flag : "unexpected argument " + flag.quoted());

        // A valued option as the last argument has nothing to read, so it is rejected before
        // args[++i] would go past the end.
        if (i + 1 >= args.size())
            return misuse (flag + " needs a value");

        const auto value = args[++i];

        // Reads the current value as a finite number within [low, high] and sets the error message
        // on failure.
        auto number = [&] (double low, double high) -> std::optional<double>
        {
            const auto parsed = parseFiniteNumber (value);
            if (! parsed || *parsed < low || *parsed > high)
            {
                error = flag + " wants a number from " + juce::String (low) + " to " + juce::String (high)
                      + ", not " + value.quoted();
                return std::nullopt;
            }
            return parsed;
        };

        if (flag == "--midi")               { options.midiFile = fileArgument (value); haveMidi = true; }
        else if (flag == "--out")           { options.outputFile = fileArgument (value); haveOutput = true; }
        else if (flag == "--state")         options.stateFile = fileArgument (value);
        else if (flag == "--save-state")    options.saveStateFile = fileArgument (value);
        else if (flag == "--preset")
        {
            // The pointer refers to a built-in sound; it is later used both for its state and for
            // its edition.
            options.preset = findBuiltInSound (value);
            if (options.preset == nullptr)
            {
                error = "no sound named " + value.quoted() + " comes with the synth (see --list-presets)";
                return std::nullopt;
            }
        }
        else if (flag == "--edition")
        {
            if (Edition::findByName (value) == nullptr)
            {
                error = "unknown edition " + value.quoted() + " (plimosynth55 or plimosynth10)";
                return std::nullopt;
            }
            options.edition = value;
            haveEdition = true;
        }
        else if (flag == "--set")
        {
            // The ID is what comes before the first '=', trimmed, and the number is everything
            // after it; so "a=b=1" gives ID "a" and number text "b=1", which fails to parse.
            const auto identifier = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto parsed = parseFiniteNumber (value.fromFirstOccurrenceOf ("=", false, false));
            if (! value.contains ("=") || identifier.isEmpty() || ! parsed)
            {
                error = "--set wants ID=NUMBER, not " + value.quoted();
                return std::nullopt;
            }
            options.settings.emplace_back (identifier, *parsed);
        }
        else if (flag == "--rate")
        {
            const auto rate = number (minimumRate, maximumRate);
            if (! rate) return std::nullopt;
            options.sampleRate = *rate;
        }
        else if (flag == "--block")
        {
            const auto block = number (1, maximumBlockSize);
            if (! block) return std::nullopt;
            // The range check passes fractions such as 64.5, so whole numbers are checked
            // separately before the cast.
            if (*block != std::floor (*block))
            {
                error = "--block wants a whole number of samples, not " + value.quoted();
                return std::nullopt;
            }
            options.blockSize = (int) *block;
        }
        else if (flag == "--channels")
        {
            if (value != "1" && value != "2")
            {
                error = "--channels wants 1 or 2, not " + value.quoted();
                return std::nullopt;
            }
            options.channels = value == "1" ? 1 : 2;
        }
        else if (flag == "--tail")
        {
            const auto tail = number (0.0, maximumTailSeconds);
            if (! tail) return std::nullopt;
            options.tailSeconds = *tail;
        }
    }

    // At least one job must be asked for: a listing, --save-state, or a render with both --midi
    // and --out.
    if (! options.listParameters && ! options.listItems && ! options.listPresets
        && options.saveStateFile == juce::File() && (! haveMidi || ! haveOutput))
        return misuse ("--midi and --out are needed to render");

    // This catches only one of --midi or --out given alongside a listing or --save-state; without
    // any of those, the check above has already answered.
    if (haveMidi != haveOutput)
    {
        error = "--midi and --out go together";
        return std::nullopt;
    }

    // A preset decides the edition, because its state only loads into its own edition; an explicit
    // --edition must agree with it.
    if (options.preset != nullptr)
    {
        if (options.stateFile != juce::File())
        {
            error = "--preset and --state each give the sound to start from: give one";
            return std::nullopt;
        }

        const auto& edition = options.preset->entry.edition;
        if (haveEdition && options.edition != edition)
        {
            error = options.preset->entry.name.quoted() + " is a sound of " + edition + ", not of " + options.edition;
            return std::nullopt;
        }

        options.edition = edition;
    }

    return options;
}

// Returns 0 on success and 1 on any failure. Loading comes before --set, and --set before listing
// and saving, so lists and saved states show the final sound.
int runRenderJob (const RenderOptions& options)
{
    // A --edition name was checked in parseRenderOptions, and a preset has replaced it with the
    // preset's own edition.
    plimosynth2 processor (*Edition::findByName (options.edition));

    // The layout is set before any state loads, so the processor knows its channel count from the
    // start.
    const auto layout = options.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.outputBuses.add (layout);
    processor.setBusesLayout (buses);

    if (options.preset != nullptr)
        loadState (processor, options.preset->state, "sound " + options.preset->entry.name.quoted());

    // A state file and a preset never come together here, since parseRenderOptions rejects that
    // pair.
    if (options.stateFile != juce::File() && ! loadStateFile (processor, options.stateFile))
        return 1;

    if (! applySettings (processor, options))
        return 1;

    if (options.listParameters)
        listParameters (processor);

    if (options.listItems)
        listItems (processor);

    if (options.listPresets)
        listPresets();

    if (options.saveStateFile != juce::File() && ! saveState (processor, options.saveStateFile))
        return 1;

    // Without --midi the job ends here, after any listing or saving.
    if (options.midiFile == juce::File())
        return 0;

    juce::String error;
    const auto events = readMidiEvents (options.midiFile, options.sampleRate, error);
    if (! events)
    {
        printError (error);
        return 1;
    }

    // Offline: every console line of "PlimoSpace" is written, in order.
    processor.setNonRealtime (true);
    // Rate and block size are set and prepareToPlay is called before render, whose every
    // processBlock call uses exactly blockSize samples.
    processor.setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    processor.prepareToPlay (options.sampleRate, options.blockSize);
    const auto rendered = render (processor, options, *events);
    // Resources are released whether or not the render succeeded; only the exit code differs.
    processor.releaseResources();
    return rendered ? 0 : 1;
}
