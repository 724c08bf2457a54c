/*
 * Builds the global setup card. The constructor binds the spillover toggle, the fade-in and tail
 * sliders and the MIDI channel box to parameters through attachments, and registers the overlay
 * with the update checker singleton; the destructor removes it again. resized centres the card and
 * stores its rectangles and the control bounds at fixed offsets, and paint draws the veil, card,
 * captions and MIDI table from those rectangles. The four listener callbacks turn check and
 * download events into the status line and into the enabled and visible states of the two update
 * buttons.
 */
#include "editor/SetupOverlay.h"

#include "editor/DrawingHelpers.h"
#include "editor/EditorFonts.h"
#include "editor/FontCompat.h"
#include "editor/Palette.h"
#include "plugin/ParameterLayout.h"
#include "updater/AppVersion.h"

using marovel::updater::MarovelUpdateChecker;

namespace
{
constexpr int cardWidth = 720;
constexpr int cardHeight = 520;

const juce::Colour veilColour { 0xFF020912u };
const juce::Colour midiDescriptionColour { 0xFFC9C6B0u };

// The MIDI assignments as printed for the user; the processor's own map is
// separate code and this table only describes it.
struct MidiTableRow
{
    const char* key;
    const char* description;
};

// Each row is drawn as an 18-px line in paintMidiTable, with the key in an 80-px column and the
// description after it.
const MidiTableRow midiTableRows[] = {
    { "PC 0..11", "Recall factory presets 01..12  |  PC 12..127: user presets" },
    { "CC 102", "Rev A bypass/on (0..63 = mute, 64..127 = on)" },
    { "CC 103", "Rev B bypass/on (0..63 = mute, 64..127 = on)" },
    { "CC 104", "Master bypass (0..63 = active, 64..127 = bypass)" },
    { "CC 105", "Routing mode (0..63 = parallel, 64..127 = series)" },
    { "CC 106", "Spillover mode (0..63 = off, 64..127 = on)" },
    { "CC 7", "Master output volume (0..127)" },
    { "CC 14..18", "Rev A decay / pot1 / pot2 / wet / dry" },
    { "CC 19..23", "Rev B decay / pot1 / pot2 / wet / dry" },
};

void drawRowCaption (juce::Graphics& g, const juce::String& caption, const juce::Component& control)
{
    // A 120-px caption cell ending 10 px left of the control. Controls at card x + 152 get
    // captions from card x + 22, the left column's edge, and those at card x + 501 get them from
    // card x + 371, the right column's edge.
    g.drawText (caption, juce::Rectangle<int> (control.getX() - 130, control.getY(), 120, control.getHeight()),
                juce::Justification::centredLeft, true);
}
} // namespace

SetupOverlay::SetupOverlay (juce::AudioProcessorValueTreeState& state)
{
    spilloverToggle.setButtonText ("Enabled");
    addAndMakeVisible (spilloverToggle);
    spilloverAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        state, paramids::spillover, spilloverToggle);
    // The attachment sets the toggle with a synchronous click notification, so
    // the caption and the tail slider follow the parameter from anywhere.
    spilloverToggle.onClick = [this] { showSpilloverState(); };

    for (auto* slider : { &fadeInSlider, &tailSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 62, 22);
        slider->setTextValueSuffix (" ms");
        addAndMakeVisible (*slider);
    }
    fadeInAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        state, paramids::spillFadeIn, fadeInSlider);
    tailAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        state, paramids::spillTailMs, tailSlider);

    // Item IDs start at 1, since a ComboBox item ID of 0 is not allowed.
    midiChannelBox.addItemList (midiChannelNames, 1);
    addAndMakeVisible (midiChannelBox);
    midiChannelAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        state, paramids::midiChannel, midiChannelBox);

    // Kept toggled on so MarovelLookAndFeel draws it with the filled accent look of a selected
    // button; its click only hides the overlay.
    closeButton.setToggleState (true, juce::dontSendNotification);
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);

    // Needed once by hand: the spillover attachment set the toggle's initial state before onClick
    // existed, so no click ran showSpilloverState then.
    showSpilloverState();

    MarovelUpdateChecker::getInstance().addListener (this);

    checkButton.setButtonText ("Check for updates");
    checkButton.onClick = [] { MarovelUpdateChecker::getInstance().checkForUpdates (true); };
    addAndMakeVisible (checkButton);

    updateButton.setButtonText ("Atualizar agora");
    updateButton.onClick = [this] { startDownload(); };
    // Added hidden: it appears only after updateCheckFinished reports an available update.
    addChildComponent (updateButton);

    statusLabel.setFont (getUbuntuFont (10.0f, false));
    statusLabel.setColour (juce::Label::textColourId, palette::textMuted);
    statusLabel.setText ("Marovel Reverb v" + marovel::updater::getVersionString(), juce::dontSendNotification);
    addAndMakeVisible (statusLabel);
}

