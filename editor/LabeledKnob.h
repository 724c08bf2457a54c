#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The editor's rotary control: a caption above, the knob, and a live value text
// below, bound to one host parameter. The knob's drawing (arcs, body, pointer)
// comes from the look-and-feel, which reads the slider's "tone" and "bipolar"
// properties set here.
class LabeledKnob : public juce::Component
{
public:
    using ValueText = std::function<juce::String (float)>;

    // bipolar knobs draw their value arc from the middle of the range (pan).
    LabeledKnob (const juce::String& caption, int tone, ValueText valueText, bool bipolar);
    ~LabeledKnob() override;

    // Binds the knob to the parameter with this ID, replacing any earlier
    // binding, and shows the parameter's current value at once. An ID that names
    // no parameter leaves the knob unbound.
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

    // Changes the knob's colour (tone 3 draws it as inactive, without glow).
    void setTone (int tone);

    void resized() override;

    juce::Slider slider;
    juce::Label captionLabel;
    juce::Label valueLabel;

private:
    ValueText valueText;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    void showValue();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
};
