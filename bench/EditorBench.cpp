#include "editor/EditorFonts.h"
#include "editor/LcdDisplay.h"
#include "editor/MarovelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

// A font request after the first: only a font on the cached typeface with a
// new height, no decoding.
static void BM_UbuntuFontRequest (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::DoNotOptimize (getUbuntuFont (10.0f, false));
    float height = 9.0f;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (getUbuntuFont (height, true));
        height = height < 20.0f ? height + 0.5f : 9.0f;
    }
}
BENCHMARK (BM_UbuntuFontRequest);

// One full repaint of the LCD at the size it has in the editor's centre panel.
static void BM_LcdPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    MarovelLookAndFeel lookAndFeel;
    LcdDisplay display;
    display.setLookAndFeel (&lookAndFeel);
    display.setSize (280, 224);
    juce::Image image (juce::Image::ARGB, 280, 224, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        display.paintEntireComponent (g, false);
    }

    display.setLookAndFeel (nullptr);
}
BENCHMARK (BM_LcdPaint)->Unit (benchmark::kMicrosecond);
