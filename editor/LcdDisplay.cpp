/*
 * Paints the status screen from the State record alone, top to bottom: a title row with a status
 * light and LIVE or BYPASS, the preset number and name, two engine cards, a routing diagram whose
 * height follows the routing mode, and a spillover footer, with a vignette laid over everything
 * last. The namespace helpers draw the repeated pieces at fixed sizes, and clampedRect floors
 * derived sizes at zero. Nothing is cached, so each repaint shows whatever the owner last wrote
 * into state.
 */
#include "editor/LcdDisplay.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/FontCompat.h"
#include "editor/Palette.h"

namespace
{
const juce::Colour mutedBoxOutline { 0xFF4A5A6Cu };
const juce::Colour mutedText { 0xFF8A8F9Cu };  // muted box names and the cards' status lines

// Fixed diagram geometry: the x offsets in paint are sums of these, e.g. a box starting at 30 ends
// at 30 + 64 = 94, where a 10-long wire runs on to 104.
constexpr float engineBoxWidth = 64.0f;
constexpr float engineBoxHeight = 18.0f;
constexpr float wireLength = 10.0f;

// Insets such as "width minus 16" go negative on a component narrower than its margins; flooring
// width and height at zero keeps negative sizes away from the drawing calls.
juce::Rectangle<float> clampedRect (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
}

void drawEngineCard (juce::Graphics& g, juce::Rectangle<float> card, const juce::String& label,
                     const juce::String& algorithm, bool on, bool octaveOn, juce::Colour engineColour)
{
    g.setColour (palette::lcdFrame);
    g.drawRoundedRectangle (reducedByHalfPixel (card), 2.0f, 1.0f);

    // Content sits 8 in at each side and 6 at top and bottom; the 54-high engine row then leaves
    // 42, room for the 11 + 16 + 11 rows cut below.
    auto content = clampedRect (card.getX() + 8.0f, card.getY() + 6.0f,
                                card.getWidth() - 16.0f, card.getHeight() - 12.0f);
    // A muted engine keeps its card but dims the label and status to 45% and draws the algorithm
    // in the muted text colour instead of the engine colour.
    const float dimming = on ? 1.0f : 0.45f;

    g.setFont (fontcompat::monospacedFont (9.0f));
    g.setColour (palette::textDim.withAlpha (dimming));
    g.drawText (label, content.removeFromTop (11.0f), juce::Justification::left);

    g.setFont (getUbuntuFont (13.0f, true));
    g.setColour (on ? engineColour : palette::textMuted.withAlpha (0.45f));
    g.drawText (algorithm, content.removeFromTop (16.0f), juce::Justification::left);

    juce::String status (on ? "ACTIVE" : "MUTED");
    if (octaveOn)
        status += juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 OCT"));

    g.setFont (fontcompat::monospacedFont (8.5f));
    g.setColour (mutedText.withAlpha (dimming));
    drawSpacedText (g, status, content.removeFromTop (11.0f), 1.2f, juce::Justification::left);
}

// One engine box of the routing diagram: filled in the engine's colour while
// the engine is on, a grey outline while it is muted.
void drawEngineBox (juce::Graphics& g, float x, float y, const juce::String& algorithm,
                    bool on, juce::Colour engineColour)
{
    const juce::Rectangle<float> box (x, y, engineBoxWidth, engineBoxHeight);

    if (on)
    {
        g.setColour (engineColour);
        g.fillRect (box);
        g.setColour (palette::lcdBackground);
    }
    else
    {
        g.setColour (mutedBoxOutline);
        g.drawRect (box, 1.0f);
        g.setColour (mutedText);
    }

    g.setFont (fontcompat::monospacedFont (10.0f));
    drawSpacedTextFitted (g, algorithm, box.reduced (2.0f, 0.0f), 0.8f, juce::Justification::centred);
}

void drawWire (juce::Graphics& g, float x, float my)
{
    g.setColour (palette::lcdText);
    // The wire is 1.5 high and centred on `my`, the diagram's middle line, where the series boxes
    // are centred too.
    g.fillRect (juce::Rectangle<float> (x, my - 0.75f, wireLength, 1.5f));
}
} // namespace

