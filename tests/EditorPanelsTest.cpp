/*
 * Tests the editor's engine, centre and setup panels against the processor's parameters through
 * EditorFixture. Control reads or drives any bound component by its JUCE type. With it, the first
 * test pushes values both ways through every binding and checks that only the two octave dry mixes
 * are left without a control. The other tests check that combo lists come from the parameter
 * layout's name lists and that choosing an algorithm retitles the pot knobs and shows extra knobs
 * for index 12. They also check that the octave switch dims its knobs and that a disabled engine
 * veils its badge and LED but not its controls.
 */
#include "EditorWindowTestSupport.h"

#include "editor/DrawingHelpers.h"
#include "editor/Palette.h"
#include "plugin/ParameterLayout.h"

#include <gtest/gtest.h>

#include <set>

using editortest::EditorFixture;

namespace
{
// Turns a JUCE string into a std::string for gtest messages and traces.
std::string str (const juce::String& s) { return s.toStdString(); }

// A control seen through its kind: what it shows, and how a user changes it.
struct Control
{
    juce::Component* component;

    // A slider reports its value, a combo box its zero-based selected index and a button 0 or 1.
    // Any other type fails the test and returns -1.
    float shown (const juce::RangedAudioParameter& parameter) const
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (component))
            return (float) slider->getValue();
        if (auto* box = dynamic_cast<juce::ComboBox*> (component))
            return (float) box->getSelectedItemIndex();
        if (auto* button = dynamic_cast<juce::Button*> (component))
            return button->getToggleState() ? 1.0f : 0.0f;
        ADD_FAILURE() << "unknown control for " << str (parameter.paramID);
        return -1.0f;
    }

    // Moves the control to the real value, as a user would, and notifies.
    void operate (float realValue) const
    {
        // A combo index is truncated from the float, and a button turns on above 0.5. Synchronous
        // notification makes the binding update the parameter before the caller checks it.
        if (auto* slider = dynamic_cast<juce::Slider*> (component))
            slider->setValue (realValue, juce::sendNotificationSync);
        else if (auto* box = dynamic_cast<juce::ComboBox*> (component))
            box->setSelectedItemIndex ((int) realValue, juce::sendNotificationSync);
        else if (auto* button = dynamic_cast<juce::Button*> (component))
            button->setToggleState (realValue > 0.5f, juce::sendNotificationSync);
    }
};

// A real value of the parameter at the given normalised position, as stored.
float storedValueAt (const juce::RangedAudioParameter& parameter, float normalised)
{
    // Goes from normalised to real, back to 0..1 and to real again, so the expected value is one
    // the parameter reproduces from its own normalised form, as a stored value would be.
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameter.convertFrom0to1 (normalised)));
}

template <typename ComponentType>
ComponentType& nthChild (juce::Component& parent, int index)
{
    // Picks the index-th child of that type in child order; the index must be within the count of
    // such children.
    return *editortest::childrenOfType<ComponentType> (parent)[index];
}
} // namespace

