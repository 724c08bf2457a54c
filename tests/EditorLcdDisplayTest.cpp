#include "EditorTestSupport.h"

#include "editor/LcdDisplay.h"
#include "editor/MarovelLookAndFeel.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using editortest::describe;
using editortest::isNear;

namespace
{
// The display at the size of the worked layout: inner area (16, 14, 248, 196),
// preset row y 35..53, engine row 62..116, routing row from 126 (parallel:
// my 146, diagram from x 75; series: my 135, diagram from x 38), footer 194..210.
constexpr int displayWidth = 280;
constexpr int displayHeight = 224;

// The vignette darkens everything towards the corners: opaque black at alpha
// 0.35 at a corner, nothing at the centre.
juce::Colour underVignette (juce::Colour colour, int x, int y)
{
    const float cx = displayWidth * 0.5f, cy = displayHeight * 0.5f;
    const float t = std::hypot ((float) x + 0.5f - cx, (float) y + 0.5f - cy) / std::hypot (cx, cy);
    return colour.interpolatedWith (juce::Colours::black, 0.35f * juce::jmin (1.0f, t));
}

struct Probe
{
    const char* what;
    int x, y;
    juce::Colour colour;  // before the vignette
};

struct LcdCase
{
    const char* name;
    std::function<void (LcdDisplay::State&)> change;
    std::vector<Probe> probes;
};

juce::Image paintDisplay (const LcdDisplay::State& state)
{
    MarovelLookAndFeel lookAndFeel;
    LcdDisplay display;
    display.setLookAndFeel (&lookAndFeel);
    display.setSize (displayWidth, displayHeight);
    display.state = state;
    auto image = display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f);
    display.setLookAndFeel (nullptr);
    return image;
}

// Pixels inside the title row right of the status word's 28-pixel box, where
// only a word wider than the box (BYPASS) leaves ink.
int inkRightOfStatusBox (const juce::Image& image)
{
    int ink = 0;
    for (int y = 14; y < 26; ++y)
        for (int x = 265; x < displayWidth - 2; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.2f)
                ++ink;
    return ink;
}

int greenPixelsInFooterValue (const juce::Image& image)
{
    int green = 0;
    for (int y = 194; y < 210; ++y)
        for (int x = 118; x < 264; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getGreen() > 120 && p.getGreen() > p.getRed() + 40)
                ++green;
        }
    return green;
}
} // namespace

TEST (EditorLcdDisplay, PaintsEachStateAsTheRecordSays)
{
    const Probe lightIsGreen { "status light", 230, 20, palette::ledGreen };
    const Probe numberBoxFilled { "number box filled", 19, 44, palette::lcdText };
    const Probe numberBoxLeftEdge { "number box edge", 16, 44, palette::lcdText };
    const Probe parallelAFilled { "parallel box A filled", 107, 128, palette::engineA };
    const Probe parallelBFilled { "parallel box B filled", 107, 150, palette::engineB };

    const std::vector<LcdCase> cases = {
        { "defaults", [] (LcdDisplay::State&) {},
          { lightIsGreen, numberBoxFilled, numberBoxLeftEdge, parallelAFilled, parallelBFilled } },

        { "edited: the number box becomes an outline",
          [] (LcdDisplay::State& s) { s.edited = true; },
          { { "number box hollow", 19, 44, palette::lcdBackground }, numberBoxLeftEdge,
            parallelAFilled, parallelBFilled } },

        { "series: boxes side by side",
          [] (LcdDisplay::State& s) { s.parallelRouting = false; },
          { numberBoxFilled,
            { "series box A filled", 70, 128, palette::engineA },
            { "series box B filled", 144, 128, palette::engineB },
            { "wire between the boxes", 136, 135, palette::lcdBackground.interpolatedWith (palette::lcdText, 0.75f) },
            { "no parallel box B", 107, 150, palette::lcdBackground } } },

        { "engine A muted: outlined box, grey",
          [] (LcdDisplay::State& s) { s.engineAOn = false; },
          { { "muted box A hollow", 107, 128, palette::lcdBackground },
            { "muted box A outline", 105, 135, juce::Colour (0xFF4A5A6Cu) },
            parallelBFilled } },

        { "engine B muted in series",
          [] (LcdDisplay::State& s) { s.engineBOn = false; s.parallelRouting = false; },
          { { "series box A filled", 70, 128, palette::engineA },
            { "muted box B hollow", 144, 128, palette::lcdBackground },
            { "muted box B outline", 142, 135, juce::Colour (0xFF4A5A6Cu) } } },

        { "master bypass: light stays green, boxes keep their colours",
          [] (LcdDisplay::State& s) { s.masterBypassed = true; },
          { lightIsGreen, numberBoxFilled, parallelAFilled, parallelBFilled } },
    };

    for (const auto& c : cases)
    {
        LcdDisplay::State state;
        c.change (state);
        const auto image = paintDisplay (state);

        for (const auto& p : c.probes)
        {
            const auto pixel = image.getPixelAt (p.x, p.y);
            EXPECT_TRUE (isNear (pixel, underVignette (p.colour, p.x, p.y), 14))
                << c.name << ", " << p.what << " at (" << p.x << ", " << p.y << "): " << describe (pixel)
                << " expected " << describe (underVignette (p.colour, p.x, p.y));
        }
    }
}

