/*
 * Tests the processor's state blob. The blob is a magic word, a 32-bit little-endian length of the
 * XML text, single-line UTF-8 XML whose root tag names the edition and whose children carry
 * parameter values by id, and a terminating zero. Local helpers build blobs from raw text or XML,
 * read the XML back out, load blobs and read stored fixtures from the source tree's tests/data
 * folder. Each test loads into fresh processors from makeProcessor, so a refused blob shows as the
 * default decay of 1.678 still in place.
 */
#include "BuildPaths.h"
#include "TestHelpers.h"

#include <string_view>

using namespace test_helpers;

namespace
{
    juce::String xmlTextOf (const juce::MemoryBlock& blob)
    {
        // Skips the 8-byte header (magic and length) and drops the final zero byte. A 109-byte
        // blob therefore yields 100 bytes of text.
        return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    }

    /** A blob around raw text bytes, which may be malformed on purpose. */
    juce::MemoryBlock blobWithText (std::string_view text)
    {
        juce::MemoryBlock blob;
        // Passing false overwrites the block from its start instead of appending to it.
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        // The length counts only the text bytes. The terminating zero written below is not
        // included, which matches the size minus 9 that the layout test expects.
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        // Flushes so that every written byte is in the block before it is returned.
        out.flush();
        return blob;
    }

    juce::MemoryBlock blobWithXml (const juce::String& xml)
    {
        // Passes the UTF-8 byte count rather than the character count, so the length field stays
        // right for non-ASCII text.
        return blobWithText ({ xml.toRawUTF8(), xml.getNumBytesAsUTF8() });
    }

    void load (plimosynth2& processor, const juce::MemoryBlock& blob)
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    juce::MemoryBlock fixture (const char* name)
    {
        juce::MemoryBlock blob;
        // On failure the test is marked failed with the file name, and an empty block is returned.
        EXPECT_TRUE (juce::File (build_paths::sourceDir).getChildFile ("tests/data").getChildFile (name).loadFileAsData (blob)) << name;
        return blob;
    }

    /** A blob that must be refused outright, leaving every parameter as it was. */
    void expectRefused (const juce::MemoryBlock& blob)
    {
        auto processor = makeProcessor();
        load (*processor, blob);
        EXPECT_FLOAT_EQ (parameterValue (*processor, "decay"), 1.678f);
        // Also requires the parser itself to return null, so the blob counts as refused and not
        // merely as carrying no usable values.
        EXPECT_EQ (parseStateBlob (blob.getData(), (int) blob.getSize()), nullptr);
    }
}

TEST (StateBlob, IsMagicLengthSingleLineXmlAndATerminatingZero)
{
    for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
    {
        auto processor = makeProcessor (*edition);
        const auto blob = stateOf (*processor);
        const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

        ASSERT_GT (blob.getSize(), 9u);
        // The magic word is stored least significant byte first.
        EXPECT_EQ (bytes[0], 0x56);
        EXPECT_EQ (bytes[1], 0x43);
        EXPECT_EQ (bytes[2], 0x32);
        EXPECT_EQ (bytes[3], 0x21);
        // The total is 4 bytes of magic, 4 of length and 1 terminating zero, so the length field
        // must equal the size minus 9.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9);
        EXPECT_EQ (bytes[blob.getSize() - 1], 0);

        const auto xml = xmlTextOf (blob);
        EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + juce::String (edition->name)));
        // Neither a carriage return nor a line feed may appear, which keeps the XML on one line.
        EXPECT_FALSE (xml.containsAnyOf ("\r\n"));

        const auto parsed = juce::parseXML (xml);
        ASSERT_NE (parsed, nullptr);
        EXPECT_EQ (parsed->getTagName(), edition->name);
        // Forty children, one for each parameter that setEveryParameterAwayFromItsDefault walks.
        EXPECT_EQ (parsed->getNumChildElements(), 40);
        EXPECT_FLOAT_EQ ((float) parsed->getChildByAttribute ("id", "decay")->getDoubleAttribute ("value"), 1.678f);
    }
}

TEST (StateBlob, RoundTripRestoresEveryParameterAndReSavesIdenticalBytes)
{
    for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
    {
        auto source = makeProcessor (*edition);
        const auto values = setEveryParameterAwayFromItsDefault (*source);
        const auto saved = stateOf (*source);

        auto target = makeProcessor (*edition);
        load (*target, saved);

        // Values are compared exactly, which works because the helper picks values on each
        // parameter's step grid.
        EXPECT_EQ (plainValuesOf (*target), values) << edition->name;
        // Re-saving must reproduce the loaded bytes exactly, so loading and saving lose nothing.
        EXPECT_EQ (stateOf (*target), saved) << edition->name;
    }
}

