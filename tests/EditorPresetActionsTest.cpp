/*
 * Tests how the editor's preset actions change the processor's parameters, the edited mark and the
 * files on disk: factory picks, arrow stepping, save, save as, export, import and the file
 * dialogs. Each test builds a PresetFixture, which puts the user presets folder under a temporary
 * home and collects write-failure reports in a vector instead of showing them. Expected parameter
 * states come from asApplied, which runs a preset through a fresh processor so that snapping
 * matches what the editor produces. Written files are read back with loaded. Every check of the
 * mark goes through edited(), which also asserts that its three displays agree.
 */
#include "EditorWindowTestSupport.h"
#include "PresetTestSupport.h"

#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
// Converts to std::string so gtest prints values readably and so reported paths can be kept and
// compared in a std::vector<std::string>.
std::string str (const juce::String& s) { return s.toStdString(); }

// The editor with its presets folder under a temporary home; failed writes
// are recorded (by full path) instead of shown.
struct PresetFixture
{
    // Declared first because members initialise in declaration order: the temporary home must
    // exist before the editor is built and before getUserPresetsFolder runs for the presets
    // member.
    ScopedTemporaryHome home;
    editortest::EditorFixture f;
    // Both references point into f.editor, so they stay valid only as long as f does.
    MarovelEditor& editor = *f.editor;
    CenterPanel& centre = f.editor->centerPanel;
    juce::File presets = getUserPresetsFolder();
    std::vector<std::string> reported;

    PresetFixture()
    {
        // Each failed write appends its target's full path, so a test can require exactly one
        // report naming exactly one file.
        editor.reportWriteFailure = [this] (const juce::File& target) { reported.push_back (str (target.getFullPathName())); };
    }

    // The edited mark, checked to agree everywhere it shows.
    bool edited()
    {
        // The save button's toggle must mirror the LCD state's edited flag.
        EXPECT_EQ (centre.lcdState.edited, centre.saveButton.getToggleState());
        // The LCD component keeps its own copy of the state, and that copy must also agree.
        EXPECT_EQ (centre.lcd.state.edited, centre.lcdState.edited);
        return centre.lcdState.edited;
    }

    void markEdited()
    {
        // Flips between 0 and 1 so the value always changes, whatever it held before: 0 becomes 1,
        // and 3 or 0.4 become 0. An algorithm change is one of the parameters that marks an edit.
        f.setRealValue ("a_algo", f.realValue ("a_algo") > 0.5f ? 0.0f : 1.0f);
        ASSERT_TRUE (edited());
    }

    void clearMark()
    {
        // Loading a factory preset clears the mark and gives a known starting point. It also
        // overwrites every parameter with preset 1.
        editor.loadFactoryPreset (1);
        ASSERT_FALSE (edited());
    }

    // Snapshots the live parameters under the given name, so they can be compared with an expected
    // preset through expectSamePreset.
    Preset current (const juce::String& name) { return Preset::fromParameters (name, f.processor); }
};

// Factory ids run from 1, as the combo box ids do, so id 1 reads index 0 and id 12 reads index 11.
const Preset& factory (int id) { return getFactoryPresets()[(size_t) (id - 1)]; }

// The preset as the parameters hold it once applied: values snapped to each
// parameter's step, and the tail that no parameter keeps at its default.
Preset asApplied (const Preset& preset)
{
    // A fresh processor, so nothing from the fixture's current parameters leaks into the expected
    // values.
    MarovelAudioProcessor processor;
    Preset::applyToParameters (preset, processor);
    return Preset::fromParameters (preset.name, processor);
}

Preset loaded (const juce::File& file)
{
    Preset preset;
    // The failure message names the file. When the load fails, the default-constructed preset is
    // still returned for the comparison that follows.
    EXPECT_TRUE (Preset::loadFromFile (file, preset)) << str (file.getFullPathName());
    return preset;
}
} // namespace

