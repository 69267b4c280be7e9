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

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 + size2 == 0)
    {
        ++dropped;
        return;
    }

    keys[(size_t) (size1 > 0 ? start1 : start2)] = key;
    fifo.finishedWrite (1);
}

void ConsoleLines::writeQueued()
{
    for (;;)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        if (size1 + size2 == 0)
            return;

        writeLine (keys[(size_t) (size1 > 0 ? start1 : start2)]);
        fifo.finishedRead (1);
    }
}

void ConsoleLines::writeLine (int key)
{
    // One write per line, so that another thread's output cannot cut it.
    char line[40];
    const auto length = std::snprintf (line, sizeof (line), "The midi note is %d\n", key);
    stream.write (line, length);
    stream.flush();
}
