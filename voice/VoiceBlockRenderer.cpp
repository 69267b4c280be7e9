/*
 * Renders the voices in groups of at most polyphony, each group in runs of at most runLength
 * samples. Each run fills every voice's amplitude levels and finds where a note's envelope reaches
 * zero. It then renders the cores over lanes, adds core x gain x envelope into the buffer, and
 * clears finished notes and drops them from the group. The buffers in voiceBuffers are reused by
 * every group and run.
 */
#include "VoiceBlockRenderer.h"

#include "MySynthesiser.h"
#include "VoiceLanes.h"

#include <algorithm>

void VoiceBlockRenderer::render (juce::SynthesiserVoice* const* voices, int count, juce::AudioBuffer<float>& outputBuffer,
                                 int startSample, int numSamples)
{
    // Asking for the channels marks the buffer as written to.
    if (numSamples <= 0)
        return;

    const auto numChannels = outputBuffer.getNumChannels();
    auto* const* channels = outputBuffer.getArrayOfWritePointers();

    // The voices in groups: each group's voices are added in order, and the
    // groups in order, so every sample still sums the voices in their order.
    for (int first = 0; first < count; first += polyphony)
    {
        // going counts this group's voices, which never exceed the polyphony entries of
        // voiceBuffers.
        auto going = 0;
        for (int v = first; v < std::min (count, first + polyphony); ++v)
            voiceBuffers[(size_t) going++].voice = static_cast<MySynthesiserVoice*> (voices[v]);

        renderVoices (going, channels, numChannels, startSample, numSamples);
    }
}

void VoiceBlockRenderer::renderVoices (int going, float* const* channels, int numChannels, int startSample, int numSamples)
{
    for (int done = 0; done < numSamples && going > 0;)
    {
        // The last run takes what is left: with a run length of 128, a stretch of 300 samples goes
        // as 128, 128 and 44.
        const auto length = std::min (runLength, numSamples - done);

        renderEnvelopes (going, length);
        findEnds (going);

        voice_lanes::CoreSamples cores[polyphony];
        for (int r = 0; r < going; ++r)
            cores[r] = { &voiceBuffers[(size_t) r].voice->oscillator, voiceBuffers[(size_t) r].core, voiceBuffers[(size_t) r].rendered };
        voice_lanes::render (cores, going);

        mix (going, channels, numChannels, startSample + done);

        // Notes are cleared only after the mix, so a finished note's last samples are already in
        // the buffer.
        for (int r = 0; r < going; ++r)
            if (voiceBuffers[(size_t) r].finished)
                voiceBuffers[(size_t) r].voice->clearCurrentNote();

        // remove_if keeps the unfinished voices at the front in their order, so later runs still
        // sum in the voices' order.
        going = (int) (std::remove_if (voiceBuffers.begin(), voiceBuffers.begin() + going,
                                       [] (const VoiceBuffers& b) { return b.finished; })
                       - voiceBuffers.begin());
        done += length;
    }
}

void VoiceBlockRenderer::renderEnvelopes (int going, int length)
{
    AmpEnvelope* sounding[polyphony];
    float* levels[polyphony];
    auto soundingCount = 0;

    // A voice without a note renders the one sample on which it clears itself.
    for (int r = 0; r < going; ++r)
    {
        auto& b = voiceBuffers[(size_t) r];
        auto& envelope = b.voice->ampEnvelope;
        b.length = envelope.isActive() ? length : 1;

        // When the run is one sample long, an idle voice's length also equals it, so that voice
        // joins the sounding group's lane render.
        if (b.length == length)
        {
            sounding[soundingCount] = &envelope;
            levels[soundingCount++] = b.envelope;
        }
        else
        {
            envelope.render (b.envelope, b.length);
        }
    }

    // The sounding envelopes render together over the lanes, each into its own level buffer.
    if (soundingCount > 0)
        voice_lanes::envelopes (sounding, soundingCount, levels, length);
}

void VoiceBlockRenderer::findEnds (int going)
{
    for (int r = 0; r < going; ++r)
    {
        auto& b = voiceBuffers[(size_t) r];
        const auto& envelope = b.voice->ampEnvelope;
        const auto n = b.length;

        // Only a release reaches zero, and then the envelope is idle (a
        // sustain level of zero would end the note too).
        const auto mayHaveEnded = ! envelope.isActive() || envelope.getParameters().sustain <= 0.0f;
        // An envelope that cannot reach zero is not searched, and end points past its last sample.
        const auto end = mayHaveEnded ? std::find_if (b.envelope, b.envelope + n, [] (float e) { return e <= 0.0f; })
                                      : b.envelope + n;
        b.finished = end != b.envelope + n;
        // rendered includes the zero sample. Levels 0.5, 0.2, 0 put end at index 2, so finished is
        // true and rendered is 3; with no zero, rendered is the full length.
        b.rendered = (int) (end - b.envelope) + (b.finished ? 1 : 0);
    }
}

void VoiceBlockRenderer::mix (int going, float* const* channels, int numChannels, int offset)
{
    voice_lanes::Part parts[polyphony];
    auto longest = 0;
    for (int r = 0; r < going; ++r)
    {
        const auto& b = voiceBuffers[(size_t) r];
        parts[r] = { b.core, b.envelope, b.voice->velocityGain, b.rendered };
        // longest is the most samples any part covers, so the mix reaches no further than some
        // voice rendered.
        longest = std::max (longest, b.rendered);
    }

    voice_lanes::mix (channels, numChannels, offset, parts, going, longest);
}
