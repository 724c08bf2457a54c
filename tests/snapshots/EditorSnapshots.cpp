// Writes pictures of the editor's display and setup page into
// <build>/test-output for a person to look at. It checks nothing and is not
// one of the tests; run it by hand after changing how these are drawn.

#include "../EditorTestSupport.h"

#include "editor/LcdDisplay.h"
#include "editor/MarovelLookAndFeel.h"
#include "editor/Palette.h"
#include "editor/SetupOverlay.h"
#include "plugin/PluginProcessor.h"

#include <functional>
#include <iostream>

namespace
{
// Draws one display for each case into its own PNG, all with the same look-and-feel.
void writeDisplays (MarovelLookAndFeel& lookAndFeel)
{
    // Each case changes the default State only in the fields it names; lcd-defaults changes
    // nothing.
    const struct { const char* file; std::function<void (LcdDisplay::State&)> change; } cases[] = {
        { "lcd-defaults", [] (LcdDisplay::State&) {} },
        { "lcd-edited-series-muted-b-octave-a",
          [] (LcdDisplay::State& s)
          {
              s.edited = true; s.parallelRouting = false; s.engineBOn = false; s.octaveAOn = true;
              s.presetNumber = "P07"; s.presetName = "Frozen Spiral Hall"; s.algoA = "Modulation"; s.algoB = "Bloom";
          } },
        { "lcd-long-names",
          [] (LcdDisplay::State& s) { s.presetName = "12 - Infinite Bloom & Shimmer"; s.algoA = "Modulation"; s.algoB = "Ephemeral"; } },
        { "lcd-bypass-spillover-off-muted-a",
          [] (LcdDisplay::State& s) { s.masterBypassed = true; s.spilloverOn = false; s.engineAOn = false; s.octaveBOn = true; } },
    };

    for (const auto& c : cases)
    {
        LcdDisplay display;
        display.setLookAndFeel (&lookAndFeel);
        display.setSize (280, 224);
        c.change (display.state);
        // The scale of 2.0 turns the 280 by 224 display into a 560 by 448 picture.
        editortest::writePng (display.createComponentSnapshot (display.getLocalBounds(), true, 2.0f), c.file);
        // Clearing the look-and-feel before the display is destroyed leaves no component using
        // lookAndFeel once main() ends.
        display.setLookAndFeel (nullptr);
    }
}

// Draws the setup overlay three times: plain, with an update and changed settings, and at the
// smaller size.
void writeSetupOverlays (MarovelLookAndFeel& lookAndFeel)
{
    MarovelAudioProcessor processor;
    SetupOverlay overlay (processor.parameters);
    overlay.setLookAndFeel (&lookAndFeel);
    const auto write = [&overlay] (const char* file)
    {
        // Each picture is composited with palette::background through editortest::over before it
        // is written.
        editortest::writePng (editortest::over (editortest::snapshot (overlay), palette::background), file);
    };

    overlay.setBounds (0, 0, 1180, 760);
    write ("setup-overlay");

    // A finished check that reports 1.2.0 against 1.0.0, followed by a download reported as
    // finished with true, makes the second picture show the update state.
    marovel::updater::UpdateInfo newer;
    newer.currentVersion = "1.0.0";
    newer.latestVersion = "1.2.0";
    newer.updateAvailable = true;
    overlay.updateCheckFinished (newer);
    overlay.downloadFinished (true, {});
    for (const auto& [id, value] : { std::pair { "spillover", 0.0f }, std::pair { "midi_channel", 10.0f } })
    {
        auto* parameter = processor.parameters.getParameter (id);
        // Both values are given in plain units; convertTo0to1 maps them to the normalised range
        // that setValueNotifyingHost takes.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    write ("setup-overlay-update-spillover-off");

    // The same overlay is drawn again at 944 by 608, keeping the update and settings state set
    // above.
    overlay.setBounds (0, 0, 944, 608);
    write ("setup-overlay-smallest-editor");

    overlay.setLookAndFeel (nullptr);
}
} // namespace

int main()
{
    // JUCE's GUI side must be initialised before any component is made or drawn.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    MarovelLookAndFeel lookAndFeel;
    writeDisplays (lookAndFeel);
    writeSetupOverlays (lookAndFeel);
    std::cout << "Snapshots written to " << MAROVEL_TEST_OUTPUT_DIR << std::endl;
    return 0;
}
