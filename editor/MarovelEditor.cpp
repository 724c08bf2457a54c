/*
 * Builds the plug-in window: it lays the two engine panels and the centre panel out between a
 * header and footer it paints itself, and scales them down when the window is smaller than their
 * minimum layout. The centre panel's preset callbacks lead to the load, save, save-as, import and
 * export actions, which move settings between the processor's parameters and Preset files and then
 * clear the display's edited mark, while any engine panel change sets it. File dialogs run
 * asynchronously through one held FileChooser, and writes go through the replaceable
 * confirmReplace and reportWriteFailure hooks. A nested listener hides the resize corner while the
 * setup page is shown.
 */
#include "editor/MarovelEditor.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/FontCompat.h"
#include "editor/Palette.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/Preset.h"

#if MAROVEL_HAS_BINARY_DATA
 #include <MarovelBinaryData.h>
#endif

using marovel::updater::MarovelUpdateChecker;

namespace
{
constexpr int headerHeight = 78, footerHeight = 30;
// The 172-wide strip at the header's right loses a 22 margin, leaving exactly the 150 button
// width; centred vertically, the 30-high button sits 24 down the 78-high header.
constexpr int setupButtonStrip = 172, setupButtonMargin = 22, setupButtonWidth = 150, setupButtonHeight = 30;
constexpr int contentMarginX = 22, contentMarginY = 14;
constexpr int centerPanelWidth = 312, panelGap = 14;
constexpr int titleBlockWidth = 400;
constexpr int statusMarginX = 22;

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

juce::String setupCaption (bool updateAvailable)
{
    return updateAvailable ? utf8 ("Setup / MIDI  \xe2\x80\xa2  UPDATE") : juce::String ("Setup / MIDI");
}

juce::Colour hairline() { return juce::Colour (palette::hairlineArgb).withAlpha (palette::hairlineAlpha); }

// Factory ids are 1-based, so callers index with id - 1; anything outside 1..count is not treated
// as a factory preset.
bool isFactoryId (int id) { return id >= 1 && id <= (int) getFactoryPresets().size(); }
} // namespace

juce::String sampleRateText (double sampleRate)
{
    // The rate is rounded to tenths of a kilohertz: 88200 / 100 = 882, then / 10 = 88.2, shown
    // with one decimal as "88.2 KHZ". Any non-positive rate gets the fallback text.
    if (sampleRate > 0.0)
        return juce::String (std::round (sampleRate / 100.0) / 10.0, 1) + " KHZ";
    return "48.0 KHZ";
}

// Both minimums add the fixed chrome (header, footer and the 14 margins vertically; the 22
// margins, two gaps and the 312 centre panel across) to what the panels need: the taller panel's
// height, and two engine panels' width.
const int MarovelEditor::minimumLayoutHeight = headerHeight + footerHeight + 2 * contentMarginY
                                             + juce::jmax (EnginePanel::minimumLayoutHeight, CenterPanel::minimumLayoutHeight);
const int MarovelEditor::minimumLayoutWidth = 2 * contentMarginX + 2 * EnginePanel::minimumLayoutWidth
                                            + 2 * panelGap + centerPanelWidth;

//==============================================================================
MarovelEditor::ResizeCornerGuard::ResizeCornerGuard (MarovelEditor& owner)
    : editor (owner), corner (owner.resizableCorner.get())
{
    // Listening to the overlay re-checks when it is shown or hidden; listening to the corner
    // re-hides it whenever JUCE shows it again. The corner is a SafePointer, so one deleted later
    // reads as null.
    editor.setupOverlay.addComponentListener (this);
    if (corner != nullptr)
        corner->addComponentListener (this);
    update();
}

MarovelEditor::ResizeCornerGuard::~ResizeCornerGuard()
{
    editor.setupOverlay.removeComponentListener (this);
    if (corner != nullptr)
        corner->removeComponentListener (this);
}

void MarovelEditor::ResizeCornerGuard::componentVisibilityChanged (juce::Component&) { update(); }

