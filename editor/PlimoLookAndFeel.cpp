/*
 * Draws JUCE's buttons, toggles, combo boxes and sliders flat and square-cornered, in colours
 * taken from a table of named background/accent pairs. setTheme finds a name in that table and
 * stores its pair. applyThemeColours then derives half- and quarter-alpha accents and writes them,
 * along with a fixed text colour and a transparent one, into the look-and-feel's colour ids. The
 * draw methods never read the stored pair directly; they ask each component's findColour for those
 * ids, so a component with its own colour set overrides the theme. The constructor applies "blue",
 * so every id is set before anything draws.
 */
#include "PlimoLookAndFeel.h"

namespace
{
    // One selectable theme. setTheme compares name exactly, case included, and the two ARGB values
    // become the background and accent colours.
    struct Theme
    {
        const char* name;
        juce::uint32 background;
        juce::uint32 accent;
    };

    // Searched front to back and the first match wins, so a repeated name would never be reached.
    const Theme themes[] {
        { "blue",       0xFF061C40, 0xFF7189D1 },
        { "green",      0xFF063614, 0xFF18BF1A },
        { "red",        0xFF3D0707, 0xFFE84646 },
        { "orange",     0xFF382507, 0xFFBF7F17 },
        { "purple",     0xFF300636, 0xFFBE19D4 },
        { "grey",       0xFF575757, 0xFFD1D1D1 },
        { "steal",      0xFF232E36, 0xFF769AB5 },
        { "lightblue",  0xFF0D4541, 0xFF21B8AE },
        { "lightgreen", 0xFF273805, 0xFF78AB11 },
        { "pink",       0xFF380628, 0xFFB81283 },
        { "yellow",     0xFF2F302F, 0xFFFFFF00 },
    };

    // The same in every theme. clearColour has zero alpha, so backgrounds and outlines given it
    // draw nothing and the parent shows through.
    const juce::Colour textColour { 0xFFD4D3E0 };
    const juce::Colour clearColour { 0x00000000 };
}

plimo_look_and_feel::plimo_look_and_feel()
{
    setTheme ("blue");
}

plimo_look_and_feel::~plimo_look_and_feel() = default;

void plimo_look_and_feel::setTheme (juce::String name)
{
    // Linear scan of the table. A name with no match falls through and changes nothing, leaving
    // the previous theme's colours in place.
    for (const auto& theme : themes)
    {
        if (name == theme.name)
        {
            themeBackgroundColour = juce::Colour (theme.background);
            themeAccentColour = juce::Colour (theme.accent);
            applyThemeColours();
            return;
        }
    }
}

void plimo_look_and_feel::applyThemeColours()
{
    const auto background = themeBackgroundColour;
    const auto accent = themeAccentColour;
    // Alpha 0x80 and 0x40 out of 0xFF, which is about half and a quarter strength over whatever
    // lies beneath.
    const auto accentHalf = accent.withAlpha ((juce::uint8) 0x80);
    const auto accentQuarter = accent.withAlpha ((juce::uint8) 0x40);

    const std::pair<int, juce::Colour> settings[] {
        { juce::ResizableWindow::backgroundColourId, background },
        { juce::Label::textColourId, textColour },
        { juce::Label::textWhenEditingColourId, textColour },
        { juce::Label::outlineWhenEditingColourId, clearColour },
        { juce::Label::backgroundWhenEditingColourId, clearColour },
        { juce::Slider::textBoxTextColourId, textColour },
        { juce::Slider::textBoxOutlineColourId, clearColour },
        { juce::Slider::textBoxHighlightColourId, accentHalf },
        { juce::Slider::backgroundColourId, clearColour },
        { juce::Slider::rotarySliderOutlineColourId, accent },
        { juce::Slider::rotarySliderFillColourId, accentQuarter },
        { juce::Slider::trackColourId, accentQuarter },
        { juce::Slider::thumbColourId, accent },
        { juce::ComboBox::backgroundColourId, clearColour },
        { juce::ComboBox::textColourId, textColour },
        { juce::ComboBox::outlineColourId, accent },
        { juce::ComboBox::buttonColourId, accent },
        { juce::ComboBox::arrowColourId, accent },
        { juce::ComboBox::focusedOutlineColourId, accent },
        { juce::PopupMenu::backgroundColourId, background },
        { juce::PopupMenu::textColourId, textColour },
        { juce::PopupMenu::highlightedBackgroundColourId, accentQuarter },
        { juce::PopupMenu::highlightedTextColourId, textColour },
        { juce::TextButton::buttonColourId, background },
        { juce::TextButton::buttonOnColourId, accentQuarter },
        { juce::TextButton::textColourOnId, textColour },
        { juce::TextButton::textColourOffId, textColour },
        { juce::ToggleButton::textColourId, textColour },
        { juce::ToggleButton::tickColourId, accent },
        { juce::ToggleButton::tickDisabledColourId, accentQuarter },
    };

    for (const auto& [id, colour] : settings)
        setColour (id, colour);
}