//==============================================================================
TEST (EditorPresetActions, FactoryPickSetsTheParametersAndClearsTheMark)
{
    PresetFixture p;
    // Twelve presets, so ids 1 to 12 exist and the wrap-around cases in the arrow test hold.
    ASSERT_EQ (getFactoryPresets().size(), 12u);
    EXPECT_FALSE (p.edited());
    // A fresh editor starts on factory preset 1.
    EXPECT_EQ (p.centre.lcd.state.presetNumber, "P01");

    // The ids come out of order and end back on 1, so every pick moves to a different entry than
    // the one before.
    for (const int id : { 3, 12, 7, 1 })
    {
        SCOPED_TRACE (id);
        // Set before each pick, so the test proves that the pick itself clears the mark.
        p.markEdited();
        // sendNotificationSync runs the editor's selection handler at once, so the checks below
        // see the applied preset.
        p.centre.presetBox.setSelectedId (id, juce::sendNotificationSync);

        const auto& expected = factory (id);
        expectSamePreset (asApplied (expected), p.current (expected.name));
        EXPECT_FALSE (p.edited());
        // For example, id 7 shows "P07" and id 12 shows "P12".
        EXPECT_EQ (p.centre.lcd.state.presetNumber, "P" + juce::String (id).paddedLeft ('0', 2));
        EXPECT_EQ (p.centre.lcd.state.presetName, expected.name);
        EXPECT_EQ (p.centre.lcd.state.algoA, algorithmNames[expected.engineA.algo]);
        EXPECT_EQ (p.centre.lcd.state.algoB, algorithmNames[expected.engineB.algo]);
        EXPECT_EQ (p.centre.lcd.state.engineAOn, expected.engineA.enabled);
        EXPECT_EQ (p.centre.lcd.state.octaveBOn, expected.engineB.octave.enabled);
    }
}

TEST (EditorPresetActions, ArrowsStepRoundTheListAndApplyWhereTheyLand)
{
    PresetFixture p;
    struct Step
    {
        int from;
        bool next;
        int to;
    };
    // Stepping wraps: next from 12 lands on 1 and previous from 1 lands on 12. With no entry
    // selected (id 0), next lands on 1 and previous on 11.
    const Step steps[] = { { 12, true, 1 }, { 1, false, 12 }, { 0, true, 1 }, { 0, false, 11 }, { 5, true, 6 } };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.from) + (s.next ? " next" : " previous"));
        // dontSendNotification places the starting entry without applying it, so only the arrow
        // click can change the parameters.
        p.centre.presetBox.setSelectedId (s.from, juce::dontSendNotification);
        p.markEdited();
        p.centre.buttonClicked (s.next ? &p.centre.nextButton : &p.centre.prevButton);
        // Runs anything the click posted to the message queue before the checks read the results.
        marovel::testing::dispatchPendingMessages();

        EXPECT_EQ (p.centre.presetBox.getSelectedId(), s.to);
        expectSamePreset (asApplied (factory (s.to)), p.current (factory (s.to).name));
        EXPECT_FALSE (p.edited());
    }
}

TEST (EditorPresetActions, OnlyEngineSwitchesAndAlgorithmsMarkAnEdit)
{
    PresetFixture p;
    struct Change
    {
        const char* id;
        float value;
        bool marks;
    };
    // The first eight rows are controls that must leave the mark alone. The last four (algorithm,
    // engine enable and both octave enables) must set it.
    const Change changes[] = {
        { "a_decay", 0.9f, false },      { "b_pot1", 0.1f, false },     { "a_oct_mode", 2.0f, false },
        { "routing", 1.0f, false },      { "spillover", 0.0f, false },  { "master_bypass", 1.0f, false },
        { "master_level", 0.5f, false }, { "b_oct_level", 0.2f, false },
        { "a_algo", 5.0f, true },        { "b_enable", 0.0f, true },    { "a_oct_enable", 1.0f, true },
        { "b_oct_enable", 1.0f, true },
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.id);
        // Reloading preset 1 for each row gives every change an unedited, known starting point.
        p.editor.loadFactoryPreset (1);
        ASSERT_FALSE (p.edited());
        // Every value differs from the one the preset left.
        const float value = p.f.realValue (c.id) == c.value ? 1.0f - c.value : c.value;
        p.f.setRealValue (c.id, value);
        EXPECT_EQ (p.edited(), c.marks);
    }
}

