/*
 * Tests SpaceModes, which rewrites each block of MIDI according to one of five modes and keeps its
 * state between calls. It is exercised both directly and through the processor's space parameter.
 * rewrite turns a list of position-and-bytes events into a MidiBuffer, hands it to
 * SpaceModes::rewrite, and reads the result back in the same form, so expectations compare plain
 * vectors. expectSteps feeds blocks in order through one SpaceModes, so notes held across blocks
 * can be followed. PlimoSpace's console lines are caught either by swapping std::cout's buffer or,
 * in the real-time test, by pointing the process's standard output at a pipe nobody reads.
 */
#include "TestHelpers.h"

#include <cstdio>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include <poll.h>
#include <unistd.h>

using namespace test_helpers;

namespace
{
    using Bytes = std::vector<int>;
    // Bytes are ints so tests can write values above 127 and malformed keys. They are narrowed to
    // uint8 only when added to a MidiBuffer.
    struct TimedBytes
    {
        int position;
        Bytes bytes;
        bool operator== (const TimedBytes& other) const { return position == other.position && bytes == other.bytes; }
    };

    // Prints the position and the bytes in hex, so gtest failure messages show the MIDI bytes
    // directly.
    std::ostream& operator<< (std::ostream& os, const TimedBytes& e)
    {
        os << "@" << e.position << ":";
        for (auto b : e.bytes)
            os << " " << std::hex << b << std::dec;
        return os;
    }

    std::vector<TimedBytes> rewrite (SpaceModes& modes, int mode, const std::vector<TimedBytes>& input)
    {
        juce::MidiBuffer midi;
        for (const auto& e : input)
        {
            std::vector<juce::uint8> raw (e.bytes.begin(), e.bytes.end());
            midi.addEvent (raw.data(), (int) raw.size(), e.position);
        }

        const auto& rewritten = modes.rewrite (mode, midi, false);

        std::vector<TimedBytes> output;
        for (const auto metadata : rewritten)
            output.push_back ({ metadata.samplePosition, Bytes (metadata.data, metadata.data + metadata.numBytes) });
        return output;
    }

    // Status 0x90 and 0x80 are note-on and note-off on channel 1. on defaults to velocity 100 and
    // off to velocity 0.
    TimedBytes on (int note, int position = 0, int velocity = 100) { return { position, { 0x90, note, velocity } }; }
    TimedBytes off (int note, int position = 0, int velocity = 0) { return { position, { 0x80, note, velocity } }; }

    /** Captures what the mode writes to the standard output. */
    struct CapturedStdout
    {
        // Swaps std::cout's buffer for the string stream and puts the old one back in the
        // destructor. Writes that go straight to C's stdout are not caught this way.
        CapturedStdout() : previous (std::cout.rdbuf (captured.rdbuf())) {}
        ~CapturedStdout() { std::cout.rdbuf (previous); }
        std::string text() const { return captured.str(); }

        std::stringstream captured;
        std::streambuf* previous;
    };

    struct Step
    {
        std::vector<TimedBytes> in;
        std::vector<TimedBytes> out;
    };

    // Every step runs through the same SpaceModes, so held notes and transpositions carry from one
    // step to the next.
    void expectSteps (SpaceModes& modes, int mode, const std::vector<Step>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ (rewrite (modes, mode, steps[i].in), steps[i].out) << "step " << i;
    }
}

TEST (SpaceModes, NormalLeavesTheBlockByteForByte)
{
    SpaceModes modes;
    const std::vector<TimedBytes> block { on (60, 3), { 5, { 0xe0, 0, 64 } }, { 7, { 0xb0, 64, 127 } }, off (60, 9, 40) };
    EXPECT_EQ (rewrite (modes, SpaceModes::normal, block), block);
}

TEST (SpaceModes, PlimoSpaceSplitsTheKeyboardAndReleasesExactlyTheNoteItStarted)
{
    SpaceModes modes;
    CapturedStdout console;

    // Keys 48 and 50 set the transposition and come back as note-offs at velocity 100. Key 64,
    // with transposition 0, sounds 52. Key 67, after key 50, sounds 67 − 12 + 2 = 57. A note-on of
    // velocity 0 for 67 then stops 57, the note it started.
    expectSteps (modes, SpaceModes::plimoSpace, {
        { { on (48, 1) }, { off (48, 1, 100) } },
        { { on (64, 2) }, { on (52, 2) } },
        { { on (50, 3) }, { off (50, 3, 100) } },
        { { off (64, 4) }, { off (52, 4) } },
        { { on (67, 5) }, { on (57, 5) } },
        { { off (50, 6) }, { off (50, 6) } },
        { { { 7, { 0xe0, 0, 80 } } }, { { 7, { 0xe0, 0, 80 } } } },
        { { { 8, { 0x90, 67, 0 } } }, { { 8, { 0x80, 57, 0 } } } },
    });

    EXPECT_EQ (modes.splitTranspose, 0);
    EXPECT_EQ (console.text(), "The midi note is 64\nThe midi note is 67\n");
}

