#pragma once

#include "updater/MarovelUpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The editor's global setup page: a card over the whole editor with the
// spillover timing, the MIDI input channel, the update status with its buttons,
// and a printed table of the MIDI assignments. It hides itself (its close
// button, or a click on the veil outside the card), and turns the update
// checker's notifications into its status line and button states.
class SetupOverlay : public juce::Component,
                     public marovel::updater::MarovelUpdateChecker::Listener
{
public:
    // Binds the controls to the parameter tree and registers with the update checker.
    explicit SetupOverlay (juce::AudioProcessorValueTreeState& state);
    ~SetupOverlay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void updateCheckStarted() override;
    void updateCheckFinished (const marovel::updater::UpdateInfo& info) override;
    void downloadProgressChanged (float progress) override;
    void downloadFinished (bool success, const juce::String& message) override;

private:
    juce::Rectangle<int> cardBounds;
    juce::Rectangle<int> midiTableBounds;
    juce::Rectangle<int> spilloverHeaderBounds;
    juce::Rectangle<int> midiHeaderBounds;
    juce::Rectangle<int> updatesHeaderBounds;

    juce::ToggleButton spilloverToggle;
    juce::Slider fadeInSlider;
    juce::Slider tailSlider;
    juce::ComboBox midiChannelBox;
    juce::TextButton closeButton { "Close setup" };
    juce::TextButton checkButton;
    juce::TextButton updateButton;
    juce::Label statusLabel;

    // After the controls, so they are destroyed first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> spilloverAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> fadeInAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> tailAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> midiChannelAttachment;

    void showSpilloverState();
    void startDownload();
    void paintMidiTable (juce::Graphics&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupOverlay)
};