TEST (EditorPresetActions, DisplayAndMasterCaptionFollowTheGlobalSwitches)
{
    PresetFixture p;
    // on = true sets series routing (routing 1), spillover off (0) and master bypass on (1). on =
    // false sets the reverse. Each display is expected to follow or invert on.
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on);
        p.f.setRealValue ("routing", on ? 1.0f : 0.0f);
        p.f.setRealValue ("spillover", on ? 0.0f : 1.0f);
        p.f.setRealValue ("master_bypass", on ? 1.0f : 0.0f);
        EXPECT_EQ (p.centre.lcd.state.parallelRouting, ! on);
        EXPECT_EQ (p.centre.parallelButton.getToggleState(), ! on);
        EXPECT_EQ (p.centre.seriesButton.getToggleState(), on);
        EXPECT_EQ (p.centre.lcd.state.spilloverOn, ! on);
        EXPECT_EQ (p.centre.lcd.state.masterBypassed, on);
        // The caption's leading spaces are part of the text and are compared exactly.
        EXPECT_EQ (p.centre.masterButton.getButtonText(), on ? "      Master bypass" : "      Master active");
    }

    // Clicking the unlit routing button sets the parameter, after which both follow.
    p.centre.seriesButton.setToggleState (true, juce::sendNotificationSync);
    // After the loop, on was false, so routing is 0 and the series button was unlit before the
    // toggle. Dispatching lets any queued parameter update finish.
    marovel::testing::dispatchPendingMessages();
    EXPECT_EQ (p.f.realValue ("routing"), 1.0f);
    EXPECT_FALSE (p.centre.parallelButton.getToggleState());
    EXPECT_FALSE (p.centre.lcd.state.parallelRouting);
}

TEST (EditorPresetActions, SaveWritesTheSelectedEntryIntoThePresetsFolder)
{
    PresetFixture p;
    // Save writes "<entry name>.marovel". Entry 3 uses its factory entry text, and with no entry
    // selected (id 0) the test expects the name "Preset 0".
    const std::pair<int, const char*> cases[] = { { 3, "03 - Infinite Space Freeze" }, { 0, "Preset 0" } };

    for (const auto& [id, name] : cases)
    {
        SCOPED_TRACE (name);
        const auto file = p.presets.getChildFile (juce::String (name) + ".marovel");
        // An earlier file sits at the target, so reading back the new preset instead of this text
        // proves that save overwrites it.
        ASSERT_TRUE (file.replaceWithText ("an earlier file"));

        p.centre.presetBox.setSelectedId (id, juce::dontSendNotification);
        p.markEdited();
        // The checks follow at once without dispatching messages, so the test expects the save to
        // be written synchronously.
        p.centre.buttonClicked (&p.centre.saveButton);

        expectSamePreset (p.current (name), loaded (file));
        EXPECT_FALSE (p.edited());
    }
    // Neither save may report a failure.
    EXPECT_TRUE (p.reported.empty());
}

