/*
 * These are unit tests for OutputStage and for the plimosynth2 processor's host-facing behaviour.
 * OutputStage::process scales each sample by a gain that ramps linearly from previousGain toward
 * the new gain across the block. It then passes each channel through a smoother whose memory is
 * smoothingState, where every output is the mean of the previous output and the scaled input. Both
 * values carry from one call to the next. A block with any non-finite sample is zeroed and resets
 * the smoother.
 */
#include "PluginEditor.h"
#include "TestHelpers.h"

using namespace test_helpers;

namespace
{
    juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
        return buffer;
    }
}

// With the gain held at 1, each output averages the previous output with the input 1, so the gap
// to 1 halves: 0.5, 0.75, 0.875 and on.
TEST (OutputStage, SmoothingHalvesTheDistanceToAConstantInputAtEverySample)
{
    OutputStage stage;
    stage.previousGain = 1.0f;
    auto buffer = constantBuffer (2, 6, 1.0f);
    stage.process (buffer, 1.0f);

    const float expected[] { 0.5f, 0.75f, 0.875f, 0.9375f, 0.96875f, 0.984375f };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ (buffer.getSample (c, i), expected[i]);

    auto next = constantBuffer (2, 1, 1.0f);
    stage.process (next, 1.0f);
    // The first sample of the next block starts from 0.984375, giving 0.9921875.
    EXPECT_FLOAT_EQ (next.getSample (0, 0), (0.984375f + 1.0f) * 0.5f) << "state carries across blocks";
}

TEST (OutputStage, TheFirstBlockRampsTheGainUpFromZero)
{
    OutputStage stage;
    const int n = 8;
    auto buffer = constantBuffer (1, n, 1.0f);
    // previousGain starts at zero, so sample i of this 8-sample block is scaled by 0.8 × i / 8,
    // running from 0 up to 0.7.
    stage.process (buffer, 0.8f);

    // Undo the smoothing to see the ramp itself: x = 2y[k] - y[k-1].
    float previous = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // For sample 1, the smoother gave (0 + 0.1) / 2 = 0.05, and 2 × 0.05 − 0 recovers 0.1.
        const auto ramp = 2.0f * buffer.getSample (0, i) - previous;
        EXPECT_NEAR (ramp, 0.8f * (float) i / (float) n, 1.0e-6f) << i;
        previous = buffer.getSample (0, i);
    }
    EXPECT_FLOAT_EQ (stage.previousGain, 0.8f);
}

TEST (OutputStage, AnUnchangedGainScalesEverySampleByTheSameFactor)
{
    OutputStage stage;
    stage.previousGain = 0.25f;
    // With the smoother already resting at 0.25 and no ramp, each output is simply the input times
    // 0.25.
    stage.smoothingState = { 0.25f, 0.25f };
    auto buffer = constantBuffer (2, 16, 1.0f);
    stage.process (buffer, 0.25f);

    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (1, i), 0.25f);
}

TEST (Processor, DescribesASynthWithOneStereoOutputAndOneEmptyProgram)
{
    for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
    {
        plimosynth2 processor (*edition, &plimosynth2AudioProcessorEditor::createFor);
        EXPECT_EQ (processor.getName(), edition->name);
        EXPECT_EQ (processor.getBusCount (true), 0);
        ASSERT_EQ (processor.getBusCount (false), 1);
        EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
        EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (processor.acceptsMidi());
        EXPECT_FALSE (processor.producesMidi());
        EXPECT_FALSE (processor.isMidiEffect());
        EXPECT_TRUE (processor.hasEditor());
        EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
        EXPECT_EQ (processor.getNumPrograms(), 1);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (0), "");
        EXPECT_EQ (processor.synth.getNumVoices(), 8);
        EXPECT_EQ (processor.synth.getNumSounds(), 1);
    }
}

TEST (Processor, AcceptsMonoAndStereoOutputsOnly)
{
    plimosynth2 processor (Edition::plimosynth55);
    const struct { juce::AudioChannelSet set; bool supported; } cases[] {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& c : cases)
    {
        // Each case is a layout with a single output bus and no inputs. Mono and stereo pass;
        // disabled and more than two channels fail.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.set.getDescription();
    }
}

TEST (Processor, PrepareToPlayClearsHeldNotesButKeepsTransposeAndRunningNote)
{
    auto processor = makeProcessor();
    processor->spaceModes.splitTranspose = 5;
    processor->spaceModes.spicyNote = 70;
    // Every entry of heldNoteMap is made non-zero, so the check below shows prepareToPlay clearing
    // each one.
    processor->spaceModes.heldNoteMap.fill (3);

    processor->prepareToPlay (48000.0, 256);

    EXPECT_EQ (processor->spaceModes.splitTranspose, 5);
    EXPECT_EQ (processor->spaceModes.spicyNote, 70);
    for (auto held : processor->spaceModes.heldNoteMap)
        EXPECT_EQ (held, 0);
}

TEST (Processor, SilenceInGivesSilenceOutAndTheBlockMidiIsConsumed)
{
    auto processor = makeProcessor();
    juce::AudioBuffer<float> buffer (2, 512);
    // The 0.7 stands in for stale input. With no note playing, the whole output must come back as
    // exactly zero, and the controller event must be taken out of the MIDI buffer.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.7f, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 3);

    processor->processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (Processor, ZeroLengthAndMonoBlocksAreRendered)
{
    auto processor = makeProcessor();
    // A zero-sample block must go through. The last argument of the next call renders into a
    // single channel.
    renderBlock (*processor, 0);
    const auto mono = renderBlock (*processor, 64, { { 0, noteOn (60) } }, 1);
    EXPECT_GT (mono.getMagnitude (0, 0, 64), 0.0f);
}

TEST (OutputStage, ABlockThatIsNotFiniteIsSilencedAndTheFilterStartsAgainFromRest)
{
    OutputStage stage;
    stage.previousGain = 1.0f;

    auto poisoned = constantBuffer (2, 8, 0.5f);
    // One NaN on the left and one infinity on the right are enough to silence both channels and
    // reset both smoothing states.
    poisoned.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    poisoned.setSample (1, 5, std::numeric_limits<float>::infinity());
    stage.process (poisoned, 1.0f);

    EXPECT_EQ (poisoned.getMagnitude (0, 8), 0.0f);
    EXPECT_EQ (stage.smoothingState[0], 0.0f);
    EXPECT_EQ (stage.smoothingState[1], 0.0f);

    auto next = constantBuffer (2, 2, 1.0f);
    stage.process (next, 1.0f);
    // From rest, the smoother gives (0 + 1) / 2 = 0.5 and then 0.75, as a new stage would.
    EXPECT_EQ (next.getSample (0, 0), 0.5f);
    EXPECT_EQ (next.getSample (1, 1), 0.75f);
}
