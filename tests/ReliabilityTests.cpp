/*
 * These stress tests drive the whole processor through processBlock under hard conditions and
 * require finite, bounded audio. A matrix of editions, rates and block sizes plays dense MIDI.
 * Empty blocks and blocks larger than announced are rendered, and every parameter moves at random
 * while notes play. Values that are NaN, typed as text, or outside the normalised range go to one
 * SoundingProcessor, which is then checked against an identical one, against its range ends, or
 * for finite output. Every wave type through two tone filters renders at the parameters' extremes
 * without producing subnormal samples.
 */
#include "DenseMidi.h"

using namespace test_helpers;

TEST (RenderMatrix, EveryRateAndBlockSizeRendersDensePlayingCleanly)
{
    const double rates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const int blockSizes[] { 1, 7, 32, 64, 511, 512, 1024, 4096 };
    // combination runs on across editions and rates, so type, filterType and space cycle
    // independently. Combination 23 gives type 3, filter 2 and space 3.
    int combination = 0;

    for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
    {
        for (const auto rate : rates)
        {
            for (const auto blockSize : blockSizes)
            {
                auto processor = makeProcessor (*edition, rate, blockSize);
                setParameter (*processor, "type", (float) (combination % 20));
                setParameter (*processor, "filterType", (float) (combination % 3));
                setParameter (*processor, "space", (float) (combination % 5));
                setParameter (*processor, "cutoff", 0.3f);
                setParameter (*processor, "resonance", 1.0f);
                setParameter (*processor, "bassoff", 0.6f);
                ++combination;

                // That is 0.15 s of playing: 6615 samples at 44100 Hz, 28800 at 192000 Hz.
                const auto numSamples = (int) (rate * 0.15);
                auto events = denseMidi (numSamples, (unsigned) combination);
                sortByPosition (events);
                EXPECT_TRUE (renderCleanly (*processor, numSamples, blockSize, events))
                    << edition->name << " at " << rate << " Hz in blocks of " << blockSize;
            }
        }
    }
}

TEST (RenderMatrix, EmptyBlocksAndBlocksLargerThanAnnouncedAreHandled)
{
    // The processor is prepared for blocks of 64. It then gets empty blocks, zero announced, and
    // then blocks of 4096 and 8192.
    auto processor = makeProcessor (Edition::plimosynth55, 44100.0, 64);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (60), 0);
    // An empty stereo buffer carrying a note-on must go through, both before and after
    // prepareToPlay announces a block size of zero.
    processor->processBlock (empty, midi);
    processor->prepareToPlay (44100.0, 0);
    processor->processBlock (empty, midi);

    auto events = denseMidi (44100);
    sortByPosition (events);
    EXPECT_TRUE (renderCleanly (*processor, 44100, 4096, events)) << "announced 64, sent 4096";
    EXPECT_TRUE (renderCleanly (*processor, 8192, 8192, {}, 1)) << "mono, one big block";
}

TEST (RandomAutomation, EveryParameterMovingWhileNotesPlayKeepsTheOutputFiniteAndBounded)
{
    // A fixed seed makes any failing block repeat on every run.
    std::mt19937 random (2024);
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);

    for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
    {
        auto processor = makeProcessor (*edition, 48000.0, 256);
        auto& parameters = processor->getParameters();
        float loudest = 0.0f;

        for (int block = 0; block < 600; ++block)
        {
            // Each 256-sample block is cut into eight sub-blocks of 32, with parameters moved
            // before each one, giving 4800 renders per edition.
            for (int sub = 0; sub < 256; sub += 32)
            {
                for (auto* parameter : parameters)
                {
                    // Of the eight rolls, 0 and 1 send the parameter to an end, 2 to 4 give a
                    // uniform random value, and 5 to 7 leave it alone.
                    const auto roll = random() % 8;
                    if (roll < 2)
                        parameter->setValueNotifyingHost (roll == 0 ? 0.0f : 1.0f);
                    else if (roll < 5)
                        parameter->setValueNotifyingHost (anywhere (random));
                }

                juce::AudioBuffer<float> buffer (2, 32);
                juce::MidiBuffer midi;
                // Each sub-block gets a note-on with chance 1/3, a note-off with chance 1/4, and a
                // pitch-wheel move across its full 14-bit range with chance 1/5, all at random
                // positions.
                if (random() % 3 == 0)
                    midi.addEvent (noteOn ((int) (random() % 128), 1 + (int) (random() % 127)), (int) (random() % 32));
                if (random() % 4 == 0)
                    midi.addEvent (noteOff ((int) (random() % 128)), (int) (random() % 32));
                if (random() % 5 == 0)
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, (int) (random() % 16384)), (int) (random() % 32));

                processor->processBlock (buffer, midi);
                ASSERT_TRUE (isCleanAudio (buffer)) << edition->name << " block " << block;
                // getMagnitude over a sample range covers both channels.
                loudest = std::max (loudest, buffer.getMagnitude (0, 32));
            }
        }

        // Eight voices at full velocity and the top gain stay well below this.
        EXPECT_LT (loudest, 40.0f) << edition->name;
    }
}

namespace
{
    /** A processor holding a chord, rendered a block at a time. */
    struct SoundingProcessor
    {
        // Two SoundingProcessors built this way render identically, so one can stand as the
        // reference for what the other should play.
        SoundingProcessor()
        {
            setParameter (*processor, "filterType", 0.0f);
            setParameter (*processor, "cutoff", 0.4f);
            render ({ { 0, noteOn (60, 100) }, { 7, noteOn (67, 90) } });
        }

