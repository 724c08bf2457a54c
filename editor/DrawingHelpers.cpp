/*
 * Shared paint steps for the editor panels: reading a component's tone property and mapping it to
 * a palette colour, laying out upper-cased letter-spaced text, fitting that text into a width, and
 * drawing section captions and panel cards. Every text routine goes through one layout step that
 * upper-cases the text and shifts glyph i right by i times the tracking, so that measuring and
 * drawing agree. drawSpacedText paints with the context's current font and colour. The fitted
 * variant changes only the font and puts it back before returning. drawSectionLabel sets its own
 * font and colours and leaves them set.
 */
#include "editor/DrawingHelpers.h"

#include "editor/EditorFonts.h"
#include "editor/Palette.h"

int getTone (const juce::Component& component)
{
    // The property is a var, so a stored value that is not a number converts through var's int
    // conversion rather than falling back to the default.
    return (int) component.getProperties().getWithDefault (componentprops::tone, 0);
}

juce::Colour toneColour (int tone)
{
    switch (tone)
    {
        case 0:  return palette::engineA;
        case 1:  return palette::engineB;
        case 2:  return palette::accentBright;
        default: return palette::textDim;
    }
}

juce::Rectangle<float> reducedByHalfPixel (juce::Rectangle<float> area)
{
    return { area.getX() + 0.5f, area.getY() + 0.5f,
             juce::jmax (0.0f, area.getWidth() - 1.0f), juce::jmax (0.0f, area.getHeight() - 1.0f) };
}

namespace
{
// The upper-cased text as one line of glyphs with the tracking applied, its
// baseline at y = 0.
juce::GlyphArrangement layOutSpaced (const juce::Font& font, const juce::String& text, float tracking)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text.toUpperCase(), 0.0f, 0.0f);

    // Glyph i moves i × tracking, so n glyphs grow by (n − 1) × tracking; "ABC" with tracking 2
    // puts B 2 px and C 4 px further right.
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        glyphs.getGlyph (i).moveBy ((float) i * tracking, 0.0f);

    return glyphs;
}
} // namespace

void drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     float tracking, juce::Justification justification)
{
    const auto font = g.getCurrentFont();
    auto glyphs = layOutSpaced (font, text, tracking);

    if (glyphs.getNumGlyphs() == 0)
        return;

    // Whitespace is left out of the box, so a leading or trailing space does not push the inked
    // text off centre.
    const auto inked = glyphs.getBoundingBox (0, -1, false);

    float left;
    if (justification.testFlags (juce::Justification::left))
        left = area.getX();
    else if (justification.testFlags (juce::Justification::right))
        left = area.getRight() - inked.getWidth();
    else
        left = area.getCentreX() - inked.getWidth() * 0.5f;

    // The layout's baseline is at y = 0, so this single move places it 0.35 ascent below the
    // centre line; with centre y 20 and ascent 10 the baseline lands at 23.5. The x shift puts the
    // inked left edge, not the layout origin, at left.
    glyphs.moveRangeOfGlyphs (0, -1, left - inked.getX(), area.getCentreY() + 0.35f * font.getAscent());
    glyphs.draw (g);
}

float getSpacedTextWidth (const juce::Font& font, const juce::String& text, float tracking)
{
    return layOutSpaced (font, text, tracking).getBoundingBox (0, -1, false).getWidth();
}

void drawSpacedTextFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           float tracking, juce::Justification justification)
{
    constexpr float minimumScale = 0.7f;
    const auto font = g.getCurrentFont();
    const float available = area.getWidth();
    const float tracked = getSpacedTextWidth (font, text, tracking);

    // Text that already fits is drawn unchanged at the caller's font.
    if (tracked <= available)
    {
        drawSpacedText (g, text, area, tracking, justification);
        return;
    }

    // The tracking stays; only the glyphs are squeezed.
    const float glyphsOnly = getSpacedTextWidth (font, text, 0.0f);
    const float trackingExtra = tracked - glyphsOnly;
    // The tracking gaps are kept in full, so only the remaining width is shared among the glyphs.
    // Example: available 100, tracked 130, glyphs alone 110 gives a tracking extra of 20 and a
    // scale of 80 / 110 ≈ 0.73, which is above the minimum and is drawn squeezed. Empty glyph
    // width leaves the scale at 1.
    float scale = glyphsOnly > 0.0f ? (available - trackingExtra) / glyphsOnly : 1.0f;
    auto shown = text;

    if (scale < minimumScale)
    {
        scale = minimumScale;
        const auto squeezed = font.withHorizontalScale (font.getHorizontalScale() * scale);
        const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
        auto kept = text.trimEnd();

        // Measured with the squeezed font that is drawn later. Characters go one at a time, with
        // trailing whitespace trimmed after each step. If nothing fits, kept ends empty and only
        // the ellipsis is shown, even if that is still wider than the area.
        while (kept.isNotEmpty() && getSpacedTextWidth (squeezed, kept + ellipsis, tracking) > available)
            kept = kept.dropLastCharacters (1).trimEnd();

        shown = kept + ellipsis;
    }

    g.setFont (font.withHorizontalScale (font.getHorizontalScale() * scale));
    drawSpacedText (g, shown, area, tracking, justification);
    // Puts the caller's font back so the squeeze does not leak into later drawing.
    g.setFont (font);
}

void drawSectionLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setFont (getUbuntuFont (9.5f, true));
    g.setColour (palette::textDim);

    constexpr float tracking = 2.0f;
    const auto captionWidth = layOutSpaced (g.getCurrentFont(), text, 0.0f).getBoundingBox (0, -1, false).getWidth();
    // The caption's width including tracking, used to start the rule 10 px after the caption.
    const auto trackedWidth = captionWidth + tracking * (float) text.length();

    drawSpacedText (g, text, area.toFloat(), tracking, juce::Justification::left);

    // The rule runs from 10 px past the caption to the area's right edge. Example: width 200 and a
    // tracked width of 90 give a rule at x + 100 that is 100 px long.
    const auto ruleWidth = (float) area.getWidth() - trackedWidth - 10.0f;
    if (ruleWidth > 0.0f)
    {
        g.setColour (juce::Colour (palette::hairlineArgb).withAlpha (palette::hairlineAlpha));
        // A 1-px line at the area's vertical middle, with the height halved by integer division.
        g.fillRect (juce::Rectangle<float> ((float) area.getX() + trackedWidth + 10.0f,
                                            (float) (area.getY() + area.getHeight() / 2),
                                            ruleWidth, 1.0f));
    }
}

void drawPanelCard (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (palette::panel);
    g.fillRoundedRectangle (area.toFloat(), 3.0f);

    g.setColour (juce::Colour (palette::hairlineArgb).withAlpha (palette::hairlineAlpha));
    // Inset by half a pixel so that the 1-px stroke covers exactly the card's border pixels rather
    // than straddling them.
    g.drawRoundedRectangle (reducedByHalfPixel (area.toFloat()), 3.0f, 1.0f);
}
