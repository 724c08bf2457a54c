#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's look: palette colours for JUCE's colour ids, the embedded fonts
// for buttons, combo boxes and menus, and flat navy-and-gold drawing of buttons,
// toggle switches, combo boxes, menus and sliders. Installed once on the editor,
// so every child inherits it; everything else is LookAndFeel_V4's own drawing.
class MarovelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MarovelLookAndFeel();
    ~MarovelLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarovelLookAndFeel)
};

// Draws a one-line caption centred or centred-left in its area. A caption that
// fits is drawn as it is; one that does not is squeezed (down to 70 % width),
// broken over as many lines as the area's height takes, and only then cut with
// an ellipsis, so it never disappears into a clipped fragment.
void drawFittedCaption (juce::Graphics& g, const juce::String& text,
                        juce::Rectangle<int> area, juce::Justification justification);