TEST (EditorLcdDisplay, StatusWordAndSpilloverValueFollowTheirFlags)
{
    LcdDisplay::State live, bypassed, spillOff;
    bypassed.masterBypassed = true;
    spillOff.spilloverOn = false;

    const auto liveImage = paintDisplay (live);
    const auto bypassImage = paintDisplay (bypassed);
    const auto spillOffImage = paintDisplay (spillOff);

    // BYPASS is wider than its 28-pixel box and runs past it; LIVE does not.
    EXPECT_EQ (inkRightOfStatusBox (liveImage), 0);
    EXPECT_GT (inkRightOfStatusBox (bypassImage), 5);

    // "TAILS PRESERVED" in green with spillover on; a dim "OFF" without.
    EXPECT_GT (greenPixelsInFooterValue (liveImage), 30);
    EXPECT_EQ (greenPixelsInFooterValue (spillOffImage), 0);
}

TEST (EditorLcdDisplay, LongNamesStayInsideTheirBoxes)
{
    LcdDisplay::State state;
    state.presetName = "12 - Infinite Bloom & Shimmer (Extended Edition)";
    state.algoA = "Modulation Modulation";
    state.parallelRouting = false;
    const auto image = paintDisplay (state);

    // Nothing bright right of the inner area in the preset row, and nothing
    // between series box A (x 68..132) and the wires around it, above and below
    // the wire line.
    auto brightPixels = [&image] (int x0, int x1, int y0, int y1)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.25f)
                    ++count;
        return count;
    };

    EXPECT_EQ (brightPixels (265, displayWidth, 35, 53), 0);
    EXPECT_GT (brightPixels (58, 264, 35, 53), 100) << "the name is still drawn";
    EXPECT_EQ (brightPixels (132, 142, 126, 133) + brightPixels (132, 142, 137, 144), 0);
    EXPECT_EQ (brightPixels (58, 68, 126, 133) + brightPixels (58, 68, 137, 144), 0);
}

namespace
{
// Pixels of a rectangle whose colour is the given ink, fully covered, as it
// shows through the vignette.
int pixelsOfInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ink)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isNear (image.getPixelAt (x, y), underVignette (ink, x, y), 16))
                ++count;
    return count;
}

// Pixels of a rectangle that stand out from the screen's background.
int inkedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! isNear (image.getPixelAt (x, y), underVignette (palette::lcdBackground, x, y), 12))
                ++count;
    return count;
}
} // namespace

TEST (EditorLcdDisplay, EngineCardsShowTheirEnginesStateAndOctaveStage)
{
    // Card A spans x 16..136 and card B 144..264, both y 62..116; inside them
    // the name line runs y 79..95 and the status line 95..106, from 8 pixels in.
    struct Card { int left; juce::Colour engineColour; };
    const Card cards[] { { 16, palette::engineA }, { 144, palette::engineB } };
    const auto mutedName = palette::lcdBackground.interpolatedWith (palette::textMuted, 0.45f);

    const struct { bool on[2]; bool octave[2]; } cases[] = {
        { { true, true }, { false, false } },
        { { false, true }, { false, false } },
        { { true, false }, { false, false } },
        { { true, true }, { true, false } },
        { { true, true }, { false, true } },
        { { false, false }, { true, false } },
        { { false, true }, { false, true } },
    };

    for (const auto& c : cases)
    {
        LcdDisplay::State state;
        state.algoA = "Cathedral";
        state.algoB = "Cathedral";
        state.engineAOn = c.on[0];
        state.engineBOn = c.on[1];
        state.octaveAOn = c.octave[0];
        state.octaveBOn = c.octave[1];
        const auto image = paintDisplay (state);

        for (int i = 0; i < 2; ++i)
        {
            const auto& card = cards[i];
            SCOPED_TRACE (juce::String (i == 0 ? "card A" : "card B") + (c.on[i] ? " on" : " muted")
                          + (c.octave[i] ? ", octave on" : ", octave off"));
            const juce::Rectangle<int> nameLine (card.left + 8, 79, 104, 16);
            const int nameInEngineColour = pixelsOfInk (image, nameLine, card.engineColour);
            const int nameInMutedGrey = pixelsOfInk (image, nameLine, mutedName);
            if (c.on[i])
            {
                EXPECT_GT (nameInEngineColour, 20);
                EXPECT_EQ (nameInMutedGrey, 0);
            }
            else
            {
                EXPECT_EQ (nameInEngineColour, 0);
                EXPECT_GT (nameInMutedGrey, 20);
            }

            // "ACTIVE" and "MUTED" end before x + 58; " · OCT" reaches past it.
            const juce::Rectangle<int> afterStatusWord (card.left + 58, 95, 54, 11);
            if (c.octave[i])
                EXPECT_GT (inkedPixels (image, afterStatusWord), 10);
            else
                EXPECT_EQ (inkedPixels (image, afterStatusWord), 0);
        }
    }
}