// Ignores x. The circle is height − 20 across, sits 10 px in from the top, and is centred
// horizontally. For an 80 × 60 area: diameter 40, radius 20, left = (80 − 60)/2 + 10 = 20, so the
// circle spans 20 to 60, centred on 40.
void plimo_look_and_feel::drawRotarySlider (juce::Graphics& g, int, int y, int width, int height, float sliderPos,
                                            float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto diameter = (float) juce::jmax (height - 20, 0);
    const auto radius = diameter / 2.0f;
    const auto left = (float) ((int) ((float) (width - height) * 0.5f) + 10);
    const auto top = (float) (y + 10);
    const juce::Rectangle<float> box (left, top, diameter, diameter);
    // Capped at 1.5 px and at half the radius, so a tiny knob of radius 2 still gets a 1 px line.
    const auto lineWidth = juce::jmin (radius * 0.5f, 1.5f);
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path outline;
    outline.addEllipse (box);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (outline, stroke);

    // sliderPos runs from 0 to 1; a value of 0.5 lands halfway between the start and end angles.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    // Pulled in by half a line width so the pointer's tip stays inside the outline's stroke.
    const auto pointerRadius = radius - lineWidth * 0.5f;

    // A disabled knob shows only its outline and pointer, with no filled wedge.
    if (slider.isEnabled())
    {
        juce::Path wedge;
        wedge.addPieSegment (box, rotaryStartAngle, angle, 0.0f);
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.fillPath (wedge);
    }

    const auto centre = box.getCentre();
    // JUCE's rotary angles run clockwise from twelve o'clock, while cos and sin start at three
    // o'clock. Subtracting a quarter turn aligns them, so angle 0 gives (0, −r), straight up with
    // y pointing down.
    const auto tip = centre + juce::Point<float> (pointerRadius * std::cos (angle - juce::MathConstants<float>::halfPi),
                                                  pointerRadius * std::sin (angle - juce::MathConstants<float>::halfPi));
    juce::Path pointer;
    pointer.addLineSegment ({ centre, tip }, 1.5f);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.strokePath (pointer, stroke);
}

void plimo_look_and_feel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto horizontal = slider.isHorizontal();

    // Bar style draws an outline at the component's origin and a line at sliderPos clamped into
    // the component. The track fill runs from x to one pixel short of sliderPos when horizontal,
    // or from sliderPos down to 2 px above the bottom when vertical.
    if (slider.isBar())
    {
        g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
        g.drawRect (0, 0, width, height, 1);

        if (horizontal)
        {
            const auto p = sliderPos < 0.0f ? 0.0f : juce::jmin ((float) width, sliderPos);
            g.drawLine ({ p, (float) (y + 1), p, (float) (height - 2) });
        }
        else
        {
            const auto p = sliderPos < 0.0f ? 0.0f : juce::jmin ((float) height, sliderPos);
            g.drawLine ({ 1.0f, p, (float) (width - 2), p });
        }

        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.fillRect (horizontal ? juce::Rectangle<float> ((float) x, (float) (y + 1), sliderPos - (float) x - 1.0f, (float) (height - 2))
                               : juce::Rectangle<float> (2.0f, sliderPos, (float) (width - 2), (float) (y + height) - sliderPos - 2.0f));
        return;
    }

    const auto twoValue = style == juce::Slider::TwoValueVertical || style == juce::Slider::TwoValueHorizontal;
    const auto threeValue = style == juce::Slider::ThreeValueVertical || style == juce::Slider::ThreeValueHorizontal;

    // Horizontal tracks are full width and a quarter of the height. Vertical ones are full height
    // and 10% of the width up to 6 px, so an 80 px-wide slider gets 6.
    const auto trackWidth = horizontal ? (float) width : juce::jmin ((float) width * 0.1f, 6.0f);
    const auto trackHeight = horizontal ? (float) height * 0.25f : (float) height;
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.drawRect (juce::Rectangle<float> ((float) x + ((float) width - trackWidth) * 0.5f,
                                        (float) y + ((float) height - trackHeight) * 0.5f,
                                        trackWidth, trackHeight), 1.0f);

    const auto thumbPoint = threeValue
        ? (horizontal ? juce::Point<float> (sliderPos, (float) height * 0.5f)
                      : juce::Point<float> ((float) width * 0.5f, sliderPos))
        : (horizontal ? juce::Point<float> (sliderPos, (float) y + (float) height * 0.5f)
                      : juce::Point<float> ((float) x + (float) width * 0.5f, sliderPos));

    g.setColour (slider.findColour (juce::Slider::thumbColourId));

    // Two-value styles show only their two pointers; single and three-value styles get the
    // rectangular thumb.
    if (! twoValue)
    {
        // The thumb is 6 px along the track, and 80% of the height or a third of the width across
        // it.
        const auto thumbSize = horizontal ? juce::Point<float> (6.0f, (float) height * 0.8f)
                                          : juce::Point<float> ((float) width * 0.33f, 6.0f);
        g.fillRect (juce::Rectangle<float> (thumbSize.x, thumbSize.y).withCentre (thumbPoint));
    }

    // The min and max pointers sit on opposite sides of the track at minSliderPos and
    // maxSliderPos, each 2t across with t = min(6, a quarter of the cross size). A 20 px-high
    // horizontal slider gives t = 5 and 10 px pointers.
    if (twoValue || threeValue)
    {
        const auto across = (float) (horizontal ? height : width);
        const auto t = juce::jmin (6.0f, across * 0.25f);
        const auto sr = juce::jmin (t, across * 0.4f);
        const auto colour = slider.findColour (juce::Slider::thumbColourId);

        if (horizontal)
        {
            drawPointer (g, minSliderPos - sr, juce::jmax (0.0f, (float) y + (float) height * 0.5f - 2.0f * t), 2.0f * t, colour, 2);
            drawPointer (g, maxSliderPos - t, juce::jmin ((float) y + (float) height * 0.5f, (float) (y + height) - 2.0f * t), 2.0f * t, colour, 4);
        }
        else
        {
            drawPointer (g, juce::jmax (0.0f, (float) x + (float) width * 0.5f - 2.0f * t), minSliderPos - t, 2.0f * t, colour, 1);
            drawPointer (g, juce::jmin ((float) x + (float) width * 0.5f, (float) (x + width) - 2.0f * t), maxSliderPos - sr, 2.0f * t, colour, 3);
        }
    }
}

