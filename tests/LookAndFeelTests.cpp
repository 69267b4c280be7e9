/*
 * Tests plimo_look_and_feel's colour themes and its drawing of rotary sliders, combo boxes and
 * tick boxes. Themes are read back as a table of thirty JUCE colour IDs in a fixed order. Drawings
 * go into transparent images through Canvas and are judged pixel by pixel, mostly with isAccent,
 * which recognises the yellow theme's accent, so each drawing test first selects that theme.
 */
#include "PlimoLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
    // Returns packed ARGB so results compare directly with hex literals.
    juce::uint32 colour (plimo_look_and_feel& lf, int id) { return lf.findColour (id).getARGB(); }

    // table reads the IDs in this order, and the expected yellow vector lists its colours entry by
    // entry in the same order.
    const int allThirtyIds[] {
        juce::ResizableWindow::backgroundColourId, juce::Label::textColourId, juce::Label::textWhenEditingColourId,
        juce::Label::outlineWhenEditingColourId, juce::Label::backgroundWhenEditingColourId, juce::Slider::textBoxTextColourId,
        juce::Slider::textBoxOutlineColourId, juce::Slider::textBoxHighlightColourId, juce::Slider::backgroundColourId,
        juce::Slider::rotarySliderOutlineColourId, juce::Slider::rotarySliderFillColourId, juce::Slider::trackColourId,
        juce::Slider::thumbColourId, juce::ComboBox::backgroundColourId, juce::ComboBox::textColourId,
        juce::ComboBox::outlineColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId,
        juce::ComboBox::focusedOutlineColourId, juce::PopupMenu::backgroundColourId, juce::PopupMenu::textColourId,
        juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::highlightedTextColourId,
        juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId, juce::TextButton::textColourOnId,
        juce::TextButton::textColourOffId, juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId,
        juce::ToggleButton::tickDisabledColourId,
    };

    std::vector<juce::uint32> table (plimo_look_and_feel& lf)
    {
        std::vector<juce::uint32> result;
        for (auto id : allThirtyIds)
            result.push_back (colour (lf, id));
        return result;
    }

    /** Draws into a transparent image and reads pixels back. */
    struct Canvas
    {
        // image is declared before g, so it is built first and g draws into an image that already
        // exists.
        Canvas (int w, int h) : image (juce::Image::ARGB, w, h, true), g (image) {}
        juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }
        juce::Image image;
        juce::Graphics g;
    };

    // Red and green high, blue low and mostly opaque: matches the yellow accent and rejects any
    // colour with a blue channel above 60 or little opacity.
    bool isAccent (juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() < 60 && c.getAlpha() > 100; }
}

TEST (ThemePalettes, ANewInstanceIsBlueAndYellowFillsTheWholeTable)
{
    plimo_look_and_feel lf;
    // A fresh instance holds the blue pair before any setTheme call.
    EXPECT_EQ (colour (lf, juce::ResizableWindow::backgroundColourId), 0xFF061C40u);
    EXPECT_EQ (colour (lf, juce::Slider::thumbColourId), 0xFF7189D1u);

    lf.setTheme ("yellow");
    const std::vector<juce::uint32> yellow {
        0xFF2F302F, 0xFFD4D3E0, 0xFFD4D3E0, 0x00000000, 0x00000000, 0xFFD4D3E0, 0x00000000, 0x80FFFF00, 0x00000000,
        0xFFFFFF00, 0x40FFFF00, 0x40FFFF00, 0xFFFFFF00, 0x00000000, 0xFFD4D3E0, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00,
        0xFFFFFF00, 0xFF2F302F, 0xFFD4D3E0, 0x40FFFF00, 0xFFD4D3E0, 0xFF2F302F, 0x40FFFF00, 0xFFD4D3E0, 0xFFD4D3E0,
        0xFFD4D3E0, 0xFFFFFF00, 0x40FFFF00,
    };
    EXPECT_EQ (table (lf), yellow);

    lf.setTheme ("yellow");
    EXPECT_EQ (table (lf), yellow) << "setting a theme twice is the same as once";
}