void MarovelEditor::ResizeCornerGuard::update()
{
    if (corner == nullptr)
        return;

    // JUCE shows the corner again after every resize and hides it in full-screen
    // and kiosk mode; this keeps that rule and adds the setup page to it.
    bool hiddenByWindow = false;
    if (auto* peer = editor.getPeer())
        hiddenByWindow = peer->isFullScreen() || peer->isKioskMode();

    const bool shouldShow = ! hiddenByWindow && ! editor.setupOverlay.isVisible();
    // Comparing first ends the loop: setVisible on the corner calls componentVisibilityChanged and
    // so update again, which then finds nothing to change.
    if (corner->isVisible() != shouldShow)
        corner->setVisible (shouldShow);
}

//==============================================================================
MarovelEditor::MarovelEditor (juce::AudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (processorToUse),
      parameters (state),
      engineA (state, 'a'),
      engineB (state, 'b'),
      centerPanel (state),
      setupOverlay (state),
      marovelProcessor (dynamic_cast<MarovelAudioProcessor&> (processorToUse))
{
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (engineA);
    addAndMakeVisible (engineB);
    addAndMakeVisible (centerPanel);
    addChildComponent (setupOverlay);

    setupButton.onClick = [this]
    {
        setupOverlay.setVisible (true);
        setupOverlay.toFront (true);
    };
    addAndMakeVisible (setupButton);

    auto& checker = MarovelUpdateChecker::getInstance();
    // Registering before asking means a result reported during checkForUpdates still reaches
    // updateCheckFinished.
    checker.addListener (this);
    checker.checkForUpdates (false);

    engineA.onChange = [this] { updateLcdFromPanels(); };
    engineB.onChange = [this] { updateLcdFromPanels(); };

    // The display shows the engines from the start, without an edited mark.
    readEnginePanels();
    centerPanel.refreshDisplay();

    centerPanel.onPresetSelected = [this] (int id) { loadFactoryPreset (id); };
    centerPanel.onSave = [this] (int id) { savePreset (id); };
    centerPanel.onSaveAs = [this] { savePresetAs(); };
    centerPanel.onImport = [this] { importPreset(); };
    centerPanel.onExport = [this] { exportPreset(); };

    confirmReplace = [this] (const juce::File& existing, std::function<void()> replace)
    {
        juce::AlertWindow::showOkCancelBox (
            juce::MessageBoxIconType::QuestionIcon, "Replace preset file?",
            "A file named \"" + existing.getFileName() + "\" already exists in \""
                + existing.getParentDirectory().getFullPathName() + "\". Replace it?",
            "Replace", "Cancel", this,
            juce::ModalCallbackFunction::create ([replace = std::move (replace)] (int result)
                                                 {
                                                     // Result 1 is the Replace (OK) button; Cancel or
                                                     // dismissing the box never calls replace, so the
                                                     // existing file stays.
                                                     if (result == 1)
                                                         replace();
                                                 }));
    };

    reportWriteFailure = [this] (const juce::File& target)
    {
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, "Preset not saved",
            "The preset file \"" + target.getFileName() + "\" could not be written to \""
                + target.getParentDirectory().getFullPathName() + "\".",
            "OK", this);
    };

    // The minimum, default and maximum sizes all share the fixed ratio (944 x 760 = 608 x 1180,
    // 1770 x 760 = 1140 x 1180), so the limits and the aspect constraint agree.
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio ((double) defaultWidth / (double) defaultHeight);
    setSize (defaultWidth, defaultHeight);

    // Made last because setResizable has by now created the resize corner the guard captures in
    // its constructor; an earlier guard would hold a null corner and never hide it.
    cornerGuard = std::make_unique<ResizeCornerGuard> (*this);
}

MarovelEditor::~MarovelEditor()
{
    // The update listener goes first so no result arrives mid-destruction; the guard detaches
    // while overlay and corner still exist; the look-and-feel is cleared before the lookAndFeel
    // member it points to is destroyed.
    MarovelUpdateChecker::getInstance().removeListener (this);
    cornerGuard.reset();
    setLookAndFeel (nullptr);
}

//==============================================================================
void MarovelEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();

