/*
 * Tests the setup overlay on its own, bound to a bare processor's parameters. It checks the update
 * status line and buttons as notifications arrive, the two-way binding of the spillover, fade-in,
 * tail and MIDI channel controls, closing by clicks, the painted texts and the fit at the smallest
 * editor size. OverlayFixture reaches private controls by type and caption, so the tests rely on
 * the order in which children are added: the first label, toggle and combo box, then sliders 0 and
 * 1. GlyphRecorder turns painted glyphs back into characters, so painted text can be searched.
 */
#include "EditorTestSupport.h"

#include "editor/MarovelLookAndFeel.h"
#include "editor/Palette.h"
#include "editor/SetupOverlay.h"
#include "plugin/PluginProcessor.h"
#include "updater/AppVersion.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using marovel::updater::UpdateInfo;

namespace
{
// The status texts in this file contain accented characters written as UTF-8 literals. Decoding
// them explicitly makes comparisons with the overlay's strings match.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// The overlay at the editor's initial size, drawn in the editor's look, with
// its controls found by type and caption (they are private members).
struct OverlayFixture
{
    MarovelAudioProcessor processor;
    MarovelLookAndFeel lookAndFeel;
    SetupOverlay overlay { processor.parameters };

    OverlayFixture()
    {
        // The overlay is drawn with the editor's look and feel and laid out at the editor's
        // starting size of 1180 x 760.
        overlay.setLookAndFeel (&lookAndFeel);
        overlay.setBounds (0, 0, 1180, 760);
    }

    // Clears the overlay's look-and-feel pointer in the destructor body, which runs before any
    // member is destroyed, so the overlay never refers to a look and feel that is gone.
    ~OverlayFixture() { overlay.setLookAndFeel (nullptr); }

    juce::TextButton& button (const juce::String& caption)
    {
        for (auto* b : editortest::childrenOfType<juce::TextButton> (overlay))
            if (b->getButtonText() == caption)
                return *b;
        // The exception escapes the test body, and gtest reports it as a failure that names the
        // missing caption.
        throw std::runtime_error ("no button " + caption.toStdString());
    }

    juce::Label& statusLabel() { return *editortest::childrenOfType<juce::Label> (overlay).getFirst(); }
    juce::ToggleButton& spilloverToggle() { return *editortest::childrenOfType<juce::ToggleButton> (overlay).getFirst(); }
    // Index 0 is the fade-in slider and index 1 the tail slider, by the order the overlay adds
    // them.
    juce::Slider& fadeInSlider() { return *editortest::childrenOfType<juce::Slider> (overlay)[0]; }
    juce::Slider& tailSlider() { return *editortest::childrenOfType<juce::Slider> (overlay)[1]; }
    juce::ComboBox& midiChannelBox() { return *editortest::childrenOfType<juce::ComboBox> (overlay).getFirst(); }

