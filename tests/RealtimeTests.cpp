// Counts every heap allocation and release made by a thread while it is
// marked as the audio thread, by standing in for the C library's allocator.

#include "DenseMidi.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <malloc.h>

// These are the C library's own allocator entry points. The replacements below forward to them so
// they never call themselves.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    // The flag is thread_local, so only a thread inside an AudioThreadScope counts. heapCalls is
    // atomic because every thread's calls pass through count.
    thread_local bool onAudioThread = false;
    std::atomic<long> heapCalls { 0 };

    inline void count()
    {
        if (onAudioThread)
            ++heapCalls;
    }

    // Marks the current thread for the lifetime of the object. Each test closes the scope right
    // after processBlock.
    struct AudioThreadScope
    {
        AudioThreadScope() { onAudioThread = true; }
        ~AudioThreadScope() { onAudioThread = false; }
    };
}

extern "C"
{
    // Each replacement counts the call and then hands it to the real allocator. aligned_alloc is
    // served by memalign.
    void* malloc (size_t size) { count(); return __libc_malloc (size); }
    void* calloc (size_t n, size_t size) { count(); return __libc_calloc (n, size); }
    void* realloc (void* p, size_t size) { count(); return __libc_realloc (p, size); }
    void* memalign (size_t alignment, size_t size) { count(); return __libc_memalign (alignment, size); }
    void* aligned_alloc (size_t alignment, size_t size) { count(); return __libc_memalign (alignment, size); }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        count();
        *result = __libc_memalign (alignment, size);
        // Returns 0 or an error code, as posix_memalign's callers expect.
        return *result != nullptr ? 0 : ENOMEM;
    }

    void free (void* p)
    {
        // Freeing a null pointer releases nothing, so it is not counted.
        if (p != nullptr)
            count();
        __libc_free (p);
    }
}

using namespace test_helpers;

// Five space modes × four rates × five block sizes give 100 fresh processors, each fed 0.1 s of
// dense MIDI. Only heap calls after the first block count.
TEST (RealtimeSafety, AfterTheFirstBlockProcessBlockNeitherAllocatesNorFrees)
{
    const double rates[] { 22050.0, 44100.0, 96000.0, 192000.0 };
    const int blockSizes[] { 1, 7, 64, 512, 4096 };

    for (int space = 0; space < 5; ++space)
    {
        for (const auto rate : rates)
        {
            for (const auto blockSize : blockSizes)
            {
                auto processor = makeProcessor (Edition::plimosynth55, rate, blockSize);
                setParameter (*processor, "space", (float) space);
                // For example, space 2 in blocks of 64 gives type (14 + 64) % 20 = 18 and
                // filterType 64 % 3 = 1.
                setParameter (*processor, "type", (float) ((space * 7 + blockSize) % 20));
                setParameter (*processor, "filterType", (float) (blockSize % 3));

                const auto numSamples = (int) (rate * 0.1);
                auto events = denseMidi (numSamples, (unsigned) blockSize);
                // The slicing loop below needs ascending positions. The stable sort keeps events
                // at the same position in their generated order.
                std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

                // A host keeps its buffers for the whole session.
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                midi.ensureSize (8192);
                size_t next = 0;
                long callsAfterFirstBlock = 0;

                for (int start = 0; start < numSamples; start += blockSize)
                {
                    midi.clear();
                    // Takes the events that fall in this block and makes their positions
                    // block-relative. An event at 150, in the 64-sample block starting at 128,
                    // lands at 22.
                    for (; next < events.size() && events[next].first < start + blockSize; ++next)
                        midi.addEvent (events[next].second, events[next].first - start);
                    // This happens outside the counted scope, with note numbers moving over 50
                    // keys from 30.
                    processor->keyboardState.noteOn (1, 30 + start % 50, 0.5f);

                    const auto before = heapCalls.load();
                    {
                        AudioThreadScope audioThread;
                        processor->processBlock (buffer, midi);
                    }
                    if (start > 0)
                        callsAfterFirstBlock += heapCalls.load() - before;
                }

                EXPECT_EQ (callsAfterFirstBlock, 0) << "space " << space << " at " << rate << " Hz in blocks of " << blockSize;
            }
        }
    }
}

// Nine note-ons in one block for eight voices force a steal every round. The block rendered before
// counting starts may allocate.
TEST (RealtimeSafety, VoiceStealingDoesNotAllocate)
{
    auto processor = makeProcessor();
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    processor->processBlock (buffer, midi);

    const auto before = heapCalls.load();
    for (int round = 0; round < 50; ++round)
    {
        midi.clear();
        for (int i = 0; i < 9; ++i)
            midi.addEvent (noteOn (40 + (round + i * 3) % 50), i);
        AudioThreadScope audioThread;
        processor->processBlock (buffer, midi);
    }
    EXPECT_EQ (heapCalls.load() - before, 0);
}

// The keyboard modes once copied their rewrite back into the host's buffer,
// and "5thBelow" doubles the notes: a buffer the size JUCE's plugin wrappers
// reserve, full of the host's own events, grew inside processBlock.
TEST (RealtimeSafety, AHostBufferFullOfItsOwnEventsNeverGrowsInAnyMode)
{
    // JUCE 7.0.5's VST3 and LV2 wrappers reserve these many bytes of MIDI;
    // each event takes its time, its size and its three bytes.
    const int wrapperBytes[] { 2048, 8192 };
    // This fills 2048 / 9 = 227 events or 8192 / 9 = 910 events.
    constexpr int bytesPerEvent = 4 + 2 + 3;

    for (int space = 0; space < 5; ++space)
    {
        for (const auto bytes : wrapperBytes)
        {
            auto processor = makeProcessor (Edition::plimosynth55, 44100.0, 512);
            setParameter (*processor, "space", (float) space);
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            midi.ensureSize ((size_t) bytes);
            processor->processBlock (buffer, midi);

            const auto fill = [&] (auto makeEvent)
            {
                midi.clear();
                // Positions wrap at 512, so every event lands inside the single 512-sample block.
                for (int i = 0; i < bytes / bytesPerEvent; ++i)
                    midi.addEvent (makeEvent (i), i % 512);
            };
            // The four blocks are: note-ons at velocities 1 to 127, the sustain pedal (controller
            // 64) flipping off and on, note-ons alternating with all-notes-off, and note-offs.
            const std::function<juce::MidiMessage (int)> blocks[] {
                [] (int i) { return noteOn (i % 128, 1 + i % 127); },
                [] (int i) { return juce::MidiMessage::controllerEvent (1, 64, (i % 2) * 127); },
                [] (int i) { return i % 2 == 0 ? noteOn (60 + i % 60) : juce::MidiMessage::allNotesOff (1); },
                [] (int i) { return noteOff (i % 128); },
            };

            const auto before = heapCalls.load();
            for (const auto& makeEvent : blocks)
            {
                fill (makeEvent);
                // The scope lasts to the end of each loop pass, so only processBlock runs while
                // marked.
                AudioThreadScope audioThread;
                processor->processBlock (buffer, midi);
            }
            EXPECT_EQ (heapCalls.load() - before, 0) << "space " << space << ", a host buffer of " << bytes << " bytes";
        }
    }
}