LcdDisplay::LcdDisplay() = default;
LcdDisplay::~LcdDisplay() = default;

void LcdDisplay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    // Screen.
    g.setColour (palette::lcdBackground);
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (reducedByHalfPixel (bounds), 3.0f, 1.0f);

    // Rows are cut from the top of a 16 by 14 inset in order: title 12, gap 9, preset 18, gap 9,
    // engines 54, gap 10, then routing at 40 (two stacked boxes) or 18 (one box height), 152 or
    // 130 in all; the footer's 16 comes off the bottom.
    auto inner = clampedRect (16.0f, 14.0f, bounds.getWidth() - 32.0f, bounds.getHeight() - 28.0f);
    const float x0 = inner.getX();
    const float w = inner.getWidth();
    const float right = x0 + w;
    const float cx = x0 + w * 0.5f;

    const auto titleRow = inner.removeFromTop (12.0f);
    inner.removeFromTop (9.0f);
    const auto presetRow = inner.removeFromTop (18.0f);
    inner.removeFromTop (9.0f);
    const auto engineRow = inner.removeFromTop (54.0f);
    inner.removeFromTop (10.0f);
    const auto routingRow = inner.removeFromTop (state.parallelRouting ? 40.0f : 18.0f);
    const auto footer = inner.removeFromBottom (16.0f);

    // Title row: name, status light, LIVE / BYPASS.
    {
        g.setFont (fontcompat::monospacedFont (9.0f));
        g.setColour (palette::textDim);
        drawSpacedText (g, "MAROVEL DUAL DSP", titleRow, 1.8f, juce::Justification::left);

        const float tb = titleRow.getBottom();
        g.setColour (palette::ledGreen);
        // The 6-wide light is centred 34 left of the right edge, just left of the 28-wide LIVE or
        // BYPASS text that ends at that edge.
        g.fillEllipse (right - 34.0f - 3.0f, tb - 6.0f - 3.0f, 6.0f, 6.0f);

        g.setColour (palette::textDim);
        drawSpacedText (g, state.masterBypassed ? "BYPASS" : "LIVE",
                        { right - 28.0f, tb - 12.0f, 28.0f, 12.0f }, 1.5f, juce::Justification::left);
    }

    // Preset row: number box (filled, or outlined as the edited mark) and name.
    {
        const float y18 = presetRow.getY();
        const float h18 = presetRow.getHeight();
        const float boxWidth = juce::jmin (w, 34.0f);
        const juce::Rectangle<float> numberBox (x0, y18, boxWidth, h18);

        g.setFont (fontcompat::monospacedFont (11.0f, true));
        // The edited outline is inset by 0.75, half its 1.5 stroke, so the stroke stays within the
        // number box; unedited, the number is drawn in background colour on a filled box.
        if (state.edited)
        {
            g.setColour (palette::lcdText);
            g.drawRoundedRectangle (clampedRect (x0 + 0.75f, y18 + 0.75f, boxWidth - 1.5f, h18 - 1.5f), 2.0f, 1.5f);
            g.setColour (palette::lcdText);
        }
        else
        {
            g.setColour (palette::lcdText);
            g.fillRoundedRectangle (numberBox, 2.0f);
            g.setColour (palette::lcdBackground);
        }
        g.drawText (state.presetNumber, numberBox, juce::Justification::centred);

        const float nameX = x0 + boxWidth + 8.0f;
        g.setFont (getUbuntuFont (14.0f, true));
        g.setColour (palette::lcdText);
        drawSpacedTextFitted (g, state.presetName, clampedRect (nameX, y18, right - nameX, h18),
                        1.4f, juce::Justification::left);
    }

    // Engine cards.
    {
        // Card A takes half the width less 4, so with the 8 gap both cards come out equal: w = 280
        // gives A 136, gap 8 and B 280 - 136 - 8 = 136.
        const float a = juce::jmin (w, w * 0.5f - 4.0f);
        const float gap = juce::jmin (w - a, 8.0f);
        const float ye = engineRow.getY();
        const float he = engineRow.getHeight();
        drawEngineCard (g, { x0, ye, a, he }, "[A]", state.algoA, state.engineAOn, state.octaveAOn, palette::engineA);
        drawEngineCard (g, { x0 + a + gap, ye, w - a - gap, he }, "[B]", state.algoB, state.engineBOn,
                        state.octaveBOn, palette::engineB);
    }

    // Routing diagram: IN, the engine boxes side by side (parallel) or in a
    // chain (series), OUT.
    {
        const float my = routingRow.getY() + routingRow.getHeight() * 0.5f;
        // The widths are the sums of the pieces: parallel is IN 20 + wire 10 + box 64 + wire 10 +
        // OUT 26 = 130, and series adds a second box and wire for 204. Either is centred on the
        // screen.
        const float diagramWidth = state.parallelRouting ? 130.0f : 204.0f;
        const float left = cx - diagramWidth * 0.5f;

        g.setFont (fontcompat::monospacedFont (10.0f));
        g.setColour (palette::lcdText);
        g.drawText ("IN", juce::Rectangle<float> (left, my - 8.0f, 20.0f, 16.0f), juce::Justification::left);
        drawWire (g, left + 20.0f, my);

        float outX;
        if (state.parallelRouting)
        {
            // At my - 20 and my + 2, 18 high each, the two boxes fill the 40-high routing row with
            // a 4 gap centred on the wires' line.
            drawEngineBox (g, left + 30.0f, my - 20.0f, state.algoA, state.engineAOn, palette::engineA);
            drawEngineBox (g, left + 30.0f, my + 2.0f, state.algoB, state.engineBOn, palette::engineB);
            drawWire (g, left + 94.0f, my);
            outX = left + 104.0f;
        }
        else
        {
            drawEngineBox (g, left + 30.0f, my - 9.0f, state.algoA, state.engineAOn, palette::engineA);
            drawWire (g, left + 94.0f, my);
            drawEngineBox (g, left + 104.0f, my - 9.0f, state.algoB, state.engineBOn, palette::engineB);
            drawWire (g, left + 168.0f, my);
            outX = left + 178.0f;
        }

        g.setFont (fontcompat::monospacedFont (10.0f));
        g.setColour (palette::lcdText);
        g.drawText ("OUT", juce::Rectangle<float> (outX, my - 8.0f, 26.0f, 16.0f), juce::Justification::left);
    }

    // Footer: divider and spillover state.
    {
        const float yf = footer.getY();
        const float hf = footer.getHeight();
        // Label and value meet 22 left of centre: the label ends there right-justified and the
        // state starts there left-justified.
        const float split = cx - 22.0f;

        g.setColour (palette::lcdFrame);
        g.fillRect (juce::Rectangle<float> (x0, yf - 6.0f, w, 1.0f));

        g.setFont (fontcompat::monospacedFont (9.0f));
        g.setColour (palette::textDim);
        drawSpacedText (g, "SPILLOVER: ", clampedRect (juce::jmin (split, x0), yf, split - x0, hf),
                        1.4f, juce::Justification::right);

        g.setColour (state.spilloverOn ? palette::ledGreen : palette::textDim);
        drawSpacedText (g, state.spilloverOn ? "TAILS PRESERVED" : "OFF",
                        clampedRect (split, yf, right - split, hf), 1.4f, juce::Justification::left);
    }

    // Vignette over everything.
    g.setGradientFill (juce::ColourGradient (juce::Colour(), bounds.getCentre(),
                                             juce::Colours::black.withAlpha (0.35f), { 0.0f, 0.0f }, true));
    // The radial gradient runs from transparent at the centre to 35% black at the top-left corner,
    // which sets its radius, so all four corners darken alike; drawn last, it shades text and
    // boxes too.
    g.fillRoundedRectangle (bounds, 3.0f);
}
