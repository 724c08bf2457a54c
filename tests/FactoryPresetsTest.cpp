/*
 * Checks the shared factory preset list against fixed expectations in two passes: first the twelve
 * names, each preset's routing and the values all presets share, then every engine's full
 * parameter set. engineFromRow turns one table row of 18 floats into a PresetEngine, and
 * expectSameEngine compares it with engine A or B of the matching preset. The row table must hold
 * exactly two rows per preset, in list order, A before B; the second test asserts this before
 * comparing anything.
 */
#include "PresetTestSupport.h"

#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

namespace
{
// Names, routings and shared values are all checked by list index, so a reordered list fails here
// even if every preset is still present.
TEST (FactoryPresets, TwelveNamesInProgramOrderWithTheSharedValues)
{
    const juce::StringArray names { "01 - Celestial Cathedral",     "02 - Vintage Spring & Plate",
                                    "03 - Infinite Space Freeze",   "04 - Cloud Ambient Bloom",
                                    "05 - Ephemeral Matrix FDN",    "06 - Spiral Resonator & Hall",
                                    "07 - Expand Auto-Swell",       "08 - Modulation Tape Wow",
                                    "09 - Divided Tremolo Space",   "10 - True Stereo Studio Room",
                                    "11 - Sanctuary Bloom",         "12 - Infinite Bloom & Shimmer" };
    // One routing value per preset, in the same order as the names; index 0 expects 1 and index 1
    // expects 0.
    const int routings[] = { 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0 };

    const auto& presets = getFactoryPresets();
    // ASSERT rather than EXPECT: a size mismatch stops the test before names[i] or routings[i]
    // could be read past their end.
    ASSERT_EQ (presets.size(), (size_t) names.size());
    // The same address on a second call shows the function hands out one shared list rather than
    // building a new one each time.
    EXPECT_EQ (&presets, &getFactoryPresets());

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        SCOPED_TRACE (preset.name);
        EXPECT_EQ (preset.name, names[(int) i]);
        EXPECT_EQ (preset.routing, routings[i]);
        // Every preset must have spillover on, master level 1 and an empty description, whatever
        // its algorithms.
        EXPECT_TRUE (preset.spillover);
        EXPECT_EQ (preset.masterLevel, 1.0f);
        EXPECT_EQ (preset.author, "Brivo Diderez");
        EXPECT_TRUE (preset.description.isEmpty());
        // Both engines of every preset are enabled with octave dry at 1; engineFromRow relies on
        // this and fills those two fields itself.
        for (const auto* engine : { &preset.engineA, &preset.engineB })
        {
            EXPECT_TRUE (engine->enabled);
            EXPECT_EQ (engine->octave.dry, 1.0f);
        }
    }
}

// Whole rows of the factory table, column for column: algo, decay, pot1, pot2,
// wet, dry, predelay, damping, lowcut, highcut, tail, pan, ext_feedback,
// ext_lowend, octave enabled, octave mode, octave level, octave feedback.
struct EngineRow
{
    // Position in the preset list; the second test requires row i to carry i / 2.
    int preset;  // index
    // 'A' for the first engine of a preset, 'B' for the second.
    char engine;
    // Eighteen columns in the order given above the struct, flags and modes stored as floats.
    float values[18];
};

// Only the enabled flag and octave dry are not read from the row; they are fixed to true and 1,
// the values the first test checks for every engine.
PresetEngine engineFromRow (const EngineRow& row)
{
    const auto* v = row.values;
    PresetEngine e;
    e.enabled = true;
    // The float-to-int cast truncates, so the algo and octave mode columns must hold whole
    // numbers.
    e.algo = (int) v[0];
    e.decay = v[1];
    e.pot1 = v[2];
    e.pot2 = v[3];
    e.wet = v[4];
    e.dry = v[5];
    e.predelay = v[6];
    e.damping = v[7];
    e.lowcut = v[8];
    e.highcut = v[9];
    e.tail = v[10];
    e.pan = v[11];
    e.ext_feedback = v[12];
    e.ext_lowend = v[13];
    // The 0 / 1 column becomes a bool by comparing against 0.5.
    e.octave.enabled = v[14] > 0.5f;
    e.octave.mode = (int) v[15];
    e.octave.level = v[16];
    e.octave.dry = 1.0f;
    e.octave.feedback = v[17];
    return e;
}

