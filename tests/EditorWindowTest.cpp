/*
 * Tests the editor window: the layout and scaling at every allowed size, the exact bounds of the
 * panel controls, the setup overlay and the resize corner, the size constraints, and the footer
 * rate text. A local HTTP server stands behind the update checker so the tests can follow how each
 * editor starts a check and how its setup caption follows the result, including after the editor
 * is destroyed. Snapshots are written as PNGs for a person to look at.
 */
#include "EditorWindowTestSupport.h"

#include "editor/Palette.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;
using marovel::testing::pumpMessagesUntil;

namespace
{
using Rect = juce::Rectangle<int>;

// Turns JUCE strings into std::string so they can be streamed into gtest failure messages.
std::string str (const juce::String& s) { return s.toStdString(); }
} // namespace

//==============================================================================
// The layout holds from 736 pixels of height up (the engine panels then get the
// 600 they need); below that the editor is laid out at that height, at the
// window's proportions, and drawn scaled down.
TEST (EditorWindow, LayoutAtEverySizeKeepsControlsApartAndPanelsWhereTheyBelong)
{
    EditorFixture f;
    auto& e = *f.editor;
    ASSERT_EQ (MarovelEditor::minimumLayoutHeight, 736);

    struct SizeCase
    {
        const char* what;
        int width, height;
    };
    // Both scaled cases are laid out at 1143 by 736. For 944 by 608 the scale is 608/736 ≈ 0.826,
    // and 944/0.826 ≈ 1142.7 rounds to 1143. For 1141 by 735, 1141·736/735 ≈ 1142.6 also gives
    // 1143. The odd width 1181 checks where the spare pixel goes.
    const SizeCase cases[] = {
        { "minimum", 944, 608 },
        { "just below the threshold", 1141, 735 },
        { "threshold", 1143, 736 },
        { "default", 1180, 760 },
        { "odd width", 1181, 760 },
        { "maximum", 1770, 1140 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        e.setSize (c.width, c.height);

        // Below 736 the expected layout size is found by dividing the window by the scale. The
        // height becomes exactly 736 and the width is rounded.
        const bool scaled = c.height < 736;
        const float scale = scaled ? (float) c.height / 736.0f : 1.0f;
        const int w = scaled ? juce::roundToInt ((float) c.width / scale) : c.width;
        const int h = scaled ? 736 : c.height;

        // The panels, as laid out before any scaling.
        const int cw = w - 44;
        // Engine A's width. The 340 is the 312-pixel centre panel plus a 14-pixel gap on each
        // side. At 1181, cw = 1137 and a = 398, so engine B gets 399 and takes the odd pixel.
        const int a = (cw - 340) / 2;
        // The setup button's right edge is w − 22, the same 22-pixel margin the panels keep.
        EXPECT_EQ (e.setupButton.getBounds(), Rect (w - 172, 24, 150, 30));
        EXPECT_EQ (e.engineA.getBounds(), Rect (22, 92, a, h - 136));
        EXPECT_EQ (e.centerPanel.getBounds(), Rect (22 + a + 14, 92, 312, h - 136));
        EXPECT_EQ (e.engineB.getBounds(), Rect (22 + a + 340, 92, cw - 340 - a, h - 136));
        // The overlay always spans the real, unscaled window, and the next checks show it is the
        // one child left untransformed.
        EXPECT_EQ (e.setupOverlay.getBounds(), Rect (0, 0, c.width, c.height));

        const auto expectedTransform = juce::AffineTransform::scale (scale);
        for (auto* child : std::initializer_list<juce::Component*> { &e.engineA, &e.engineB, &e.centerPanel, &e.setupButton })
            EXPECT_TRUE (child->getTransform() == expectedTransform);
        EXPECT_TRUE (e.setupOverlay.getTransform().isIdentity());

        // Engine B ends 22 (scaled) pixels inside the right edge.
        const auto engineBArea = e.getLocalArea (&e.engineB, e.engineB.getLocalBounds().toFloat());
        // The tolerance of one pixel absorbs the rounding of w. At 944 by 608, engine B ends at
        // 1121 laid out, which is about 926.0 scaled, against an expected 944 − 22·0.826 ≈ 925.8.
        EXPECT_NEAR (engineBArea.getRight(), (float) c.width - 22.0f * scale, 1.0f);
        EXPECT_LE (engineBArea.getBottom(), (float) c.height);

        juce::Array<juce::Component*> controls;
        // The count is fixed, so a control that is added, removed or hidden by mistake fails here
        // before any overlap is checked.
        editortest::collectInteractiveControls (e, controls);
        // Per engine 12 knobs (Bloom's two hidden), 2 boxes, the octave switch and
        // the footswitch; 12 in the centre; the setup button and the resize corner.
        ASSERT_EQ (controls.size(), 2 * 16 + 12 + 2);

        // Controls are mapped into editor coordinates so that the panel transforms are included.
        // Each one must be non-empty and lie inside the window, with 0.01 of slack for float
        // error.
        juce::Array<juce::Rectangle<float>> areas;
        for (auto* control : controls)
        {
            const auto area = e.getLocalArea (control, control->getLocalBounds().toFloat());
            EXPECT_FALSE (area.isEmpty()) << str (editortest::describeControl (*control));
            EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, (float) c.width, (float) c.height).expanded (0.01f).contains (area))
                << str (editortest::describeControl (*control));
            areas.add (area);
        }

        // Every pair is compared. An overlap counts only if it is wider and taller than 0.01, so
        // controls that merely share an edge pass.
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j)
            {
                const auto overlap = areas[i].getIntersection (areas[j]);
                EXPECT_FALSE (overlap.getWidth() > 0.01f && overlap.getHeight() > 0.01f)
                    << str (editortest::describeControl (*controls[i])) << " overlaps "
                    << str (editortest::describeControl (*controls[j]));
            }
    }
}

