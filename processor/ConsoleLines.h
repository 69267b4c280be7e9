#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <ostream>

/** The console line of "PlimoSpace", "The midi note is " and the key, one per
    upper key pressed, written so that the audio thread never waits on the
    stream: a pipe nobody reads or a slow terminal would otherwise stall every
    block that writes.

    In real time the audio thread only queues the key, and a writer thread
    writes the lines, each whole and in their order; when the queue is full
    the line is dropped and counted. Offline (the renderer, a host's bounce)
    every line is written, in order, on the calling thread, after any line
    queued before it. */
class ConsoleLines : private juce::Thread
{
public:
    explicit ConsoleLines (std::ostream& stream);

    /** Writes what is queued, but gives up on a stream that takes more than
        two seconds: a host destroying the plugin must not hang on it. */
    ~ConsoleLines() override;

    /** Starts the writer; not from the audio thread. */
    void startWriter();

    /** The line for this key, from the audio thread. */
    void write (int key, bool realtime);

    /** The lines dropped because the queue was full. */
    int droppedLines() const noexcept { return dropped.load(); }

    static constexpr int capacity = 4096;

private:
    void run() override;

    /** Writes, then frees, every queued line: an empty queue means every line is out. */
    void writeQueued();

    void writeLine (int key);

    std::ostream& stream;
    juce::AbstractFifo fifo { capacity };
    std::array<int, capacity> keys {};
    std::atomic<int> dropped { 0 };
};
