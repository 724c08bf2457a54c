/*
 * Builds and lays out the panel for one reverb engine and keeps it in step with that engine's
 * parameters. The constructor adds the controls, binds each to the parameter "<letter>_<suffix>",
 * and then refreshes the pot captions and the octave section from the bound values. Changes to the
 * algorithm box, the octave switch or the footswitch arrive through the listener callbacks. These
 * recompute captions or dimming and report through onChange. resized stacks fixed-height rows from
 * the top and centres the footswitch in the bottom strip. paint draws the card, the header badge,
 * the title, the rules and the bypass veil around the child controls.
 */
#include "editor/EnginePanel.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/Palette.h"
#include "editor/ValueTexts.h"
#include "plugin/ParameterLayout.h"

namespace
{
// The layout's fixed measures, top to bottom.
constexpr int marginX = 18, marginY = 14;
constexpr int headerHeight = 30, headerGap = 26;
constexpr int row1Height = 86, row2Gap = 10, row2Height = 86, row3Gap = 12, row3Height = 76;
constexpr int octaveLabelGap = 12, octaveLabelHeight = 14;
constexpr int octaveRowGap = 8, octaveRowHeight = 28, octaveToggleWidth = 96, octaveModeGap = 8;
constexpr int octaveKnobsGap = 8, octaveKnobsHeight = 76;
constexpr int footswitchWidth = 180, footswitchHeight = 100;
constexpr int algoBoxMinimumWidth = 150;
constexpr int badgeSize = 30, titleGap = 12;
constexpr int veilClearance = 110;
// Passed to setTone for the dimmed octave knobs; toneColour maps any tone other than 0–2 to the
// dim text colour.
constexpr int offTone = 3;
constexpr float dimmedAlpha = 0.4f;

struct PotCaptions
{
    int algorithmIndex;
    const char* pot1;
    const char* pot2;
};

// Algorithm choice indices whose two pot knobs have their own captions; any index not listed gets
// defaultPotCaptions.
const PotCaptions potCaptionTable[] = {
    { 2, "MOTION", "INPUT TONE" },
    { 6, "FREEZE", "SHIM TONE" },
    { 8, "SPIRAL", "TREBLE CUT" },
    { 9, "SHIMMER", "SWELL" },
    { 10, "WANDER", "MOD DEPTH" },
    { 11, "TREM RATE", "TREM DEPTH" },
    { 12, "LENGTH", "MOD" },
};

const PotCaptions defaultPotCaptions { -1, "MOD RATE", "MOD DEPTH" };

// A linear search that returns the first row matching the index, or the default row for unlisted
// or negative indices.
const PotCaptions& potCaptionsFor (int algorithmIndex)
{
    for (const auto& row : potCaptionTable)
        if (row.algorithmIndex == algorithmIndex)
            return row;
    return defaultPotCaptions;
}

juce::String upperLetter (char letter) { return juce::String::charToString ((juce::juce_wchar) letter).toUpperCase(); }

// The engine letter, an underscore, then the suffix: letter 'b' with suffix S gives "b_S".
juce::String parameterId (char letter, const char* suffix)
{
    return juce::String::charToString ((juce::juce_wchar) letter) + "_" + suffix;
}
} // namespace

juce::String pot1Caption (int algorithmIndex) { return potCaptionsFor (algorithmIndex).pot1; }
juce::String pot2Caption (int algorithmIndex) { return potCaptionsFor (algorithmIndex).pot2; }

// Every fixed row, gap and margin summed, 600 px in all. The width is 216 px: the footswitch plus
// both side margins.
const int EnginePanel::minimumLayoutHeight = marginY + headerHeight + headerGap + row1Height + row2Gap + row2Height
                                           + row3Gap + row3Height + octaveLabelGap + octaveLabelHeight
                                           + octaveRowGap + octaveRowHeight + octaveKnobsGap + octaveKnobsHeight
                                           + footswitchHeight + marginY;
const int EnginePanel::minimumLayoutWidth = marginX + footswitchWidth + marginX;

