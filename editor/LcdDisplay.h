#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The status screen in the middle of the centre panel, drawn like a backlit
// dot-matrix display. Passive: it paints `state` and nothing else; its owner
// writes the record and then repaints it.
class LcdDisplay : public juce::Component
{
public:
    // What the screen shows. The defaults are only seen until the owner's first refresh.
    struct State
    {
        juce::String presetNumber { "P01" };            // "P" and the preset box's two-digit id
        juce::String presetName { "Celestial Cathedral" };
        bool edited = false;                             // changed since the last load, save or import
        juce::String algoA { "Spring" };
        juce::String algoB { "Cathedral" };
        bool engineAOn = true;
        bool engineBOn = true;
        bool octaveAOn = false;
        bool octaveBOn = false;
        bool parallelRouting = true;
        bool spilloverOn = true;
        bool masterBypassed = false;
    };

    LcdDisplay();
    ~LcdDisplay() override;

    void paint (juce::Graphics&) override;

    State state;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LcdDisplay)
};
