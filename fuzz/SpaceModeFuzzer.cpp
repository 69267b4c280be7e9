// Rewrites arbitrary MIDI in all five space modes: it must never crash, keep
// every event at a sample position it was given, and add at most two
// messages per incoming event.

#include "SpaceModes.h"

#include <array>

#include <cstdlib>
#include <iostream>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static SpaceModes modes;
    static const bool quiet = [] { std::cout.setstate (std::ios::failbit); return true; }();
    juce::ignoreUnused (quiet);

    if (size < 1)
        return 0;

    const auto mode = data[0] % 5;
    juce::MidiBuffer midi;
    int events = 0;

    // Each event: a position byte, a length byte (1 to 4), then that many bytes.
    for (size_t i = 1; i + 2 <= size;)
    {
        const auto position = (int) data[i];
        const auto length = (int) (data[i + 1] % 4) + 1;
        i += 2;
        if (i + (size_t) length > size)
            break;
        midi.addEvent (data + i, length, position);
        i += (size_t) length;
        ++events;
    }

    const auto positionsBefore = [&] {
        std::array<bool, 256> seen {};
        for (const auto metadata : midi)
            seen[(size_t) metadata.samplePosition] = true;
        return seen;
    }();

    const auto& rewritten = modes.rewrite (mode, midi, false);

    int added = 0;
    for (const auto metadata : rewritten)
    {
        ++added;
        if (metadata.samplePosition < 0 || metadata.samplePosition > 255 || ! positionsBefore[(size_t) metadata.samplePosition])
            std::abort();
    }

    if (added > 2 * events + 2)
        std::abort();

    for (auto held : modes.heldNoteMap)
        if (held < -200 || held > 400)
            std::abort();

    return 0;
}