TEST (StateBlob, IsIgnoredByTheOtherEditionButAcceptedWhenTheTagDiffersOnlyInCase)
{
    auto mac = makeProcessor (Edition::plimosynth10);
    setParameter (*mac, "decay", 5.0f);
    const auto macState = stateOf (*mac);

    auto windows = makeProcessor (Edition::plimosynth55);
    load (*windows, macState);
    // A state whose root tag names the other edition is ignored, and decay keeps its default.
    EXPECT_FLOAT_EQ (parameterValue (*windows, "decay"), 1.678f);

    // replace changes both the opening and the closing tag. blobWithXml then writes a fresh length
    // for the edited text.
    const auto shouting = xmlTextOf (macState).replace ("plimosynth10", "PLIMOSYNTH55");
    load (*windows, blobWithXml (shouting));
    EXPECT_FLOAT_EQ (parameterValue (*windows, "decay"), 5.0f);
    // After loading, the processor saves under its own lower-case tag, not the tag it read.
    EXPECT_TRUE (xmlTextOf (stateOf (*windows)).contains ("<plimosynth55>"));
}

TEST (StateBlob, MalformedBlobsChangeNothing)
{
    auto reference = makeProcessor();
    setParameter (*reference, "decay", 4.0f);
    const auto good = stateOf (*reference);
    const auto goodXml = xmlTextOf (good);

    auto withBytes = [] (std::initializer_list<int> bytes)
    {
        juce::MemoryBlock block;
        // Appends one byte per value given.
        for (auto b : bytes)
            block.append (&b, 1);
        return block;
    };

    // Keeps the first size bytes while the length field still claims the full XML.
    auto truncated = [&] (size_t size) { return juce::MemoryBlock (good.getData(), size); };

    auto patched = [&] (size_t offset, juce::uint8 value)
    {
        auto block = good;
        static_cast<juce::uint8*> (block.getData())[offset] = value;
        return block;
    };

    auto withLength = [&] (juce::uint32 length)
    {
        auto block = good;
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (juce::uint8) (length >> (8 * i));
        return block;
    };

    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "empty", juce::MemoryBlock() },
        { "one byte", withBytes ({ 0x56 }) },
        { "eight bytes", truncated (8) },
        { "wrong magic", patched (0, 0x57) },
        { "zero length", withLength (0) },
        { "negative length", withLength (0x80000000u) },
        { "junk after the header", blobWithXml ("this is not xml at all") },
        { "cut in the middle of the xml", truncated (good.getSize() / 2) },
        { "another root tag", blobWithXml (goodXml.replace ("plimosynth55", "othersynth")) },
    };

    for (const auto& [name, blob] : cases)
    {
        auto processor = makeProcessor();
        load (*processor, blob);
        // Only the last two cases carry decay 4.0. A refusal in every case leaves the default
        // 1.678.
        EXPECT_FLOAT_EQ (parameterValue (*processor, "decay"), 1.678f) << name;
    }
}

TEST (StateBlob, ALengthFieldLargerThanTheDataReadsWhatIsThere)
{
    auto source = makeProcessor();
    setParameter (*source, "decay", 4.0f);
    auto blob = stateOf (*source);
    auto* bytes = static_cast<juce::uint8*> (blob.getData());
    // Offset 7 is the high byte of the little-endian length, so the field now claims at least
    // 0x7f000000 bytes. The loader must still apply the XML that is actually present.
    bytes[7] = 0x7f;

    auto processor = makeProcessor();
    load (*processor, blob);
    EXPECT_FLOAT_EQ (parameterValue (*processor, "decay"), 4.0f);
}

TEST (StateBlob, NonFiniteOrUnreadableValuesKeepTheCurrentValue)
{
    for (const auto* bad : { "nan", "inf", "-inf", "garbage", "1e999", "" })
    {
        auto processor = makeProcessor();
        setParameter (*processor, "cutoff", 0.5f);
        const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plimosynth55>"
                         "<PARAM id=\"cutoff\" value=\"" + juce::String (bad) + "\"/>"
                         "<PARAM id=\"decay\" value=\"2.5\"/></plimosynth55>";
        load (*processor, blobWithXml (xml));

        // A bad entry is skipped on its own. Cutoff keeps 0.5 while decay from the same document
        // still loads as 2.5.
        EXPECT_FLOAT_EQ (parameterValue (*processor, "cutoff"), 0.5f) << bad;
        EXPECT_FLOAT_EQ (parameterValue (*processor, "decay"), 2.5f) << bad;
    }
}