#if MAROVEL_HAS_BINARY_DATA
    // The icon needs the top-level window's peer, which exists only once the editor sits in a
    // window, so this runs on hierarchy changes; an image that fails to decode leaves the icon
    // unchanged.
    if (auto* peer = getTopLevelComponent()->getPeer())
    {
        const auto icon = juce::ImageFileFormat::loadFrom (MarovelBinaryData::WindowIcon_png,
                                                           (size_t) MarovelBinaryData::WindowIcon_pngSize);
        if (icon.isValid())
            peer->setIcon (icon);
    }
#endif

    if (cornerGuard != nullptr)
        cornerGuard->update();
}

void MarovelEditor::updateCheckFinished (const marovel::updater::UpdateInfo& info)
{
    setupButton.setButtonText (setupCaption (info.updateAvailable));
}

//==============================================================================
void MarovelEditor::resized()
{
    // The scale is the smallest of 1 and the window-to-minimum ratios. A window at 80% of the
    // minimum height and wide enough gets 0.8: children are laid out at width / 0.8 by height /
    // 0.8, never below the minimum layout, and drawn through a 0.8 transform that brings them back
    // to the window's size.
    const int width = getWidth();
    const int height = getHeight();

    layoutScale = 1.0f;
    layoutBounds = getLocalBounds();
    if (width > 0 && height > 0)
    {
        layoutScale = juce::jmin (1.0f, (float) height / (float) minimumLayoutHeight,
                                  (float) width / (float) minimumLayoutWidth);
        if (layoutScale < 1.0f)
            layoutBounds = { juce::jmax (minimumLayoutWidth, juce::roundToInt ((float) width / layoutScale)),
                             juce::jmax (minimumLayoutHeight, juce::roundToInt ((float) height / layoutScale)) };
    }

    layOut (layoutBounds);

    // Only the laid-out children are scaled; the setup overlay gets the unscaled local bounds so
    // it covers the whole window at any size.
    const auto transform = layoutScale < 1.0f ? juce::AffineTransform::scale (layoutScale) : juce::AffineTransform();
    for (auto* child : std::initializer_list<juce::Component*> { &engineA, &engineB, &centerPanel, &setupButton })
        child->setTransform (transform);

    setupOverlay.setBounds (getLocalBounds());
}

void MarovelEditor::layOut (juce::Rectangle<int> bounds)
{
    auto area = bounds;
    auto header = area.removeFromTop (headerHeight);
    auto buttonStrip = header.removeFromRight (setupButtonStrip);
    buttonStrip.removeFromRight (setupButtonMargin);
    setupButton.setBounds (buttonStrip.withSizeKeepingCentre (setupButtonWidth, setupButtonHeight));

    area.removeFromBottom (footerHeight);
    auto content = area.reduced (contentMarginX, contentMarginY);
    const int cw = content.getWidth();
    // Each engine panel gets half of what the centre panel and gaps leave: with a layout width of
    // 1180, cw = 1136 and (1136 - 312 - 28) / 2 = 398, and B takes the remainder, also 398; an odd
    // pixel goes to B.
    engineA.setBounds (content.removeFromLeft ((cw - centerPanelWidth - 2 * panelGap) / 2));
    content.removeFromLeft (panelGap);
    centerPanel.setBounds (content.removeFromLeft (centerPanelWidth));
    content.removeFromLeft (panelGap);
    engineB.setBounds (content);
}

//==============================================================================
void MarovelEditor::paint (juce::Graphics& g)
{
    // Filled before the transform, so window area the scaled chrome does not reach is still
    // painted.
    g.fillAll (palette::background);

    if (layoutScale < 1.0f)
        g.addTransform (juce::AffineTransform::scale (layoutScale));

    paintChrome (g, layoutBounds.getWidth(), layoutBounds.getHeight());
}

