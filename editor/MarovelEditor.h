#pragma once

#include "editor/CenterPanel.h"
#include "editor/EnginePanel.h"
#include "editor/MarovelLookAndFeel.h"
#include "editor/SetupOverlay.h"
#include "updater/MarovelUpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class MarovelAudioProcessor;

// The footer's sample-rate text: 44100 gives "44.1 KHZ"; 0 (no device yet) "48.0 KHZ".
juce::String sampleRateText (double sampleRate);

// The plug-in's window: the two engine panels either side of the centre panel,
// the header with the title and the "Setup / MIDI" button, the footer with the
// MIDI and sample-rate status, and the setup page over everything when shown.
// It also carries the preset actions behind the centre panel's preset bar.
class MarovelEditor : public juce::AudioProcessorEditor,
                      public marovel::updater::MarovelUpdateChecker::Listener
{
public:
    MarovelEditor (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~MarovelEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void updateCheckFinished (const marovel::updater::UpdateInfo& info) override;

    // Preset actions, run by the centre panel's controls.
    void loadFactoryPreset (int id);
    void savePreset (int id);
    void savePresetAs();
    void importPreset();
    void exportPreset();
    // Reads the engine panels into the display and sets the edited mark.
    void updateLcdFromPanels();

    // What the file dialogs of "Save as...", "Import" and "Export" do with the
    // file the user picked (an empty file: the dialog was cancelled).
    void completeSaveAs (const juce::File& picked);
    void completeImport (const juce::File& picked);
    void completeExport (const juce::File& picked);

    // Asked before a preset file written under another name than the one picked
    // would replace an existing file; calls `replace` only when the user agrees.
    // Shows an asynchronous OK/Cancel box unless replaced (tests answer directly).
    std::function<void (const juce::File& existing, std::function<void()> replace)> confirmReplace;

    // Told when "Save", "Save as..." or "Export" could not write `target` (a
    // full disk, a read-only folder...); the edited mark is then left as it was.
    // Shows an asynchronous warning box naming the file unless replaced (tests
    // record the file instead).
    std::function<void (const juce::File& target)> reportWriteFailure;

    static constexpr int defaultWidth = 1180, defaultHeight = 760;
    static constexpr int minimumWidth = 944, minimumHeight = 608;
    static constexpr int maximumWidth = 1770, maximumHeight = 1140;
    // Below this size the layout no longer gives every control its room: the
    // editor is then laid out at this size (at the window's proportions) and
    // drawn scaled down.
    static const int minimumLayoutWidth;
    static const int minimumLayoutHeight;

    // The size the children are laid out at, and the factor they are drawn at.
    juce::Rectangle<int> getLayoutBounds() const noexcept { return layoutBounds; }
    float getLayoutScale() const noexcept { return layoutScale; }

    juce::AudioProcessorValueTreeState& parameters;
    MarovelLookAndFeel lookAndFeel;
    EnginePanel engineA;
    EnginePanel engineB;
    CenterPanel centerPanel;
    SetupOverlay setupOverlay;
    juce::TextButton setupButton { "Setup / MIDI" };
    std::unique_ptr<juce::FileChooser> fileChooser;

private:
    // Keeps JUCE's resize corner, which always stays on top, hidden while the
    // setup page is shown, so that the page really covers everything.
    class ResizeCornerGuard : public juce::ComponentListener
    {
    public:
        explicit ResizeCornerGuard (MarovelEditor& owner);
        ~ResizeCornerGuard() override;
        void componentVisibilityChanged (juce::Component&) override;
        void update();

    private:
        MarovelEditor& editor;
        juce::Component::SafePointer<juce::Component> corner;
    };

    MarovelAudioProcessor& marovelProcessor;
    juce::Rectangle<int> layoutBounds;
    float layoutScale = 1.0f;
    std::unique_ptr<ResizeCornerGuard> cornerGuard;

    void readEnginePanels();
    void clearEditedMark();
    void launchChooser (const juce::String& title, const juce::File& start, int flags,
                        std::function<void (const juce::File&)> completion);
    // Writes the preset under the picked name with the preset extension; runs
    // `afterWrite` only once the file is written, and reports a failed write.
    void writePresetAs (const juce::File& picked, std::function<void()> afterWrite);
    void layOut (juce::Rectangle<int> bounds);
    void paintChrome (juce::Graphics&, int width, int height);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarovelEditor)
};

// What the processor creates: the editor above, on the processor's own parameters.
class MarovelAudioProcessorEditor : public MarovelEditor
{
public:
    explicit MarovelAudioProcessorEditor (MarovelAudioProcessor& processor);
};
