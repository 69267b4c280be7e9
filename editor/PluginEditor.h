/*
 * The synth editor's declaration. It holds a reference to the processor's parameter tree, and each
 * slider or choice it shows is grouped with its label and the attachment that ties it to one
 * parameter. The private setup helpers fill these groups, and forEachControl walks the child
 * components. A control and its parameter follow each other through the attachment alone.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "PlimoLookAndFeel.h"
#include "TitledComboBox.h"

class plimosynth2;

/** The synth's window: forty labelled controls bound to the parameters, the
    on-screen keyboard and the painted logo. */
class plimosynth2AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    plimosynth2AudioProcessorEditor (plimosynth2& owner, juce::AudioProcessorValueTreeState& tree);

    /** The processor's editor factory: a new editor on the processor and its parameters. */
    static juce::AudioProcessorEditor* createFor (plimosynth2& processor);
    ~plimosynth2AudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    struct SliderGroup
    {
        juce::Label label;
        juce::Slider slider;
        /* Declared after the slider, so it is destroyed first, while the slider it binds still
           exists. */
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    struct ComboGroup
    {
        juce::Label label;
        /* Built with an empty component name; its title comes from its group's label. */
        TitledComboBox comboBox { juce::String() };
        /* Declared after the combo box, so it is destroyed before the box it binds. */
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
    };

private:
    [[maybe_unused]] plimosynth2& audioProcessor;
    /* Declared before every control, so it is destroyed after all of them, and no control outlives
       the look it paints with. */
    plimo_look_and_feel lookAndFeel;
    /* A reference only: the tree must outlive this editor, because the attachments act on its
       parameters. */
    juce::AudioProcessorValueTreeState& apvts;

public:
    juce::Label titleLabel;

    SliderGroup attack, attackRate, attackShape, decay, sustain, release;
    ComboGroup type, filterType, space;
    SliderGroup sharp, mod, greaseMod, cutoff, cutoffMod, resonance, bassoff, detune, gain;
    SliderGroup filtVelocity, filtAmount, filtAttack, filtAttackShape, filtDecay, filtDecayShape, filtSustain, filtRelease;
    SliderGroup filtFM, filtFMVelocity;
    SliderGroup greaseAttack, greaseAttackShape, greaseDecay, greaseDecayShape, greaseSustain, greaseRelease;
    SliderGroup greaseVelocity, greaseKeyboard, gravyVelocity, gravyKeyboard, cutoffVelocity, cutoffKeyboard;

    juce::MidiKeyboardComponent keyboard;

private:
    void setUpSlider (SliderGroup& group, const char* labelText, const char* parameterId);
    void setUpComboBox (ComboGroup& group, const char* labelText, const char* parameterId, bool comboBoxFirst);
    void setUpLabel (juce::Label& label, const char* text);
    void forEachControl (const std::function<void (juce::Component&)>& visit);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (plimosynth2AudioProcessorEditor)
};
