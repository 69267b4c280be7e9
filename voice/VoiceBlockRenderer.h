#pragma once

#include "Oscillator.h"
#include "VoiceTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

class MySynthesiserVoice;

/** Renders the synth's voices into a block, one stretch between MIDI events
    at a time. The path of one block, file by file:

    processor/PluginProcessor.cpp   processBlock: clears the output, rewrites
    |                               the notes (processor/SpaceModes.cpp), merges
    |                               the on-screen keyboard, delivers the voice
    |                               settings (voice/VoiceSettings.h) to every
    |                               voice, then synth.renderNextBlock
    JUCE's juce::Synthesiser        splits the block at each MIDI event, starts
    |                               and stops notes (voice/MySynthesiser.cpp) and
    |                               calls renderVoices for each stretch
    voice/MySynthesiser.cpp         MySynthesiser::renderVoices, into this class:
    voice/VoiceBlockRenderer.cpp    for up to `polyphony` voices, a run of up to
    |                               Oscillator::maxRunLength samples at a time:
    |  1. envelopes                 voice/VoiceLanes.cpp -> the chosen instruction
    |                               set's envelopes (voice/VoiceRuns*.cpp) ->
    |                               AmpEnvelopeLanes (voice/AmpEnvelope.h)
    |  2. cores                     voice/VoiceLanes.cpp groups the cores by their
    |                               RunPlan (voice/RunPlan.h, worked out in
    |                               voice/Oscillator.cpp) -> the chosen set's run
    |                               (voice/VoiceRuns.h, compiled per set in
    |                               voice/VoiceRunsAvx2.cpp, VoiceRunsBaseline.cpp
    |                               and VoiceRunsScalar.cpp) -> voice_kernels::Run
    |                               (voice/VoiceKernels.h) over the lanes
    |                               (voice/Lanes.h, voice/VoiceCore.h), with
    |                               voice/FastMath.h, CurveEnvelope.h,
    |                               FourPoleFilter.h, StateVariableFilter.h and,
    |                               one voice at a time, voice/ScalarWaves.cpp
    |  3. mix                       voice/VoiceLanes.cpp -> the set's mix ->
    |                               voice_kernels::addParts, into the block
    processor/PluginProcessor.cpp   the output stage (processor/OutputStage.h):
                                    gain ramp and smoothing filter

    A block in which nothing sounds skips the synthesiser: each voice's core
    steps once (Oscillator::idleStep).

    Each voice's part is what its own render, one sample after the other,
    would give: the amplitude envelope up to the sample on which it reaches
    zero (where the note ends), the core, and their product, added to every
    channel in the voices' order. */
class VoiceBlockRenderer
{
public:
    /** Renders numSamples of the voices (all MySynthesiserVoice) into the
        buffer from startSample on. */
    void render (juce::SynthesiserVoice* const* voices, int count, juce::AudioBuffer<float>& outputBuffer,
                 int startSample, int numSamples);

private:
    static constexpr int runLength = Oscillator::maxRunLength;

    /** One voice's amplitude levels and core samples for the run at hand. */
    struct VoiceBuffers
    {
        MySynthesiserVoice* voice;
        float envelope[runLength];
        float core[runLength];
        int length;
        int rendered;
        bool finished;
    };

    void renderVoices (int going, float* const* channels, int numChannels, int startSample, int numSamples);
    void renderEnvelopes (int going, int length);
    void findEnds (int going);
    void mix (int going, float* const* channels, int numChannels, int offset);

    std::array<VoiceBuffers, polyphony> voiceBuffers;
};
