#pragma once

#include "editor/Footswitch.h"
#include "editor/LabeledKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The captions of the two algorithm-specific knobs for an algorithm choice index.
juce::String pot1Caption (int algorithmIndex);
juce::String pot2Caption (int algorithmIndex);

// Every control of one reverb engine ('a' or 'b'): fourteen knobs, the algorithm
// box, the octave stage and the footswitch, each bound to the engine's parameter
// of the same name. The panel follows the engine's state: pot captions and the
// Bloom-only knobs follow the algorithm, the octave knobs dim while the octave
// stage is off, and the decorations are veiled while the engine is bypassed.
class EnginePanel : public juce::Component,
                    public juce::ComboBox::Listener,
                    public juce::Button::Listener
{
public:
    EnginePanel (juce::AudioProcessorValueTreeState& state, char engineLetter);
    ~EnginePanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    void updatePotCaptions();
    void updateOctaveSection();

    // Called after every change of the algorithm, the octave switch or the footswitch.
    std::function<void()> onChange;

    juce::AudioProcessorValueTreeState& parameters;
    const char letter;
    const int tone;

    LabeledKnob decayKnob, pot1Knob, pot2Knob, dryKnob, wetKnob, preDelayKnob, dampingKnob,
                lowCutKnob, highCutKnob, panKnob, feedbackKnob, lowEndKnob, octLevelKnob, octFeedbackKnob;
    juce::ComboBox algoBox;
    juce::ComboBox octModeBox;
    juce::ToggleButton octToggle;
    Footswitch footswitch;
    juce::Rectangle<int> octaveLabelArea;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> algoAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> octModeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> octEnableAttachment;

    // The algorithm choice index of "Bloom", the one algorithm with the two extra knobs.
    static constexpr int bloomIndex = 12;

    // The smallest size at which the layout gives every control its full room:
    // below this height the footswitch would cover the octave knobs, below this
    // width the footswitch would stick out of the content.
    static const int minimumLayoutHeight;
    static const int minimumLayoutWidth;

private:
    void octaveToggleClicked();
    // Repaints (the veil follows the footswitch) and tells the editor.
    void reportChange();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnginePanel)
};
