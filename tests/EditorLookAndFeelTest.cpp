/*
 * Tests the editor's drawing resources and the pixels that MarovelLookAndFeel and the drawing
 * helpers produce. The font tests check that the embedded Ubuntu and Rokkitt typefaces load and
 * that fonts keep them after a height change. The icon test decodes the embedded window icon and
 * checks its size and alpha. The knob, button and spaced-text tests draw into offscreen images and
 * probe chosen pixels or sum their alpha, comparing against palette colours within an
 * editortest::isNear tolerance. Those comparisons take their expectations from the palette itself,
 * so the last test pins each palette entry to a fixed ARGB value.
 */
#include "EditorTestSupport.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/MarovelLookAndFeel.h"
#include "editor/Palette.h"

#include "MarovelBinaryData.h"

#include <gtest/gtest.h>

#include <cmath>

using editortest::describe;
using editortest::isNear;

//==============================================================================
TEST (EditorFonts, EmbeddedTypefacesLoadAndSurviveAHeightChange)
{
    // Bold first: the first Ubuntu request must still make the regular face too.
    const auto bold = getUbuntuFont (11.0f, true);
    // Regular is requested after bold on purpose; the checks below compare both fonts with the
    // shared typefaces.
    const auto regular = getUbuntuFont (12.5f, false);
    const auto rokkitt = getRokkittFont (20.0f);

    // Assertions, so a face that failed to load stops the test before the name and pointer checks.
    ASSERT_NE (getUbuntuTypeface (false), nullptr);
    ASSERT_NE (getUbuntuTypeface (true), nullptr);
    ASSERT_NE (getRokkittTypeface(), nullptr);

    EXPECT_EQ (regular.getTypefaceName(), "Ubuntu");
    EXPECT_EQ (regular.getTypefaceStyle(), "Regular");
    EXPECT_EQ (bold.getTypefaceName(), "Ubuntu");
    EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
    EXPECT_TRUE (rokkitt.getTypefaceName().startsWith ("Rokkitt")) << rokkitt.getTypefaceName();

    // JUCE 7 cannot find a memory typeface by name: each font must still carry
    // the embedded face itself after its height was set.
    EXPECT_EQ (regular.getTypefacePtr(), getUbuntuTypeface (false));
    // Pointer equality: each font must hold the very typeface object the getter returns, not one
    // looked up again by name.
    EXPECT_EQ (bold.getTypefacePtr(), getUbuntuTypeface (true));
    EXPECT_EQ (rokkitt.getTypefacePtr(), getRokkittTypeface());
    // The heights given at creation must survive.
    EXPECT_FLOAT_EQ (regular.getHeight(), 12.5f);
    EXPECT_FLOAT_EQ (rokkitt.getHeight(), 20.0f);
}

TEST (EditorFonts, EmbeddedGlyphsDifferFromTheSystemFallback)
{
    const juce::String sample ("MAROVEL Dual Reverb 0123");
    const float height = 20.0f;
    // The platform's default sans-serif, plain and bold, serves as the reference that the embedded
    // faces must not match.
    const auto fallback = juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
    const auto fallbackBold = juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::bold);

    const struct { const char* name; juce::Font font; juce::Font reference; } cases[] = {
        { "Ubuntu Regular", getUbuntuFont (height, false), fallback },
        { "Ubuntu Bold", getUbuntuFont (height, true), fallbackBold },
        { "Rokkitt Black", getRokkittFont (height), fallbackBold },
    };

    for (const auto& c : cases)
    {
        const float width = c.font.getStringWidthFloat (sample);
        EXPECT_GT (width, 0.0f) << c.name;
        // A width gap over one pixel on the same sample and height shows the embedded glyphs were
        // used, not the fallback.
        EXPECT_GT (std::abs (width - c.reference.getStringWidthFloat (sample)), 1.0f) << c.name;
    }

    // Regular and bold must measure differently, so the bold flag really selects the other face.
    EXPECT_NE (getUbuntuFont (height, false).getStringWidthFloat (sample),
               getUbuntuFont (height, true).getStringWidthFloat (sample));
}

