#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

/** The processor's last step: the output gain, ramped from the previous
    block's value, then a fixed one-pole smoothing filter whose state carries
    across blocks. */
class OutputStage
{
public:
    /** inputIsSilent tells that every sample is zero, which lets a settled
        filter skip the block: it would only turn zeros into zeros. */
    void process (juce::AudioBuffer<float>& buffer, float gain, bool inputIsSilent = false)
    {
        const auto settled = smoothingState[0] == 0.0f && smoothingState[1] == 0.0f;
        if (inputIsSilent && settled)
        {
            previousGain = gain;
            return;
        }

        const auto numSamples = buffer.getNumSamples();
        buffer.applyGainRamp (0, numSamples, previousGain, gain);

        const auto numChannels = juce::jmin (buffer.getNumChannels(), (int) smoothingState.size());

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto s = smoothingState[(size_t) channel];
            auto* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
            {
                s = (s + samples[i]) * 0.5f;
                samples[i] = s;
            }

            // Once a sample that is not finite has entered, the filter keeps it
            // for the rest of the block, so its final state tells: such a
            // block is silenced and the filter starts again from rest.
            if (! std::isfinite (s))
            {
                juce::FloatVectorOperations::clear (samples, numSamples);
                s = 0.0f;
            }

            smoothingState[(size_t) channel] = s;
        }

        previousGain = gain;
    }

    float previousGain = 0.0f;
    std::array<float, 2> smoothingState {};
};