TEST (SpaceModes, SpicySpaceMovesARunningNoteByEachKeysDistanceFromMiddleC)
{
    SpaceModes modes;
    // Each key moves the running note by its distance from 60: 62 gives 60 + 2 = 62, the next 62
    // gives 64, and 55 gives 64 − 5 = 59. Key 36 comes back as a note-off.
    expectSteps (modes, SpaceModes::spicySpace, {
        { { on (62) }, { on (62) } },
        { { off (62) }, { off (62) } },
        { { on (62) }, { on (64) } },
        { { on (55) }, { on (59) } },
        { { on (36) }, { off (36, 0, 100) } },
    });
    EXPECT_EQ (modes.spicyNote, 60);
}

TEST (SpaceModes, SpicySpaceBringsAWanderedNoteBackToFortyEight)
{
    SpaceModes modes;
    modes.spicyNote = 80;
    // From 80, key 72 (+12) sounds 92. A second +12 would reach 104; instead the note comes back
    // to 48 and moves from there, 48 + 12 = 60.
    expectSteps (modes, SpaceModes::spicySpace, {
        { { on (72) }, { on (92) } },
        { { on (72) }, { on (60) } },
        { { on (0) }, { off (0, 0, 100) } },
    });
    EXPECT_EQ (modes.spicyNote, 24);
    // Once the note has wandered to 24, even a non-note message, here a controller, brings
    // spicyNote back to 48.
    rewrite (modes, SpaceModes::spicySpace, { { 0, { 0xb0, 1, 0 } } });
    EXPECT_EQ (modes.spicyNote, 48);
}

TEST (SpaceModes, QuixSpaceMirrorsAroundMiddleCAndDropsEverythingButNotes)
{
    SpaceModes modes;
    // Each key is mirrored around 60: 48 and 72 swap, 60 stays and 0 becomes 120. Controller
    // messages such as sustain produce no output.
    expectSteps (modes, SpaceModes::quixSpace, {
        { { on (48) }, { on (72) } },
        { { on (72, 4) }, { on (48, 4) } },
        { { on (60) }, { on (60) } },
        { { on (0) }, { on (120) } },
        { { on (121) }, { on (127) } },
        { { off (48, 9) }, { off (72, 9) } },
        { { { 0, { 0xb0, 64, 127 } } }, {} },
    });
}

TEST (SpaceModes, FifthBelowDoublesEveryNoteAndPassesOtherMessagesOnce)
{
    SpaceModes modes;
    // Each note-on or note-off is preceded by a copy seven semitones lower: 60 also gives 53, and
    // 3 − 7 = −4 comes out as 124.
    expectSteps (modes, SpaceModes::fifthBelow, {
        { { on (60, 11) }, { on (53, 11), on (60, 11) } },
        { { on (3) }, { on (124), on (3) } },
        { { off (60, 2) }, { off (53, 2), off (60, 2) } },
        { { { 5, { 0xe0, 0, 70 } } }, { { 5, { 0xe0, 0, 70 } } } },
    });
}

TEST (SpaceModes, StateCarriesAcrossBlocksAndModes)
{
    SpaceModes modes;
    CapturedStdout console;

    // Key 55 sets a transposition of 7. The following lines show that SpicySpace still plays key
    // 60 as 67, and that PlimoSpace's release of key 60 stops that 67: all modes share one state.
    rewrite (modes, SpaceModes::plimoSpace, { on (55) });
    EXPECT_EQ (modes.splitTranspose, 7);
    EXPECT_EQ (rewrite (modes, SpaceModes::spicySpace, { on (60) }), (std::vector<TimedBytes> { on (67) }));
    EXPECT_EQ (rewrite (modes, SpaceModes::plimoSpace, { off (60) }), (std::vector<TimedBytes> { off (67) }));
    EXPECT_EQ (rewrite (modes, SpaceModes::spicySpace, { off (20) }), (std::vector<TimedBytes> { off (20) }));
    EXPECT_EQ (modes.splitTranspose, 0);
}