SetupOverlay::~SetupOverlay()
{
    MarovelUpdateChecker::getInstance().removeListener (this);
}

void SetupOverlay::showSpilloverState()
{
    const bool on = spilloverToggle.getToggleState();
    spilloverToggle.setButtonText (on ? "Enabled" : "Disabled");
    tailSlider.setEnabled (on);
}

void SetupOverlay::startDownload()
{
    auto& checker = MarovelUpdateChecker::getInstance();
    // Sampled before the call so that a thread already running for an earlier check or download is
    // not mistaken for this download.
    const bool busyBefore = checker.isThreadRunning();
    checker.startDownload();

    // The checker silently refuses a download while its thread is still busy or
    // without a newer version; only a download that really started disables the
    // button, until its downloadFinished notification enables it again.
    if (! busyBefore && checker.isThreadRunning())
        updateButton.setEnabled (false);
}

//==============================================================================
void SetupOverlay::updateCheckStarted()
{
    statusLabel.setText (juce::String::fromUTF8 ("Verificando atualizações..."), juce::dontSendNotification);
    // Disabled until updateCheckFinished, so a second check cannot be started from here while one
    // runs.
    checkButton.setEnabled (false);
}

void SetupOverlay::updateCheckFinished (const marovel::updater::UpdateInfo& info)
{
    checkButton.setEnabled (true);

    if (info.updateAvailable)
    {
        statusLabel.setText (juce::String::fromUTF8 ("Nova versão ") + info.latestVersion
                                 + juce::String::fromUTF8 (" disponível!"),
                             juce::dontSendNotification);
        updateButton.setVisible (true);
        return;
    }

    // A checker error message takes priority over the up-to-date text; in either case the update
    // button is hidden again.
    statusLabel.setText (info.errorMessage.isNotEmpty() ? info.errorMessage
                                                        : juce::String::fromUTF8 ("Versão mais recente instalada."),
                         juce::dontSendNotification);
    updateButton.setVisible (false);
}

void SetupOverlay::downloadProgressChanged (float progress)
{
    // Not clamped: a download larger than announced shows more than 100 %.
    statusLabel.setText ("Baixando: " + juce::String ((int) (progress * 100.0f)) + "%", juce::dontSendNotification);
}

void SetupOverlay::downloadFinished (bool success, const juce::String& message)
{
    if (success)
        statusLabel.setText ("Instalador iniciado! Feche a DAW para concluir.", juce::dontSendNotification);
    else
        statusLabel.setText (message.isNotEmpty() ? message : juce::String ("Falha no download."),
                             juce::dontSendNotification);

    // Re-enabled after success or failure, undoing startDownload's disable so another attempt can
    // be made.
    updateButton.setEnabled (true);
}

//==============================================================================
void SetupOverlay::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on the controls go to those child components, so this sees only clicks on the card's
    // own background or on the veil; only the veil, outside cardBounds, closes the overlay.
    if (! cardBounds.contains (event.getEventRelativeTo (this).getPosition()))
        setVisible (false);
}

