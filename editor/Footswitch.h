#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The stomp switch at the foot of an engine panel: an LED, a round cap and a
// caption that reads "<caption> ACTIVE" or "<caption> BYPASSED". A click
// toggles it; the owning panel binds it to the engine's "enable" parameter.
class Footswitch : public juce::Button
{
public:
    explicit Footswitch (int tone);
    ~Footswitch() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::String caption { "REV" };
    int tone = 0;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footswitch)
};
