/*
 * Builds the centre column and keeps its controls, the parameters and the status display in step.
 * The constructor lists the factory presets as items numbered from 1 and makes the panel the
 * listener of its buttons and combo boxes. It binds routing, spillover and master bypass to their
 * parameters through attachments. The parallel and series buttons write to a hidden routing combo
 * box, and comboBoxChanged mirrors that box back onto the two buttons. Button clicks and combo box
 * changes both end in refreshDisplay, which copies the panel's state to the LCD. resized stacks
 * the rows from the top, puts the master switch at the bottom and gives the output knob what is
 * left.
 */
#include "editor/CenterPanel.h"

#include "editor/DrawingHelpers.h"
#include "editor/Palette.h"
#include "editor/ValueTexts.h"
#include "plugin/ParameterLayout.h"
#include "presets/FactoryPresets.h"

namespace
{
// Pixel sizes of the rows and gaps that resized stacks. minimumLayoutHeight adds up the vertical
// ones.
constexpr int marginX = 16, marginY = 14;
constexpr int presetRowHeight = 34, arrowWidth = 34, presetBoxInset = 6;
constexpr int buttonRowGap = 10, buttonRowHeight = 26, buttonGap = 6;
constexpr int lcdGap = 12, lcdHeight = 224;
constexpr int routingGap = 12, routingRowHeight = 26;
constexpr int spilloverGap = 8, spilloverWidth = 130, spilloverHeight = 28;
constexpr int masterHeight = 44;
constexpr int outputKnobSize = 110, outputKnobInset = 6;
// Shared by the parallel and series buttons, so turning one on turns the other off.
constexpr int routingRadioGroup = 1;

// buttonClicked picks between these from the master toggle: the bypass text when the toggle is on.
const char* const masterActiveText = "      Master active";
const char* const masterBypassText = "      Master bypass";

// Draws a stroke-only chevron in a 12-unit box. The tip sits at x 4 when pointing left and at x 8
// when pointing right, with the tail at the other x.
std::unique_ptr<juce::Drawable> chevron (bool pointsLeft)
{
    juce::Path path;
    const float tipX = pointsLeft ? 4.0f : 8.0f;
    const float tailX = pointsLeft ? 8.0f : 4.0f;
    path.startNewSubPath (tailX, 2.0f);
    path.lineTo (tipX, 6.0f);
    path.lineTo (tailX, 10.0f);

    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (path);
    drawable->setFill (juce::Colours::transparentBlack);
    drawable->setStrokeFill (palette::textMuted);
    drawable->setStrokeThickness (1.7f);
    return drawable;
}

// Pads with zeros to at least two characters: 7 gives "07", 12 stays "12" and 123 stays "123".
juce::String twoDigits (int number) { return juce::String (number).paddedLeft ('0', 2); }
} // namespace

// With the constants above this is 574 pixels. At that height, resized leaves the knob area 122
// pixels high, and 122 minus 12 is the full 110.
const int CenterPanel::minimumLayoutHeight = marginY + presetRowHeight + buttonRowGap + buttonRowHeight + lcdGap
                                           + lcdHeight + routingGap + routingRowHeight + spilloverGap
                                           + spilloverHeight + outputKnobInset + outputKnobSize + outputKnobInset
                                           + masterHeight + marginY;

