/*
 * Tests LabeledKnob against real processor parameters. The value label and slider follow an
 * attached parameter in both directions, and re-attaching drops the old binding. Double-click
 * returns to the parameter's default, and an unknown ID leaves the knob unbound but captioned. The
 * tests also check the layout of caption, knob and value rows at four sizes and write a PNG
 * snapshot of a row of knobs. setRealValue moves a parameter the way a preset or host would, so
 * the knob hears about it through its attachment and not through its own slider.
 */
#include "EditorTestSupport.h"

#include "editor/LabeledKnob.h"
#include "editor/MarovelLookAndFeel.h"
#include "editor/Palette.h"
#include "editor/ValueTexts.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Converts a real-unit value to 0..1 through the parameter's own range, so tests can speak in the
// parameter's units; a failed ASSERT here returns only from this helper, and the calling test goes
// on.
void setRealValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float realValue)
{
    auto* parameter = state.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}
} // namespace

TEST (EditorLabeledKnob, ValueTextFollowsItsParameterBothWays)
{
    MarovelAudioProcessor processor;
    auto& state = processor.parameters;
    LabeledKnob knob ("Pre-delay", 0, formatMilliseconds, false);

    EXPECT_TRUE (knob.valueLabel.getText().isEmpty()) << "empty until attached";

    // Set before attaching, so the check below proves attach reads the current value instead of
    // waiting for the next change.
    setRealValue (state, "a_predelay", 0.25f);
    knob.attach (state, "a_predelay");
    // The expected texts scale together: 0.25 shows 75 ms, 0.5 shows 150 ms and 1.0 shows 300 ms.
    EXPECT_EQ (knob.valueLabel.getText(), "75 ms") << "shows the current value at once";

    setRealValue (state, "a_predelay", 0.5f);   // a preset, MIDI or the host
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.5);
    EXPECT_EQ (knob.valueLabel.getText(), "150 ms");

    // Synchronous notification makes the attachment write the parameter before the next line reads
    // it back.
    knob.slider.setValue (1.0, juce::sendNotificationSync);  // a user gesture
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("a_predelay")->load(), 1.0f);
    EXPECT_EQ (knob.valueLabel.getText(), "300 ms");

    // Re-attaching to another parameter drops the first binding.
    knob.attach (state, "b_predelay");
    // The label takes b_predelay's value at once; b_predelay still holds a value shown as 0 ms.
    EXPECT_EQ (knob.valueLabel.getText(), "0 ms");
    setRealValue (state, "a_predelay", 0.1f);
    // A change to the old parameter must no longer reach the label.
    EXPECT_EQ (knob.valueLabel.getText(), "0 ms");
}

TEST (EditorLabeledKnob, DoubleClickReturnsToTheParameterDefault)
{
    MarovelAudioProcessor processor;
    LabeledKnob unattached ("Dry", 0, formatPercent, false);
    LabeledKnob attached ("Dry", 0, formatPercent, false);
    attached.attach (processor.parameters, "a_dry");

    EXPECT_TRUE (unattached.slider.isDoubleClickReturnEnabled());
    // With no parameter, double-click returns to 0.5; once attached, it returns to a_dry's
    // default, which the next check expects to be 1.0.
    EXPECT_DOUBLE_EQ (unattached.slider.getDoubleClickReturnValue(), 0.5);
    EXPECT_DOUBLE_EQ (attached.slider.getDoubleClickReturnValue(), 1.0);
}

TEST (EditorLabeledKnob, UnknownParameterLeavesTheKnobUnboundButLabelled)
{
    MarovelAudioProcessor processor;
    LabeledKnob knob ("Decay", 1, formatPercent, false);
    knob.attach (processor.parameters, "no_such_parameter");
    // Attaching to a missing ID still formats a value of zero, so the label reads "0%" rather than
    // staying empty.
    EXPECT_EQ (knob.valueLabel.getText(), "0%");
}