// Checks exact child bounds inside engine B and the centre panel at the editor's default size of
// 1180 by 760.
TEST (EditorWindow, PanelsLayOutTheirControlsAtTheDefaultSize)
{
    EditorFixture f;
    auto& engine = f.editor->engineB;
    auto& centre = f.editor->centerPanel;

    const std::pair<juce::Component*, Rect> engineRows[] = {
        { &engine.algoBox, { 199, 14, 181, 30 } },
        { &engine.decayKnob, { 18, 70, 120, 86 } },
        { &engine.dampingKnob, { 288, 166, 90, 86 } },
        { &engine.panKnob, { 258, 264, 120, 76 } },
        { &engine.octToggle, { 18, 374, 96, 28 } },
        { &engine.octModeBox, { 122, 374, 258, 28 } },
        { &engine.octFeedbackKnob, { 199, 410, 181, 76 } },
        { &engine.footswitch, { 109, 510, 180, 100 } },
    };
    for (const auto& [control, bounds] : engineRows)
        EXPECT_EQ (control->getBounds(), bounds) << str (editortest::describeControl (*control));
    // The octave label is a painted rectangle stored on the panel, not a child component, so it is
    // compared on its own.
    EXPECT_EQ (engine.octaveLabelArea, Rect (18, 352, 362, 14));

    // The centre panel is set to 600 high before its rows are checked, so the expected bounds are
    // for that height and not for the 624 it gets at the default size.
    centre.setSize (312, 600);
    const std::pair<juce::Component*, Rect> centreRows[] = {
        { &centre.prevButton, { 16, 14, 34, 34 } },     { &centre.nextButton, { 262, 14, 34, 34 } },
        { &centre.presetBox, { 56, 14, 200, 34 } },     { &centre.saveButton, { 16, 58, 65, 26 } },
        { &centre.saveAsButton, { 87, 58, 65, 26 } },   { &centre.importButton, { 158, 58, 65, 26 } },
        { &centre.exportButton, { 229, 58, 67, 26 } }, { &centre.lcd, { 16, 96, 280, 224 } },
        { &centre.parallelButton, { 16, 332, 140, 26 } }, { &centre.seriesButton, { 156, 332, 140, 26 } },
        { &centre.spilloverButton, { 91, 366, 130, 28 } }, { &centre.masterButton, { 16, 542, 280, 44 } },
        { &centre.outputKnob, { 101, 413, 110, 110 } },
    };
    for (const auto& [control, bounds] : centreRows)
        EXPECT_EQ (control->getBounds(), bounds) << str (editortest::describeControl (*control));
}

