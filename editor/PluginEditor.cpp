/*
 * Builds the synth's editor: a title, a labelled rotary slider or choice box for each parameter id
 * it names, and an on-screen keyboard sharing the processor's keyboard state. Each slider and
 * choice box is bound to the processor's value tree by an attachment. The constructor sets every
 * control up in turn, resized carves the window into fixed-height rows of equal cells from the
 * top, and paint draws a grey ground and a logo. Every slider and combo box holds the editor's
 * look-and-feel, so the destructor, through forEachControl, detaches it from each one before that
 * member is destroyed.
 */
#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "BinaryData.h"

#include <map>

namespace
{
    const juce::Colour backgroundGrey { 0xff333333 };

    // What a screen reader says after a control's name, where the name alone
    // does not tell what the control does.
    const std::map<juce::String, juce::String> descriptions {
        { "attackRate", "Speed of the curved fade-in that starts every note" },
        { "attackShape", "Curvature of the fade-in that starts every note" },
        { "space", "Keyboard mode: rewrites the notes that come in as MIDI" },
        { "sharp", "The second shape control of the wave; each wave type gives it its own meaning" },
        { "mod", "The first shape control of the wave; each wave type gives it its own meaning" },
        { "bassoff", "Bass cut that follows each note, off at 0.1 and below" },
        { "detune", "Pitch factor, applied twice over" },
        { "filtVelocity", "How far the filter envelope moves the cutoff on hard notes" },
        { "filtAmount", "How far the filter envelope moves the cutoff on every note" },
        { "filtAttackShape", "Curvature of the filter envelope's rise" },
        { "filtDecayShape", "Curvature of the filter envelope's fall and release" },
        { "greaseVelocity", "How much your touch moves grease, the first shape control" },
        { "greaseKeyboard", "How much the note moves grease, the first shape control" },
        { "gravyVelocity", "How much your touch moves gravy, the second shape control" },
        { "gravyKeyboard", "How much the note moves gravy, the second shape control" },
        { "cutoffKeyboard", "How much the note moves the tone filter's cutoff" },
        { "cutoffVelocity", "Kept in saved states; does not change the sound" },
        { "greaseMod", "Kept in saved states; does not change the sound" },
        { "cutoffMod", "Kept in saved states; does not change the sound" },
        { "filtFM", "Kept in saved states; does not change the sound" },
        { "filtFMVelocity", "Kept in saved states; does not change the sound" },
        { "greaseAttack", "Kept in saved states; does not change the sound" },
        { "greaseAttackShape", "Kept in saved states; does not change the sound" },
        { "greaseDecay", "Kept in saved states; does not change the sound" },
        { "greaseDecayShape", "Kept in saved states; does not change the sound" },
        { "greaseSustain", "Kept in saved states; does not change the sound" },
        { "greaseRelease", "Kept in saved states; does not change the sound" },
    };

    /** Names a control for screen readers: the whole text of its label, and
        what it does where the label does not say. */
    void nameForScreenReaders (juce::Component& control, const char* labelText, const char* parameterId)
    {
        // The title is the label text as written, abbreviations included. Parameter ids without an
        // entry in descriptions get no description.
        control.setTitle (labelText);
        if (const auto found = descriptions.find (parameterId); found != descriptions.end())
            control.setDescription (found->second);
    }

    // An 80 x 100 box centred in the cell: label on top, control below.
    juce::Rectangle<int> groupBox (juce::Rectangle<int> cell)
    {
        // A 146 × 130 cell gives a box 33 px in from the left and 15 px down; a cell under 80 px
        // wide gets a box spilling over both sides.
        return cell.withSizeKeepingCentre (80, 100);
    }

    void placeSlider (plimosynth2AudioProcessorEditor::SliderGroup& group, juce::Rectangle<int> cell)
    {
        const auto box = groupBox (cell);
        // The label's 20 px plus the slider's 80 fill the 100 px box.
        group.label.setBounds (box.getX(), box.getY(), 80, 20);
        group.slider.setBounds (box.getX(), box.getY() + 20, 80, 80);
    }

    void placeComboBox (plimosynth2AudioProcessorEditor::ComboGroup& group, juce::Rectangle<int> cell)
    {
        const auto box = groupBox (cell);
        group.label.setBounds (box.getX(), box.getY(), 80, 25);
        // The combo box is 170 wide, starting 45 px left of the box, so its centre, 40 px in,
        // matches the box's. Its top overlaps the 25 px label by 5 px.
        group.comboBox.setBounds (box.getX() - 45, box.getY() + 20, 170, 30);
    }
}

juce::AudioProcessorEditor* plimosynth2AudioProcessorEditor::createFor (plimosynth2& processor)
{
    // Hands the editor the processor's own value tree.
    return new plimosynth2AudioProcessorEditor (processor, processor.apvts);
}