//==============================================================================
TEST (EditorPanels, EveryParameterButTheOctaveDryMixFollowsItsControlBothWays)
{
    EditorFixture f;
    auto& e = *f.editor;

    std::vector<std::pair<juce::String, juce::Component*>> bindings;
    for (auto* panel : { &e.engineA, &e.engineB })
    {
        // The panel's letter gives the ID prefix, for example 'a' becomes "a_".
        const juce::String prefix = juce::String::charToString ((juce::juce_wchar) panel->letter) + "_";
        const std::pair<const char*, juce::Component*> rows[] = {
            { paramids::enable, &panel->footswitch },        { paramids::algo, &panel->algoBox },
            { paramids::decay, &panel->decayKnob.slider },   { paramids::pot1, &panel->pot1Knob.slider },
            { paramids::pot2, &panel->pot2Knob.slider },     { paramids::wet, &panel->wetKnob.slider },
            { paramids::dry, &panel->dryKnob.slider },       { paramids::predelay, &panel->preDelayKnob.slider },
            { paramids::damping, &panel->dampingKnob.slider }, { paramids::lowcut, &panel->lowCutKnob.slider },
            { paramids::highcut, &panel->highCutKnob.slider }, { paramids::pan, &panel->panKnob.slider },
            { paramids::extFeedback, &panel->feedbackKnob.slider }, { paramids::extLowEnd, &panel->lowEndKnob.slider },
            { paramids::octEnable, &panel->octToggle },     { paramids::octMode, &panel->octModeBox },
            { paramids::octLevel, &panel->octLevelKnob.slider }, { paramids::octFeedback, &panel->octFeedbackKnob.slider },
        };
        for (const auto& [suffix, component] : rows)
            bindings.emplace_back (prefix + suffix, component);
    }

    auto& centre = e.centerPanel;
    bindings.emplace_back (paramids::routing, &centre.routingBox);
    bindings.emplace_back (paramids::spillover, &centre.spilloverButton);
    bindings.emplace_back (paramids::masterBypass, &centre.masterButton);
    bindings.emplace_back (paramids::masterLevel, &centre.outputKnob.slider);
    // The setup page's own controls, in child order.
    bindings.emplace_back (paramids::spillover, &nthChild<juce::ToggleButton> (e.setupOverlay, 0));
    bindings.emplace_back (paramids::spillFadeIn, &nthChild<juce::Slider> (e.setupOverlay, 0));
    bindings.emplace_back (paramids::spillTailMs, &nthChild<juce::Slider> (e.setupOverlay, 1));
    bindings.emplace_back (paramids::midiChannel, &nthChild<juce::ComboBox> (e.setupOverlay, 0));

    std::set<juce::String> bound;
    for (const auto& binding : bindings)
        bound.insert (binding.first);
    // 18 IDs per engine make 36, the centre panel adds 4 and the setup page 3 more beyond the
    // repeated spillover, giving 43.
    EXPECT_EQ (bound.size(), 43u);

    std::set<juce::String> unbound;
    // Collects every ranged parameter with no control; exactly the two octave dry mixes must
    // remain.
    for (auto* p : f.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && bound.count (ranged->paramID) == 0)
            unbound.insert (ranged->paramID);
    EXPECT_EQ (unbound, (std::set<juce::String> { "a_oct_dry", "b_oct_dry" }));

    for (const auto& [id, component] : bindings)
    {
        SCOPED_TRACE (str (id));
        auto& parameter = *f.processor.parameters.getParameter (id);
        const Control control { component };

        // Parameter to control: two values that differ, whatever the default.
        for (const float position : { 0.3f, 0.8f })
        {
            const float value = storedValueAt (parameter, position);
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
            // The processor must hold the value, and the control must show it within 1e-4.
            EXPECT_NEAR (f.realValue (id), value, 1e-6f);
            EXPECT_NEAR (control.shown (parameter), value, 1e-4f);
        }

        // Control to parameter.
        const float value = storedValueAt (parameter, 0.1f);
        control.operate (value);
        EXPECT_NEAR (f.realValue (id), value, 1e-4f);
    }
}

//==============================================================================
TEST (EditorPanels, ChoiceListsAreTheParameterLayoutsOwn)
{
    EditorFixture f;
    auto items = [] (juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            // Item IDs must be consecutive from 1 in list order, so an item's ID is its index plus
            // one.
            EXPECT_EQ (box.getItemId (i), i + 1);
            texts.add (box.getItemText (i));
        }
        return texts;
    };

    for (auto* panel : { &f.editor->engineA, &f.editor->engineB })
    {
        EXPECT_EQ (items (panel->algoBox), algorithmNames);
        EXPECT_EQ (items (panel->octModeBox), octaveModeNames);
    }
    EXPECT_EQ (items (f.editor->centerPanel.routingBox), routingModeNames);
}

