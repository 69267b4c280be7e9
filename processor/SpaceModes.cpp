/*
 * Rewrites each block's MIDI for the selected space mode into a buffer this object owns, and only
 * reads the host's buffer. rewrite turns every event into an Event and hands it to the mode's
 * handler. The handlers emit notes through send, or copy the event through pass, and both append
 * to rewritten at the event's own sample position. splitTranspose, heldNoteMap and spicyNote
 * persist across blocks, and the PlimoSpace and SpicySpace handlers both use them. prepare must
 * run before playback so that rewriting a block does not allocate.
 */
#include "SpaceModes.h"

void SpaceModes::prepare (int expectedEventBytes)
{
    // jmax keeps a negative byte count from wrapping to a huge size_t.
    rewritten.ensureSize ((size_t) juce::jmax (0, expectedEventBytes));
    consoleLines.startWriter();
}

void SpaceModes::clearHeldNotes()
{
    heldNoteMap.fill (0);
}

SpaceModes::Event SpaceModes::readEvent (const juce::MidiMessageMetadata& metadata)
{
    // Missing data bytes of a truncated message read as 0.
    auto byteAt = [&metadata] (int index) -> uint8_t
    {
        return index < metadata.numBytes ? metadata.data[index] : 0;
    };

    Event event;
    event.status = byteAt (0);
    event.key = byteAt (1);
    event.velocity = byteAt (2);
    // The low nibble is the channel, kept so that rewritten notes go out on the channel they came
    // in on.
    event.channelBits = event.status & 0x0f;
    event.samplePosition = metadata.samplePosition;

    const auto kind = event.status & 0xf0;
    // A note-on with velocity 0 counts as a note-off, so both forms reach the same handler branch;
    // any other message is neither, and the handler passes or drops it.
    event.isNoteOn = kind == 0x90 && event.velocity > 0;
    event.isNoteOff = kind == 0x80 || (kind == 0x90 && event.velocity == 0);
    return event;
}

juce::MidiBuffer& SpaceModes::rewrite (int mode, const juce::MidiBuffer& midi, bool realtime)
{
    rewritten.clear();

    if (mode == normal)
    {
        // Normal copies every event unchanged, and the emptiness check skips the copy for a block
        // with no MIDI.
        if (! midi.isEmpty())
            rewritten.addEvents (midi, 0, -1, 0);
        return rewritten;
    }

    for (const auto metadata : midi)
    {
        const auto event = readEvent (metadata);

        switch (mode)
        {
            case plimoSpace: handlePlimoSpace (event, metadata, realtime); break;
            case spicySpace: handleSpicySpace (event, metadata); break;
            case quixSpace:  handleQuixSpace (event, metadata); break;
            case fifthBelow: handleFifthBelow (event, metadata); break;
            // A mode value outside the known ones passes every event through unchanged.
            default:         pass (metadata); break;
        }
    }

    return rewritten;
}

void SpaceModes::handlePlimoSpace (const Event& event, const juce::MidiMessageMetadata& metadata, bool realtime)
{
    const int k = event.key;

    // Keys up to 59 are the split zone: they set the transposition as their distance from 48 and
    // emit only a note-off for their own key; for example, holding 55 gives splitTranspose 7.
    if (event.isNoteOn && k <= 59)
    {
        splitTranspose = k - 48;
        sendNoteOff (event, k);
    }
    else if (event.isNoteOff && k <= 59)
    {
        // Releasing a split key drops the transposition back to 0.
        splitTranspose = 0;
        sendNoteOff (event, k);
    }
    else if (event.isNoteOn)
    {
        consoleLines.write (k, realtime);
        // An upper key sounds an octave down plus the split offset: key 72 with 55 held becomes 72
        // - 12 + 7 = 67.
        const auto m = k - 12 + splitTranspose;
        // Storing the sounded note lets the matching note-off stop 67 even if the split key
        // changes in between; k & 127 keeps the index inside the 128-entry array.
        heldNoteMap[(size_t) (k & 127)] = m;
        sendNoteOn (event, m);
    }
    else if (event.isNoteOff)
    {
        auto& held = heldNoteMap[(size_t) (k & 127)];
        const auto m = held;
        // The entry is zeroed once its note-off is sent.
        held = 0;
        sendNoteOff (event, m);
    }
    else
    {
        pass (metadata);
    }
}