void SetupOverlay::resized()
{
    // For a 1000 x 700 editor the card's corner is (140, 90); an editor smaller than the card
    // gives negative offsets, and the card runs past its edges.
    const int cx = (getWidth() - cardWidth) / 2;
    const int cy = (getHeight() - cardHeight) / 2;

    cardBounds = { cx, cy, cardWidth, cardHeight };
    // Two 327-px columns at 22 and 371: 22 + 327 + 22 + 327 + 22 = 720, the card width.
    spilloverHeaderBounds = { cx + 22, cy + 76, 327, 14 };
    midiHeaderBounds = { cx + 371, cy + 76, 327, 14 };
    spilloverToggle.setBounds (cx + 152, cy + 98, 120, 28);
    fadeInSlider.setBounds (cx + 152, cy + 136, 197, 28);
    tailSlider.setBounds (cx + 152, cy + 174, 197, 28);
    midiChannelBox.setBounds (cx + 501, cy + 98, 197, 30);
    updatesHeaderBounds = { cx + 501, cy + 134, 197, 14 };
    statusLabel.setBounds (cx + 501, cy + 152, 197, 18);
    checkButton.setBounds (cx + 501, cy + 170, 130, 26);
    // The update button fits beside the check button: 501 + 130 + 8 = 639, ending at 698, which is
    // 22 px from the card's right edge.
    updateButton.setBounds (cx + 639, cy + 170, 59, 26);
    midiTableBounds = { cx + 22, cy + 240, 676, 220 };
    closeButton.setBounds (cx + 558, cy + 474, 140, 30);
}

void SetupOverlay::paint (juce::Graphics& g)
{
    const auto card = cardBounds.toFloat();

    g.fillAll (veilColour.withAlpha (0.72f));

    g.setColour (palette::accent.withAlpha (0.12f));
    g.fillRoundedRectangle (card.expanded (30.0f), 30.0f);

    g.setColour (palette::panel);
    g.fillRoundedRectangle (card, 3.0f);
    g.setColour (palette::accent);
    g.drawRoundedRectangle (card.reduced (0.5f), 3.0f, 1.0f);

    g.setFont (getRokkittFont (20.0f));
    g.setColour (palette::accentBright);
    drawSpacedText (g, "GLOBAL SETUP & MIDI",
                    { card.getX() + 22.0f, card.getY() + 16.0f, 676.0f, 26.0f }, 2.0f, juce::Justification::left);

    g.setColour (juce::Colour (palette::hairlineArgb).withAlpha (palette::hairlineAlpha));
    g.fillRect (juce::Rectangle<float> (card.getX(), card.getY() + 58.0f, (float) cardWidth, 1.0f));

    drawSectionLabel (g, "Spillover & transitions", spilloverHeaderBounds);
    drawSectionLabel (g, "MIDI input", midiHeaderBounds);
    drawSectionLabel (g, "Updates & version", updatesHeaderBounds);

    g.setFont (getUbuntuFont (11.0f, false));
    g.setColour (palette::textMuted);
    drawRowCaption (g, "Spillover", spilloverToggle);
    drawRowCaption (g, "Attack / fade-in", fadeInSlider);
    drawRowCaption (g, "Tail drain time", tailSlider);
    drawRowCaption (g, "MIDI in channel", midiChannelBox);

    paintMidiTable (g);
}

void SetupOverlay::paintMidiTable (juce::Graphics& g) const
{
    const auto table = midiTableBounds.toFloat();
    g.setColour (palette::lcdBackground);
    g.fillRoundedRectangle (table, 3.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (table.reduced (0.5f), 3.0f, 1.0f);

    // The inner area is 14 px in at the sides and 12 px at top and bottom; the 20-px header and 9
    // rows of 18 px take 182 of its 196 px height.
    auto text = midiTableBounds.reduced (14, 12);

    g.setFont (getUbuntuFont (9.5f, true));
    g.setColour (palette::engineB);
    drawSpacedText (g, "MAROVEL HARDWARE MIDI CC & PC SPECIFICATION", text.removeFromTop (16).toFloat(),
                    1.8f, juce::Justification::left);
    text.removeFromTop (4);

    g.setFont (fontcompat::monospacedFont (10.5f));
    for (const auto& row : midiTableRows)
    {
        auto line = text.removeFromTop (18);
        g.setColour (palette::accentBright);
        // Keys wider than the 80-px column end in an ellipsis instead of running into the
        // description.
        g.drawText (row.key, line.removeFromLeft (80), juce::Justification::centredLeft, true);
        g.setColour (midiDescriptionColour);
        g.drawText (row.description, line, juce::Justification::centredLeft, true);
    }
}
