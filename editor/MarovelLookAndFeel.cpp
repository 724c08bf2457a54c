/*
 * Gives the editor's JUCE widgets their drawing: the constructor maps colour ids to palette
 * colours, and the overrides draw buttons, switch-style toggles, combo boxes, popup menus and
 * sliders as thin accent outlines on dark fills. Text buttons and toggles pass their uppercased
 * captions through drawFittedCaption, which squeezes text rather than clipping it. Toggles and
 * rotary knobs take their colour from toneColour(getTone(component)), and knobs also read a
 * bipolar property to fill from the centre. The drawing methods keep no state between calls.
 */
#include "editor/MarovelLookAndFeel.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"

namespace
{
const juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Colour faintAccent() { return palette::accent.withAlpha (0.16f); }
} // namespace

void drawFittedCaption (juce::Graphics& g, const juce::String& text,
                        juce::Rectangle<int> area, juce::Justification justification)
{
    const auto& font = g.getCurrentFont();

    // Measured with whatever font the caller set, so callers must set the font before calling.
    if (font.getStringWidthFloat (text) <= (float) area.getWidth())
    {
        g.drawText (text, area, justification, false);
        return;
    }

    // Keep a squeezed caption off the edges, where a button's outline runs.
    const auto fitArea = area.reduced (2, 0);
    // As many lines as whole font heights fit, and at least one: with a font 11 high, a 28-pixel
    // area gives 2 lines, and a 10-pixel area still gives 1.
    const int maxLines = juce::jmax (1, (int) ((float) fitArea.getHeight() / font.getHeight()));
    g.drawFittedText (text, fitArea, justification, maxLines, 0.7f);
}

MarovelLookAndFeel::MarovelLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, palette::background);
    setColour (juce::Label::textColourId, palette::text);
    setColour (juce::ComboBox::backgroundColourId, palette::background);
    setColour (juce::ComboBox::textColourId, palette::text);
    setColour (juce::ComboBox::outlineColourId, faintAccent());
    setColour (juce::ComboBox::arrowColourId, palette::textMuted);
    setColour (juce::PopupMenu::backgroundColourId, palette::menuBackground);
    setColour (juce::PopupMenu::textColourId, palette::textMuted);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::pressed);
    setColour (juce::PopupMenu::highlightedTextColourId, palette::text);
    setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::buttonOnColourId, palette::accent.withAlpha (0.12f));
    setColour (juce::TextButton::textColourOffId, palette::text);
    setColour (juce::TextButton::textColourOnId, palette::accentBright);
    setColour (juce::Slider::textBoxTextColourId, palette::text);
    setColour (juce::TooltipWindow::backgroundColourId, palette::menuBackground);
}

MarovelLookAndFeel::~MarovelLookAndFeel() = default;

//==============================================================================
void MarovelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The passed background colour is ignored; the look depends only on the toggle, hover and down
    // flags.
    const auto b = reducedByHalfPixel (button.getLocalBounds().toFloat());

    // A toggled button returns here with its filled, full-accent look, so hovering or pressing it
    // changes nothing; SetupOverlay's close button is kept toggled on to get this look.
    if (button.getToggleState())
    {
        g.setColour (palette::accent.withAlpha (0.12f));
        g.fillRoundedRectangle (b, 2.0f);
        g.setColour (palette::accent);
        g.drawRoundedRectangle (b, 2.0f, 1.0f);
        return;
    }

    if (shouldDrawButtonAsDown)
    {
        g.setColour (palette::pressed);
        g.fillRoundedRectangle (b, 2.0f);
    }

    g.setColour (shouldDrawButtonAsHighlighted ? palette::accent : faintAccent());
    g.drawRoundedRectangle (b, 2.0f, 1.0f);
}

juce::Font MarovelLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // The button height is ignored, so every text button gets the same 11-size bold font.
    return getUbuntuFont (11.0f, true);
}

void MarovelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                         bool shouldDrawButtonAsHighlighted, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour ((button.getToggleState() || shouldDrawButtonAsHighlighted) ? palette::accentBright
                                                                             : palette::text);
    drawFittedCaption (g, button.getButtonText().toUpperCase(), button.getLocalBounds(),
                       juce::Justification::centred);
}

void MarovelLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                           bool shouldDrawButtonAsHighlighted, bool)
{
    const bool on = button.getToggleState();
    // The tone colour is used for the outline, track tint, knob and caption, but only while the
    // switch is on.
    const auto c = toneColour (getTone (button));
    const auto b = reducedByHalfPixel (button.getLocalBounds().toFloat());

    g.setColour (on ? c : (shouldDrawButtonAsHighlighted ? palette::accent : faintAccent()));
    g.drawRoundedRectangle (b, 2.0f, 1.0f);

    // A 26 x 14 pill with radius 7, 8 px in from the left edge and centred vertically.
    const juce::Rectangle<float> switchTrack (b.getX() + 8.0f, b.getCentreY() - 7.0f, 26.0f, 14.0f);
    g.setColour (on ? c.withAlpha (0.25f) : palette::track);
    g.fillRoundedRectangle (switchTrack, 7.0f);

    const float knobY = b.getCentreY() - 5.0f;
    if (on)
    {
        // On: the knob sits at the track's right end (x+14 to x+24, 2 px short of the 26-px
        // track), under a 16-px glow whose centre is the same.
        const float knobX = switchTrack.getX() + 14.0f;
        g.setColour (c.withAlpha (0.45f));
        g.fillEllipse (knobX - 3.0f, knobY - 3.0f, 16.0f, 16.0f);
        g.setColour (c);
        g.fillEllipse (knobX, knobY, 10.0f, 10.0f);
    }
    else
    {
        g.setColour (palette::textMuted);
        g.fillEllipse (switchTrack.getX() + 2.0f, knobY, 10.0f, 10.0f);
    }

    g.setFont (getUbuntuFont (10.5f, true));
    g.setColour (on ? c : palette::textMuted);
    auto captionArea = button.getLocalBounds();
    // The 42 px cleared on the left cover the switch, whose track ends at about x+34.5.
    captionArea.removeFromLeft (42);
    captionArea.removeFromRight (10);
    drawFittedCaption (g, button.getButtonText().toUpperCase(), captionArea,
                       juce::Justification::centredLeft);
}

//==============================================================================
void MarovelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (palette::menuBackground);
    g.setColour (faintAccent());
    g.drawRect (0, 0, width, height, 1);
}

juce::Font MarovelLookAndFeel::getPopupMenuFont()
{
    return getUbuntuFont (12.0f, false);
}

//==============================================================================
void MarovelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                       int, int, int, int, juce::ComboBox& box)
{
    // The button geometry and down flag are ignored; the whole box is one rounded rectangle with a
    // chevron.
    const auto b = reducedByHalfPixel ({ 0.0f, 0.0f, (float) width, (float) height });
    g.setColour (palette::background);
    g.fillRoundedRectangle (b, 2.0f);

    // The outline brightens while the mouse is over the box or any child of it (its text label
    // included), or while its popup is open.
    const bool active = box.isMouseOver (true) || box.isPopupActive();
    g.setColour (active ? palette::accent : faintAccent());
    g.drawRoundedRectangle (b, 2.0f, 1.0f);

    // The chevron is 8 px wide and 4 px tall, centred 14 px from the right edge and halfway down.
    const float ax = (float) width - 14.0f;
    const float my = (float) height * 0.5f;
    juce::Path arrow;
    arrow.startNewSubPath (ax - 4.0f, my - 2.0f);
    arrow.lineTo (ax, my + 2.0f);
    arrow.lineTo (ax + 4.0f, my - 2.0f);
    g.setColour (palette::textMuted);
    g.strokePath (arrow, roundStroke (1.6f));
}

juce::Font MarovelLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getUbuntuFont (12.5f, false);
}

void MarovelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label starts 12 px in and stops 24 px short of the right edge, clear of the chevron,
    // which spans width-18 to width-10.
    label.setBounds (12, 0, box.getWidth() - 36, box.getHeight());
    label.setFont (getComboBoxFont (box));
}