void SpaceModes::handleSpicySpace (const Event& event, const juce::MidiMessageMetadata& metadata)
{
    // spicyNote outlives mode changes, so any value outside 30..80 is reset to 48 before use.
    if (spicyNote < 30 || spicyNote > 80)
        spicyNote = 48;

    const int k = event.key;

    if (event.isNoteOn && k <= 36)
    {
        // Keys up to 36 set the running note two octaves higher: key 36 makes it 60.
        spicyNote = k + 24;
        sendNoteOff (event, k);
    }
    else if (event.isNoteOff && k <= 36)
    {
        splitTranspose = 0;
        sendNoteOff (event, k);
    }
    else if (event.isNoteOn)
    {
        // Each played key moves the running note by the key's distance from 60, and the moves add
        // up: starting from 60 with splitTranspose 0, playing 62 twice sounds 62 and then 64.
        spicyNote = spicyNote + k - 60;
        const auto m = spicyNote + splitTranspose;
        heldNoteMap[(size_t) (k & 127)] = m;
        sendNoteOn (event, m);
    }
    else if (event.isNoteOff)
    {
        auto& held = heldNoteMap[(size_t) (k & 127)];
        const auto m = held;
        held = 0;
        sendNoteOff (event, m);
    }
    else
    {
        pass (metadata);
    }
}

void SpaceModes::handleQuixSpace (const Event& event, const juce::MidiMessageMetadata& metadata)
{
    // The mirrored keyboard drops everything but notes, except a host's panic:
    // "all sound off" and "all notes off" still pass.
    const auto isPanic = (event.status & 0xf0) == 0xb0 && (event.key == 120 || event.key == 123);

    // Keys mirror around 60: key 60 stays 60, key 72 sounds 48 and key 48 sounds 72.
    if (event.isNoteOn)
        sendNoteOn (event, 120 - event.key);
    else if (event.isNoteOff)
        sendNoteOff (event, 120 - event.key);
    else if (isPanic)
        pass (metadata);
}

void SpaceModes::handleFifthBelow (const Event& event, const juce::MidiMessageMetadata& metadata)
{
    if (event.isNoteOn)
    {
        // Each note also sounds seven semitones below; key 60 sounds 53 and 60. Below key 7 the
        // lower note wraps in send, so key 3 gives 124.
        sendNoteOn (event, event.key - 7);
        sendNoteOn (event, event.key);
    }
    else if (event.isNoteOff)
    {
        sendNoteOff (event, event.key - 7);
        sendNoteOff (event, event.key);
    }
    else
    {
        pass (metadata);
    }
}

void SpaceModes::sendNoteOn (const Event& event, int note)   { send (0x90, event, note); }
void SpaceModes::sendNoteOff (const Event& event, int note)  { send (0x80, event, note); }

// Same bytes as MidiMessage::noteOn/noteOff: the note wraps to its low seven
// bits and the velocity is limited to 127.
void SpaceModes::send (uint8_t kind, const Event& event, int note)
{
    // A note-off reuses the incoming velocity byte, so the release velocity is kept.
    const uint8_t bytes[] { (uint8_t) (kind | event.channelBits),
                            (uint8_t) (note & 127),
                            (uint8_t) juce::jmin (127, (int) event.velocity) };
    rewritten.addEvent (bytes, 3, event.samplePosition);
}

void SpaceModes::pass (const juce::MidiMessageMetadata& metadata)
{
    // Events that are not notes are copied byte for byte, whatever their length.
    rewritten.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
}