TEST (EditorLabeledKnob, LayoutGivesCaptionAndValueTheirRowsAndCentresASquareKnob)
{
    // Caption takes the top 13 pixels and the value the bottom 14. The knob is a square as large
    // as the band between them allows, centred in it. For 80x120 the band is 93 high, so the side
    // is 80 and y is 13 + 6 = 19. For 120x90 the band is 63, so x is 28. At a height of 27 the
    // band is empty and the slider collapses to 0x0 at (30, 13). At a height of 20 the value row
    // shrinks to the 7 pixels left.
    const struct { int width, height; juce::Rectangle<int> caption, value, slider; } cases[] = {
        { 80, 120, { 0, 0, 80, 13 }, { 0, 106, 80, 14 }, { 0, 13 + (93 - 80) / 2, 80, 80 } },
        { 120, 90, { 0, 0, 120, 13 }, { 0, 76, 120, 14 }, { (120 - 63) / 2, 13, 63, 63 } },
        { 60, 27, { 0, 0, 60, 13 }, { 0, 13, 60, 14 }, { 30, 13, 0, 0 } },
        { 60, 20, { 0, 0, 60, 13 }, { 0, 13, 60, 7 }, { 30, 13, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        LabeledKnob knob ("Pan", 0, formatPan, true);
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.captionLabel.getBounds(), c.caption) << c.width << "x" << c.height;
        EXPECT_EQ (knob.valueLabel.getBounds(), c.value) << c.width << "x" << c.height;
        EXPECT_EQ (knob.slider.getBounds(), c.slider) << c.width << "x" << c.height;
    }
}

TEST (EditorLabeledKnob, WritesSnapshotForInspection)
{
    MarovelAudioProcessor processor;
    auto& state = processor.parameters;
    MarovelLookAndFeel lookAndFeel;

    juce::Component row;
    // The knobs get no look-and-feel of their own and draw with the one set on their parent row.
    row.setLookAndFeel (&lookAndFeel);
    row.setSize (5 * 90, 120);

    const struct { const char* caption; int tone; LabeledKnob::ValueText text; bool bipolar; const char* id; float value; } knobs[] = {
        { "Decay", 0, formatPercent, false, "a_decay", 0.7f },
        { "Pan", 1, formatPan, true, "b_pan", 0.3f },
        { "Output", 2, formatDecibels, false, "master_level", 0.5f },
        { "Oct level", 3, formatPercent, false, "a_oct_level", 0.6f },
        { "Low cut", 0, formatFrequency, false, "a_lowcut", 0.4f },
    };

    juce::OwnedArray<LabeledKnob> owned;
    for (const auto& k : knobs)
    {
        setRealValue (state, k.id, k.value);
        auto* knob = owned.add (new LabeledKnob (k.caption, k.tone, k.text, k.bipolar));
        knob->attach (state, k.id);
        // The x position is computed after the add, so the first knob sits at 5, the next at 95
        // and so on: 80 wide with 10-pixel gaps across the 450-pixel row.
        knob->setBounds (owned.size() * 90 - 85, 5, 80, 110);
        row.addAndMakeVisible (knob);
    }

    // The image is not cleared, so the panel fill below is what gives every pixel a defined
    // colour.
    juce::Image image (juce::Image::ARGB, row.getWidth(), row.getHeight(), false);
    {
        // The Graphics lives only inside this block, so drawing is finished before the image is
        // written.
        juce::Graphics g (image);
        g.fillAll (palette::panel);
        row.paintEntireComponent (g, false);
    }
    editortest::writePng (image, "knobs");
    // master_level set to 0.5 must read "-6.0 dB".
    EXPECT_EQ (owned[2]->valueLabel.getText(), "-6.0 dB");

    // The row drops its pointer to the local look-and-feel before the test's objects are
    // destroyed.
    row.setLookAndFeel (nullptr);
}