void MarovelEditor::paintChrome (juce::Graphics& g, int width, int height)
{
    const float w = (float) width;
    const float h = (float) height;

    g.fillAll (palette::background);
    // A 10% accent glow spreads radially from the top centre and has faded out by 55% of the
    // height.
    g.setGradientFill (juce::ColourGradient (palette::accent.withAlpha (0.1f), w / 2.0f, 0.0f,
                                             juce::Colours::transparentBlack, w / 2.0f, 0.55f * h, true));
    g.fillRect (0, 0, width, height);

    g.setColour (palette::track);
    g.drawRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (0.5f), 4.0f, 1.0f);

    g.setColour (hairline());
    g.fillRect (0, headerHeight - 1, width, 1);

    // Centred by integer halving: at a layout width of 1180 the 400-wide block starts at 390, and
    // its three lines sit 8, 22 and 56 down the header.
    const juce::Rectangle<float> titleBlock ((float) ((width - titleBlockWidth) / 2), 0.0f,
                                             (float) titleBlockWidth, (float) headerHeight);
    auto titleLine = [&] (const juce::String& text, const juce::Font& font, juce::Colour colour,
                          float y, float lineHeight, float tracking)
    {
        g.setFont (font);
        g.setColour (colour);
        drawSpacedText (g, text, { titleBlock.getX(), titleBlock.getY() + y, titleBlock.getWidth(), lineHeight },
                        tracking, juce::Justification::centred);
    };
    titleLine ("BRIVO EFFECTS", getUbuntuFont (9.5f, true), palette::accentDark, 8.0f, 16.0f, 2.1f);
    titleLine ("MAROVEL", getRokkittFont (36.0f), palette::accentBright, 22.0f, 36.0f, 5.5f);
    titleLine (utf8 ("CORVANE SERIES  \xc2\xb7  DUAL REVERB"), getUbuntuFont (10.0f, false), palette::textDim,
               56.0f, 14.0f, 2.0f);

    g.setColour (hairline());
    g.fillRect (0, height - footerHeight, width, 1);

    g.setFont (fontcompat::monospacedFont (9.5f));
    g.setColour (palette::textDim);
    drawSpacedText (g, utf8 ("MIDI IN  \xc2\xb7  ") + sampleRateText (processor.getSampleRate()),
                    juce::Rectangle<int> (statusMarginX, height - footerHeight, width - 2 * statusMarginX, footerHeight).toFloat(),
                    1.2f, juce::Justification::right);
}

//==============================================================================
void MarovelEditor::clearEditedMark()
{
    // The save button's toggle mirrors the edited mark; dontSendNotification keeps setting it from
    // triggering the button's own callbacks.
    centerPanel.lcdState.edited = false;
    centerPanel.saveButton.setToggleState (false, juce::dontSendNotification);
    centerPanel.refreshDisplay();
}

void MarovelEditor::readEnginePanels()
{
    auto& lcdState = centerPanel.lcdState;
    // Taken from the panels' widgets, so the display shows what the algorithm boxes and switches
    // currently show.
    lcdState.algoA = engineA.algoBox.getText();
    lcdState.engineAOn = engineA.footswitch.getToggleState();
    lcdState.octaveAOn = engineA.octToggle.getToggleState();
    lcdState.algoB = engineB.algoBox.getText();
    lcdState.engineBOn = engineB.footswitch.getToggleState();
    lcdState.octaveBOn = engineB.octToggle.getToggleState();
}

void MarovelEditor::updateLcdFromPanels()
{
    readEnginePanels();
    auto& lcdState = centerPanel.lcdState;
    lcdState.edited = true;
    centerPanel.saveButton.setToggleState (true, juce::dontSendNotification);
    centerPanel.refreshDisplay();
}

void MarovelEditor::loadFactoryPreset (int id)
{
    // Ids outside the factory range do nothing, leaving parameters and the edited mark as they
    // were.
    if (! isFactoryId (id))
        return;

    Preset::applyToParameters (getFactoryPresets()[(size_t) (id - 1)], marovelProcessor);
    // Cleared after applying, so the mark ends up off even if applying the parameters reaches
    // updateLcdFromPanels through a panel's onChange.
    clearEditedMark();
}

void MarovelEditor::savePreset (int id)
{
    // Factory ids keep their preset's name; any other id, e.g. 40 beyond the list, saves as
    // "Preset 40". The file goes to the user presets folder without a replace question, and the
    // mark is cleared only after a successful write.
    const auto name = isFactoryId (id) ? getFactoryPresets()[(size_t) (id - 1)].name : "Preset " + juce::String (id);
    const auto preset = Preset::fromParameters (name, marovelProcessor);
    const auto file = getUserPresetsFolder().getChildFile (preset.name + Preset::fileExtension);
    if (Preset::saveToFile (preset, file))
        clearEditedMark();
    else if (reportWriteFailure)
        reportWriteFailure (file);
}