// Ignores the button rectangle: it fills and outlines the whole box, then draws a downward
// triangle 14 px wide and 6 high with its point at width − 20, below the centre line.
void plimo_look_and_feel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                        int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<int> bounds (0, 0, width, height);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (bounds);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (bounds, 1);

    const auto cy = (float) (height / 2);
    juce::Path arrow;
    arrow.startNewSubPath ((float) ((width - 30) + 3), cy - 3.0f);
    arrow.lineTo ((float) (width - 20), cy + 3.0f);
    arrow.lineTo ((float) ((width - 10) - 3), cy - 3.0f);
    arrow.closeSubPath();

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.fillPath (arrow);
}

void plimo_look_and_feel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat();

    // Saturation goes up 30% while the button or a child has keyboard focus and down 10%
    // otherwise; a disabled button is drawn at half alpha.
    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressed wins over hover: a down button is pushed 0.2 towards contrast, a hovered one only
    // 0.05.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        base = base.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    // Every button takes its outline from the combo box outline id, which the theme sets to the
    // accent.
    const auto outline = button.findColour (juce::ComboBox::outlineColourId);

    // Connected and free-standing buttons both come out as a 1 px square outline; the connected
    // case strokes a path with mitred corners and butt ends.
    if (button.isConnectedOnLeft() || button.isConnectedOnRight())
    {
        juce::Path path;
        path.addRectangle (bounds);
        g.setColour (base);
        g.fillPath (path);
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    else
    {
        g.setColour (base);
        g.fillRect (bounds);
        g.setColour (outline);
        g.drawRect (bounds, 1.0f);
    }
}

void plimo_look_and_feel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Text and tick box scale together: a 20 px button gets 15 pt text and a 16.5 px box, a 16 px
    // one gets 12 pt and 13.2 px.
    const auto fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
    const auto tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    // setOpacity changes the alpha of the colour just set, so it must follow setColour.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // Text starts 10 px past the rounded tick width, is trimmed 2 px on the right, and wraps to at
    // most 10 lines.
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

void plimo_look_and_feel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                       bool ticked, bool isEnabled, bool, bool)
{
    g.setColour (component.findColour (isEnabled ? juce::ToggleButton::tickColourId
                                                 : juce::ToggleButton::tickDisabledColourId));
    g.drawRect (juce::Rectangle<float> (x, y, w, h), 1.0f);

    if (ticked)
    {
        // The fill keeps the enabled tick colour even when disabled. It is inset 4 px on each side
        // and clamped at zero, so a 16.5 px box fills 8.5 px.
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        g.fillRect (juce::Rectangle<float> (x + 4.0f, y + 4.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (h - 8.0f, 0.0f)));
    }
}