// keyboard is bound to owner.keyboardState, the processor's key state, rather than to one of its
// own.
plimosynth2AudioProcessorEditor::plimosynth2AudioProcessorEditor (plimosynth2& owner,
                                                                  juce::AudioProcessorValueTreeState& tree)
    : AudioProcessorEditor (owner),
      audioProcessor (owner),
      apvts (tree),
      titleLabel (juce::String(), juce::String()),
      keyboard (owner.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setSize (1200, 900);
    setResizable (true, true);
    // Installed on the editor, then themed: "yellow" replaces the "blue" that the look-and-feel's
    // own constructor applied.
    setLookAndFeel (&lookAndFeel);
    lookAndFeel.setTheme ("yellow");

    titleLabel.setText ("Plimosynth", juce::dontSendNotification);
    // Four points taller than the default label font.
    titleLabel.setFont (titleLabel.getFont().withPointHeight (titleLabel.getFont().getHeightInPoints() + 4.0f));
    titleLabel.setJustificationType (juce::Justification::horizontallyCentred);
    addAndMakeVisible (titleLabel);

    setUpSlider (attack, "Linear Attack", "attack");
    setUpSlider (attackRate, "exp Att Rate", "attackRate");
    setUpSlider (attackShape, "exp Att Shape", "attackShape");
    setUpSlider (decay, "Decay", "decay");
    setUpSlider (sustain, "Sustain", "sustain");
    setUpSlider (release, "Release", "release");
    setUpSlider (detune, "Detune", "detune");
    setUpComboBox (type, "Wave Type", "type", false);
    // filterType alone passes true. Its label is added after the box, so where the label overlaps
    // the box's top 5 px, the label is in front.
    setUpComboBox (filterType, "Filter Type", "filterType", true);
    setUpComboBox (space, "Hyperspace", "space", false);
    setUpSlider (sharp, "Osc Gravy", "sharp");
    setUpSlider (mod, "Osc Grease", "mod");
    setUpSlider (greaseMod, "grease mod", "greaseMod");
    setUpSlider (cutoff, "Cutoff", "cutoff");
    setUpSlider (cutoffMod, "GravyMod", "cutoffMod");
    setUpSlider (resonance, "Resonance", "resonance");
    setUpSlider (bassoff, "Bassoff", "bassoff");
    setUpSlider (gain, "Gain", "gain");
    setUpSlider (filtVelocity, "Filter Velocity", "filtVelocity");
    setUpSlider (filtAmount, "Filter Amount", "filtAmount");
    setUpSlider (filtAttack, "Filter Attack", "filtAttack");
    setUpSlider (filtAttackShape, "Flt Att Shape", "filtAttackShape");
    setUpSlider (filtDecay, "Filter Decay", "filtDecay");
    setUpSlider (filtDecayShape, "Filt Decay Shp", "filtDecayShape");
    setUpSlider (filtSustain, "Filter Sustain", "filtSustain");
    setUpSlider (filtRelease, "Filter Release", "filtRelease");
    setUpSlider (greaseAttack, "mod Atk", "greaseAttack");
    setUpSlider (greaseAttackShape, "mod Att Shp", "greaseAttackShape");
    setUpSlider (greaseDecay, "mod Decay", "greaseDecay");
    setUpSlider (greaseDecayShape, "mod Dcy Shp", "greaseDecayShape");
    setUpSlider (greaseSustain, "mod Sustain", "greaseSustain");
    setUpSlider (greaseRelease, "mod Release", "greaseRelease");
    setUpSlider (greaseVelocity, "grease Velocity", "greaseVelocity");
    setUpSlider (greaseKeyboard, "grease Kboard", "greaseKeyboard");
    setUpSlider (gravyVelocity, "gravy Velocity", "gravyVelocity");
    setUpSlider (gravyKeyboard, "gravy Keyboard", "gravyKeyboard");
    setUpSlider (cutoffVelocity, "cutoff Velocity", "cutoffVelocity");
    setUpSlider (cutoffKeyboard, "cutoff Keyboard", "cutoffKeyboard");
    setUpSlider (filtFMVelocity, "filterFM Velocity", "filtFMVelocity");
    setUpSlider (filtFM, "filterFM", "filtFM");

    keyboard.setTitle ("Keyboard");
    keyboard.setDescription ("On-screen keyboard: click a key, or type on the computer's keys A, W, S, E, D and on to play");
    addAndMakeVisible (keyboard);
}

plimosynth2AudioProcessorEditor::~plimosynth2AudioProcessorEditor()
{
    // A LookAndFeel must not be destroyed while a component still points at it, and lookAndFeel is
    // a member. So each slider and combo box, which were given it directly, is cleared first, then
    // the editor.
    forEachControl ([] (juce::Component& control) { control.setLookAndFeel (nullptr); });
    setLookAndFeel (nullptr);
}

void plimosynth2AudioProcessorEditor::setUpLabel (juce::Label& label, const char* text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::horizontallyCentred);
    addAndMakeVisible (label);
}

