#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

/** Counts the changes of a processor's parameters, from whichever thread
    makes them, so that the audio thread can tell cheaply whether anything
    moved since it last looked. */
class ParameterChangeCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterChangeCounter (juce::AudioProcessor& processor)
        : parameters (processor.getParameters())
    {
        for (auto* parameter : parameters)
            parameter->addListener (this);
    }

    ~ParameterChangeCounter() override
    {
        for (auto* parameter : parameters)
            parameter->removeListener (this);
    }

    uint32_t count() const noexcept { return changes.load (std::memory_order_acquire); }

private:
    void parameterValueChanged (int, float) override { changes.fetch_add (1, std::memory_order_release); }
    void parameterGestureChanged (int, bool) override {}

    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    std::atomic<uint32_t> changes { 0 };

    JUCE_DECLARE_NON_COPYABLE (ParameterChangeCounter)
};
