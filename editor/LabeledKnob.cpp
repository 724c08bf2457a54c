/*
 * Combines a rotary slider with a caption above it and a formatted value below it as one control.
 * The slider carries the tone and bipolar flags as component properties. The valueText function
 * turns each slider value into the label text. attach binds the slider to a parameter, and the
 * destructor releases that binding before the slider goes. setTone changes only the tone property
 * and repaints.
 */
#include "editor/LabeledKnob.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/FontCompat.h"
#include "editor/Palette.h"

LabeledKnob::LabeledKnob (const juce::String& caption, int tone, ValueText valueTextToUse, bool bipolar)
    : valueText (std::move (valueTextToUse))
{
    // showValue calls valueText on every slider change, so an empty function is not allowed.
    jassert (valueText != nullptr);

    // 270 degrees, from seven-thirty to four-thirty on a clock face.
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Angles are counted clockwise from twelve o'clock. The final true stops dragging at either
    // end instead of wrapping around.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi,
                                2.75f * juce::MathConstants<float>::pi, true);
    slider.getProperties().set (componentprops::tone, tone);
    slider.getProperties().set (componentprops::bipolar, bipolar);
    // An alt double-click sets the slider to 0.5 in the slider's own units.
    slider.setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
    slider.onValueChange = [this] { showValue(); };

    captionLabel.setFont (getUbuntuFont (9.5f, true));
    captionLabel.setColour (juce::Label::textColourId, palette::textMuted);
    captionLabel.setJustificationType (juce::Justification::centred);

    valueLabel.setFont (fontcompat::monospacedFont (10.5f));
    valueLabel.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (slider);
    captionLabel.setText (caption, juce::dontSendNotification);
    addAndMakeVisible (captionLabel);
    addAndMakeVisible (valueLabel);
}

LabeledKnob::~LabeledKnob()
{
    // The binding refers to the slider, so it goes first.
    attachment.reset();
}

void LabeledKnob::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // Any earlier binding is released before the new one takes the slider.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
    // Shows the bound value right away instead of waiting for the next change.
    showValue();
}

void LabeledKnob::setTone (int tone)
{
    // The same property getTone reads. A property change does not repaint by itself, so the
    // repaint follows.
    slider.getProperties().set (componentprops::tone, tone);
    repaint();
}

void LabeledKnob::showValue()
{
    valueLabel.setText (valueText ((float) slider.getValue()), juce::dontSendNotification);
}

void LabeledKnob::resized()
{
    auto area = getLocalBounds();
    captionLabel.setBounds (area.removeFromTop (13));
    valueLabel.setBounds (area.removeFromBottom (14));

    // The slider takes the largest centred square left between the labels. Example: 100 × 86
    // leaves 100 × 59, so the slider is 59 × 59 and sits 20 px in from the left.
    const int side = juce::jmin (area.getWidth(), area.getHeight());
    slider.setBounds (area.getX() + (area.getWidth() - side) / 2,
                      area.getY() + (area.getHeight() - side) / 2, side, side);
}