TEST (ThemePalettes, EveryThemeSetsItsPairAndUnknownNamesChangeNothing)
{
    const struct { const char* name; juce::uint32 background, accent; } themes[] {
        { "blue", 0xFF061C40, 0xFF7189D1 }, { "green", 0xFF063614, 0xFF18BF1A }, { "red", 0xFF3D0707, 0xFFE84646 },
        { "orange", 0xFF382507, 0xFFBF7F17 }, { "purple", 0xFF300636, 0xFFBE19D4 }, { "grey", 0xFF575757, 0xFFD1D1D1 },
        { "steal", 0xFF232E36, 0xFF769AB5 }, { "lightblue", 0xFF0D4541, 0xFF21B8AE }, { "lightgreen", 0xFF273805, 0xFF78AB11 },
        { "pink", 0xFF380628, 0xFFB81283 }, { "yellow", 0xFF2F302F, 0xFFFFFF00 },
    };

    plimo_look_and_feel lf;
    for (const auto& theme : themes)
    {
        lf.setTheme (theme.name);
        EXPECT_EQ (colour (lf, juce::PopupMenu::backgroundColourId), theme.background) << theme.name;
        EXPECT_EQ (colour (lf, juce::ComboBox::outlineColourId), theme.accent) << theme.name;
        // The disabled tick colour is the accent with its alpha set to 0x40, so the green accent
        // 0xFF18BF1A gives 0x4018BF1A.
        EXPECT_EQ (colour (lf, juce::ToggleButton::tickDisabledColourId), (theme.accent & 0x00FFFFFFu) | 0x40000000u) << theme.name;
    }

    lf.setTheme ("red");
    const auto red = table (lf);
    // Names match exactly, so another case, a near spelling of "steal" or an empty string leaves
    // every colour of the red theme in place.
    for (const auto* unknown : { "Yellow", "steel", "", "RED" })
    {
        lf.setTheme (unknown);
        EXPECT_EQ (table (lf), red) << unknown;
    }
}

TEST (ControlDrawing, RotarySliderShowsRingWedgeAndPointer)
{
    plimo_look_and_feel lf;
    lf.setTheme ("yellow");
    juce::Slider slider;
    slider.setLookAndFeel (&lf);
    // JUCE measures these angles clockwise from twelve o'clock, so the arc runs from 1.2π to 2.8π.
    const auto start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;

    auto draw = [&] (float position, bool enabled)
    {
        slider.setEnabled (enabled);
        // Each drawing gets a fresh canvas held by pointer, because a Graphics cannot be copied.
        auto canvas = std::make_unique<Canvas> (80, 60);
        lf.drawRotarySlider (canvas->g, 0, 0, 80, 60, position, start, end, slider);
        return canvas;
    };

    const auto atMinimum = draw (0.0f, true);
    EXPECT_TRUE (isAccent (atMinimum->at (40, 10))) << "ring top, box (20, 10, 40, 40)";
    EXPECT_TRUE (isAccent (atMinimum->at (59, 30))) << "ring right";
    EXPECT_EQ (atMinimum->at (70, 30).getAlpha(), 0) << "outside the ring";
    EXPECT_EQ (atMinimum->at (25, 30).getAlpha(), 0) << "no wedge at the start";

    // The pointer at the start angle ends 19.25 from the centre, down and to the left.
    const auto tipX = 40.0f + 19.25f * std::cos (start - juce::MathConstants<float>::halfPi);
    const auto tipY = 30.0f + 19.25f * std::sin (start - juce::MathConstants<float>::halfPi);
    // Sampling 70 percent of the way out lands inside the pointer's stroke at about (32.1, 40.9),
    // which rounds to pixel (32, 41).
    EXPECT_TRUE (isAccent (atMinimum->at ((int) std::lround (40.0f + (tipX - 40.0f) * 0.7f), (int) std::lround (30.0f + (tipY - 30.0f) * 0.7f))));

    const auto atMaximum = draw (1.0f, true);
    const auto wedge = atMaximum->at (25, 30);
    // Pixel (25, 30) lies inside the ring on the left, which the wedge covers only once the
    // position moves past the start.
    EXPECT_GT (wedge.getAlpha(), 0x30);
    EXPECT_LT (wedge.getAlpha(), 0x50) << "the wedge is the accent at a quarter";

    const auto disabled = draw (1.0f, false);
    EXPECT_EQ (disabled->at (25, 30).getAlpha(), 0) << "no wedge when disabled";
    EXPECT_TRUE (isAccent (disabled->at (40, 10)));
    // Detaching leaves the slider with no pointer to lf.
    slider.setLookAndFeel (nullptr);
}

