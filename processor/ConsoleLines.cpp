#include "ConsoleLines.h"

#include <cstdio>

ConsoleLines::ConsoleLines (std::ostream& s) : juce::Thread ("plimosynth console"), stream (s) {}

ConsoleLines::~ConsoleLines()
{
    stopThread (2000);
}

void ConsoleLines::startWriter()
{
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
}

void ConsoleLines::run()
{
    while (! threadShouldExit())
    {
        writeQueued();
        wait (20);
    }
    writeQueued();
}

void ConsoleLines::write (int key, bool realtime)
{
    if (! realtime)
    {
        // Lines queued in real time come first.
        if (isThreadRunning())
            while (fifo.getNumReady() > 0)
                juce::Thread::yield();
        else
            writeQueued();

        writeLine (key);
        return;
    }

    const auto room = fifo.write (1);
    if (room.blockSize1 + room.blockSize2 == 0)
    {
        ++dropped;
        return;
    }

    room.forEach ([this, key] (int index) { keys[(size_t) index] = key; });
}

void ConsoleLines::writeQueued()
{
    // Each line is out before its room is freed (when the read goes).
    while (fifo.getNumReady() > 0)
        fifo.read (1).forEach ([this] (int index) { writeLine (keys[(size_t) index]); });
}

void ConsoleLines::writeLine (int key)
{
    // One write per line, so that another thread's output cannot cut it.
    char line[40];
    const auto length = std::snprintf (line, sizeof (line), "The midi note is %d\n", key);
    stream.write (line, length);
    stream.flush();
}
