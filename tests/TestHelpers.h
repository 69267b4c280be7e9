#pragma once

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "SampleChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace test_helpers
{
    /** A voice setting, or one of the two selectors, by its parameter's identifier. */
    template <typename Table = decltype (voiceSettings)>
    const auto& voiceSetting (const std::string& parameterID, const Table& table = voiceSettings)
    {
        return *std::find_if (table.begin(), table.end(), [&] (const auto& row) { return parameterID == row.parameterID; });
    }

    inline const VoiceSelector& voiceSelector (const std::string& parameterID)
    {
        return voiceSetting (parameterID, voiceSelectors);
    }

    inline MySynthesiserVoice& voiceOf (plimosynth2& processor, int index)
    {
        return *static_cast<MySynthesiserVoice*> (processor.synth.getVoice (index));
    }

    /** A processor of the given edition, made as the plugins make it and
        prepared as a host would prepare it. */
    inline std::unique_ptr<plimosynth2> makeProcessor (const Edition& edition = Edition::plimosynth55,
                                                       double sampleRate = 44100.0, int blockSize = 512)
    {
        auto processor = std::make_unique<plimosynth2> (edition, &plimosynth2AudioProcessorEditor::createFor);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    }

    inline void setParameter (plimosynth2& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    inline float parameterValue (plimosynth2& processor, const char* id)
    {
        return processor.apvts.getRawParameterValue (id)->load();
    }

    /** Gives every one of the forty parameters a value on its step grid that
        differs from its default, spread over the ranges, and returns the
        plain values in parameter order. */
    inline std::vector<float> setEveryParameterAwayFromItsDefault (plimosynth2& processor)
    {
        std::vector<float> values;
        const auto& parameters = processor.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
        {
            auto& parameter = *dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
            const auto defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());

            for (auto normalised = 0.1f + 0.8f * (float) ((i * 17) % 40) / 40.0f;; normalised = std::fmod (normalised + 0.37f, 1.0f))
            {
                parameter.setValueNotifyingHost (normalised);
                if (parameter.convertFrom0to1 (parameter.getValue()) != defaultValue)
                    break;
            }

            values.push_back (parameter.convertFrom0to1 (parameter.getValue()));
        }

        return values;
    }

    inline std::vector<float> plainValuesOf (plimosynth2& processor)
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter)->convertFrom0to1 (parameter->getValue()));
        return values;
    }

    inline juce::MemoryBlock stateOf (plimosynth2& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    inline juce::MidiMessage noteOn (int note, int velocity = 100, int channel = 1)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    inline juce::MidiMessage noteOff (int note, int channel = 1)
    {
        return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0);
    }

    /** Renders one block with the given events (at their sample positions). */
    inline juce::AudioBuffer<float> renderBlock (plimosynth2& processor, int numSamples,
                                                 const std::vector<std::pair<int, juce::MidiMessage>>& events = {},
                                                 int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        for (const auto& [position, message] : events)
            midi.addEvent (message, position);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    /** Renders blocks until numSamples have been produced; events are placed by absolute sample. */
    inline std::vector<float> renderChannel (plimosynth2& processor, int numSamples, int blockSize,
                                             const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
    {
        std::vector<float> output;
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto length = std::min (blockSize, numSamples - start);
            std::vector<std::pair<int, juce::MidiMessage>> blockEvents;
            for (const auto& [position, message] : events)
                if (position >= start && position < start + length)
                    blockEvents.emplace_back (position - start, message);

            const auto buffer = renderBlock (processor, length, blockEvents);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
        }
        return output;
    }

    using sample_checks::allFinite;
    using sample_checks::peak;

    /** Writes a type-1 MIDI file at 480 ticks per quarter note and 120 bpm. */
    inline void writeMidiFile (const juce::File& file, const std::vector<std::pair<double, juce::MidiMessage>>& eventsAtSeconds)
    {
        juce::MidiMessageSequence track;
        for (const auto& [seconds, message] : eventsAtSeconds)
        {
            auto timed = message;
            timed.setTimeStamp (std::round (seconds * 960.0));
            track.addEvent (timed);
        }
        track.updateMatchedPairs();

        juce::MidiFile midiFile;
        midiFile.setTicksPerQuarterNote (480);
        midiFile.addTrack (track);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        midiFile.writeTo (stream, 1);
    }

    /** Switches the process's C locale to one that writes a decimal comma, as a
        Qt or GTK host does for a German user, and back at the end of the scope. */
    class ScopedCommaDecimalLocale
    {
    public:
        ScopedCommaDecimalLocale() : previous (std::setlocale (LC_ALL, nullptr))
        {
            active = std::setlocale (LC_ALL, "de_DE.UTF-8") != nullptr && *std::localeconv()->decimal_point == ',';
        }

        ~ScopedCommaDecimalLocale() { std::setlocale (LC_ALL, previous.c_str()); }

        static constexpr const char* unavailable =
            "no comma-decimal locale: de_DE.UTF-8 is neither installed nor generated (Debian's locales package "
            "gives localedef its sources; the build generates the locale into the build folder)";

        bool active = false;

    private:
        std::string previous;
    };
}
