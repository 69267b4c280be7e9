// The audio thread and the message thread meeting in one processor: a binary
// of its own, so that the ThreadSanitizer stage builds only what it runs.

#include "DenseMidi.h"

#include <thread>

using namespace test_helpers;

// Races the message thread's parameter changes, state loads, state saves and keyboard notes
// against an audio thread rendering dense MIDI in 256-sample blocks. The test ends only after both
// threads have done enough work to overlap.
TEST (Threads, ParametersAndStatesChangeWhileAnotherThreadRenders)
{
    auto processor = makeProcessor();
    juce::MemoryBlock saved;
    setParameter (*processor, "type", 9.0f);
    // The saved state is captured before the audio thread starts, so each reload below reapplies
    // type 9.
    processor->getStateInformation (saved);

    std::atomic<bool> done { false };
    std::atomic<int> blocksRendered { 0 };
    std::thread audio ([&]
    {
        auto events = denseMidi (44100 * 2);
        // Sorting lets the cursor below add each block's events with a single forward pass.
        sortByPosition (events);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        size_t next = 0;
        for (int start = 0; ! done; start += 256)
        {
            midi.clear();
            // Adds every event whose absolute position falls before the end of this block, shifted
            // to a block-relative position.
            for (; next < events.size() && events[next].first < start + 256; ++next)
                midi.addEvent (events[next].second, events[next].first - start);
            processor->processBlock (buffer, midi);
            ++blocksRendered;
            EXPECT_TRUE (isCleanAudio (buffer));
            if (next == events.size())
                next = 0, start = -256;
        }
    });

    std::mt19937 random (7);
    // Runs at least 300 rounds and keeps going until 400 blocks have been rendered, so both
    // threads work at the same time.
    for (int round = 0; round < 300 || blocksRendered < 400; ++round)
    {
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost ((float) (random() % 1000) / 999.0f);

        if (round % 10 == 0)
            processor->setStateInformation (saved.getData(), (int) saved.getSize());
        if (round % 25 == 0)
        {
            juce::MemoryBlock copy;
            processor->getStateInformation (copy);
        }
        processor->keyboardState.noteOn (1, 40 + round % 40, 0.8f);
        // Round 0 turns note 40 on and note 60 off. Offsetting the two by 20 keeps a note held
        // across rounds.
        processor->keyboardState.noteOff (1, 40 + (round + 20) % 40, 0.0f);
    }

    done = true;
    // The join must come before the processor is destroyed, since the audio thread uses it by
    // reference.
    audio.join();
}