TEST (FactoryPresets, WholeRowsMatchTheTable)
{
    // clang-format off
    const EngineRow rows[] = {
        { 0,  'A', { 3,  0.75f, 0.45f, 0.5f,  0.5f,  1,    0.05f, 0.4f,  0,     0,     0.7f,  0.5f,  0.45f, 0.8f,  1, 1, 0.55f, 0.25f } },
        { 0,  'B', { 4,  0.65f, 0.5f,  0.5f,  0.4f,  1,    0,     0.5f,  0.1f,  0.05f, 0.6f,  0.5f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 1,  'A', { 0,  0.5f,  0.6f,  0.45f, 0.45f, 1,    0,     0.55f, 0.05f, 0,     0.5f,  0.3f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 1,  'B', { 1,  0.65f, 0.5f,  0.5f,  0.45f, 1,    0.02f, 0.45f, 0,     0.1f,  0.6f,  0.7f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 2,  'A', { 6,  0.85f, 0.4f,  0.3f,  0.6f,  0.8f, 0,     0.4f,  0,     0,     0.8f,  0.5f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 2,  'B', { 7,  0.7f,  0.5f,  0.5f,  0.5f,  1,    0.05f, 0.5f,  0.1f,  0.05f, 0.7f,  0.5f,  0.45f, 0.8f,  1, 1, 0.4f,  0.15f } },
        { 3,  'A', { 4,  0.8f,  0.5f,  0.5f,  0.55f, 0.9f, 0.08f, 0.35f, 0,     0.05f, 0.8f,  0.4f,  0.45f, 0.8f,  1, 2, 0.45f, 0.2f } },
        { 3,  'B', { 5,  0.4f,  0.5f,  0.5f,  0.3f,  1,    0,     0.6f,  0.05f, 0,     0.5f,  0.6f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 4,  'A', { 2,  0.65f, 0.55f, 0.5f,  0.5f,  1,    0,     0.5f,  0,     0,     0.6f,  0.25f, 0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 4,  'B', { 2,  0.75f, 0.45f, 0.5f,  0.5f,  1,    0.02f, 0.4f,  0.1f,  0.05f, 0.7f,  0.75f, 0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 5,  'A', { 8,  0.55f, 0.65f, 0.2f,  0.5f,  1,    0,     0.5f,  0,     0,     0.5f,  0.5f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 5,  'B', { 7,  0.7f,  0.5f,  0.5f,  0.5f,  1,    0.05f, 0.45f, 0.05f, 0.05f, 0.7f,  0.5f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 6,  'A', { 9,  0.7f,  0.4f,  0.6f,  0.65f, 0.7f, 0,     0.45f, 0,     0,     0.7f,  0.5f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 6,  'B', { 1,  0.5f,  0.5f,  0.5f,  0.35f, 1,    0.02f, 0.5f,  0.05f, 0,     0.5f,  0.5f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 7,  'A', { 10, 0.65f, 0.65f, 0.5f,  0.55f, 0.9f, 0,     0.5f,  0.05f, 0,     0.6f,  0.35f, 0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 7,  'B', { 0,  0.45f, 0.5f,  0.5f,  0.35f, 1,    0,     0.55f, 0,     0.05f, 0.5f,  0.65f, 0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 8,  'A', { 11, 0.75f, 0.5f,  0.75f, 0.55f, 0.9f, 0,     0.5f,  0,     0,     0.7f,  0.35f, 0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 8,  'B', { 3,  0.6f,  0.5f,  0.5f,  0.4f,  1,    0.04f, 0.45f, 0.05f, 0.05f, 0.6f,  0.65f, 0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 9,  'A', { 5,  0.45f, 0.5f,  0.5f,  0.4f,  1,    0.04f, 0.55f, 0.05f, 0,     0.5f,  0.4f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 9,  'B', { 1,  0.55f, 0.5f,  0.5f,  0.4f,  1,    0.02f, 0.5f,  0,     0.05f, 0.55f, 0.6f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 10, 'A', { 12, 0.7f,  0.35f, 0.65f, 0.55f, 1,    0.1f,  0.5f,  0,     0,     0.75f, 0.5f,  0.6f,  0.85f, 0, 1, 0.5f,  0 } },
        { 10, 'B', { 1,  0.5f,  0.5f,  0.5f,  0.35f, 1,    0.02f, 0.45f, 0.05f, 0,     0.5f,  0.5f,  0.45f, 0.8f,  0, 1, 0.5f,  0 } },
        { 11, 'A', { 12, 0.85f, 0.5f,  0.7f,  0.6f,  0.8f, 0.15f, 0.4f,  0,     0,     0.85f, 0.35f, 0.75f, 0.9f,  0, 1, 0.5f,  0 } },
        { 11, 'B', { 3,  0.7f,  0.45f, 0.5f,  0.45f, 1,    0.05f, 0.4f,  0.05f, 0.05f, 0.7f,  0.65f, 0.45f, 0.8f,  1, 1, 0.5f,  0.2f } },
    };
    // clang-format on

    // Both engines of every preset, in list order.
    const auto& presets = getFactoryPresets();
    // 24 rows for 12 presets: any missing or extra row fails before the per-row comparison.
    ASSERT_EQ (std::size (rows), 2 * presets.size());
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        // Even rows belong to engine A, odd rows to B; for example row 5 must be preset 2, engine
        // B.
        ASSERT_EQ (rows[i].preset, (int) (i / 2));
        ASSERT_EQ (rows[i].engine, i % 2 == 0 ? 'A' : 'B');
    }

    for (const auto& row : rows)
    {
        const auto& preset = presets[(size_t) row.preset];
        // The label joins the preset name and engine letter so a failing field names its row.
        expectSameEngine (engineFromRow (row), row.engine == 'A' ? preset.engineA : preset.engineB,
                          preset.name.toStdString() + " engine " + row.engine);
    }
}
} // namespace