void MarovelEditor::launchChooser (const juce::String& title, const juce::File& start, int flags,
                                   std::function<void (const juce::File&)> completion)
{
    // Kept in a member because launchAsync returns at once and the dialog needs the chooser alive
    // until it finishes; a new launch replaces the previous one. A cancelled dialog yields an
    // empty File.
    fileChooser = std::make_unique<juce::FileChooser> (title, start, "*.marovel", true, false, nullptr);
    fileChooser->launchAsync (flags, [completion = std::move (completion)] (const juce::FileChooser& chooser)
                              { completion (chooser.getResult()); });
}

void MarovelEditor::savePresetAs()
{
    launchChooser ("Save Preset As...", getUserPresetsFolder(),
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                   [this] (const juce::File& picked) { completeSaveAs (picked); });
}

void MarovelEditor::importPreset()
{
    launchChooser ("Import Preset...", getUserPresetsFolder(),
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   [this] (const juce::File& picked) { completeImport (picked); });
}

void MarovelEditor::exportPreset()
{
    // Many Linux users have no desktop folder, and a dialog started at a folder
    // that does not exist would offer its name as the file name.
    auto start = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    if (! start.isDirectory())
        start = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    launchChooser ("Export Preset...", start,
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                   [this] (const juce::File& picked) { completeExport (picked); });
}

void MarovelEditor::writePresetAs (const juce::File& picked, std::function<void()> afterWrite)
{
    // The file always gets the preset extension, so it may not be the file the
    // dialog showed; the dialog's own overwrite question (if any) was about the
    // picked name, so replacing another existing file needs the user's word.
    const auto target = picked.withFileExtension (Preset::fileExtension);
    // The write may wait for the user's answer, by which time the editor may be gone.
    auto write = [editor = juce::Component::SafePointer<MarovelEditor> (this),
                  preset = Preset::fromParameters (picked.getFileNameWithoutExtension(), marovelProcessor),
                  target, afterWrite = std::move (afterWrite)]
    {
        // The preset was captured when the lambda was built, so changes made while the replace box
        // is open are not saved; afterWrite may run after the editor is gone, so it must check for
        // that itself.
        if (Preset::saveToFile (preset, target))
        {
            if (afterWrite)
                afterWrite();
        }
        else if (editor != nullptr && editor->reportWriteFailure)
        {
            editor->reportWriteFailure (target);
        }
    };

    // E.g. picking "Hall.txt" gives "Hall" with the preset extension, and if that file exists the
    // user is asked first; a name that already had the extension writes at once. Without
    // confirmReplace, an existing other file is left alone and nothing is written.
    if (target == picked || ! target.exists())
        write();
    else if (confirmReplace)
        confirmReplace (target, std::move (write));
}

void MarovelEditor::completeSaveAs (const juce::File& picked)
{
    if (picked == juce::File())
        return;

    // Holds its own SafePointer because writePresetAs may run it after the replace box is
    // answered, when the editor may be closed.
    writePresetAs (picked, [editor = juce::Component::SafePointer<MarovelEditor> (this)]
                   {
                       if (editor != nullptr)
                           editor->clearEditedMark();
                   });
}

void MarovelEditor::completeImport (const juce::File& picked)
{
    // existsAsFile also turns away a directory; a file Preset cannot load leaves the parameters
    // and the mark untouched.
    if (! picked.existsAsFile())
        return;

    Preset preset;
    if (! Preset::loadFromFile (picked, preset))
        return;

    Preset::applyToParameters (preset, marovelProcessor);
    clearEditedMark();
}

void MarovelEditor::completeExport (const juce::File& picked)
{
    if (picked == juce::File())
        return;

    // No afterWrite is passed, so a written export leaves the edited mark as it was.
    writePresetAs (picked, {});
}

//==============================================================================
MarovelAudioProcessorEditor::MarovelAudioProcessorEditor (MarovelAudioProcessor& processorToUse)
    : MarovelEditor (processorToUse, processorToUse.parameters)
{
}
