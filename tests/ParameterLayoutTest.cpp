/*
 * Checks that the audio processor exposes its parameters in one fixed order, each with the
 * expected ID, display name, concrete class, range, step, default and choice list. expectedLayout
 * builds the reference table: a block of nineteen rows for each engine, with IDs prefixed "a_" and
 * "b_", then seven global rows, 45 rows in all. The first test walks the processor's parameter
 * list and the table side by side. The second pins the contents of the four shared choice lists.
 * The third writes normalised values through the parameter tree and reads back the real values to
 * check snapping and clamping.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// One expected parameter: start, end and step describe its real (not normalised) range, and
// defaultValue is in the same real units.
struct ParameterRow
{
    std::string id;
    std::string name;
    ParameterKind kind;
    float start, end, step, defaultValue;
    // Points at the list a choice parameter must hold; it is null for toggles and floats and is
    // only dereferenced in the choice branch of the test.
    const juce::StringArray* choices;
};

std::vector<ParameterRow> expectedLayout()
{
    using K = ParameterKind;
    std::vector<ParameterRow> rows;
    // Runs once per engine; the engines differ only in ID prefix, display name and the algorithm
    // default, which is index 0 for engine A and index 3 for engine B.
    for (const auto& [prefix, name, algo] : { std::tuple { "a_", "Rev A", 0.0f }, std::tuple { "b_", "Rev B", 3.0f } })
    {
        // The lambdas own std::string copies of the prefix and name, so id ("decay") gives
        // "a_decay" and nm (" Decay") gives "Rev A Decay".
        const auto id = [p = std::string (prefix)] (const char* s) { return p + s; };
        const auto nm = [n = std::string (name)] (const char* s) { return n + s; };
        // Toggles are 0..1 with step 1. The algorithm choice runs 0..12, one index for each of the
        // 13 algorithm names, and the octave mode runs 0..2 for its three names.
        const std::vector<ParameterRow> engine {
            { id ("enable"),       nm (" Enable"),          K::toggle,   0, 1, 1,      1.0f,  nullptr },
            { id ("algo"),         nm (" Algorithm"),       K::choice,   0, 12, 1,     algo,  &algorithmNames },
            { id ("decay"),        nm (" Decay"),           K::floating, 0, 1, 0.001f, 0.5f,  nullptr },
            { id ("pot1"),         nm (" Pot 1"),           K::floating, 0, 1, 0.001f, 0.5f,  nullptr },
            { id ("pot2"),         nm (" Pot 2"),           K::floating, 0, 1, 0.001f, 0.5f,  nullptr },
            { id ("wet"),          nm (" Wet"),             K::floating, 0, 1, 0.001f, 0.5f,  nullptr },
            { id ("dry"),          nm (" Dry"),             K::floating, 0, 1, 0.001f, 1.0f,  nullptr },
            { id ("predelay"),     nm (" Pre-Delay"),       K::floating, 0, 1, 0.001f, 0.0f,  nullptr },
            { id ("damping"),      nm (" Damping"),         K::floating, 0, 1, 0.001f, 0.5f,  nullptr },
            { id ("lowcut"),       nm (" Low Cut"),         K::floating, 0, 1, 0.001f, 0.0f,  nullptr },
            { id ("highcut"),      nm (" High Cut"),        K::floating, 0, 1, 0.001f, 0.0f,  nullptr },
            { id ("pan"),          nm (" Pan"),             K::floating, 0, 1, 0.001f, 0.5f,  nullptr },
            { id ("ext_feedback"), nm (" Feedback"),        K::floating, 0, 1, 0.001f, 0.45f, nullptr },
            { id ("ext_lowend"),   nm (" Low End"),         K::floating, 0, 1, 0.001f, 0.8f,  nullptr },
            { id ("oct_enable"),   nm (" Octave Enable"),   K::toggle,   0, 1, 1,      0.0f,  nullptr },
            { id ("oct_mode"),     nm (" Octave Mode"),     K::choice,   0, 2, 1,      1.0f,  &octaveModeNames },
            { id ("oct_level"),    nm (" Octave Level"),    K::floating, 0, 1, 0.001f, 0.5f,  nullptr },
            { id ("oct_dry"),      nm (" Octave Dry"),      K::floating, 0, 1, 0.001f, 1.0f,  nullptr },
            { id ("oct_feedback"), nm (" Octave Feedback"), K::floating, 0, 1, 0.001f, 0.0f,  nullptr },
        };
        // Appending per pass puts all of engine A's rows before engine B's, which is the order the
        // processor must match.
        rows.insert (rows.end(), engine.begin(), engine.end());
    }
    // The globals come after both engines; unlike the engine rows, several have real-unit ranges,
    // e.g. spill_fade_in runs 5..1000 in steps of 1 with default 80.
    const std::vector<ParameterRow> globals {
        { "routing",       "Routing",              K::choice,   0, 1, 1,        0.0f,   &routingModeNames },
        { "spillover",     "Spillover",            K::toggle,   0, 1, 1,        1.0f,   nullptr },
        { "spill_fade_in", "Spillover Fade-In",    K::floating, 5, 1000, 1,     80.0f,  nullptr },
        { "spill_tail_ms", "Spillover Tail Drain", K::floating, 500, 10000, 10, 800.0f, nullptr },
        { "midi_channel",  "MIDI Channel",         K::choice,   0, 16, 1,       0.0f,   &midiChannelNames },
        { "master_bypass", "Master Bypass",        K::toggle,   0, 1, 1,        0.0f,   nullptr },
        { "master_level",  "Master Level",         K::floating, 0, 2, 0.01f,    1.0f,   nullptr },
    };
    rows.insert (rows.end(), globals.begin(), globals.end());
    return rows;
}
} // namespace

// Compares parameter i of the processor with rows[i], so both order and content are checked.
TEST (ParameterLayout, FortyFiveParametersInOrderWithRangesDefaultsAndChoices)
{
    MarovelAudioProcessor processor;
    const auto& params = processor.getParameters();
    const auto rows = expectedLayout();
    // Both sizes are asserted first, so rows[i] inside the loop can never index past the table.
    ASSERT_EQ (params.size(), 45);
    ASSERT_EQ (rows.size(), 45u);

    // Collects the IDs to prove at the end that all 45 are distinct.
    std::set<juce::String> ids;
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = rows[(size_t) i];
        // The failure trace names the 1-based position and the expected ID.
        SCOPED_TRACE (std::to_string (i + 1) + " " + row.id);
        // Only a ranged parameter exposes an ID and a range; a null result ends this test at once.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID().toStdString(), row.id);
        // A limit of 100 characters is well above the longest expected name, so names are compared
        // untruncated.
        EXPECT_EQ (param->getName (100).toStdString(), row.name);
        EXPECT_EQ (param->getVersionHint(), 0);
        EXPECT_TRUE (param->isAutomatable());
        ids.insert (param->getParameterID());

        const auto& range = param->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        // getDefaultValue is normalised; converting it back through the range compares in real
        // units, e.g. 80 for spill_fade_in rather than its normalised position.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (param->getDefaultValue()), row.defaultValue);
        // The tree's stored raw value at construction must equal the default as well.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (row.id.c_str())->load(), row.defaultValue);

        switch (row.kind)
        {
            case ParameterKind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr);
                break;
            case ParameterKind::floating:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (param), nullptr);
                break;
            case ParameterKind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param);
                ASSERT_NE (choice, nullptr);
                // Compares the whole list, so both the items and their order must match.
                EXPECT_EQ (choice->choices, *row.choices);
                break;
            }
        }
    }
    EXPECT_EQ (ids.size(), 45u);
}

TEST (ParameterLayout, ChoiceListsHoldTheirItemsInOrder)
{
    EXPECT_EQ (algorithmNames, juce::StringArray ({ "Spring", "Plate", "Ephemeral", "Cathedral", "Cloud", "Room",
                                                    "Infinite", "Hall", "Spiral", "Expand", "Modulation",
                                                    "Divided", "Bloom" }));
    EXPECT_EQ (octaveModeNames, juce::StringArray ({ "Down (-1)", "Up (+1)", "Dual (+/-1)" }));
    EXPECT_EQ (routingModeNames, juce::StringArray ({ "Parallel (A || B)", "Series (A -> B)" }));
    // The size is asserted before index 16 is read; 17 entries means one omni entry plus channels
    // 1 to 16.
    ASSERT_EQ (midiChannelNames.size(), 17);
    EXPECT_EQ (midiChannelNames[0], "Omni (All Channels)");
    EXPECT_EQ (midiChannelNames[1], "Channel 1");
    EXPECT_EQ (midiChannelNames[16], "Channel 16");
}

// Each case sets a normalised value through the host path and reads the raw value back.
// master_level 0..2, step 0.01: 64/127 ≈ 0.50394 gives 1.00787, snapped to 1.01. a_decay, step
// 0.001: 0.50394 gives 0.504. spill_tail_ms 500..10000, step 10: 0.5 gives 5250, and 0.50001 gives
// about 5250.095, which also snaps to 5250.
TEST (ParameterLayout, NormalisedWritesSnapAndClampByTheParametersOwnRange)
{
    MarovelAudioProcessor processor;
    struct Case { const char* id; float normalised; float expectedReal; };
    const Case cases[] {
        { "master_level", 1.0f, 2.0f },
        { "master_level", 64.0f / 127.0f, 1.01f },
        { "a_decay", 64.0f / 127.0f, 0.504f },
        { "spill_fade_in", 0.0f, 5.0f },
        { "spill_fade_in", 1.0f, 1000.0f },
        { "spill_tail_ms", 0.5f, 5250.0f },
        { "spill_tail_ms", 0.50001f, 5250.0f },
        { "routing", 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        processor.parameters.getParameter (c.id)->setValueNotifyingHost (c.normalised);
        // A tolerance of 1e-5 still tells 1.01 from the unsnapped 1.00787.
        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.expectedReal, 1.0e-5f);
    }
}