EnginePanel::EnginePanel (juce::AudioProcessorValueTreeState& state, char engineLetter)
    : parameters (state),
      letter (engineLetter),
      tone (engineLetter == 'a' ? 0 : 1),
      decayKnob ("Decay", tone, formatPercent, false),
      pot1Knob ("Mod rate", tone, formatPercent, false),
      pot2Knob ("Mod depth", tone, formatPercent, false),
      dryKnob ("Dry", tone, formatPercent, false),
      wetKnob ("Wet", tone, formatPercent, false),
      preDelayKnob ("Pre-delay", tone, formatMilliseconds, false),
      dampingKnob ("Damping", tone, formatPercent, false),
      lowCutKnob ("Low cut", tone, formatFrequency, false),
      highCutKnob ("High cut", tone, formatFrequency, false),
      panKnob ("Pan", tone, formatPan, true),
      feedbackKnob ("Feedback", tone, formatPercent, false),
      lowEndKnob ("Low End", tone, formatPercent, false),
      octLevelKnob ("Oct level", tone, formatPercent, false),
      octFeedbackKnob ("Oct feedback", tone, formatPercent, false),
      footswitch (tone)
{
    algoBox.addItemList (algorithmNames, 1);
    algoBox.addListener (this);
    octModeBox.addItemList (octaveModeNames, 1);

    octToggle.setButtonText ("Off");
    octToggle.getProperties().set (componentprops::tone, tone);
    octToggle.addListener (this);
    octToggle.onClick = [this] { octaveToggleClicked(); };

    // The same text as the title in paint, so the switch and the header name the engine alike.
    footswitch.caption = "REV " + upperLetter (letter);
    // Footswitch clicks reach buttonClicked, which repaints the panel so that the veil follows the
    // bypass state.
    footswitch.addListener (this);

    const std::pair<LabeledKnob*, const char*> knobs[] = {
        { &decayKnob, paramids::decay },          { &pot1Knob, paramids::pot1 },
        { &pot2Knob, paramids::pot2 },            { &dryKnob, paramids::dry },
        { &wetKnob, paramids::wet },              { &preDelayKnob, paramids::predelay },
        { &dampingKnob, paramids::damping },      { &lowCutKnob, paramids::lowcut },
        { &highCutKnob, paramids::highcut },      { &panKnob, paramids::pan },
        { &feedbackKnob, paramids::extFeedback }, { &lowEndKnob, paramids::extLowEnd },
        { &octLevelKnob, paramids::octLevel },    { &octFeedbackKnob, paramids::octFeedback },
    };

    for (const auto& [knob, suffix] : knobs)
        addAndMakeVisible (*knob);
    addAndMakeVisible (algoBox);
    addAndMakeVisible (octModeBox);
    addAndMakeVisible (octToggle);
    addAndMakeVisible (footswitch);

    using Attachments = juce::AudioProcessorValueTreeState;
    // Bindings are made after all controls exist. Each knob's attach also shows the bound value in
    // its value label.
    for (const auto& [knob, suffix] : knobs)
        knob->attach (parameters, parameterId (letter, suffix));
    algoAttachment = std::make_unique<Attachments::ComboBoxAttachment> (parameters, parameterId (letter, paramids::algo), algoBox);
    octModeAttachment = std::make_unique<Attachments::ComboBoxAttachment> (parameters, parameterId (letter, paramids::octMode), octModeBox);
    octEnableAttachment = std::make_unique<Attachments::ButtonAttachment> (parameters, parameterId (letter, paramids::octEnable), octToggle);
    footswitch.attachment = std::make_unique<Attachments::ButtonAttachment> (parameters, parameterId (letter, paramids::enable), footswitch);

    // Captions and octave dimming are set once here from the values the attachments just loaded.
    updatePotCaptions();
    updateOctaveSection();
    repaint();
}

EnginePanel::~EnginePanel()
{
    // The bindings refer to the controls, so they go first.
    octEnableAttachment.reset();
    octModeAttachment.reset();
    algoAttachment.reset();
}

void EnginePanel::updatePotCaptions()
{
    // An empty selection reports −1 and is treated as index 0.
    const int index = juce::jmax (0, algoBox.getSelectedItemIndex());
    pot1Knob.captionLabel.setText (pot1Caption (index), juce::dontSendNotification);
    pot2Knob.captionLabel.setText (pot2Caption (index), juce::dontSendNotification);
    // Lays the panel out again because the third row shows the two Bloom-only knobs only when
    // Bloom is selected.
    resized();
}

void EnginePanel::updateOctaveSection()
{
    const bool on = octToggle.getToggleState();
    octToggle.setButtonText (on ? "On" : "Off");

    const float alpha = on ? 1.0f : dimmedAlpha;
    for (auto* knob : { &octLevelKnob, &octFeedbackKnob })
    {
        // The octave knobs take the engine tone while the octave stage is on. While it is off they
        // take offTone and the caption, value and slider drop to 40 % alpha.
        knob->setTone (on ? tone : offTone);
        knob->captionLabel.setAlpha (alpha);
        knob->valueLabel.setAlpha (alpha);
        knob->slider.setAlpha (alpha);
    }
}

void EnginePanel::reportChange()
{
    repaint();
    if (onChange)
        onChange();
}

void EnginePanel::octaveToggleClicked()
{
    updateOctaveSection();
    reportChange();
}

void EnginePanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &algoBox)
        updatePotCaptions();
    reportChange();
}

void EnginePanel::buttonClicked (juce::Button* button)
{
    if (button == &octToggle)
        updateOctaveSection();
    reportChange();
}

