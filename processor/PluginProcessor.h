#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "BlockParameter.h"
#include "Edition.h"
#include "OutputStage.h"
#include "ParameterChangeCounter.h"
#include "SpaceModes.h"
#include "MySynthesiser.h"

/** The forty parameters, in their fixed order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The names that the values of a stepped parameter ("type", "filterType"
    and "space") stand for, in value order; empty for every other parameter. */
juce::StringArray itemNamesOf (juce::StringRef parameterId);

/** The XML of a state blob, or nullptr when the blob is not one. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

/** The synth's audio processor: parameters, voices, keyboard state, the MIDI
    space modes and the output stage. */
class plimosynth2 : public juce::AudioProcessor
{
public:
    /** Makes the processor's editor. The editor is built on the processor, so
        the processor knows it only through this, given by whoever assembles
        the two (a plugin's entry point); without one it has no editor. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (plimosynth2&);

    explicit plimosynth2 (const Edition& editionToBuild, EditorFactory editorFactory = nullptr);
    ~plimosynth2() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    const Edition& edition;
    SpaceModes spaceModes;
    juce::MidiKeyboardState keyboardState;
    juce::AudioProcessorValueTreeState apvts;
    MySynthesiser synth;

private:
    struct RawParameters
    {
        explicit RawParameters (juce::AudioProcessorValueTreeState& tree);

        BlockParameter space;
        BlockParameter attack;
        BlockParameter decay;
        BlockParameter sustain;
        BlockParameter release;
        std::vector<BlockParameter> selectors; // in the order of voiceSelectors
        std::vector<BlockParameter> settings;  // in the order of voiceSettings
        BlockParameter gain;
    };

    void deliverVoiceSettings();
    void reportParameterValuesToLv2Host();

    EditorFactory makeEditor;
    RawParameters raw;
    ParameterChangeCounter parameterChanges { *this };
    uint32_t deliveredChanges = 0;
    bool soundedLastBlock = true;
    OutputStage outputStage;
    int lastSpaceMode = SpaceModes::normal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (plimosynth2)
};
