// The golden renders: every row of the matrix (GoldenMatrix.h) must give
// the same bits as when the set was recorded, on every instruction path
// (ctest runs these tests again on the baseline and the scalar path).
//
// How the set was made: the digests were recorded from this code and
// compared with those of a build of the synth as it stood before the voices
// were rendered in runs (commit 51cfa1a, which already had the fast sine), with
// GoldenMatrix.cpp and a small main that prints every row's digest compiled
// into that tree: all rows gave the same bits, on the AVX2 and the SSE2 path.
// The mend of the amplitude envelope's release then changed the rows whose
// notes are let go before their sustain level, and only those (see the history
// of digests.txt). The rows whose settings move while eight voices sound, and
// those at 48 and 96 kHz, came later: recorded on the AVX2 path and given the
// same bits on the baseline path and on the scalar one, which renders each
// voice alone.
//
// To record the set again: PLIMOSYNTH_RECORD_GOLDEN=<folder> plimosynth_tests
// --gtest_filter='GoldenRenders*' writes digests.txt and the full renders of
// the rows that keep them: cat <folder>/digests/*.txt > tests/data/golden/digests.txt
// and copy <folder>/renders to tests/data/golden.

#include "BuildPaths.h"
#include "GoldenMatrix.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace
{
    const juce::File goldenFolder = juce::File (build_paths::sourceDir).getChildFile ("tests/data/golden");

    juce::File recordingFolder()
    {
        const auto* folder = std::getenv ("PLIMOSYNTH_RECORD_GOLDEN");
        return folder != nullptr ? juce::File (folder) : juce::File();
    }

    std::map<std::string, std::string> storedDigests()
    {
        std::map<std::string, std::string> digests;
        std::istringstream lines (goldenFolder.getChildFile ("digests.txt").loadFileAsString().toStdString());
        std::string name, digest;
        while (lines >> name >> digest)
            digests[name] = digest;
        return digests;
    }

    // A few rows keep their whole render, so that a failure there can say
    // where and by how much the sound moved. Between them they take every
    // tone filter, filter-envelope setting, way of letting go and edition, and
    // the types with the most state of their own.
    bool keepsWholeRender (const golden::Row& row)
    {
        static const std::set<std::string> rows {
            "plimosynth55/type14/rozez/amount/before-sustain",
            "plimosynth10/type15/zorpa/velocity/at-sustain",
            "plimosynth55/type9/none/off/before-sustain",
            "plimosynth10/type8/rozez/off/at-sustain",
            "plimosynth55/type10/zorpa/amount/at-sustain",
            "plimosynth10/type4/none/velocity/before-sustain",
        };
        return rows.count (row.name()) > 0;
    }

    juce::File wholeRenderFile (const juce::File& folder, const golden::Row& row)
    {
        return folder.getChildFile ("renders").getChildFile (juce::String (row.name()).replaceCharacter ('/', '-') + ".f32.gz");
    }

    void writeWholeRender (const juce::File& file, const std::vector<float>& rendered)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream output (file);
        juce::GZIPCompressorOutputStream stream (output, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        stream.write (rendered.data(), golden::renderLength * sizeof (float));
    }

    juce::MemoryBlock readWholeRender (const juce::File& file)
    {
        juce::MemoryBlock data;
        if (file.existsAsFile())
        {
            juce::FileInputStream input (file);
            juce::GZIPDecompressorInputStream stream (&input, false, juce::GZIPDecompressorInputStream::gzipFormat);
            stream.readIntoMemoryBlock (data);
        }
        return data;
    }

    /** Where and by how much each channel of the render moved from the kept
        whole render of channel 0; empty when every bit is the same. */
    std::string whereItMoved (const std::vector<float>& rendered, const juce::File& file)
    {
        const auto kept = readWholeRender (file);
        if (kept.getSize() != (size_t) golden::renderLength * sizeof (float))
            return "no whole render is kept for this row";

        const auto* reference = static_cast<const float*> (kept.getData());
        std::ostringstream report;
        for (int channel = 0; channel < 2; ++channel)
        {
            int first = -1, count = 0;
            float largest = 0.0f;
            for (int i = 0; i < golden::renderLength; ++i)
            {
                const auto x = rendered[(size_t) (channel * golden::renderLength + i)];
                if (std::memcmp (&x, reference + i, sizeof x) == 0)
                    continue;
                first = first < 0 ? i : first;
                ++count;
                largest = std::max (largest, std::abs (x - reference[i]));
            }

            if (first >= 0)
                report << "channel " << channel << ": " << count << " samples differ from sample " << first
                       << " on, by up to " << largest << "; ";
        }
        return report.str();
    }

    using EditionAndType = std::pair<const Edition*, WaveType>;

    std::vector<EditionAndType> everyEditionAndType()
    {
        std::vector<EditionAndType> cases;
        for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
            for (size_t type = 0; type < waveTypeNames.size(); ++type)
                cases.emplace_back (edition, (WaveType) type);
        return cases;
    }

    class GoldenRenders : public testing::TestWithParam<EditionAndType>
    {
    };
}

TEST_P (GoldenRenders, EveryRowOfTheTypeKeepsItsBits)
{
    const auto [edition, wave] = GetParam();
    const auto record = recordingFolder();
    const auto stored = storedDigests();
    juce::String recorded;

    for (const auto& row : golden::matrix())
    {
        if (row.edition != edition || row.wave != wave)
            continue;

        const auto rendered = golden::render (row);
        const auto digest = golden::digest (rendered);

        if (record != juce::File())
        {
            recorded << row.name() << " " << digest << "\n";
            if (keepsWholeRender (row))
                writeWholeRender (wholeRenderFile (record, row), rendered);
            continue;
        }

        const auto found = stored.find (row.name());
        ASSERT_NE (found, stored.end()) << row.name() << " has no stored digest";

        if (digest != found->second)
        {
            ADD_FAILURE() << row.name() << " moved: " << whereItMoved (rendered, wholeRenderFile (goldenFolder, row));
        }
        else if (keepsWholeRender (row))
        {
            EXPECT_EQ (whereItMoved (rendered, wholeRenderFile (goldenFolder, row)), "") << row.name() << "'s whole render";
        }
    }

    // Each edition and type writes a file of its own, so that parallel runs do not meet.
    if (record != juce::File())
    {
        const auto lines = record.getChildFile ("digests").getChildFile (juce::String (edition->name) + "-type"
                                                                       + juce::String ((int) wave).paddedLeft ('0', 2) + ".txt");
        lines.getParentDirectory().createDirectory();
        lines.replaceWithText (recorded, false, false, "\n");
    }
}

INSTANTIATE_TEST_SUITE_P (EveryType, GoldenRenders, testing::ValuesIn (everyEditionAndType()),
                          [] (const testing::TestParamInfo<EditionAndType>& test)
                          { return std::string (test.param.first->name) + "_type" + std::to_string ((int) test.param.second); });
