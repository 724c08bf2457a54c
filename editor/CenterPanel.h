#pragma once

#include "editor/LabeledKnob.h"
#include "editor/LcdDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The column between the engine panels: the preset bar and its file actions,
// the status display, routing, spillover, the output level and the master
// switch. What the preset controls do is the editor's, through the callbacks.
class CenterPanel : public juce::Component,
                    public juce::Button::Listener,
                    public juce::ComboBox::Listener
{
public:
    explicit CenterPanel (juce::AudioProcessorValueTreeState& state);
    ~CenterPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    // Brings the panel's own fields of lcdState up to date, shows the record
    // on the display and repaints.
    void refreshDisplay();

    std::function<void (int)> onPresetSelected;
    std::function<void (int)> onSave;
    std::function<void()> onSaveAs;
    std::function<void()> onImport;
    std::function<void()> onExport;

    juce::AudioProcessorValueTreeState& parameters;

    juce::DrawableButton prevButton { "prev", juce::DrawableButton::ImageFitted };
    juce::DrawableButton nextButton { "next", juce::DrawableButton::ImageFitted };
    juce::ComboBox presetBox;
    juce::ComboBox routingBox;   // never shown: carries "routing" for the two buttons
    juce::TextButton saveButton { "Save" };   // toggled on: the edited mark
    juce::TextButton saveAsButton { "Save as..." };
    juce::TextButton importButton { "Import" };
    juce::TextButton exportButton { "Export" };
    juce::TextButton parallelButton { "Parallel  A | B" };
    juce::TextButton seriesButton { "Series  A -> B" };
    // The leading blanks leave room for the status light painted under the button.
    juce::TextButton masterButton { "      Master active" };
    juce::ToggleButton spilloverButton { "Spillover" };
    LcdDisplay lcd;
    LcdDisplay::State lcdState;
    LabeledKnob outputKnob;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> routingAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> spilloverAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> masterBypassAttachment;

    // The smallest height at which the output knob gets its full size.
    static const int minimumLayoutHeight;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CenterPanel)
};