TEST (EditorPresetActions, SaveAsAndExportWriteTheFileWithThePresetExtension)
{
    PresetFixture p;
    // Dialog results are given by calling completeSaveAs and completeExport directly with files in
    // this folder, outside the presets folder.
    const auto folder = p.home.folder.getChildFile ("picked");
    ASSERT_TRUE (folder.createDirectory());

    enum class Answer { notAsked, yes, no };
    struct FileCase
    {
        const char* what;
        const char* picked;
        const char* existing;      // a file already there, or null
        const char* written;       // the file that ends up holding the preset, or null
        const char* presetName;
        Answer answer;
    };
    // A picked name without the preset extension has it swapped in ("Hall.txt" becomes
    // "Hall.marovel"). The replace question comes only when that changed name already exists. A
    // picked .marovel file that exists is replaced without asking.
    const FileCase cases[] = {
        { "other extension", "Hall.txt", nullptr, "Hall.marovel", "Hall", Answer::notAsked },
        { "no extension", "Plain", nullptr, "Plain.marovel", "Plain", Answer::notAsked },
        { "picked file replaced", "Mine.marovel", "Mine.marovel", "Mine.marovel", "Mine", Answer::notAsked },
        { "other file kept", "Room.txt", "Room.marovel", nullptr, nullptr, Answer::no },
        { "other file replaced", "Cave.txt", "Cave.marovel", "Cave.marovel", "Cave", Answer::yes },
    };

    for (const bool exporting : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (exporting ? "export, " : "save as, ") + c.what);
            // The folder is cleared for each case, so the file count at the end covers only this
            // case's output.
            folder.deleteRecursively();
            folder.createDirectory();
            const juce::String earlier = "an earlier file";
            if (c.existing != nullptr)
                ASSERT_TRUE (folder.getChildFile (c.existing).replaceWithText (earlier));

            std::optional<juce::File> asked;
            // Records which file was asked about. It calls replace only for Answer::yes; for
            // Answer::no the callback is dropped and nothing is written.
            p.editor.confirmReplace = [&] (const juce::File& existing, std::function<void()> replace)
            {
                asked = existing;
                if (c.answer == Answer::yes)
                    replace();
            };

            p.markEdited();
            const auto picked = folder.getChildFile (c.picked);
            if (exporting)
                p.editor.completeExport (picked);
            else
                p.editor.completeSaveAs (picked);

            // The question is expected only in the two "other file" cases, where the extension
            // swap lands on an existing file.
            EXPECT_EQ (asked.has_value(), c.answer != Answer::notAsked);
            if (asked.has_value())
                EXPECT_EQ (*asked, folder.getChildFile (c.existing));

            if (c.written != nullptr)
                expectSamePreset (p.current (c.presetName), loaded (folder.getChildFile (c.written)));
            else
                EXPECT_EQ (folder.getChildFile (c.existing).loadFileAsString(), earlier);
            // Neither action ever writes a file under the picked .txt name.
            EXPECT_FALSE (picked.withFileExtension ("txt").existsAsFile());

            // "Save as..." clears the mark once it writes; "Export" never touches it.
            EXPECT_EQ (p.edited(), exporting || c.written == nullptr);
            // Written, or not attempted: nothing to report.
            EXPECT_TRUE (p.reported.empty());
            // One file if something was written or an earlier file was there, otherwise none. For
            // example, "other file kept" leaves only the earlier Room.marovel, so the count is 1.
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"),
                       (c.written != nullptr || c.existing != nullptr) ? 1 : 0);
        }

    // A cancelled dialog changes nothing.
    p.markEdited();
    // An empty File is what a cancelled chooser gives back, so both calls must leave the mark and
    // the reports untouched.
    p.editor.completeSaveAs ({});
    p.editor.completeExport ({});
    EXPECT_TRUE (p.edited());
    EXPECT_TRUE (p.reported.empty());
}