    // Reads the value in the parameter's own units, not the normalised 0 to 1 range.
    float realValue (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    void setRealValue (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // setValueNotifyingHost takes a normalised value, so the real value is converted first.
        // The notification is what lets the overlay's controls follow the change.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};

// The current version is fixed at 1.0.0, which the status line shows before any check. An empty
// error string means no error message.
UpdateInfo checkResult (bool available, const char* latest, const char* error)
{
    UpdateInfo info;
    info.currentVersion = "1.0.0";
    info.latestVersion = latest;
    info.updateAvailable = available;
    info.errorMessage = utf8 (error);
    return info;
}

// Records every glyph drawn, as characters, so painted texts can be checked
// for content. Whitespace is never drawn as a glyph, so it is absent here.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    // Records the character and then draws as usual, so the image comes out the same as an
    // ordinary paint.
    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        drawn << characterFor (getFont(), glyphNumber);
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    juce::String drawn;

private:
    // Maps a typeface and glyph number to its character. An entry with glyph -1 marks a typeface
    // whose table has already been built.
    std::map<std::pair<juce::Typeface*, int>, juce::juce_wchar> characters;

    juce::juce_wchar characterFor (const juce::Font& font, int glyphNumber)
    {
        auto* typeface = font.getTypefacePtr().get();
        // The table for each typeface is built once, on its first glyph, and is keyed by the -1
        // entry.
        if (characters.empty() || characters.count ({ typeface, -1 }) == 0)
        {
            characters[{ typeface, -1 }] = 0;
            // The alphabet covers the characters the overlay's texts use. A glyph not found here
            // is recorded as '?', which makes an unexpected character show up in a failing check.
            const auto alphabet = utf8 ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                        ".,:;!?/&|()=+-_%'\"[]*#<>çõãáéêíóú\xc2\xb7");
            for (auto c : alphabet)
            {
                juce::Array<int> glyphs;
                juce::Array<float> offsets;
                font.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
                if (! glyphs.isEmpty())
                    characters[{ typeface, glyphs.getFirst() }] = c;
            }
        }

        const auto found = characters.find ({ typeface, glyphNumber });
        return found != characters.end() ? found->second : (juce::juce_wchar) '?';
    }
};

// The recorder never sees whitespace, so expected texts drop their spaces too: "MIDI INPUT"
// becomes "MIDIINPUT".
juce::String withoutSpaces (const juce::String& text) { return text.removeCharacters (" "); }
} // namespace

//==============================================================================
TEST (EditorSetupOverlay, UpdateNotificationsDriveStatusLineAndButtons)
{
    OverlayFixture f;
    auto& check = f.button ("Check for updates");
    auto& update = f.button ("Atualizar agora");

    struct Step
    {
        const char* what;
        std::function<void (SetupOverlay&)> notify;
        const char* status;
        bool checkEnabled, updateVisible, updateEnabled;
    };

    // The steps run in order on one overlay, so each builds on the state before it. Progress 0.999
    // shows 99%, so the value is truncated, and 1.25 shows 125%, so it is not clamped. The check
    // button is disabled only while a check runs. The update button stays visible until a check
    // finishes without a newer version.
    const Step steps[] = {
        { "before any notification", [] (SetupOverlay&) {}, "Marovel Reverb v1.0.0", true, false, true },
        { "check started", [] (SetupOverlay& o) { o.updateCheckStarted(); },
          "Verificando atualizações...", false, false, true },
        { "newer version found", [] (SetupOverlay& o) { o.updateCheckFinished (checkResult (true, "1.2.0", "")); },
          "Nova versão 1.2.0 disponível!", true, true, true },
        { "progress truncates", [] (SetupOverlay& o) { o.downloadProgressChanged (0.999f); },
          "Baixando: 99%", true, true, true },
        { "progress beyond the announced size", [] (SetupOverlay& o) { o.downloadProgressChanged (1.25f); },
          "Baixando: 125%", true, true, true },
        { "download failed without a message", [] (SetupOverlay& o) { o.downloadFinished (false, {}); },
          "Falha no download.", true, true, true },
        { "download failed with a message", [] (SetupOverlay& o) { o.downloadFinished (false, "Erro HTTP 404"); },
          "Erro HTTP 404", true, true, true },
        { "download succeeded", [] (SetupOverlay& o) { o.downloadFinished (true, {}); },
          "Instalador iniciado! Feche a DAW para concluir.", true, true, true },
        { "second check started", [] (SetupOverlay& o) { o.updateCheckStarted(); },
          "Verificando atualizações...", false, true, true },
        { "check failed", [] (SetupOverlay& o) { o.updateCheckFinished (checkResult (false, "", "Sem conexão com o servidor")); },
          "Sem conexão com o servidor", true, false, true },
        { "up to date", [] (SetupOverlay& o) { o.updateCheckFinished (checkResult (false, "1.0.0", "")); },
          "Versão mais recente instalada.", true, false, true },
    };

    for (const auto& step : steps)
    {
        step.notify (f.overlay);
        EXPECT_EQ (f.statusLabel().getText(), utf8 (step.status)) << step.what;
        EXPECT_EQ (check.isEnabled(), step.checkEnabled) << step.what;
        EXPECT_EQ (update.isVisible(), step.updateVisible) << step.what;
        EXPECT_EQ (update.isEnabled(), step.updateEnabled) << step.what;
    }
}

TEST (EditorSetupOverlay, RefusedDownloadClickLeavesTheButtonUsable)
{
    OverlayFixture f;
    auto& update = f.button ("Atualizar agora");

    // The overlay was told of a newer version, but the process-wide checker
    // knows of none (no check ran here), so it refuses the download.
    f.overlay.updateCheckFinished (checkResult (true, "1.2.0", ""));
    ASSERT_TRUE (update.isVisible());
    auto& checker = marovel::updater::MarovelUpdateChecker::getInstance();
    ASSERT_FALSE (checker.isThreadRunning());
    ASSERT_FALSE (checker.getUpdateInfo().updateAvailable);

    // Calls the click handler directly, without any mouse event.
    update.onClick();

    EXPECT_FALSE (checker.isThreadRunning());
    EXPECT_TRUE (update.isEnabled());
    EXPECT_TRUE (update.isVisible());
}

TEST (EditorSetupOverlay, ControlsFollowTheirParametersBothWays)
{
    OverlayFixture f;

    struct Binding
    {
        const char* id;
        std::function<float()> readControl;
        std::function<void (float)> operateControl;
        float fromParameter, fromControl;
    };

    // Each row sets a parameter value and then a different control value, so both directions are
    // seen to change something. For midi_channel, ComboBox ids must not be 0, so the id is the
    // value plus 1: parameter 5 shows id 6, and id 17 sets parameter 16.
    const Binding bindings[] = {
        { "spillover",
          [&] { return f.spilloverToggle().getToggleState() ? 1.0f : 0.0f; },
          [&] (float v) { f.spilloverToggle().setToggleState (v > 0.5f, juce::sendNotificationSync); },
          0.0f, 1.0f },
        { "spill_fade_in",
          [&] { return (float) f.fadeInSlider().getValue(); },
          [&] (float v) { f.fadeInSlider().setValue (v, juce::sendNotificationSync); },
          250.0f, 640.0f },
        { "spill_tail_ms",
          [&] { return (float) f.tailSlider().getValue(); },
          [&] (float v) { f.tailSlider().setValue (v, juce::sendNotificationSync); },
          4000.0f, 1230.0f },
        { "midi_channel",
          [&] { return (float) (f.midiChannelBox().getSelectedId() - 1); },
          [&] (float v) { f.midiChannelBox().setSelectedId ((int) v + 1, juce::sendNotificationSync); },
          5.0f, 16.0f },
    };

    for (const auto& b : bindings)
    {
        f.setRealValue (b.id, b.fromParameter);
        EXPECT_FLOAT_EQ (b.readControl(), b.fromParameter) << b.id << ": parameter to control";

        b.operateControl (b.fromControl);
        EXPECT_FLOAT_EQ (f.realValue (b.id), b.fromControl) << b.id << ": control to parameter";
    }

    // The last binding left the channel at 16, so the box reads "Channel 16".
    EXPECT_EQ (f.midiChannelBox().getText(), "Channel 16");
}

TEST (EditorSetupOverlay, SpilloverSwitchCaptionAndTailSliderFollowTheParameter)
{
    OverlayFixture f;

    // The third row returns to 0, showing that the caption and the tail slider switch back after
    // being on.
    const struct { float spillover; const char* caption; bool tailEnabled; } cases[] = {
        { 0.0f, "Disabled", false },
        { 1.0f, "Enabled", true },
        { 0.0f, "Disabled", false },
    };

    for (const auto& c : cases)
    {
        f.setRealValue ("spillover", c.spillover);  // as from the centre panel, a preset or MIDI
        EXPECT_EQ (f.spilloverToggle().getButtonText(), c.caption);
        EXPECT_EQ (f.tailSlider().isEnabled(), c.tailEnabled);
        EXPECT_TRUE (f.fadeInSlider().isEnabled());
    }
}

TEST (EditorSetupOverlay, RestoredSpilloverOffShowsAtConstruction)
{
    MarovelAudioProcessor processor;
    auto* spillover = processor.parameters.getParameter ("spillover");
    // Normalised 0 is set before the overlay exists, so the overlay must read its initial state
    // when it is constructed rather than wait for a change.
    spillover->setValueNotifyingHost (0.0f);

    SetupOverlay overlay (processor.parameters);
    auto* toggle = editortest::childrenOfType<juce::ToggleButton> (overlay).getFirst();
    EXPECT_EQ (toggle->getButtonText(), "Disabled");
    EXPECT_FALSE (editortest::childrenOfType<juce::Slider> (overlay)[1]->isEnabled());
}

TEST (EditorSetupOverlay, ClicksOnTheVeilCloseAndOnTheCardDoNot)
{
    OverlayFixture f;

    // The card is 720 x 520, centred: (230, 120) to (950, 640).
    const struct { int x, y; bool staysVisible; } cases[] = {
        { 600, 400, true },    // card background
        { 230, 120, true },    // card's top-left pixel
        { 949, 639, true },    // card's bottom-right pixel
        { 950, 400, false },   // just right of the card
        { 600, 119, false },   // just above it
        { 10, 10, false },
    };

    for (const auto& c : cases)
    {
        // Shown again for each case, since the case before may have hidden it.
        f.overlay.setVisible (true);
        // A left-button press at the point, with the overlay as both event and originating
        // component, so the position is in the overlay's own coordinates.
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { (float) c.x, (float) c.y },
                                      juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &f.overlay, &f.overlay, juce::Time::getCurrentTime(),
                                      { (float) c.x, (float) c.y }, juce::Time::getCurrentTime(), 1, false);
        // mouseDown is called directly, so only the overlay's own handling decides whether it
        // hides.
        f.overlay.mouseDown (press);
        EXPECT_EQ (f.overlay.isVisible(), c.staysVisible) << c.x << ", " << c.y;
    }

