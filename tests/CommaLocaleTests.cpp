// A host that calls setlocale (LC_ALL, "") for a German or French user runs
// the synth with a decimal comma in the C library: saved states, typed values
// and the renderer's numbers must mean the same there.

#include "TestHelpers.h"

#include "RenderJob.h"

using namespace test_helpers;

namespace
{
    // Parallel lists in getParameters order: each parameter's displayed text and the value read
    // back from that text.
    struct Texts
    {
        std::vector<juce::String> shown;
        std::vector<float> readBack;
    };

    /** Every parameter's text at its current value, and what reading that text gives. */
    Texts textsOf (plimosynth2& processor)
    {
        Texts texts;
        for (auto* parameter : processor.getParameters())
        {
            texts.shown.push_back (parameter->getCurrentValueAsText());
            texts.readBack.push_back (parameter->getValueForText (texts.shown.back()));
        }
        return texts;
    }

    struct CommaLocaleFixture : public testing::Test
    {
        void SetUp() override
        {
            // Making a locale guard and dropping it at once only checks whether a comma-decimal
            // locale exists on this machine; without one, every test is skipped.
            if (! ScopedCommaDecimalLocale().active)
                GTEST_SKIP() << ScopedCommaDecimalLocale::unavailable;
        }
    };
}

TEST_F (CommaLocaleFixture, StatesSaveTheSameBytesAndLoadEveryValue)
{
    for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
    {
        // The C-locale run comes first; the guard below lives until the end of the loop body, so
        // each edition starts back in the C locale.
        auto inC = makeProcessor (*edition);
        const auto values = setEveryParameterAwayFromItsDefault (*inC);
        const auto savedInC = stateOf (*inC);

        ScopedCommaDecimalLocale locale;
        auto withComma = makeProcessor (*edition);
        setEveryParameterAwayFromItsDefault (*withComma);
        // A second processor set to the same values under the comma locale must save exactly the
        // bytes saved in the C locale.
        EXPECT_EQ (stateOf (*withComma), savedInC) << edition->name;

        auto loaded = makeProcessor (*edition);
        // Loading the blob saved in the C locale while the comma locale is active must restore
        // every plain value unchanged.
        loaded->setStateInformation (savedInC.getData(), (int) savedInC.getSize());
        EXPECT_EQ (plainValuesOf (*loaded), values) << edition->name;
    }
}

TEST_F (CommaLocaleFixture, EveryParameterShowsAndReadsItsTextAsInTheCLocale)
{
    auto processor = makeProcessor();
    setEveryParameterAwayFromItsDefault (*processor);
    const auto inC = textsOf (*processor);

    ScopedCommaDecimalLocale locale;
    // The same processor and values are used, so any difference can come only from the locale.
    const auto withComma = textsOf (*processor);
    EXPECT_EQ (withComma.shown, inC.shown);
    EXPECT_EQ (withComma.readBack, inC.readBack);
    // The first parameter's text must show seconds with a decimal point rather than a comma.
    EXPECT_TRUE (withComma.shown[0].endsWith (" sec") && withComma.shown[0].containsChar ('.')) << withComma.shown[0];
}

TEST_F (CommaLocaleFixture, TheRendererReadsItsNumbersAndStatesAndRendersAsInTheCLocale)
{
    const auto folder = juce::File::createTempFile ("plimosynth-comma-locale");
    folder.createDirectory();
    const auto midi = folder.getChildFile ("note.mid");
    // One note, key 57, held for 0.3 seconds.
    writeMidiFile (midi, { { 0.0, noteOn (57, 110) }, { 0.3, noteOff (57) } });

    // Settings given with --set are saved with --save-state, read back with
    // --state and rendered; the same run in either locale gives the same bytes.
    auto run = [&] (const char* tag)
    {
        const auto state = folder.getChildFile (juce::String ("state-") + tag + ".bin");
        const auto wav = folder.getChildFile (juce::String ("out-") + tag + ".wav");

        auto job = [] (const juce::StringArray& args)
        {
            juce::String error;
            const auto options = parseRenderOptions (args, error);
            EXPECT_TRUE (options.has_value()) << error;
            // A parse failure returns -1, so the exit-code check below fails as well.
            return options ? runRenderJob (*options) : -1;
        };

        // cutoff=0.3125 and decay=2.5 are exact binary floats, so the exact equality checks below
        // can hold.
        EXPECT_EQ (job ({ "--set", "type=9", "--set", "cutoff=0.3125", "--set", "filterType=0", "--set", "decay=2.5",
                          "--save-state", state.getFullPathName() }), 0);
        // --rate 48000.0 and --tail 0.25 carry decimal points that must read the same under the
        // comma locale.
        EXPECT_EQ (job ({ "--state", state.getFullPathName(), "--midi", midi.getFullPathName(), "--out", wav.getFullPathName(),
                          "--tail", "0.25", "--rate", "48000.0" }), 0);

        juce::MemoryBlock stateBytes, wavBytes;
        state.loadFileAsData (stateBytes);
        wav.loadFileAsData (wavBytes);
        return std::make_pair (stateBytes, wavBytes);
    };

    const auto inC = run ("c");
    // The lambda is called at once, so the comma locale covers this run alone.
    const auto withComma = [&] { ScopedCommaDecimalLocale locale; return run ("comma"); }();

    auto processor = makeProcessor();
    processor->setStateInformation (inC.first.getData(), (int) inC.first.getSize());
    EXPECT_EQ (parameterValue (*processor, "cutoff"), 0.3125f);
    EXPECT_EQ (parameterValue (*processor, "decay"), 2.5f);

    EXPECT_EQ (withComma.first, inC.first) << "the saved state";
    EXPECT_EQ (withComma.second, inC.second) << "the rendered file";
    // The rendered file must hold real audio, more than 48000 bytes of it.
    EXPECT_GT (inC.second.getSize(), 48000u);
    folder.deleteRecursively();
}