//==============================================================================
TEST (EditorWindow, SetupPageCoversEverythingIncludingTheResizeCorner)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto* corner = e.resizableCorner.get();
    ASSERT_NE (corner, nullptr);
    EXPECT_TRUE (corner->isVisible());
    EXPECT_FALSE (e.setupOverlay.isVisible());

    // Calls the click handler directly, so no mouse event is needed.
    e.setupButton.onClick();
    EXPECT_TRUE (e.setupOverlay.isVisible());
    // The overlay must sit above the setup button in child order so that it paints over it.
    EXPECT_GT (e.getIndexOfChildComponent (&e.setupOverlay), e.getIndexOfChildComponent (&e.setupButton));
    EXPECT_FALSE (corner->isVisible());

    // JUCE shows the corner again after every resize.
    e.setSize (1300, 837);
    // The corner must stay hidden after a resize while the setup page is open.
    EXPECT_FALSE (corner->isVisible());

    // Hiding the overlay by itself must bring the corner back, and it must stay visible after the
    // next resize.
    e.setupOverlay.setVisible (false);
    EXPECT_TRUE (corner->isVisible());
    e.setSize (1180, 760);
    EXPECT_TRUE (corner->isVisible());
}

TEST (EditorWindow, ResizingKeepsTheProportionsWithinTheLimits)
{
    EditorFixture f;
    auto& e = *f.editor;
    EXPECT_EQ (e.getWidth(), 1180);
    EXPECT_EQ (e.getHeight(), 760);

    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The constrainer locks the default proportions of 1180 to 760.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1180.0 / 760.0);

    // A request that is too small is clamped up to 944 by 608 and one that is too large down to
    // 1770 by 1140. The sizes are compared within one pixel because of rounding to the fixed
    // ratio.
    const std::pair<Rect, Rect> requests[] = {
        { { 0, 0, 500, 300 }, { 0, 0, 944, 608 } },
        { { 0, 0, 3000, 2000 }, { 0, 0, 1770, 1140 } },
    };
    for (const auto& [request, expected] : requests)
    {
        e.setBoundsConstrained (request);
        EXPECT_NEAR (e.getWidth(), expected.getWidth(), 1);
        EXPECT_NEAR (e.getHeight(), expected.getHeight(), 1);
    }
}

TEST (EditorWindow, FooterRateTextRoundsToOneDecimal)
{
    // 22050 lies exactly on a half and reads 22.1. A rate of zero reads 48.0 KHZ.
    const std::pair<double, const char*> rates[] = {
        { 44100.0, "44.1 KHZ" }, { 22050.0, "22.1 KHZ" }, { 88200.0, "88.2 KHZ" },
        { 96000.0, "96.0 KHZ" }, { 0.0, "48.0 KHZ" },
    };
    for (const auto& [rate, text] : rates)
        EXPECT_EQ (sampleRateText (rate), juce::String (text)) << rate;
}

//==============================================================================
namespace
{
// The application's checker pointed at a local server, with a listener that
// hears what every editor's automatic check reports.
struct UpdateFixture
{
    // The members are built in declaration order. The server needs the scratch folder, and the
    // environment variable must point the checker at that server before the processor exists.
    marovel::testing::ScratchFolder scratch;
    marovel::testing::TestHttpServer server { scratch.get() };
    marovel::testing::ScopedEnvironmentVariable serverVariable { marovel::updater::updateServerEnvironmentVariable,
                                                                 server.getBaseAddress() };
    // The log is shared with the listener, which records what it hears into it.
    std::shared_ptr<juce::StringArray> log = std::make_shared<juce::StringArray>();
    marovel::testing::RecordingListener listener { "probe", log };
    marovel::updater::MarovelUpdateChecker& checker = marovel::updater::MarovelUpdateChecker::getInstance();
    MarovelAudioProcessor processor;

    // Waits for any check still running from earlier before listening, so the listener's counts
    // start with this test.
    UpdateFixture()
    {
        editortest::waitForUpdateCheckerToFinish();
        checker.addListener (&listener);
    }

    // Lets any running check end before the listener is removed, so the listener is not removed
    // while a check is still under way.
    ~UpdateFixture()
    {
        editortest::waitForUpdateCheckerToFinish();
        checker.removeListener (&listener);
    }

    // Serves a JSON body of the form {"version":"…"} at the route the checker requests.
    void serveVersion (const char* version)
    {
        marovel::testing::HttpRoute route;
        route.body = juce::String ("{\"version\":\"") + version + "\"}";
        server.setRoute ("/marovel-version.json", route);
    }

