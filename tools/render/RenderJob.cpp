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

    struct TimedEvent
    {
        int sample;
        juce::MidiMessage message;
    };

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

        if (! midiFile.readFrom (stream, false) || midiFile.getTimeFormat() == 0)
        {
            error = file.getFullPathName().quoted() + " is not a standard MIDI file";
            return std::nullopt;
        }

        midiFile.convertTimestampTicksToSeconds();

        std::vector<TimedEvent> events;

        for (int track = 0; track < midiFile.getNumTracks(); ++track)
        {
            for (const auto* holder : *midiFile.getTrack (track))
            {
                const auto& message = holder->message;
                if (message.isMetaEvent())
                    continue;

                const auto sample = (int) std::llround (juce::jmax (0.0, message.getTimeStamp()) * sampleRate);
                events.push_back ({ sample, message });
            }
        }

        // Events at the same sample keep their file order.
        std::stable_sort (events.begin(), events.end(),
                          [] (const TimedEvent& a, const TimedEvent& b) { return a.sample < b.sample; });
        return events;
    }

    bool loadState (plimosynth2& processor, const juce::File& file)
    {
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
        {
            printError ("cannot read state file " + file.getFullPathName().quoted());
            return false;
        }

        const auto xml = parseStateBlob (data.getData(), (int) data.getSize());
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (processor.getName()))
            printWarning ("state file " + file.getFullPathName().quoted() + " is not a "
                          + processor.getName() + " state; it was ignored");

        processor.setStateInformation (data.getData(), (int) data.getSize());
        return true;
    }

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

            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
        }

        return true;
    }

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
        explicit Progress (int64_t totalSamples)
            : total (totalSamples), enabled (isatty (STDERR_FILENO) != 0)
        {
        }

        void update (int64_t done)
        {
            if (! enabled)
                return;

            const auto now = std::chrono::steady_clock::now();
            if (now - started < std::chrono::seconds (2) || now - lastShown < std::chrono::milliseconds (250))
                return;

            lastShown = now;
            shown = true;
            std::cerr << "\rrendering " << (int) (100 * done / juce::jmax<int64_t> (1, total)) << "%" << std::flush;
        }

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

    bool render (plimosynth2& processor, const RenderOptions& options, const std::vector<TimedEvent>& events)
    {
        const auto lastEvent = events.empty() ? 0 : events.back().sample;
        const auto tailSamples = (int64_t) std::ceil (options.tailSeconds * options.sampleRate);
        const auto wanted = (int64_t) lastEvent + tailSamples;
        const auto numBlocks = juce::jmax<int64_t> (1, (wanted + options.blockSize - 1) / options.blockSize);

        juce::TemporaryFile temporary (options.outputFile);
        std::unique_ptr<juce::AudioFormatWriter> writer;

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

        juce::AudioBuffer<float> buffer (options.channels, options.blockSize);
        juce::MidiBuffer midi;
        size_t nextEvent = 0;
        Progress progress (numBlocks * options.blockSize);

        for (int64_t block = 0; block < numBlocks; ++block)
        {
            const auto blockStart = block * options.blockSize;
            midi.clear();

            for (; nextEvent < events.size() && events[nextEvent].sample < blockStart + options.blockSize; ++nextEvent)
                midi.addEvent (events[nextEvent].message, (int) (events[nextEvent].sample - blockStart));

            processor.processBlock (buffer, midi);

            if (! writer->writeFromAudioSampleBuffer (buffer, 0, options.blockSize))
            {
                printError ("cannot write output file " + options.outputFile.getFullPathName().quoted());
                return false;
            }

            progress.update (blockStart + options.blockSize);
        }

        writer.reset();

        if (! temporary.overwriteTargetFileWithTemporary())
        {
            printError ("cannot write output file " + options.outputFile.getFullPathName().quoted());
            return false;
        }

        return true;
    }

    juce::File fileArgument (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
}

juce::String renderUsage()
{
    return "usage: plimosynth-render --midi IN.mid --out OUT.wav [--edition plimosynth55|plimosynth10]\n"
           "                         [--state FILE] [--set ID=VALUE]... [--rate HZ] [--block N]\n"
           "                         [--channels 1|2] [--tail SECONDS] [--save-state FILE] [--list-params]\n"
           "                         [--list-items]";
}

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    // Misuse of the command line itself is answered with the usage too.
    auto misuse = [&error] (const juce::String& what)
    {
        error = what + "\n" + renderUsage();
        return std::nullopt;
    };

    if (args.isEmpty())
        return misuse ("no arguments given");

    static const juce::StringArray optionsWithValues { "--midi", "--out", "--state", "--save-state", "--edition",
                                                       "--set", "--rate", "--block", "--channels", "--tail" };
    RenderOptions options;
    bool haveMidi = false, haveOutput = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];

        if (flag == "--list-params" || flag == "--list-items")
        {
            (flag == "--list-params" ? options.listParameters : options.listItems) = true;
            continue;
        }

        if (! optionsWithValues.contains (flag))
            return misuse (flag.startsWith ("-") ? "unknown option " + flag : "unexpected argument " + flag.quoted());

        if (i + 1 >= args.size())
            return misuse (flag + " needs a value");

        const auto value = args[++i];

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
        else if (flag == "--edition")
        {
            if (Edition::findByName (value) == nullptr)
            {
                error = "unknown edition " + value.quoted() + " (plimosynth55 or plimosynth10)";
                return std::nullopt;
            }
            options.edition = value;
        }
        else if (flag == "--set")
        {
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

    if (! options.listParameters && ! options.listItems && options.saveStateFile == juce::File() && (! haveMidi || ! haveOutput))
        return misuse ("--midi and --out are needed to render");

    if (haveMidi != haveOutput)
    {
        error = "--midi and --out go together";
        return std::nullopt;
    }

    return options;
}

int runRenderJob (const RenderOptions& options)
{
    plimosynth2 processor (*Edition::findByName (options.edition));

    const auto layout = options.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.outputBuses.add (layout);
    processor.setBusesLayout (buses);

    if (options.stateFile != juce::File() && ! loadState (processor, options.stateFile))
        return 1;

    if (! applySettings (processor, options))
        return 1;

    if (options.listParameters)
        listParameters (processor);

    if (options.listItems)
        listItems (processor);

    if (options.saveStateFile != juce::File() && ! saveState (processor, options.saveStateFile))
        return 1;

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
    processor.setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    processor.prepareToPlay (options.sampleRate, options.blockSize);
    const auto rendered = render (processor, options, *events);
    processor.releaseResources();
    return rendered ? 0 : 1;
}
