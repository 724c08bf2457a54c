/*
 * Paints the bypass switch of an engine panel as a stack of shapes centred on the button's width:
 * an LED, a round cap and a caption along the bottom. The toggle state picks the LED look and the
 * caption's colour and suffix, and a held press lowers the cap. Clicks toggle the state by
 * themselves. The owning panel's button attachment ties that state to a parameter, and the
 * destructor releases the attachment first.
 */
#include "editor/Footswitch.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"

namespace
{
const juce::Colour ledOffFill { 0xFF101A26u };
const juce::Colour ledOffOutline { 0xFF23334Au };
const juce::Colour capHighlight { 0xFF3D4854u };
const juce::Colour capShade { 0xFF131B24u };
const juce::Colour capRim { 0xFF0A1017u };
} // namespace

Footswitch::Footswitch (int toneToUse) : juce::Button ("fs"), tone (toneToUse)
{
    // Each click flips the toggle state without any listener, and the attachment mirrors that
    // state to its parameter.
    setClickingTogglesState (true);
}

Footswitch::~Footswitch()
{
    // The binding refers to this button, so it goes before anything else.
    attachment.reset();
}

void Footswitch::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const auto b = getLocalBounds().toFloat();
    const float cx = b.getX() + b.getWidth() * 0.5f;
    const bool on = getToggleState();
    const auto c = toneColour (tone);

    // A 12-px LED, 7 px below the top. When on, it gets a 24-px glow at 35 % alpha behind it in
    // the tone colour.
    const juce::Rectangle<float> led (cx - 6.0f, b.getY() + 7.0f, 12.0f, 12.0f);
    if (on)
    {
        g.setColour (c.withAlpha (0.35f));
        g.fillEllipse (cx - 12.0f, b.getY() + 1.0f, 24.0f, 24.0f);
        g.setColour (c);
        g.fillEllipse (led);
    }
    else
    {
        g.setColour (ledOffFill);
        g.fillEllipse (led);
        g.setColour (ledOffOutline);
        g.drawEllipse (led, 1.2f);
    }

    const float pressDepth = shouldDrawButtonAsDown ? 1.0f : 0.0f;
    // A 48-px cap whose top is 31 px below the LED row's origin. It is lowered 1 px while the
    // button is held down.
    const juce::Rectangle<float> cap (cx - 24.0f, b.getY() + 31.0f + pressDepth, 48.0f, 48.0f);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // The shadow is the cap's shape shifted 4 px down, so it shows only below the cap.
    g.fillEllipse (cap.translated (0.0f, 4.0f));

    // A radial gradient centred toward the cap's upper left, reaching the shade colour at the far
    // lower right corner.
    g.setGradientFill (juce::ColourGradient (capHighlight, cap.getX() + 18.0f, cap.getY() + 14.0f,
                                             capShade, cap.getX() + 48.0f, cap.getY() + 48.0f, true));
    g.fillEllipse (cap);

    g.setColour (capRim);
    g.drawEllipse (cap.getX() + 1.0f, cap.getY() + 1.0f, 46.0f, 46.0f, 2.0f);

    g.setFont (getUbuntuFont (10.0f, true));
    g.setColour (on ? c : palette::textDim);
    // The caption takes the bottom 14 px, or the whole height on a shorter button.
    const float captionHeight = juce::jmin (14.0f, b.getHeight());
    drawSpacedText (g, caption + (on ? " ACTIVE" : " BYPASSED"),
                    b.withTop (b.getBottom() - captionHeight), 2.0f, juce::Justification::centred);
}