void EnginePanel::resized()
{
    auto content = getLocalBounds().reduced (marginX, marginY);
    const int cw = content.getWidth();

    auto header = content.removeFromTop (headerHeight);
    // The algorithm box takes half the content width, at least 150 px and never more than the
    // whole width. Width 400 gives 200, width 200 gives 150, width 120 gives 120.
    algoBox.setBounds (header.removeFromRight (juce::jmin (cw, juce::jmax (algoBoxMinimumWidth, cw / 2))));
    content.removeFromTop (headerGap);

    // Each knob gets a fixed-width slice from the left of the row. Any remainder from the integer
    // division stays empty at the right.
    auto layRow = [&content] (int height, std::initializer_list<LabeledKnob*> knobs, int knobWidth)
    {
        auto row = content.removeFromTop (height);
        for (auto* knob : knobs)
            knob->setBounds (row.removeFromLeft (knobWidth));
    };

    layRow (row1Height, { &decayKnob, &pot1Knob, &pot2Knob }, cw / 3);
    content.removeFromTop (row2Gap);
    layRow (row2Height, { &dryKnob, &wetKnob, &preDelayKnob, &dampingKnob }, cw / 4);
    content.removeFromTop (row3Gap);

    // Bloom needs five slots in the third row, so the extra knobs are hidden and unlaid for any
    // other algorithm.
    const bool bloom = algoBox.getSelectedItemIndex() == bloomIndex;
    feedbackKnob.setVisible (bloom);
    lowEndKnob.setVisible (bloom);
    if (bloom)
        layRow (row3Height, { &lowCutKnob, &highCutKnob, &panKnob, &feedbackKnob, &lowEndKnob }, cw / 5);
    else
        layRow (row3Height, { &lowCutKnob, &highCutKnob, &panKnob }, cw / 3);

    content.removeFromTop (octaveLabelGap);
    // Remembered for paint, which draws the octave section caption into it.
    octaveLabelArea = content.removeFromTop (octaveLabelHeight);

    content.removeFromTop (octaveRowGap);
    auto octaveRow = content.removeFromTop (octaveRowHeight);
    octToggle.setBounds (octaveRow.removeFromLeft (juce::jmin (cw, octaveToggleWidth)));
    octaveRow.removeFromLeft (octaveModeGap);
    octModeBox.setBounds (octaveRow);

    content.removeFromTop (octaveKnobsGap);
    layRow (octaveKnobsHeight, { &octLevelKnob, &octFeedbackKnob }, cw / 2);

    // The footswitch is always 180 × 100 and centred on the bottom strip. When less than 100 px
    // remain, the strip is shorter and the switch extends upward over the rows above.
    const auto strip = content.removeFromBottom (juce::jmin (footswitchHeight, content.getHeight()));
    footswitch.setBounds (strip.withSizeKeepingCentre (footswitchWidth, footswitchHeight));
}

void EnginePanel::paint (juce::Graphics& g)
{
    const auto c = toneColour (tone);
    drawPanelCard (g, getLocalBounds());

    auto header = getLocalBounds().reduced (marginX, marginY).removeFromTop (headerHeight);
    const auto badge = header.removeFromLeft (badgeSize).withHeight (badgeSize);

    g.setColour (c.withAlpha (0.3f));
    // A 30 × 30 badge in the engine colour over a halo 4 px larger at 30 % alpha.
    g.fillRoundedRectangle (badge.expanded (4).toFloat(), 4.0f);
    g.setColour (c);
    g.fillRoundedRectangle (badge.toFloat(), 2.0f);

    g.setFont (getRokkittFont (22.0f));
    g.setColour (palette::background);
    g.drawText (upperLetter (letter), badge, juce::Justification::centred, true);

    header.removeFromLeft (titleGap);
    g.setFont (getUbuntuFont (12.0f, true));
    g.setColour (c);
    drawSpacedText (g, "REV " + upperLetter (letter), header.toFloat(), 2.2f, juce::Justification::centredLeft);

    g.setColour (juce::Colour (palette::hairlineArgb).withAlpha (palette::hairlineAlpha));
    // A hairline 12 px below the header, spanning the content width.
    g.fillRect (marginX, header.getBottom() + 12, getWidth() - 2 * marginX, 1);

    drawSectionLabel (g, "Octave / Shimmer", octaveLabelArea);

    // Child controls paint after this method, so the veil dims only what paint drew itself: the
    // card, badge, title and rules. The bottom 110 px are left clear.
    if (! footswitch.getToggleState())
    {
        g.setColour (palette::panel.withAlpha (0.45f));
        g.fillRoundedRectangle (getLocalBounds().withTrimmedBottom (veilClearance).toFloat(), 3.0f);
    }
}