        juce::AudioBuffer<float> render (const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
        {
            return renderBlock (*processor, 256, events);
        }

        // The member initialiser runs before the constructor body, so processor exists when the
        // constructor sets parameters and plays the chord.
        std::unique_ptr<plimosynth2> processor = makeProcessor();
    };

    bool isFiniteAudio (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    // Samples are compared with ==, so a NaN anywhere never matches.
    bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (! std::equal (a.getReadPointer (c), a.getReadPointer (c) + a.getNumSamples(), b.getReadPointer (c)))
                return false;
        return true;
    }

    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
}

TEST (NonFiniteValues, AHostsNotANumberIsIgnoredByTheSoundAndOutOfRangeValuesEndClamped)
{
    for (int index = 0; index < 40; ++index)
    {
        SoundingProcessor played, reference;
        // The cast to RangedAudioParameter gives access to the parameter's id and its normalisable
        // range.
        auto& parameter = *dynamic_cast<juce::RangedAudioParameter*> (played.processor->getParameters()[index]);
        const auto id = parameter.paramID;
        const auto before = parameter.getValue();

        // Not a number: every block sounds as if it had never been sent.
        parameter.setValueNotifyingHost (notANumber);
        for (int block = 0; block < 3; ++block)
            ASSERT_TRUE (sameAudio (played.render(), reference.render())) << id << " block " << block;

        // Restoring the earlier value must keep the two processors identical.
        parameter.setValueNotifyingHost (before);
        ASSERT_TRUE (sameAudio (played.render(), reference.render())) << id << " set back";

        // Beyond the normalised range, infinities included: the range's ends.
        const auto& range = parameter.getNormalisableRange();
        // Values below 0 or above 1, infinities included, must land on range.start or range.end as
        // the plain value apvts stores.
        const struct { float normalised; float plain; } outside[] {
            { -0.5f, range.start }, { 1.5f, range.end }, { -infinity, range.start }, { infinity, range.end },
        };

        for (const auto& c : outside)
        {
            parameter.setValueNotifyingHost (c.normalised);
            EXPECT_FLOAT_EQ (played.processor->apvts.getRawParameterValue (id)->load(), c.plain) << id << " at " << c.normalised;
            EXPECT_TRUE (isFiniteAudio (played.render())) << id << " at " << c.normalised;
        }

        parameter.setValueNotifyingHost (before);
        EXPECT_TRUE (isFiniteAudio (played.render())) << id;
    }
}

TEST (NonFiniteValues, TypedNonNumbersKeepEveryBlockFiniteAndTheSoundComesBack)
{
    for (int index = 0; index < 40; ++index)
    {
        // Each string goes through getValueForText and the result is sent unchanged. Each string
        // gets a fresh chord.
        for (const auto* text : { "nan", "inf", "-inf", "infinity" })
        {
            SoundingProcessor played;
            auto& parameter = *played.processor->getParameters()[index];
            const auto before = parameter.getValue();
            const auto name = parameter.getName (64) + " from \"" + text + "\"";

            parameter.setValueNotifyingHost (parameter.getValueForText (text));
            EXPECT_TRUE (isFiniteAudio (played.render())) << name;

            parameter.setValueNotifyingHost (before);
            const auto after = played.render();
            EXPECT_TRUE (isFiniteAudio (after)) << name;
            // Once the old value is back, the still-held chord must reach above 0.001.
            EXPECT_GT (after.getMagnitude (0, 0, after.getNumSamples()), 0.001f) << name << ": the chord sounds again";
        }
    }
}

TEST (VoiceFilters, EveryTypeAndToneFilterStaysFiniteAtTheExtremesOfEveryRate)
{
    const float rates[] { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f };

    for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
    {
        for (const auto rate : rates)
        {
            for (const auto extreme : { 0.0f, 1.0f })
            {
                auto processor = makeProcessor (*edition, rate, 256);
                // Every parameter goes to 0 or to 1 normalised, and gain and space are then set
                // apart.
                for (auto* parameter : processor->getParameters())
                    parameter->setValueNotifyingHost (extreme);
                setParameter (*processor, "gain", 7.94f);
                setParameter (*processor, "space", 0.0f);

                for (int type = 0; type < 20; ++type)
                {
                    for (const auto filterType : { 0.0f, 1.0f })
                    {
                        setParameter (*processor, "type", (float) type);
                        setParameter (*processor, "filterType", filterType);
                        // The lowest and highest notes play at full velocity and note 69 at the
                        // softest. The pitch wheel goes to its top for even types and its bottom
                        // for odd ones.
                        std::vector<std::pair<int, juce::MidiMessage>> events {
                            { 0, noteOn (0, 127) }, { 0, noteOn (127, 127) }, { 1, noteOn (69, 1) },
                            { 2, juce::MidiMessage::pitchWheel (1, type % 2 == 0 ? 16383 : 0) },
                        };
                        const auto out = renderChannel (*processor, 2048, 256, events);
                        for (auto x : out)
                            ASSERT_TRUE (std::isfinite (x) && (x == 0.0f || std::abs (x) >= std::numeric_limits<float>::min()))
                                << edition->name << " rate " << rate << " type " << type << " filter " << filterType << " extreme " << extreme;
                        // The same processor moves on to the next configuration, so all its notes
                        // are let go first.
                        renderBlock (*processor, 256, { { 0, juce::MidiMessage::allNotesOff (1) } });
                    }
                }
            }
        }
    }
}