TEST (ControlDrawing, ComboBoxIsASquareOutlineWithAFilledArrow)
{
    plimo_look_and_feel lf;
    lf.setTheme ("yellow");
    juce::ComboBox box;
    box.setLookAndFeel (&lf);

    for (const auto enabled : { true, false })
    {
        box.setEnabled (enabled);
        Canvas canvas (120, 24);
        lf.drawComboBox (canvas.g, 120, 24, false, 0, 0, 0, 0, box);

        EXPECT_TRUE (isAccent (canvas.at (0, 12)));
        // The outline reaches the very corner pixel, so its corners are not rounded.
        EXPECT_TRUE (isAccent (canvas.at (119, 0))) << "square corner";
        EXPECT_EQ (canvas.at (50, 12).getAlpha(), 0) << "clear background";

        const auto arrow = canvas.at (100, 11);
        // 230 and 51 are about 90 and 20 percent of full opacity, so a disabled box dims only its
        // arrow.
        EXPECT_NEAR (arrow.getAlpha(), enabled ? 230 : 51, 3) << "inside (93, 9) (100, 15) (107, 9)";
        EXPECT_EQ (canvas.at (100, 17).getAlpha(), 0) << "below the arrow's tip";
        EXPECT_EQ (canvas.at (90, 9).getAlpha(), 0) << "left of the arrow";
    }
    box.setLookAndFeel (nullptr);
}

TEST (ControlDrawing, TickBoxFillsItsInsetOnlyWhenTicked)
{
    plimo_look_and_feel lf;
    lf.setTheme ("yellow");
    juce::ToggleButton button;
    button.setLookAndFeel (&lf);

    Canvas ticked (20, 20);
    // The box sits at (2, 3) and is 10 by 10, ticked and enabled.
    lf.drawTickBox (ticked.g, button, 2.0f, 3.0f, 10.0f, 10.0f, true, true, false, false);
    EXPECT_TRUE (isAccent (ticked.at (6, 7)));
    EXPECT_TRUE (isAccent (ticked.at (7, 8)));
    // (5, 9) lies inside the outline but outside the inset fill.
    EXPECT_EQ (ticked.at (5, 9).getAlpha(), 0) << "the gap between outline and fill";
    EXPECT_TRUE (isAccent (ticked.at (2, 8))) << "outline";

    Canvas disabled (20, 20);
    lf.drawTickBox (disabled.g, button, 2.0f, 3.0f, 10.0f, 10.0f, true, false, false, false);
    EXPECT_TRUE (isAccent (disabled.at (6, 7))) << "the fill stays in the accent";
    EXPECT_LT (disabled.at (2, 8).getAlpha(), 0x50) << "the outline dims";

    Canvas small (20, 20);
    // At 6 by 6 the inset leaves no area to fill, so only the outline is drawn.
    lf.drawTickBox (small.g, button, 2.0f, 3.0f, 6.0f, 6.0f, true, true, false, false);
    EXPECT_EQ (small.at (5, 6).getAlpha(), 0) << "a 6 x 6 box leaves no room for the fill";
    button.setLookAndFeel (nullptr);
}
