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

        if (numChannels == 2)
            smooth (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
        else if (numChannels == 1)
            smooth (buffer.getWritePointer (0), nullptr, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            // Once a sample that is not finite has entered, the filter keeps it
            // for the rest of the block, so its final state tells: such a
            // block is silenced and the filter starts again from rest.
            if (! std::isfinite (smoothingState[(size_t) channel]))
            {
                juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), numSamples);
                smoothingState[(size_t) channel] = 0.0f;
            }
        }

        previousGain = gain;
    }

    float previousGain = 0.0f;
    std::array<float, 2> smoothingState {};

private:
    // Both channels in one loop: each one's chain of steps waits on the
    // sample before, so the two chains overlap.
    void smooth (float* left, float* right, int numSamples)
    {
        auto l = smoothingState[0], r = smoothingState[1];

        for (int i = 0; i < numSamples; ++i)
        {
            l = (l + left[i]) * 0.5f;
            left[i] = l;

            if (right != nullptr)
            {
                r = (r + right[i]) * 0.5f;
                right[i] = r;
            }
        }

        smoothingState[0] = l;
        smoothingState[1] = r;
    }
};