juce::Font MarovelLookAndFeel::getLabelFont (juce::Label& label)
{
    // Returns the label's own font, so a font set on a label with setFont is used as set.
    return label.getFont();
}

//==============================================================================
void MarovelLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float, float,
                                           juce::Slider::SliderStyle, juce::Slider&)
{
    // Style and min/max positions are ignored: every linear slider is drawn as a horizontal track
    // with one thumb.
    const float left = (float) x;
    const float cy = (float) y + (float) height * 0.5f;

    g.setColour (palette::track);
    // Full-width 3-px track, then the accent fill from the left end up to sliderPos; at the
    // minimum the fill has zero width.
    g.fillRoundedRectangle (left, cy - 1.5f, (float) width, 3.0f, 1.5f);

    g.setColour (palette::accent);
    g.fillRoundedRectangle (left, cy - 1.5f, sliderPos - left, 3.0f, 1.5f);

    g.setColour (palette::accentBright.withAlpha (0.4f));
    g.fillEllipse (sliderPos - 9.0f, cy - 9.0f, 18.0f, 18.0f);
    g.setColour (palette::accentBright);
    g.fillEllipse (sliderPos - 6.0f, cy - 6.0f, 12.0f, 12.0f);
}

void MarovelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float pos, float startAngle, float endAngle, juce::Slider& slider)
{
    const int tone = getTone (slider);
    const auto c = toneColour (tone);
    // Bipolar knobs fill from the middle of the sweep instead of from its start.
    const bool bipolar = (bool) slider.getProperties().getWithDefault (componentprops::bipolar, false);

    // 4 px margin on each side, and the radius is half the smaller inner side: an 80 x 100 slider
    // at (0, 0) gives radius 36 and centre (40, 50).
    const float w = (float) juce::jmax (0, width - 8);
    const float h = (float) juce::jmax (0, height - 8);
    const float radius = juce::jmin (w, h) * 0.5f;
    const float cx = (float) x + 4.0f + w * 0.5f;
    const float cy = (float) y + 4.0f + h * 0.5f;
    const float angle = startAngle + pos * (endAngle - startAngle);

    juce::Path backgroundArc;
    backgroundArc.addCentredArc (cx, cy, radius, radius, 0.0f, startAngle, endAngle, true);
    g.setColour (palette::knobTrack);
    g.strokePath (backgroundArc, roundStroke (3.0f));

    const float origin = bipolar ? (startAngle + endAngle) * 0.5f : startAngle;
    // A value within 0.01 rad of its origin draws no value arc, so a knob at rest shows only the
    // background arc.
    if (std::abs (angle - origin) > 0.01f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, radius, radius, 0.0f,
                                juce::jmin (angle, origin), juce::jmax (angle, origin), true);
        // Tone 3 gets no 7-px glow under its value arc.
        if (tone != 3)
        {
            g.setColour (c.withAlpha (0.35f));
            g.strokePath (valueArc, roundStroke (7.0f));
        }
        g.setColour (c);
        g.strokePath (valueArc, roundStroke (3.0f));
    }

    // A knob too small for a body draws none rather than an inside-out ellipse.
    const float r = radius - 7.0f;
    if (r > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF34404Du), cx - 0.25f * r, cy - 0.4f * r,
                                                 juce::Colour (0xFF0D151Fu), cx + r, cy + r, true));
        g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        g.setColour (juce::Colours::black);
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.0f);
    }

    const float sinA = std::sin (angle), cosA = std::cos (angle);
    juce::Path pointer;
    // Angles run clockwise from 12 o'clock (x by sine, y by minus cosine). With radius 36 the
    // pointer runs from 20 to 27 px out, inside the 29-px body.
    pointer.startNewSubPath (cx + sinA * (radius - 16.0f), cy - cosA * (radius - 16.0f));
    pointer.lineTo (cx + sinA * (radius - 9.0f), cy - cosA * (radius - 9.0f));
    g.setColour (c);
    g.strokePath (pointer, roundStroke (2.2f));
}