TEST (EditorPresetActions, FailedWriteKeepsTheFileAndTheMarkAndIsReported)
{
    PresetFixture p;
    std::optional<std::string> asked;
    // Always answers yes, so writes that go through the replace question still reach the write
    // that fails.
    p.editor.confirmReplace = [&] (const juce::File& existing, std::function<void()> replace)
    {
        asked = str (existing.getFullPathName());
        replace();
    };

    // Each builder returns a closure, so a table row holds its action to run later. The id and the
    // picked name are captured by value.
    auto save = [&] (int id)
    {
        return [&p, id]
        {
            p.centre.presetBox.setSelectedId (id, juce::dontSendNotification);
            p.centre.buttonClicked (&p.centre.saveButton);
        };
    };
    auto saveAs = [&] (const char* picked) { return [&p, picked] { p.editor.completeSaveAs (p.presets.getChildFile (picked)); }; };
    auto exportTo = [&] (const char* picked) { return [&p, picked] { p.editor.completeExport (p.presets.getChildFile (picked)); }; };

    // A folder standing at the target's name stops the write even for root;
    // otherwise an earlier file is there and the disk is full.
    enum class Blocker { folder, fullDisk };
    struct FailedWrite
    {
        const char* what;
        std::function<void()> write;
        const char* target;
        Blocker blocker;
        bool asks;   // reached through the replace question
    };
    // Save never asks. Save as and export ask only when the extension swap leads to a different,
    // already existing name, as with Cave.txt or Kept.txt. An existing file under the picked
    // .marovel name is written directly.
    const FailedWrite writes[] = {
        { "save, folder in the way", save (3), "03 - Infinite Space Freeze.marovel", Blocker::folder, false },
        { "save, full disk", save (0), "Preset 0.marovel", Blocker::fullDisk, false },
        { "save as, folder at the picked name", saveAs ("Hall.marovel"), "Hall.marovel", Blocker::folder, false },
        { "save as, folder under another name", saveAs ("Cave.txt"), "Cave.marovel", Blocker::folder, true },
        { "save as, full disk under another name", saveAs ("Kept.txt"), "Kept.marovel", Blocker::fullDisk, true },
        { "export, folder at the picked name", exportTo ("Hall.marovel"), "Hall.marovel", Blocker::folder, false },
        { "export, folder under another name", exportTo ("Cave.txt"), "Cave.marovel", Blocker::folder, true },
        { "export, full disk over the picked file", exportTo ("Kept.marovel"), "Kept.marovel", Blocker::fullDisk, false },
    };
    const juce::String earlier = "an earlier file";

    for (const bool editedBefore : { true, false })
        for (const auto& w : writes)
        {
            SCOPED_TRACE (juce::String (w.what) + (editedBefore ? ", edited" : ", not edited"));
            // A fresh presets folder for each row, so the one entry that must remain at the end is
            // the blocker alone.
            ASSERT_TRUE (p.presets.deleteRecursively() && p.presets.createDirectory());
            const auto target = p.presets.getChildFile (w.target);
            if (w.blocker == Blocker::folder)
                ASSERT_TRUE (target.createDirectory());
            else
                ASSERT_TRUE (target.replaceWithText (earlier));

            // Both starting states are run, to show that a failed write leaves the mark exactly as
            // it found it.
            if (editedBefore)
                p.markEdited();
            else
                p.clearMark();
            asked.reset();
            p.reported.clear();

            {
                // The limit exists only inside this block, so it is lifted before the checks read
                // the target back.
                std::optional<ScopedFileSizeLimit> limit;
                if (w.blocker == Blocker::fullDisk)
                    limit.emplace (16);
                w.write();
            }

            EXPECT_EQ (p.edited(), editedBefore);
            const auto path = str (target.getFullPathName());
            // Exactly one report, naming the swapped target rather than the picked name; for
            // example, saveAs ("Cave.txt") reports Cave.marovel.
            EXPECT_EQ (p.reported, std::vector<std::string> { path });
            EXPECT_EQ (asked, w.asks ? std::optional<std::string> (path) : std::nullopt);

            if (w.blocker == Blocker::folder)
                EXPECT_TRUE (target.isDirectory());
            else
                EXPECT_EQ (target.loadFileAsString(), earlier);
            // Nothing else is left behind, not even a hidden temporary file.
            EXPECT_EQ (p.presets.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
        }
}

TEST (EditorPresetActions, ImportAppliesAReadableFileAndKeepsTheSelectedEntry)
{
    PresetFixture p;
    // A factory preset under a new name, so it differs from entry 2. Taking both snapshots as
    // "Imported" means expectSamePreset compares only the values.
    auto imported = factory (9);
    imported.name = "Imported";
    const auto good = p.home.folder.getChildFile ("good.marovel");
    ASSERT_TRUE (Preset::saveToFile (imported, good));
    const auto broken = p.home.folder.getChildFile ("broken.marovel");
    ASSERT_TRUE (broken.replaceWithText ("{ not json"));

    // A missing file, unparseable text and a directory must each be refused. Only the saved preset
    // applies.
    const std::pair<juce::File, bool> cases[] = {
        { p.home.folder.getChildFile ("missing.marovel"), false },
        { broken, false },
        { p.home.folder, false },
        { good, true },
    };

    // Selecting entry 2 with notification applies it. The import must leave the selection, number
    // and name on entry 2 even when it applies a different preset.
    p.centre.presetBox.setSelectedId (2, juce::sendNotificationSync);
    for (const auto& [file, applies] : cases)
    {
        SCOPED_TRACE (str (file.getFileName()));
        p.markEdited();
        const auto before = p.current ("Imported");
        p.editor.completeImport (file);

        expectSamePreset (applies ? asApplied (imported) : before, p.current ("Imported"));
        // A successful import clears the mark; a refused one leaves it set.
        EXPECT_EQ (p.edited(), ! applies);
        EXPECT_EQ (p.centre.lcd.state.presetNumber, "P02");
        EXPECT_EQ (p.centre.lcd.state.presetName, factory (2).name);
    }
}

namespace
{
// Searches depth first through all descendants and returns the first file browser, or null if
// there is none.
juce::FileBrowserComponent* findFileBrowser (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (child))
            return browser;
        if (auto* browser = findFileBrowser (*child))
            return browser;
    }
    return nullptr;
}
} // namespace