CenterPanel::CenterPanel (juce::AudioProcessorValueTreeState& state)
    : parameters (state),
      outputKnob ("Output", 2, formatDecibels, false)
{
    const std::pair<juce::DrawableButton*, bool> arrows[] = { { &prevButton, true }, { &nextButton, false } };
    for (const auto& [button, pointsLeft] : arrows)
    {
        // setImages keeps its own copy of the drawable, so image can be released at the end of
        // each loop pass.
        const auto image = chevron (pointsLeft);
        button->setImages (image.get());
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    // Item ids are the preset index plus 1, because a ComboBox id of 0 means no selection. Id 1 is
    // selected without a notification.
    presetBox.clear (juce::dontSendNotification);
    const auto& presets = getFactoryPresets();
    for (int i = 0; i < (int) presets.size(); ++i)
        presetBox.addItem (twoDigits (i + 1) + "  " + presets[(size_t) i].name, i + 1);
    presetBox.setSelectedId (1, juce::dontSendNotification);
    presetBox.addListener (this);
    addAndMakeVisible (presetBox);

    for (auto* button : { &saveButton, &saveAsButton, &importButton, &exportButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    addAndMakeVisible (lcd);

    parallelButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    seriesButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    for (auto* button : { &parallelButton, &seriesButton })
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (routingRadioGroup);
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    // Added as a hidden child so its attachment can hold the routing value that the two visible
    // buttons show.
    routingBox.setVisible (false);
    addChildComponent (routingBox);
    routingBox.addItemList (routingModeNames, 1);
    routingAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        parameters, paramids::routing, routingBox);
    routingBox.addListener (this);

    spilloverButton.setButtonText ("Spillover");
    spilloverButton.addListener (this);
    addAndMakeVisible (spilloverButton);
    spilloverAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, paramids::spillover, spilloverButton);

    addAndMakeVisible (outputKnob);
    outputKnob.attach (parameters, paramids::masterLevel);

    masterButton.setClickingTogglesState (true);
    masterButton.addListener (this);
    addAndMakeVisible (masterButton);
    masterBypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, paramids::masterBypass, masterButton);

    // Syncs the routing buttons with the value the attachment has just loaded into routingBox,
    // then fills the display.
    comboBoxChanged (&routingBox);
}

CenterPanel::~CenterPanel()
{
    // The bindings refer to the controls, so they go first.
    masterBypassAttachment.reset();
    spilloverAttachment.reset();
    routingAttachment.reset();
}

void CenterPanel::buttonClicked (juce::Button* button)
{
    if (button == &prevButton || button == &nextButton)
    {
        // With no items, the modulo below would divide by zero.
        const int n = presetBox.getNumItems();
        if (n < 1)
            return;
        const int selected = presetBox.getSelectedId();
        // Wraps within ids 1 to n. With n of 12, prev from id 1 gives (11 % 12) + 1 = 12, and next
        // from id 12 gives (24 % 12) + 1 = 1.
        const int k = button == &prevButton ? selected + n - 2 : selected + n;
        // Asynchronous, so comboBoxChanged and then onPresetSelected run later on the message
        // thread.
        presetBox.setSelectedId ((k % n) + 1, juce::sendNotificationAsync);
        return;
    }

    if (button == &parallelButton || button == &seriesButton)
    {
        // Index 0 is parallel. The attachment passes the change to the parameter, and
        // comboBoxChanged then sets both buttons.
        routingBox.setSelectedItemIndex (button == &seriesButton ? 1 : 0, juce::sendNotificationAsync);
        return;
    }

    // Each action runs only if the editor has set its callback. Save passes the selected preset
    // id.
    if (button == &saveButton && onSave)
        onSave (presetBox.getSelectedId());
    else if (button == &saveAsButton && onSaveAs)
        onSaveAs();
    else if (button == &importButton && onImport)
        onImport();
    else if (button == &exportButton && onExport)
        onExport();

    // Spillover and master clicks also end up here, so the master text follows the toggle after
    // any such click.
    masterButton.setButtonText (masterButton.getToggleState() ? masterBypassText : masterActiveText);
    refreshDisplay();
}

void CenterPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &routingBox)
    {
        // dontSendNotification keeps these updates from calling buttonClicked again.
        const bool parallel = routingBox.getSelectedItemIndex() == 0;
        parallelButton.setToggleState (parallel, juce::dontSendNotification);
        seriesButton.setToggleState (! parallel, juce::dontSendNotification);
    }
    else if (box == &presetBox && onPresetSelected)
    {
        onPresetSelected (presetBox.getSelectedId());
    }

    refreshDisplay();
}