TEST (SpaceModes, ChannelAndVelocityAreKeptAndMalformedKeysStayInTheMap)
{
    SpaceModes modes;
    CapturedStdout console;
    // The channel nibble of 0x9a survives, and the velocity is kept as it is.
    EXPECT_EQ (rewrite (modes, SpaceModes::quixSpace, { { 0, { 0x9a, 50, 127 } } }),
               (std::vector<TimedBytes> { { 0, { 0x9a, 70, 127 } } }));
    // Key 200 is stored under index 200 & 127 = 72, while its target 188 (200 − 12) is only masked
    // to 60 when it is written out. Velocity 255 comes out as 127.
    EXPECT_EQ (rewrite (modes, SpaceModes::plimoSpace, { { 0, { 0x93, 200, 255 } } }),
               (std::vector<TimedBytes> { { 0, { 0x93, 188 & 127, 127 } } }));
    EXPECT_EQ (modes.heldNoteMap[200 & 127], 188);
}

TEST (SpaceModes, OnScreenNotesAreNotRewrittenButTheScreenShowsRewrittenInput)
{
    auto processor = makeProcessor();
    setParameter (*processor, "space", 3.0f);
    // One block first so the space setting is in effect before the note arrives.
    renderBlock (*processor, 64);

    renderBlock (*processor, 64, { { 0, noteOn (48) } });
    EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 72));
    EXPECT_FALSE (processor->keyboardState.isNoteOn (1, 48));

    // A key pressed on the on-screen keyboard plays as it is, so exactly one voice sounds 40
    // rather than its mirror, 80.
    processor->keyboardState.noteOn (1, 40, 1.0f);
    renderBlock (*processor, 64);
    int soundingForty = 0;
    for (int i = 0; i < processor->synth.getNumVoices(); ++i)
        soundingForty += processor->synth.getVoice (i)->getCurrentlyPlayingNote() == 40 ? 1 : 0;
    EXPECT_EQ (soundingForty, 1);
}

TEST (SpaceModes, QuixSpaceStillPassesAHostsPanic)
{
    SpaceModes modes;
    // All-sound-off (controller 120) and all-notes-off (controller 123) pass unchanged even in
    // QuixSpace, while sustain and controller 121 are still dropped.
    const std::vector<TimedBytes> panic { { 0, { 0xb0, 120, 0 } }, { 3, { 0xb5, 123, 0 } } };
    EXPECT_EQ (rewrite (modes, SpaceModes::quixSpace, panic), panic);
    EXPECT_TRUE (rewrite (modes, SpaceModes::quixSpace, { { 0, { 0xb0, 64, 127 } }, { 1, { 0xb0, 121, 0 } } }).empty());
}

TEST (SpaceModes, ChangingTheModeReleasesNotesThatWouldOtherwiseHang)
{
    auto processor = makeProcessor();
    setParameter (*processor, "space", 3.0f);
    renderBlock (*processor, 64, { { 0, noteOn (48) } });

    // Released in "Normal", key 48 stops no voice: note 72 is the one sounding.
    setParameter (*processor, "space", 0.0f);
    const auto afterChange = renderBlock (*processor, 64, { { 0, noteOff (48) } });
    EXPECT_GT (afterChange.getMagnitude (0, 0, 64), 0.0f) << "a release tail, not a cut";

    // Rendering on with no further input, every voice must fall silent, which shows the change of
    // mode released note 72.
    renderChannel (*processor, 44100, 512);
    for (int i = 0; i < processor->synth.getNumVoices(); ++i)
        EXPECT_FALSE (processor->synth.getVoice (i)->isVoiceActive()) << "voice " << i << " hangs";
}

TEST (SpaceModes, EachSpaceValueSelectsItsModeInTheProcessor)
{
    // Keys 50 and 64 pressed in a fresh processor sound differently in every mode.
    const struct { int space; const char* item; std::set<int> sounding; } modes[] {
        { 0, "Normal", { 50, 64 } },
        { 1, "PlimoSpace", { 54 } },          // 50 sets a transposition of 2; 64 sounds an octave lower plus 2
        { 2, "SpicySpace", { 50, 54 } },      // the running note 60 moves by -10, then by +4
        { 3, "QuixSpace", { 70, 56 } },       // mirrored around 60
        { 4, "5thBelow", { 43, 50, 57, 64 } },
    };

    for (const auto& mode : modes)
    {
        auto processor = makeProcessor();
        setParameter (*processor, "space", (float) mode.space);
        // One block first so the mode is in effect before the keys arrive.
        renderBlock (*processor, 64);
        renderBlock (*processor, 64, { { 0, noteOn (50) }, { 1, noteOn (64) } });

        std::set<int> sounding;
        for (int v = 0; v < processor->synth.getNumVoices(); ++v)
            if (auto* voice = processor->synth.getVoice (v); voice->isVoiceActive())
                sounding.insert (voice->getCurrentlyPlayingNote());

        EXPECT_EQ (sounding, mode.sounding) << mode.space << " " << mode.item;
    }
}