TEST (EditorPanels, AlgorithmSetsPotCaptionsAndBloomsExtraKnobs)
{
    EditorFixture f;
    auto& panel = f.editor->engineB;

    struct AlgorithmCase
    {
        int index;
        const char* pot1;
        const char* pot2;
    };
    // The list ends back at 0, so leaving algorithm 12 must hide the extra knobs and restore the
    // pan knob.
    const AlgorithmCase cases[] = {
        { 0, "MOD RATE", "MOD DEPTH" },  { 1, "MOD RATE", "MOD DEPTH" },   { 2, "MOTION", "INPUT TONE" },
        { 3, "MOD RATE", "MOD DEPTH" },  { 4, "MOD RATE", "MOD DEPTH" },   { 5, "MOD RATE", "MOD DEPTH" },
        { 6, "FREEZE", "SHIM TONE" },    { 7, "MOD RATE", "MOD DEPTH" },   { 8, "SPIRAL", "TREBLE CUT" },
        { 9, "SHIMMER", "SWELL" },       { 10, "WANDER", "MOD DEPTH" },    { 11, "TREM RATE", "TREM DEPTH" },
        { 12, "LENGTH", "MOD" },         { 0, "MOD RATE", "MOD DEPTH" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        f.setRealValue ("b_algo", (float) c.index);
        EXPECT_EQ (panel.pot1Knob.captionLabel.getText(), c.pot1);
        EXPECT_EQ (panel.pot2Knob.captionLabel.getText(), c.pot2);
        EXPECT_EQ (pot1Caption (c.index), c.pot1);
        EXPECT_EQ (pot2Caption (c.index), c.pot2);

        // Only index 12 shows the feedback and low-end knobs. The pan knob then narrows from 120
        // to 72, and its x moves from 18 + 240 = 258 to 18 + 144 = 162.
        const bool bloom = c.index == 12;
        EXPECT_EQ (panel.feedbackKnob.isVisible(), bloom);
        EXPECT_EQ (panel.lowEndKnob.isVisible(), bloom);
        EXPECT_EQ (panel.panKnob.getWidth(), bloom ? 72 : 120);
        EXPECT_EQ (panel.panKnob.getX(), bloom ? 18 + 2 * 72 : 18 + 2 * 120);

        // The display follows, and an algorithm change counts as an edit.
        EXPECT_EQ (f.editor->centerPanel.lcd.state.algoB, algorithmNames[c.index]);
        // Every algorithm change marks the display as edited, including the return to 0.
        EXPECT_TRUE (f.editor->centerPanel.lcd.state.edited);
    }
}

TEST (EditorPanels, OctaveKnobsDimWhileTheOctaveStageIsOff)
{
    EditorFixture f;
    for (auto* panel : { &f.editor->engineA, &f.editor->engineB })
    {
        const juce::String id = juce::String::charToString ((juce::juce_wchar) panel->letter) + "_oct_enable";
        // On, off, then on again, so the last step checks that the knobs are restored.
        for (const bool on : { true, false, true })
        {
            SCOPED_TRACE (str (id) + (on ? " on" : " off"));
            f.setRealValue (id, on ? 1.0f : 0.0f);
            EXPECT_EQ (panel->octToggle.getButtonText(), on ? "On" : "Off");
            for (auto* knob : { &panel->octLevelKnob, &panel->octFeedbackKnob })
            {
                // While off, both octave knobs take tone 3 and their caption, value and slider
                // fade to alpha 0.4. The mode box and switch stay at full alpha.
                EXPECT_EQ (getTone (knob->slider), on ? panel->tone : 3);
                for (auto* part : std::initializer_list<juce::Component*> { &knob->captionLabel, &knob->valueLabel, &knob->slider })
                    EXPECT_FLOAT_EQ (part->getAlpha(), on ? 1.0f : 0.4f);
            }
            EXPECT_FLOAT_EQ (panel->octModeBox.getAlpha(), 1.0f);
            EXPECT_FLOAT_EQ (panel->octToggle.getAlpha(), 1.0f);
            // The display's octave flag for this engine must match the switch.
            EXPECT_EQ (panel->letter == 'a' ? f.editor->centerPanel.lcd.state.octaveAOn
                                            : f.editor->centerPanel.lcd.state.octaveBOn, on);
        }
    }
}

TEST (EditorPanels, BypassedEngineVeilsItsDecorationsButNotItsControls)
{
    EditorFixture f;
    auto& panel = f.editor->engineA;
    // A point of the badge's fill, clear of the letter.
    const int x = 21, y = 17;

    // The badge is sampled from a snapshot of the whole panel and the LED from one of the
    // footswitch alone, at (90, 13).
    auto badgePixel = [&] { return editortest::snapshot (panel).getPixelAt (x, y); };
    // The footswitch's LED, 12 x 12 centred 13 pixels below its top.
    auto ledPixel = [&] { return editortest::snapshot (panel.footswitch).getPixelAt (90, 13); };
    // Before disabling, both badge and LED must show the engine A colour within 1.
    EXPECT_TRUE (editortest::isNear (badgePixel(), palette::engineA, 1)) << editortest::describe (badgePixel());
    EXPECT_TRUE (editortest::isNear (ledPixel(), palette::engineA, 1)) << editortest::describe (ledPixel());

    f.setRealValue ("a_enable", 0.0f);
    EXPECT_FALSE (panel.footswitch.getToggleState());
    EXPECT_FALSE (f.editor->centerPanel.lcd.state.engineAOn);
    // The veiled badge is expected 45% of the way from the engine colour towards the panel.
    const auto veiled = palette::engineA.interpolatedWith (palette::panel, 0.45f);
    EXPECT_TRUE (editortest::isNear (badgePixel(), veiled, 2)) << editortest::describe (badgePixel());
    // With the engine off, the LED must show this fixed dark colour.
    EXPECT_TRUE (editortest::isNear (ledPixel(), juce::Colour (0xFF101A26u), 1)) << editortest::describe (ledPixel());
    // The knobs stay at full alpha: the veil covers decorations only.
    EXPECT_FLOAT_EQ (panel.decayKnob.slider.getAlpha(), 1.0f);
}