TEST (StateBlob, MissingParametersKeepTheirValuesAndOutOfRangeValuesAreClamped)
{
    auto processor = makeProcessor();
    setParameter (*processor, "sharp", 0.7f);
    const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plimosynth55>"
                     "<PARAM id=\"decay\" value=\"99\"/><PARAM id=\"unknownKnob\" value=\"3\"/></plimosynth55>";
    load (*processor, blobWithXml (xml));

    // A parameter absent from the document keeps its current value, and the unknown id is ignored.
    EXPECT_FLOAT_EQ (parameterValue (*processor, "sharp"), 0.7f);
    // A value of 99 is clamped to decay's maximum of 10.
    EXPECT_FLOAT_EQ (parameterValue (*processor, "decay"), 10.0f);
}

TEST (StateBlob, StatesSavedByEachEditionStillLoad)
{
    const struct { const Edition& edition; const char* file; std::vector<std::pair<const char*, float>> values; } fixtures[] {
        { Edition::plimosynth55, "plimosynth55-state.bin",
          { { "type", 16.0f }, { "filterType", 0.0f }, { "cutoff", 0.42f }, { "decay", 3.5f }, { "greaseKeyboard", 0.25f }, { "space", 2.0f } } },
        { Edition::plimosynth10, "plimosynth10-state.bin",
          { { "type", 7.0f }, { "filterType", 1.0f }, { "resonance", 0.8f }, { "gain", 2.0f }, { "detune", 1.5f } } },
    };

    for (const auto& entry : fixtures)
    {
        const auto saved = fixture (entry.file);

        auto processor = makeProcessor (entry.edition);
        load (*processor, saved);
        for (const auto& [id, value] : entry.values)
            EXPECT_NEAR (parameterValue (*processor, id), value, 1.0e-6f) << entry.file << " " << id;

        // The stored fixtures must also save back byte for byte, so the written format matches the
        // stored one.
        EXPECT_EQ (stateOf (*processor), saved) << entry.file << " saves back byte for byte";
    }
}

TEST (StateBlob, InvalidUtf8IsRefusedBeforeTheXmlReaderRunsPastItsEnd)
{
    expectRefused (fixture ("state-invalid-utf8-overruns-xml-parser.bin"));
    expectRefused (fixture ("state-cut-character-reference-overruns-xml-reader.bin"));
    expectRefused (fixture ("state-malformed-utf8-miscounted-by-juce-strings.bin"));

    for (const auto* malformed : { "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80" })
    {
        // blobWithText passes the raw bytes unchanged, so the malformed sequence reaches the
        // parser exactly as written.
        const auto blob = blobWithText (std::string ("<?xml version=\"1.0\"?> <plimosynth55 x=\"") + malformed + "\"/>");
        EXPECT_EQ (parseStateBlob (blob.getData(), (int) blob.getSize()), nullptr) << "overlong, surrogate or out of range";
    }

    const auto cut = blobWithXml (juce::String::fromUTF8 ("<?xml version=\"1.0\"?> <plimosynth55>\xc3"));
    // The text ends on a lead byte with no continuation bytes after it.
    EXPECT_EQ (parseStateBlob (cut.getData(), (int) cut.getSize()), nullptr) << "a sequence cut short at the end";
}

TEST (StateBlob, DeclaredEntitiesAndCommentsAreRefusedBeforeTheXmlReaderStallsOnThem)
{
    // Before the mend these few hundred bytes kept the loader busy for minutes.
    expectRefused (fixture ("state-entity-expansion-stalls-xml-reader.bin"));
    // Both fixtures must come back as null from parseStateBlob and leave decay at its default.
    expectRefused (fixture ("state-comment-stalls-xml-reader.bin"));
}

TEST (StateBlob, ExponentsOfManyDigitsAreReadWithoutOverflowingJucesNumberReader)
{
    // JUCE's own reader multiplied this exponent past the range of int.
    const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plimosynth55>"
                     "<PARAM id=\"cutoff\" value=\"0e999403952\"/>"
                     "<PARAM id=\"decay\" value=\"2e-99999999999\"/>"
                     "<PARAM id=\"cutoff\" value=\"5e-00000000000000000001\"/></plimosynth55>";
    auto processor = makeProcessor();
    load (*processor, blobWithXml (xml));

    // Cutoff appears twice. The first entry reads as 0, and the later 5e-1 sets the 0.5 that
    // remains.
    EXPECT_FLOAT_EQ (parameterValue (*processor, "cutoff"), 0.5f) << "the later of two entries for one parameter wins";
    // The vanishing exponent gives 0, which is clamped up to decay's minimum of 0.001.
    EXPECT_FLOAT_EQ (parameterValue (*processor, "decay"), 0.001f) << "read as 0, then clamped";
}