namespace
{
    /** Standard output, for the test's lifetime, is a pipe that nobody reads
        until drain() is called. */
    struct StdoutIntoAPipe
    {
        // Both C++ and C buffers are flushed first, so earlier output still goes to the real
        // standard output. The write end is duplicated onto descriptor 1 and then closed, so
        // descriptor 1 is its only holder. If pipe fails, readEnd stays -1, which the test checks.
        StdoutIntoAPipe()
        {
            std::cout.flush();
            std::fflush (stdout);
            int ends[2] = { -1, -1 };
            if (::pipe (ends) != 0)
                return;
            readEnd = ends[0];
            saved = ::dup (STDOUT_FILENO);
            ::dup2 (ends[1], STDOUT_FILENO);
            ::close (ends[1]);
        }

        // Flushes again, so output buffered during the test goes into the pipe rather than the
        // restored stream, then puts the saved descriptor back.
        ~StdoutIntoAPipe()
        {
            std::cout.flush();
            std::fflush (stdout);
            ::dup2 (saved, STDOUT_FILENO);
            ::close (saved);
            ::close (readEnd);
        }

        /** Everything written, until nothing more has come for half a second. */
        std::string drain() const
        {
            // Reads in 4096-byte chunks for as long as data keeps coming. A 500 ms wait with
            // nothing new, an error, or end of file ends the drain.
            std::string text;
            char chunk[4096];
            for (;;)
            {
                pollfd waiting { readEnd, POLLIN, 0 };
                if (::poll (&waiting, 1, 500) <= 0)
                    return text;
                const auto got = ::read (readEnd, chunk, sizeof (chunk));
                if (got <= 0)
                    return text;
                text.append (chunk, (size_t) got);
            }
        }

        int readEnd = -1, saved = -1;
    };
}

// A pipe nobody read froze the audio thread for good once its 64 KiB were
// full: the console line of "PlimoSpace" was written from processBlock.
TEST (SpaceModes, PlimoSpaceInRealTimeNeverWaitsForAStandardOutputNobodyReads)
{
    StdoutIntoAPipe console;
    ASSERT_GE (console.readEnd, 0);
    std::vector<int> played;
    std::string output;

    // The processor runs at 44100 Hz in 64-sample blocks, matching the buffer below.
    auto processor = makeProcessor (Edition::plimosynth55, 44100.0, 64);
    setParameter (*processor, "space", (float) SpaceModes::plimoSpace);
    juce::AudioBuffer<float> buffer (2, 64);

    // Each block carries 20 note-ons at positions 0 to 19, each released 40 samples later, so
    // 20000 keys take 1000 blocks. Lines such as "The midi note is 60" take about 20 bytes,
    // roughly 400 KB in all, far more than a 64 KiB pipe holds.
    while (played.size() < 20000)
    {
        juce::MidiBuffer midi;
        for (int position = 0; position < 20; ++position)
        {
            const auto key = 60 + (int) (played.size() % 68);
            midi.addEvent (noteOn (key), position);
            midi.addEvent (noteOff (key), position + 40);
            played.push_back (key);
        }
        processor->processBlock (buffer, midi);
    }

    // Every block returned. The pipe is read now, while the processor goes.
    std::thread reader ([&] { output = console.drain(); });
    // Destroying the processor lets lines still queued reach the pipe. join then waits until the
    // drain has seen half a second without new output.
    processor.reset();
    reader.join();

    // Whole lines, in the order played; the ones the full queue dropped are missing.
    std::istringstream lines (output);
    // next only ever moves forward through played. Each line's key must be found at or after it,
    // so lines keep their order while dropped ones are simply skipped.
    size_t next = 0, lineCount = 0;
    for (std::string line; std::getline (lines, line); ++lineCount)
    {
        ASSERT_EQ (line.rfind ("The midi note is ", 0), 0u) << "line " << lineCount << ": " << line;
        const auto key = std::stoi (line.substr (17));
        ASSERT_EQ (line, "The midi note is " + std::to_string (key));
        while (next < played.size() && played[next] != key)
            ++next;
        ASSERT_LT (next, played.size()) << "line " << lineCount << " is out of order";
        ++next;
    }
    // More than 4000 lines, about 80 KB, is more than the pipe alone could hold. Fewer than 20000
    // shows lines were dropped rather than waited for.
    EXPECT_GT (lineCount, 4000u) << "the queue's lines and those the pipe held";
    EXPECT_LT (lineCount, played.size()) << "with nobody reading, some lines must have been dropped";
}