    // Pumps messages until the listener has heard the given number of finished checks, then waits
    // for the checker's thread to stop.
    void waitForChecks (int finished)
    {
        EXPECT_TRUE (pumpMessagesUntil ([&] { return listener.finished >= finished; }));
        editortest::waitForUpdateCheckerToFinish();
    }
};
} // namespace

TEST (EditorWindow, EachEditorStartsOneCheckAndTheCaptionFollowsTheResult)
{
    UpdateFixture u;
    ASSERT_TRUE (u.server.isRunning());
    const auto updateCaption = juce::String::fromUTF8 ("Setup / MIDI  \xe2\x80\xa2  UPDATE");

    // The test treats 9.0.0 as newer, so the caption must gain the update suffix. Serving 1.0.0
    // later must clear the suffix again.
    u.serveVersion ("9.0.0");
    {
        MarovelAudioProcessorEditor editor (u.processor);
        // Constructing the editor starts its check at once, before any messages are pumped.
        EXPECT_EQ (u.listener.started, 1);
        EXPECT_EQ (editor.setupButton.getButtonText(), "Setup / MIDI");
        u.waitForChecks (1);
        // When the check finishes, no second check may start.
        EXPECT_EQ (u.listener.started, 1);
        EXPECT_EQ (editor.setupButton.getButtonText(), updateCaption);

        u.serveVersion ("1.0.0");
        // A check started by hand must also update the caption of an editor that is already open.
        u.checker.checkForUpdates (true);
        u.waitForChecks (2);
        EXPECT_EQ (editor.setupButton.getButtonText(), "Setup / MIDI");
    }

    // A new editor (the host recreating it) starts a check of its own.
    MarovelAudioProcessorEditor editor (u.processor);
    // The first editor's check and the check started by hand make two, so the new editor's check
    // must be the third.
    EXPECT_EQ (u.listener.started, 3);
    u.waitForChecks (3);
}

TEST (EditorWindow, DestroyedEditorAndItsSetupPageHearNoMoreChecks)
{
    UpdateFixture u;
    ASSERT_TRUE (u.server.isRunning());
    u.serveVersion ("9.0.0");

    // The editor lives in storage of the test's own, which is wiped after the
    // destructor: a notification still reaching the editor or its setup page
    // would call through a null virtual table and end the test at once.
    using Editor = MarovelAudioProcessorEditor;
    // Raw aligned storage, so the object can be destroyed and zeroed while its memory stays
    // allocated.
    void* storage = ::operator new (sizeof (Editor), std::align_val_t (alignof (Editor)));
    auto* editor = new (storage) Editor (u.processor);
    u.waitForChecks (1);
    editor->~Editor();
    // Zeroing clears the virtual table pointer, so any late notification to the editor or its
    // setup page would crash instead of passing silently.
    std::memset (storage, 0, sizeof (Editor));

    // Only the fixture's listener may hear this check: both counts reach 2, and the test survives.
    u.checker.checkForUpdates (true);
    u.waitForChecks (2);
    EXPECT_EQ (u.listener.started, 2);
    EXPECT_EQ (u.listener.finished, 2);

    ::operator delete (storage, std::align_val_t (alignof (Editor)));
}

TEST (EditorWindow, WritesSnapshotsForInspection)
{
    EditorFixture f;
    const std::pair<int, int> sizes[] = { { 1180, 760 }, { 944, 608 } };
    for (const auto& [w, h] : sizes)
    {
        f.editor->setSize (w, h);
        editortest::writePng (editortest::snapshot (*f.editor), "editor-" + juce::String (w) + "x" + juce::String (h));
    }
    // Changes three parameters through the host path so that the last snapshot shows a non-default
    // state.
    f.setRealValue ("a_algo", 12.0f);
    f.setRealValue ("b_enable", 0.0f);
    f.setRealValue ("b_oct_enable", 1.0f);
    marovel::updater::UpdateInfo newer;
    newer.updateAvailable = true;
    // Feeds the editor a result that says an update is available, without a server, so the caption
    // shows the update marker.
    f.editor->updateCheckFinished (newer);
    f.editor->setSize (1180, 760);
    editortest::writePng (editortest::snapshot (*f.editor), "editor-bloom-bypassed-update");

    // The setup page is captured at the minimum size, where the editor is drawn scaled down.
    f.editor->setSize (944, 608);
    f.editor->setupButton.onClick();
    editortest::writePng (editortest::snapshot (*f.editor), "editor-944x608-setup");
}