    f.overlay.setVisible (true);
    f.button ("Close setup").onClick();
    EXPECT_FALSE (f.overlay.isVisible());
}

TEST (EditorSetupOverlay, PaintsTitleCaptionsAndTheMidiTable)
{
    OverlayFixture f;

    // A cleared ARGB image of the overlay's size to paint into.
    juce::Image image (juce::Image::ARGB, f.overlay.getWidth(), f.overlay.getHeight(), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        // paintEntireComponent also paints the children, so button and label captions are recorded
        // along with the overlay's own drawing.
        f.overlay.paintEntireComponent (g, true);
    }

    const auto drawn = recorder.drawn;
    // Cells painted side by side run together once spaces are dropped, as in "PC 0..11Recall".
    // Button captions are expected in capitals.
    const char* expectedTexts[] = {
        "GLOBAL SETUP & MIDI",
        "SPILLOVER & TRANSITIONS", "MIDI INPUT", "UPDATES & VERSION",
        "Spillover", "Attack / fade-in", "Tail drain time", "MIDI in channel",
        "ENABLED", "CHECK FOR UPDATES", "CLOSE SETUP", "Omni (All Channels)",
        "Marovel Reverb v1.0.0",
        "MAROVEL HARDWARE MIDI CC & PC SPECIFICATION",
        "PC 0..11Recall factory presets 01..12  |  PC 12..127: user presets",
        "CC 102Rev A bypass/on (0..63 = mute, 64..127 = on)",
        "CC 103Rev B bypass/on (0..63 = mute, 64..127 = on)",
        "CC 104Master bypass (0..63 = active, 64..127 = bypass)",
        "CC 105Routing mode (0..63 = parallel, 64..127 = series)",
        "CC 106Spillover mode (0..63 = off, 64..127 = on)",
        "CC 7Master output volume (0..127)",
        "CC 14..18Rev A decay / pot1 / pot2 / wet / dry",
        "CC 19..23Rev B decay / pot1 / pot2 / wet / dry",
    };

    for (auto* text : expectedTexts)
        EXPECT_TRUE (drawn.contains (withoutSpaces (text))) << text;

    // Hidden until a check finds a newer version.
    EXPECT_FALSE (drawn.contains ("ATUALIZAR"));
}