TEST (EditorResources, WindowIconDecodesAs256SquareWithAlpha)
{
    // Decoded from the bytes linked into the binary; the size is cast to the size_t the loader
    // takes.
    const auto icon = juce::ImageFileFormat::loadFrom (MarovelBinaryData::WindowIcon_png,
                                                       (size_t) MarovelBinaryData::WindowIcon_pngSize);
    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getWidth(), 256);
    EXPECT_EQ (icon.getHeight(), 256);
    EXPECT_TRUE (icon.hasAlphaChannel());
    // A transparent corner and an opaque centre show that the alpha channel survived decoding.
    EXPECT_EQ (icon.getPixelAt (0, 0).getAlpha(), 0);          // rounded corner
    EXPECT_EQ (icon.getPixelAt (128, 128).getAlpha(), 255);    // body
}

//==============================================================================
namespace
{
// A rotary knob drawn on the panel colour, 100 x 100: radius 46 around (50, 50).
juce::Image drawKnob (int tone, bool bipolar, float position)
{
    MarovelLookAndFeel lookAndFeel;
    juce::Slider slider;
    // The slider carries only the tone and bipolar properties, which the look-and-feel reads when
    // drawing.
    slider.getProperties().set (componentprops::tone, tone);
    slider.getProperties().set (componentprops::bipolar, bipolar);

    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    g.fillAll (palette::panel);
    // JUCE rotary angles run clockwise from twelve o'clock, so 1.25 pi to 2.75 pi spans 225 to 495
    // degrees, a 270-degree sweep.
    lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, position,
                                  1.25f * juce::MathConstants<float>::pi,
                                  2.75f * juce::MathConstants<float>::pi, slider);
    return image;
}

juce::Colour pixelAtClockAngle (const juce::Image& image, float degrees, float radius)
{
    const float a = juce::degreesToRadians (degrees);
    // Turns a clock angle into a pixel: x is 50 + sin times r and y is 50 - cos times r, because
    // image y grows downward. At 270 degrees and radius 46 this lands near (4, 50), the nine
    // o'clock point of the arc.
    return image.getPixelAt ((int) std::floor (50.0f + std::sin (a) * radius),
                             (int) std::floor (50.0f - std::cos (a) * radius));
}
} // namespace

