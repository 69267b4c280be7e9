/*
 * Declares a JUCE V4 look-and-feel subclass that redraws buttons, combo boxes and sliders, and
 * takes its colour ids from a named background/accent pair.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Flat, square-cornered drawing in one of eleven two-colour themes. */
class plimo_look_and_feel : public juce::LookAndFeel_V4
{
public:
    /* Applies a default theme, so colours are set before first use. */
    plimo_look_and_feel();
    ~plimo_look_and_feel() override;

    /** Selects a theme by name; unknown names are ignored. */
    void setTheme (juce::String name);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    /* Rewrites every themed colour id from the two members below; call it only after both hold the
       new theme. */
    void applyThemeColours();

    /* Zero colours until the constructor's setTheme replaces them; nothing reads them but
       applyThemeColours. */
    juce::Colour themeBackgroundColour { 0x00000000 };
    juce::Colour themeAccentColour { 0x00000000 };
};