TEST (EditorSetupOverlay, SmallestEditorSizeHoldsTheWholeCard)
{
    OverlayFixture f;
    f.overlay.updateCheckFinished (checkResult (true, "1.2.0", ""));  // the update button shows too
    // The smallest editor size. Centring the 720 x 520 card gives (944 − 720) / 2 = 112 and (608 −
    // 520) / 2 = 44.
    f.overlay.setBounds (0, 0, 944, 608);

    // The 720 x 520 card, centred.
    const juce::Rectangle<int> card (112, 44, 720, 520);
    for (auto* child : f.overlay.getChildren())
        if (child->isVisible())
            EXPECT_TRUE (card.contains (child->getBounds()))
                << child->getName() << " at " << child->getBounds().toString() << " leaves the card";

    // Its outline is drawn on all four sides, inside the overlay.
    const auto image = editortest::over (editortest::snapshot (f.overlay), palette::background);
    // getRight and getBottom lie one past the last pixel, so the right and bottom checks use the
    // value minus 1 to land on the outline itself.
    const struct { const char* side; int x, y; } outline[] = {
        { "left", card.getX(), card.getCentreY() },
        { "right", card.getRight() - 1, card.getCentreY() },
        { "top", card.getCentreX(), card.getY() },
        { "bottom", card.getCentreX(), card.getBottom() - 1 },
    };
    for (const auto& o : outline)
        EXPECT_TRUE (editortest::isNear (image.getPixelAt (o.x, o.y), palette::accent, 24))
            << o.side << " edge: " << editortest::describe (image.getPixelAt (o.x, o.y));
}