void plimosynth2AudioProcessorEditor::setUpSlider (SliderGroup& group, const char* labelText, const char* parameterId)
{
    setUpLabel (group.label, labelText);

    group.slider.setLookAndFeel (&lookAndFeel);
    nameForScreenReaders (group.slider, labelText, parameterId);
    group.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    group.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    addAndMakeVisible (group.slider);

    // Made last, once the slider is styled. The attachment sets the slider's range and value from
    // the parameter, whose id must exist in the tree.
    group.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, parameterId, group.slider);
}

void plimosynth2AudioProcessorEditor::setUpComboBox (ComboGroup& group, const char* labelText, const char* parameterId,
                                                     bool comboBoxFirst)
{
    if (! comboBoxFirst)
        setUpLabel (group.label, labelText);

    group.comboBox.setLookAndFeel (&lookAndFeel);
    nameForScreenReaders (group.comboBox, labelText, parameterId);
    group.comboBox.addItemList (itemNamesOf (parameterId), 1);
    // A provisional first-item choice; the attachment made below then sets the box to the
    // parameter's value.
    group.comboBox.setSelectedId (1, juce::sendNotificationAsync);
    addAndMakeVisible (group.comboBox);

    if (comboBoxFirst)
        setUpLabel (group.label, labelText);

    group.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, parameterId, group.comboBox);
}

// Lists all thirty-seven sliders and three combo boxes set up in the constructor. A control added
// there must be added here too, or the destructor leaves it holding the look-and-feel.
void plimosynth2AudioProcessorEditor::forEachControl (const std::function<void (juce::Component&)>& visit)
{
    for (auto* group : { &attack, &attackRate, &attackShape, &decay, &sustain, &release, &sharp, &mod, &greaseMod,
                         &cutoff, &cutoffMod, &resonance, &bassoff, &detune, &gain, &filtVelocity, &filtAmount,
                         &filtAttack, &filtAttackShape, &filtDecay, &filtDecayShape, &filtSustain, &filtRelease,
                         &filtFM, &filtFMVelocity, &greaseAttack, &greaseAttackShape, &greaseDecay, &greaseDecayShape,
                         &greaseSustain, &greaseRelease, &greaseVelocity, &greaseKeyboard, &gravyVelocity,
                         &gravyKeyboard, &cutoffVelocity, &cutoffKeyboard })
        visit (group->slider);

    for (auto* group : { &type, &filterType, &space })
        visit (group->comboBox);
}

void plimosynth2AudioProcessorEditor::paint (juce::Graphics& g)
{
    // Drawn before the children, so the logo sits behind any control placed over it.
    g.fillAll (backgroundGrey);

    // ImageCache keeps the decoded logo, so later paints skip decoding. An image that fails to
    // load is skipped, leaving plain grey.
    const auto logo = juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);
    if (logo.isValid())
        g.drawImageAt (logo, 0, 320, false);
}

void plimosynth2AudioProcessorEditor::resized()
{
    // Margins are 12 px. At the default 1200 px width the area is 1176 wide, an eighth is 147 and
    // a sixth 196; the six rows take 660 px from the top.
    auto area = getLocalBounds().reduced (12);
    const auto eighth = (int) ((float) area.getWidth() * 0.125f);
    const auto sixth = (int) ((float) area.getWidth() / 6.0f);

    auto row = area.removeFromTop (130);
    // The six sliders fill the left six eighths, and the last quarter stays empty.
    for (auto* group : { &sharp, &mod, &cutoff, &resonance, &bassoff, &gain })
        placeSlider (*group, row.removeFromLeft (eighth));

    row = area.removeFromTop (100);
    for (auto* group : { &attack, &attackRate, &attackShape, &decay, &sustain, &release })
        placeSlider (*group, row.removeFromLeft (sixth));

    row = area.removeFromTop (110);
    for (auto* group : { &filtAttack, &filtVelocity, &filtAmount, &filtAttackShape,
                         &filtDecay, &filtDecayShape, &filtSustain, &filtRelease })
        placeSlider (*group, row.removeFromLeft (eighth));

    row = area.removeFromTop (110);
    // Cells are taken from the right edge, so the first group listed lands rightmost.
    for (auto* group : { &gravyVelocity, &gravyKeyboard, &cutoffVelocity, &cutoffKeyboard })
        placeSlider (*group, row.removeFromRight (sixth));

    row = area.removeFromTop (110);
    for (auto* group : { &greaseVelocity, &greaseKeyboard, &detune })
        placeSlider (*group, row.removeFromRight (eighth));

    row = area.removeFromTop (100);
    // On screen, right to left, the order is type, space, filterType.
    for (auto* group : { &type, &space, &filterType })
        placeComboBox (*group, row.removeFromRight (sixth));

    area.removeFromTop (12);
    // After a 12 px gap the keyboard takes the bottom 90 px. At 900 px high the area is 876,
    // leaving 216 after the rows and 204 after the gap.
    keyboard.setBounds (area.removeFromBottom (90));
}