void CenterPanel::refreshDisplay()
{
    const int id = presetBox.getSelectedId();
    // Id 5 gives "P05", and id 0 (no selection) gives "P00".
    lcdState.presetNumber = "P" + twoDigits (id);

    const auto& presets = getFactoryPresets();
    // Ids inside the factory range take the list's name. Any other id falls back to the text the
    // combo box shows.
    lcdState.presetName = (id >= 1 && id <= (int) presets.size()) ? presets[(size_t) (id - 1)].name
                                                                  : presetBox.getText();
    lcdState.parallelRouting = routingBox.getSelectedItemIndex() == 0;
    lcdState.spilloverOn = spilloverButton.getToggleState();
    lcdState.masterBypassed = masterButton.getToggleState();

    // The whole record is copied, so fields of lcdState that this panel does not set pass through
    // unchanged.
    lcd.state = lcdState;
    lcd.repaint();
    repaint();
}

void CenterPanel::resized()
{
    auto area = getLocalBounds().reduced (marginX, marginY);

    auto presetRow = area.removeFromTop (presetRowHeight);
    prevButton.setBounds (presetRow.removeFromLeft (arrowWidth));
    nextButton.setBounds (presetRow.removeFromRight (arrowWidth));
    presetBox.setBounds (presetRow.reduced (presetBoxInset, 0));

    area.removeFromTop (buttonRowGap);
    auto buttonRow = area.removeFromTop (buttonRowHeight);
    // The four buttons share the width minus three gaps, and the last one takes the remainder. A
    // width of 248 gives 57 each, and Export gets 59.
    const int w = (buttonRow.getWidth() - 3 * buttonGap) / 4;
    saveButton.setBounds (buttonRow.removeFromLeft (w));
    buttonRow.removeFromLeft (buttonGap);
    saveAsButton.setBounds (buttonRow.removeFromLeft (w));
    buttonRow.removeFromLeft (buttonGap);
    importButton.setBounds (buttonRow.removeFromLeft (w));
    buttonRow.removeFromLeft (buttonGap);
    exportButton.setBounds (buttonRow);

    area.removeFromTop (lcdGap);
    lcd.setBounds (area.removeFromTop (lcdHeight));

    area.removeFromTop (routingGap);
    auto routingRow = area.removeFromTop (routingRowHeight);
    parallelButton.setBounds (routingRow.removeFromLeft (routingRow.getWidth() / 2));
    seriesButton.setBounds (routingRow);

    area.removeFromTop (spilloverGap);
    spilloverButton.setBounds (area.removeFromTop (spilloverHeight).withSizeKeepingCentre (spilloverWidth, spilloverHeight));

    // Taken from the bottom before the knob is placed, so the knob gets only the space between the
    // spillover row and the master switch.
    masterButton.setBounds (area.removeFromBottom (masterHeight));

    const int h = area.getHeight();
    const auto knobArea = area.reduced (0, outputKnobInset);
    // Subtracting 12 accounts for the two 6-pixel insets. The height is clamped to 0 through 110,
    // so a short panel shrinks the knob but never makes it negative, and the width stays 110.
    outputKnob.setBounds (knobArea.withSizeKeepingCentre (outputKnobSize, juce::jlimit (0, outputKnobSize, h - 12)));
}

void CenterPanel::paint (juce::Graphics& g)
{
    drawPanelCard (g, getLocalBounds());

    // Amber when bypassed, green when active. The light is painted by the panel before its
    // children, 22 pixels inside the master button, where the blanks in its text leave room. A
    // 16-pixel halo at 40% alpha goes down first, then a 10-pixel dot.
    const auto c = masterButton.getToggleState() ? palette::ledAmber : palette::ledGreen;
    const auto b = masterButton.getBounds().toFloat();
    const juce::Point<float> centre (b.getX() + 22.0f, b.getY() + b.getHeight() * 0.5f);
    g.setColour (c.withAlpha (0.4f));
    g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (centre));
    g.setColour (c);
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre));
}
