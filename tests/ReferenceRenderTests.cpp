// Every oscillator type through no tone filter, "Rozez Aruv" and "Smooth
// Zorpa", in both editions, compared with renders kept from before the
// per-sample path was made cheaper: speed work must not change the sound.
// PLIMOSYNTH_RECORD_REFERENCES=<folder> writes the renders instead.

#include "TestHelpers.h"

namespace
{
    // 4096 samples is about 93 ms at 44100 Hz.
    constexpr int referenceLength = 4096;

    // Every setting except type and filterType is fixed, so the reference files differ only by
    // those two.
    std::vector<float> renderConfiguration (const Edition& edition, int type, int filterType)
    {
        auto processor = test_helpers::makeProcessor (edition, 44100.0, 256);
        test_helpers::setParameter (*processor, "type", (float) type);
        test_helpers::setParameter (*processor, "filterType", (float) filterType);
        test_helpers::setParameter (*processor, "cutoff", 0.2f);
        test_helpers::setParameter (*processor, "resonance", 0.6f);
        test_helpers::setParameter (*processor, "bassoff", 0.5f);
        test_helpers::setParameter (*processor, "filtAmount", 0.3f);
        test_helpers::setParameter (*processor, "filtAttack", 0.02f);
        test_helpers::setParameter (*processor, "attackRate", 1.0f);
        test_helpers::setParameter (*processor, "mod", 0.6f);
        test_helpers::setParameter (*processor, "sharp", 0.5f);

        // Note 45 at velocity 120, then note 64 joining at 300. At 900 the pitch wheel goes above
        // its centre of 8192 to 12000. Note 45 is let go at 2500 while 64 holds to the end.
        return test_helpers::renderChannel (*processor, referenceLength, 256,
                                            { { 0, test_helpers::noteOn (45, 120) }, { 300, test_helpers::noteOn (64, 90) },
                                              { 900, juce::MidiMessage::pitchWheel (1, 12000) }, { 2500, test_helpers::noteOff (45) } });
    }

    juce::String referenceName (const Edition& edition, int type, int filterType)
    {
        // For example, type 3 through tone filter 1 is the edition name followed by
        // -type3-filter1.f32.
        return juce::String (edition.name) + "-type" + juce::String (type) + "-filter" + juce::String (filterType) + ".f32";
    }
}

TEST (ReferenceRenders, EveryTypeAndToneFilterSoundsAsBefore)
{
    const auto* recordTo = std::getenv ("PLIMOSYNTH_RECORD_REFERENCES");
    // With the variable set, renders are written to that folder and nothing is compared. Otherwise
    // they are read from reference-renders in the test data.
    const auto folder = recordTo != nullptr ? juce::File (recordTo)
                                            : juce::File (PLIMOSYNTH_TEST_DATA).getChildFile ("reference-renders");

    // Two editions × 20 types × 3 tone filters give 120 files.
    for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
    {
        for (int type = 0; type < 20; ++type)
        {
            for (const auto filterType : { 0, 1, 2 })
            {
                const auto rendered = renderConfiguration (*edition, type, filterType);
                const auto file = folder.getChildFile (referenceName (*edition, type, filterType));

                if (recordTo != nullptr)
                {
                    // The file holds raw floats with no header, so the size check below expects
                    // exactly 4096 × sizeof (float) bytes.
                    file.replaceWithData (rendered.data(), rendered.size() * sizeof (float));
                    continue;
                }

                juce::MemoryBlock stored;
                ASSERT_TRUE (file.loadFileAsData (stored)) << file.getFullPathName();
                ASSERT_EQ (stored.getSize(), rendered.size() * sizeof (float));
                const auto* reference = static_cast<const float*> (stored.getData());

                // The largest absolute per-sample difference must stay within 1e-4.
                float worst = 0.0f;
                for (size_t i = 0; i < rendered.size(); ++i)
                    worst = std::max (worst, std::abs (rendered[i] - reference[i]));
                EXPECT_LE (worst, 1.0e-4f) << file.getFileName();
            }
        }
    }
}