TEST (EditorLookAndFeel, RotaryValueArcStartsAtTheRightOriginInTheToneColour)
{
    // valueLine expects the tone colour, track the knob track colour, glow a soft tone-tinted ring
    // outside the arc, and nothing the bare panel.
    enum class Expect { valueLine, track, glow, nothing };

    // Angles clockwise from twelve o'clock; the knob runs from 225 to 495 degrees.
    const struct { const char* name; int tone; bool bipolar; float position; float degrees; float radius; Expect expect; } cases[] = {
        { "unipolar arc passes nine o'clock", 0, false, 0.75f, 270.0f, 46.0f, Expect::valueLine },
        { "unipolar arc stops at the pointer", 0, false, 0.75f, 450.0f, 46.0f, Expect::track },
        { "unipolar at its start draws no arc", 0, false, 0.0f, 226.0f, 46.0f, Expect::track },
        { "bipolar arc starts at twelve o'clock", 1, true, 0.75f, 270.0f, 46.0f, Expect::track },
        { "bipolar arc reaches the pointer", 1, true, 0.75f, 405.0f, 46.0f, Expect::valueLine },
        { "bipolar below the middle runs up to it", 1, true, 0.25f, 330.0f, 46.0f, Expect::valueLine },
        { "bipolar below the middle leaves the right side", 1, true, 0.25f, 450.0f, 46.0f, Expect::track },
        { "bipolar at the middle draws no arc", 1, true, 0.5f, 350.0f, 46.0f, Expect::track },
        { "tone 0 glows beside its arc", 0, false, 1.0f, 270.0f, 48.5f, Expect::glow },
        { "tone 3 (inactive) has no glow", 3, false, 1.0f, 270.0f, 48.5f, Expect::nothing },
        { "tone 7 glows in the dim colour", 7, false, 1.0f, 270.0f, 48.5f, Expect::glow },
        { "tone 3 arc is dim", 3, false, 1.0f, 270.0f, 46.0f, Expect::valueLine },
    };

    for (const auto& c : cases)
    {
        const auto pixel = pixelAtClockAngle (drawKnob (c.tone, c.bipolar, c.position), c.degrees, c.radius);
        // The expected arc colour comes from the tone, so tone 3's dim arc is checked against its
        // own colour.
        const auto toneColourOfCase = toneColour (c.tone);

        switch (c.expect)
        {
            case Expect::valueLine:
                EXPECT_TRUE (isNear (pixel, toneColourOfCase, 8)) << c.name << ": " << describe (pixel);
                break;
            case Expect::track:
                EXPECT_TRUE (isNear (pixel, palette::knobTrack, 8)) << c.name << ": " << describe (pixel);
                break;
            case Expect::glow:
                // A glow is expected about 35% of the way from panel to tone colour, with a wider
                // tolerance than the solid line.
                EXPECT_TRUE (isNear (pixel, palette::panel.interpolatedWith (toneColourOfCase, 0.35f), 20))
                    << c.name << ": " << describe (pixel);
                break;
            case Expect::nothing:
                // A tolerance of 2 means the panel must be essentially untouched.
                EXPECT_TRUE (isNear (pixel, palette::panel, 2)) << c.name << ": " << describe (pixel);
                break;
        }
    }
}

namespace
{
// Total ink (alpha) of an image; a squeezed caption keeps most of it, a caption
// cut short loses whole letters.
double inkOf (const juce::Image& image)
{
    // Sums alpha over a transparent image, so only drawn text counts.
    double ink = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ink += image.getPixelAt (x, y).getFloatAlpha();
    return ink;
}
} // namespace

TEST (EditorLookAndFeel, TooWideButtonCaptionIsFittedNotCut)
{
    MarovelLookAndFeel lookAndFeel;

    // Each caption is paired with the button width it is drawn into.
    const struct { const char* text; int width; } cases[] = {
        { "Atualizar agora", 59 },    // the setup page's download button
        { "Check for updates", 130 },
        { "Close setup", 140 },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button (c.text);
        // drawButtonText takes its bounds from the button, so the image matches the button's size.
        button.setSize (c.width, 26);

        juce::Image inButton (juce::Image::ARGB, c.width, 26, true);
        {
            juce::Graphics g (inButton);
            lookAndFeel.drawButtonText (g, button, false, false);
        }

        // The same caption on a button wide enough for it.
        juce::TextButton wideButton (c.text);
        wideButton.setSize (400, 26);
        juce::Image unconstrained (juce::Image::ARGB, 400, 26, true);
        {
            juce::Graphics g (unconstrained);
            lookAndFeel.drawButtonText (g, wideButton, false, false);
        }

        // All of the caption is there (a cut word loses whole letters), and none of it
        // runs into the edge columns where the outline lies.
        EXPECT_GT (inkOf (inButton), 0.8 * inkOf (unconstrained)) << c.text;

        int inkAtEdges = 0;
        // Only the first and last columns are scanned; alpha above 40 counts as ink.
        for (int y = 0; y < inButton.getHeight(); ++y)
            for (int x : { 0, inButton.getWidth() - 1 })
                if (inButton.getPixelAt (x, y).getAlpha() > 40)
                    ++inkAtEdges;
        EXPECT_EQ (inkAtEdges, 0) << c.text;
    }
}