// Each dialog opens on a folder that exists, with no file name filled in. Export
// starts on the desktop, or in the home folder where there is no desktop folder.
TEST (EditorPresetActions, DialogsOpenOnTheirFolderWithNoNameFilledIn)
{
    // A native dialog runs outside this process, so there would be no modal component to inspect.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "zenity or kdialog would show the dialog in a process of its own, out of the test's reach";

    enum class Action { saveAs, import, exportPreset };
    struct DialogCase
    {
        const char* what;
        Action action;
        bool hasDesktop;
        const char* folder;  // under the home folder; empty: the home folder itself
    };
    const DialogCase cases[] = {
        { "save as", Action::saveAs, true, ".config/Brivo Diderez/Marovel/Presets" },
        { "import", Action::import, true, ".config/Brivo Diderez/Marovel/Presets" },
        { "export with a desktop folder", Action::exportPreset, true, "Desktop" },
        { "export without a desktop folder", Action::exportPreset, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new fixture for each case, so each dialog gets its own temporary home and its own
        // desktop folder or lack of one.
        PresetFixture p;
        if (c.hasDesktop)
            ASSERT_TRUE (p.home.folder.getChildFile ("Desktop").createDirectory());

        switch (c.action)
        {
            case Action::saveAs: p.editor.savePresetAs(); break;
            case Action::import: p.editor.importPreset(); break;
            case Action::exportPreset: p.editor.exportPreset(); break;
        }

        // Without a platform dialog, the chooser shows itself as a modal component in this
        // process, and the browser can be found inside it.
        auto* dialog = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (dialog, nullptr) << "no dialog is shown";
        auto* browser = findFileBrowser (*dialog);
        ASSERT_NE (browser, nullptr);
        const auto expected = p.home.folder.getChildFile (c.folder);
        EXPECT_EQ (browser->getRoot(), expected) << str (browser->getRoot().getFullPathName());
        // The file the dialog would give back is the folder itself while no name is filled in.
        EXPECT_EQ (browser->getSelectedFile (0), expected) << str (browser->getSelectedFile (0).getFullPathName());

        // Destroying the chooser closes its dialog. Dispatching lets the teardown finish, so the
        // check can require that no modal component remains.
        p.editor.fileChooser.reset();
        marovel::testing::dispatchPendingMessages();
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}
