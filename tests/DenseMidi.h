/*
 * Builds a seeded, repeatable stream of demanding MIDI traffic and plays it through a plimosynth2
 * processor block by block. It fails at the first output sample that is NaN, infinite or
 * subnormal. denseMidi yields (absolute sample, message) pairs, sortByPosition orders any such
 * list, and renderCleanly cuts the list into block-relative MidiBuffers and checks each rendered
 * block with isCleanAudio. renderCleanly walks the events with one forward cursor, so they must
 * already be in ascending position order.
 */
#pragma once

#include "TestHelpers.h"

#include <algorithm>
#include <random>

namespace test_helpers
{
    /** A busy stretch of playing: chords of nine notes on eight voices,
        retriggers, pitch-wheel sweeps, the sustain pedal and all-notes-off,
        spread over the given number of samples. */
    inline std::vector<std::pair<int, juce::MidiMessage>> denseMidi (int numSamples, unsigned seed = 1)
    {
        std::mt19937 random (seed);
        std::vector<std::pair<int, juce::MidiMessage>> events;
        /* Spaces about forty rounds over the length, at least one sample apart: 4800 samples give
           a step of 120 and rounds at 0, 120, ..., 4680, which is five passes through the eight
           cases, while 10 samples give a step of 1 and ten rounds. */
        const auto step = juce::jmax (1, numSamples / 40);

        for (int at = 0, round = 0; at < numSamples; at += step, ++round)
        {
            switch (round % 8)
            {
                case 0:
                    /* Pitches 36, 41, ..., 76 with velocities 20, 32, ..., 116; case 3 sends
                       note-offs for exactly these pitches. */
                    for (int i = 0; i < 9; ++i)
                        events.emplace_back (at, noteOn (36 + 5 * i, 20 + 12 * i));
                    break;
                case 1:
                    events.emplace_back (at, noteOn (48, 127));
                    events.emplace_back (at, noteOn (48, 64));
                    events.emplace_back (at, noteOn (127, 127));
                    events.emplace_back (at, noteOn (0, 127));
                    break;
                case 2:
                    /* Eight wheel values within one round: with a step of 120 the offsets are 0,
                       15, ..., 105, and the jmin keeps them inside the length when the last round
                       runs past the end. */
                    for (int i = 0; i < 8; ++i)
                        events.emplace_back (juce::jmin (numSamples - 1, at + i * step / 8),
                                             juce::MidiMessage::pitchWheel (1, (int) (random() % 16384)));
                    break;
                case 3:
                    /* Controller 64 goes to 127 before the chord's note-offs at the same sample,
                       and case 4 sends it back to 0. */
                    events.emplace_back (at, juce::MidiMessage::controllerEvent (1, 64, 127));
                    for (int i = 0; i < 9; ++i)
                        events.emplace_back (at, noteOff (36 + 5 * i));
                    break;
                case 4:
                    events.emplace_back (at, noteOn ((int) (random() % 128), 1 + (int) (random() % 127)));
                    events.emplace_back (at, juce::MidiMessage::controllerEvent (1, 64, 0));
                    break;
                case 5:
                    events.emplace_back (at, juce::MidiMessage::pitchWheel (1, 16383));
                    events.emplace_back (at, noteOn (127, 127, 2));
                    break;
                case 6:
                    events.emplace_back (at, juce::MidiMessage::allNotesOff (1));
                    events.emplace_back (at, juce::MidiMessage::pitchWheel (1, 0));
                    break;
                default:
                    events.emplace_back (at, juce::MidiMessage::allSoundOff (1));
                    events.emplace_back (at, juce::MidiMessage::pitchWheel (1, 8192));
                    break;
            }
        }

        return events;
    }

    /** Fails on any sample that is NaN, infinite or subnormal. */
    /** Events in the order of their sample positions, as a block holds them. */
    inline void sortByPosition (std::vector<std::pair<int, juce::MidiMessage>>& events)
    {
        /* A stable sort keeps events that share a position in their listed order, so the
           controller 64 message in case 3 stays ahead of that round's note-offs. */
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    }

    inline ::testing::AssertionResult isCleanAudio (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto x = buffer.getSample (c, i);
                /* The x != 0 test lets exact zeros pass, and any other magnitude below the
                   smallest normal float is subnormal. */
                if (! std::isfinite (x) || (x != 0.0f && std::abs (x) < std::numeric_limits<float>::min()))
                    return ::testing::AssertionFailure() << "sample " << i << " of channel " << c << " is " << x;
            }
        }
        return ::testing::AssertionSuccess();
    }

    /** Renders events given in absolute samples through blocks of the given size,
        checking every block's output. */
    inline ::testing::AssertionResult renderCleanly (plimosynth2& processor, int numSamples, int blockSize,
                                                     const std::vector<std::pair<int, juce::MidiMessage>>& events,
                                                     int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, juce::jmax (1, blockSize));
        juce::MidiBuffer midi;
        size_t next = 0;

        /* blockSize must be positive or start never advances. For example, 1000 samples in blocks
           of 256 give blocks at 0, 256, 512 and 768, with the last one 232 long, and an event at
           700 lands in the block at 512 at offset 188. */
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto length = juce::jmin (blockSize, numSamples - start);
            /* Shrinks the buffer for a short final block without reallocating, since it was
               allocated at the full block size. */
            buffer.setSize (numChannels, length, false, false, true);
            /* Cleared each block so the check sees only what processBlock wrote this time. */
            buffer.clear();
            midi.clear();
            /* Takes every remaining event before the block's end, so events at or past numSamples
               are never delivered. */
            for (; next < events.size() && events[next].first < start + length; ++next)
                midi.addEvent (events[next].second, events[next].first - start);

            processor.processBlock (buffer, midi);

            if (auto result = isCleanAudio (buffer); ! result)
                return result << " in the block at sample " << start;
        }

        return ::testing::AssertionSuccess();
    }
}