TEST (EditorDrawingHelpers, SpacedTextIsPlacedByItsJustification)
{
    // The area spans x 20..180, so its last pixel column is 179 and its centre is 100.
    const juce::Rectangle<float> area (20.0f, 10.0f, 160.0f, 20.0f);

    const struct { const char* text; juce::Justification justification; int expectedLeft; int expectedRight; } cases[] = {
        { "Hall", juce::Justification::centredLeft, 20, -1 },
        { "Hall", juce::Justification::centredRight, -1, 179 },
        { "Hall", juce::Justification::centred, -1, -1 },
        { "", juce::Justification::centred, -1, -1 },
    };

    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        {
            juce::Graphics g (image);
            // drawSpacedText uses whatever font and colour the Graphics holds, so both are set
            // first.
            g.setFont (getUbuntuFont (14.0f, true));
            g.setColour (juce::Colours::white);
            drawSpacedText (g, c.text, area, 2.0f, c.justification);
        }

        // The extremes start out of range, so an image with no ink leaves right at -1.
        int left = image.getWidth(), right = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 60)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }

        if (juce::String (c.text).isEmpty())
        {
            EXPECT_EQ (right, -1) << "empty text draws nothing";
            continue;
        }

        ASSERT_GE (right, 0) << c.text;
        // -1 in the table means that edge is not checked.
        if (c.expectedLeft >= 0)
            EXPECT_NEAR (left, c.expectedLeft, 2);
        if (c.expectedRight >= 0)
            EXPECT_NEAR (right, c.expectedRight, 2);
        if (c.expectedLeft < 0 && c.expectedRight < 0)
            EXPECT_NEAR ((left + right + 1) * 0.5f, area.getCentreX(), 2.0f);
    }
}

// The pixel tests above take their expectations from the palette itself, so
// only this table holds the colours to their agreed values.
TEST (EditorPalette, EveryEntryHasItsAgreedArgbValue)
{
    // Each entry pairs a palette colour with the ARGB value it must keep; hairline is built from
    // its raw ARGB constant.
    const struct { const char* name; juce::Colour colour; juce::uint32 argb; } entries[] = {
        { "engineA", palette::engineA, 0xFFE6D74Au },
        { "engineB", palette::engineB, 0xFF5DC3D1u },
        { "accent", palette::accent, 0xFFBDB133u },
        { "accentDark", palette::accentDark, 0xFF80772Fu },
        { "accentBright", palette::accentBright, 0xFFE0D462u },
        { "menuBackground", palette::menuBackground, 0xFF071A2Bu },
        { "panel", palette::panel, 0xFF0A1C2Du },
        { "pressed", palette::pressed, 0xFF0E2236u },
        { "background", palette::background, 0xFF04121Fu },
        { "lcdBackground", palette::lcdBackground, 0xFF050A12u },
        { "lcdFrame", palette::lcdFrame, 0xFF1C2A39u },
        { "lcdText", palette::lcdText, 0xFFF4F1D8u },
        { "track", palette::track, 0xFF1C2F44u },
        { "ledGreen", palette::ledGreen, 0xFF5DD39Eu },
        { "text", palette::text, 0xFFF1EBADu },
        { "textMuted", palette::textMuted, 0xFF8D9AACu },
        { "textDim", palette::textDim, 0xFF5E6D80u },
        { "knobTrack", palette::knobTrack, 0xFF1A2738u },
        { "ledAmber", palette::ledAmber, 0xFFE0A040u },
        { "hairline", juce::Colour (palette::hairlineArgb), 0xFFC7BA45u },
    };

    for (const auto& e : entries)
        EXPECT_EQ (e.colour.getARGB(), e.argb) << e.name << " is " << describe (e.colour);
    // An exact float comparison, so the constant must equal the 0.08f literal bit for bit.
    EXPECT_EQ (palette::hairlineAlpha, 0.08f);
}
