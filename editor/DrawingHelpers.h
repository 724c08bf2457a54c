#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing steps shared by the panels' paint routines, and the "tone" and
// "bipolar" component properties that pick a control's accent colour and arc.

namespace componentprops
{
inline const juce::Identifier tone { "tone" };        // int, absent means 0
inline const juce::Identifier bipolar { "bipolar" };  // bool, absent means false
} // namespace componentprops

// The component's "tone" property, 0 when absent.
int getTone (const juce::Component& component);

// Tone 0 engine A, 1 engine B, 2 bright gold, anything else dim (inactive).
juce::Colour toneColour (int tone);

// Draws text upper-cased in the current font and colour, with tracking extra
// pixels between letters. Horizontally placed by the justification's left/right
// flags (else centred); the baseline always lies 0.35 ascent below the area's
// centre line. Nothing is clipped, shrunk or ellipsised.
void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     float tracking, juce::Justification justification);

// drawSpacedText for text that must stay inside its area: a text wider than the
// area is squeezed horizontally (down to 70 %), and when that is not enough it is
// shortened and ends in an ellipsis.
void drawSpacedTextFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           float tracking, juce::Justification justification);

// Width of the text as drawSpacedText lays it out (upper-cased, tracked, whitespace excluded).
float getSpacedTextWidth (const juce::Font& font, const juce::String& text, float tracking);

// A section caption (dim, letter-spaced) followed by a hairline rule to the
// right edge of the area; no rule when the caption fills the area.
void drawSectionLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area);

// The rounded card behind a panel.
void drawPanelCard (juce::Graphics& g, juce::Rectangle<int> area);

// x + 0.5, y + 0.5, width - 1, height - 1, sizes never negative: the rectangle
// whose 1-pixel outline lies exactly on the pixels of the area's border.
juce::Rectangle<float> reducedByHalfPixel (juce::Rectangle<float> area);
