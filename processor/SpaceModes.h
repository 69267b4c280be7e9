#pragma once

#include "ConsoleLines.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <iostream>

/** The five keyboard rewrites chosen by the "space" parameter, and the small
    state they share across blocks and across modes. */
class SpaceModes
{
public:
    enum Mode
    {
        normal = 0,
        plimoSpace = 1,
        spicySpace = 2,
        quixSpace = 3,
        fifthBelow = 4
    };

    /** The modes' on-screen names, in the order of the "space" values. */
    static constexpr std::array<const char*, 5> names { "Normal", "PlimoSpace", "SpicySpace", "QuixSpace", "5thBelow" };

    /** Reserves room so that rewriting a block does not allocate, and starts
        the console line's writer; not from the audio thread. */
    void prepare (int expectedEventBytes);

    /** Clears the held-note map; the transposition and the running note stay. */
    void clearHeldNotes();

    /** The block's MIDI as the mode rewrites it, in the room reserved here:
        the host's buffer is only read, since writing the rewrite back into
        it could make it grow on the audio thread. Valid until the next call.
        In real time the console line never waits (see ConsoleLines). */
    juce::MidiBuffer& rewrite (int mode, const juce::MidiBuffer& midi, bool realtime);

    int32_t splitTranspose = 0;
    std::array<int32_t, 128> heldNoteMap {};
    int32_t spicyNote = 60;

private:
    struct Event
    {
        uint8_t status;
        uint8_t key;
        uint8_t velocity;
        int channelBits;
        int samplePosition;
        bool isNoteOn;
        bool isNoteOff;
    };

    static Event readEvent (const juce::MidiMessageMetadata& metadata);

    void handlePlimoSpace (const Event& event, const juce::MidiMessageMetadata& metadata, bool realtime);
    void handleSpicySpace (const Event& event, const juce::MidiMessageMetadata& metadata);
    void handleQuixSpace (const Event& event, const juce::MidiMessageMetadata& metadata);
    void handleFifthBelow (const Event& event, const juce::MidiMessageMetadata& metadata);

    void sendNoteOn (const Event& event, int note);
    void sendNoteOff (const Event& event, int note);
    void send (uint8_t kind, const Event& event, int note);
    void pass (const juce::MidiMessageMetadata& metadata);

    juce::MidiBuffer rewritten;
    ConsoleLines consoleLines { std::cout };
};
