/*
 * Turns a compact table of rows into the factory Preset list, built once and then shared by
 * reference. Each PresetRow holds a name, a routing index and two EngineRows; buildFactoryPresets
 * copies the name and routing, fixes spillover and master level, and calls EngineRow::toEngine for
 * engines A and B. toEngine copies every column into a PresetEngine and forces the engine on and
 * its octave dry level to 1.0. getFactoryPresets keeps the result in a function-local static, so
 * the table is read only on the first call.
 */
#include "presets/FactoryPresets.h"

namespace
{
// One engine of a factory preset. Every factory engine is on with its octave
// dry level at 1.0; an engine whose octave stage is off keeps the octave
// defaults, which are applied like every other value.
struct EngineRow
{
    int algo;
    // The member order is the column order of the positional initializers in factoryRows. Every
    // column after algo is a float, so inserting or reordering a member would still compile and
    // would shift values in every row. For example, in row A of "01 - Celestial Cathedral" the
    // sixth float, 0.05, is predelay and the tenth, 0.7, is tail.
    float decay, pot1, pot2, wet, dry, predelay, damping, lowcut, highcut, tail, pan, extFeedback, extLowEnd;
    // Rows with the octave stage off still carry mode 1, level 0.5 and feedback 0.0, which equal
    // the Octave defaults.
    bool octaveOn;
    int octaveMode;
    float octaveLevel, octaveFeedback;

    // Every PresetEngine field is assigned, so none keeps its default. Row A of preset 01 becomes
    // algo 3, decay 0.75, octave on, mode 1, level 0.55, feedback 0.25.
    PresetEngine toEngine() const
    {
        PresetEngine engine;
        engine.enabled = true;
        engine.algo = algo;
        engine.decay = decay;
        engine.pot1 = pot1;
        engine.pot2 = pot2;
        engine.wet = wet;
        engine.dry = dry;
        engine.predelay = predelay;
        engine.damping = damping;
        engine.lowcut = lowcut;
        engine.highcut = highcut;
        engine.tail = tail;
        engine.pan = pan;
        engine.ext_feedback = extFeedback;
        engine.ext_lowend = extLowEnd;
        engine.octave.enabled = octaveOn;
        engine.octave.mode = octaveMode;
        engine.octave.level = octaveLevel;
        // The table has no column for this, so every factory engine gets 1.0.
        engine.octave.dry = 1.0f;
        engine.octave.feedback = octaveFeedback;
        return engine;
    }
};

// One preset: `a` becomes engineA and `b` becomes engineB.
struct PresetRow
{
    const char* name;
    int routing;  // 0 parallel, 1 series
    EngineRow a, b;
};

// Algorithm indices: 0 Spring, 1 Plate, 2 Ephemeral, 3 Cathedral, 4 Cloud,
// 5 Room, 6 Infinite, 7 Hall, 8 Spiral, 9 Expand, 10 Modulation, 11 Divided,
// 12 Bloom. Octave modes: 0 Down, 1 Up, 2 Dual.
// clang-format off
const PresetRow factoryRows[] = {
    { "01 - Celestial Cathedral", 1,
      { 3, 0.75f, 0.45f, 0.5f, 0.5f, 1.0f, 0.05f, 0.4f, 0.0f, 0.0f, 0.7f, 0.5f, 0.45f, 0.8f, true, 1, 0.55f, 0.25f },
      { 4, 0.65f, 0.5f, 0.5f, 0.4f, 1.0f, 0.0f, 0.5f, 0.1f, 0.05f, 0.6f, 0.5f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f } },
    { "02 - Vintage Spring & Plate", 0,
      { 0, 0.5f, 0.6f, 0.45f, 0.45f, 1.0f, 0.0f, 0.55f, 0.05f, 0.0f, 0.5f, 0.3f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f },
      { 1, 0.65f, 0.5f, 0.5f, 0.45f, 1.0f, 0.02f, 0.45f, 0.0f, 0.1f, 0.6f, 0.7f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f } },
    { "03 - Infinite Space Freeze", 1,
      { 6, 0.85f, 0.4f, 0.3f, 0.6f, 0.8f, 0.0f, 0.4f, 0.0f, 0.0f, 0.8f, 0.5f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f },
      { 7, 0.7f, 0.5f, 0.5f, 0.5f, 1.0f, 0.05f, 0.5f, 0.1f, 0.05f, 0.7f, 0.5f, 0.45f, 0.8f, true, 1, 0.4f, 0.15f } },
    { "04 - Cloud Ambient Bloom", 0,
      { 4, 0.8f, 0.5f, 0.5f, 0.55f, 0.9f, 0.08f, 0.35f, 0.0f, 0.05f, 0.8f, 0.4f, 0.45f, 0.8f, true, 2, 0.45f, 0.2f },
      { 5, 0.4f, 0.5f, 0.5f, 0.3f, 1.0f, 0.0f, 0.6f, 0.05f, 0.0f, 0.5f, 0.6f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f } },
    { "05 - Ephemeral Matrix FDN", 0,
      { 2, 0.65f, 0.55f, 0.5f, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.6f, 0.25f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f },
      { 2, 0.75f, 0.45f, 0.5f, 0.5f, 1.0f, 0.02f, 0.4f, 0.1f, 0.05f, 0.7f, 0.75f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f } },
    { "06 - Spiral Resonator & Hall", 1,
      { 8, 0.55f, 0.65f, 0.2f, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f },
      { 7, 0.7f, 0.5f, 0.5f, 0.5f, 1.0f, 0.05f, 0.45f, 0.05f, 0.05f, 0.7f, 0.5f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f } },
    { "07 - Expand Auto-Swell", 1,
      { 9, 0.7f, 0.4f, 0.6f, 0.65f, 0.7f, 0.0f, 0.45f, 0.0f, 0.0f, 0.7f, 0.5f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f },
      { 1, 0.5f, 0.5f, 0.5f, 0.35f, 1.0f, 0.02f, 0.5f, 0.05f, 0.0f, 0.5f, 0.5f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f } },
    { "08 - Modulation Tape Wow", 0,
      { 10, 0.65f, 0.65f, 0.5f, 0.55f, 0.9f, 0.0f, 0.5f, 0.05f, 0.0f, 0.6f, 0.35f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f },
      { 0, 0.45f, 0.5f, 0.5f, 0.35f, 1.0f, 0.0f, 0.55f, 0.0f, 0.05f, 0.5f, 0.65f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f } },
    { "09 - Divided Tremolo Space", 0,
      { 11, 0.75f, 0.5f, 0.75f, 0.55f, 0.9f, 0.0f, 0.5f, 0.0f, 0.0f, 0.7f, 0.35f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f },
      { 3, 0.6f, 0.5f, 0.5f, 0.4f, 1.0f, 0.04f, 0.45f, 0.05f, 0.05f, 0.6f, 0.65f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f } },
    { "10 - True Stereo Studio Room", 0,
      { 5, 0.45f, 0.5f, 0.5f, 0.4f, 1.0f, 0.04f, 0.55f, 0.05f, 0.0f, 0.5f, 0.4f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f },
      { 1, 0.55f, 0.5f, 0.5f, 0.4f, 1.0f, 0.02f, 0.5f, 0.0f, 0.05f, 0.55f, 0.6f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f } },
    { "11 - Sanctuary Bloom", 1,
      { 12, 0.7f, 0.35f, 0.65f, 0.55f, 1.0f, 0.1f, 0.5f, 0.0f, 0.0f, 0.75f, 0.5f, 0.6f, 0.85f, false, 1, 0.5f, 0.0f },
      { 1, 0.5f, 0.5f, 0.5f, 0.35f, 1.0f, 0.02f, 0.45f, 0.05f, 0.0f, 0.5f, 0.5f, 0.45f, 0.8f, false, 1, 0.5f, 0.0f } },
    { "12 - Infinite Bloom & Shimmer", 0,
      { 12, 0.85f, 0.5f, 0.7f, 0.6f, 0.8f, 0.15f, 0.4f, 0.0f, 0.0f, 0.85f, 0.35f, 0.75f, 0.9f, false, 1, 0.5f, 0.0f },
      { 3, 0.7f, 0.45f, 0.5f, 0.45f, 1.0f, 0.05f, 0.4f, 0.05f, 0.05f, 0.7f, 0.65f, 0.45f, 0.8f, true, 1, 0.5f, 0.2f } },
};
// clang-format on

std::vector<Preset> buildFactoryPresets()
{
    std::vector<Preset> presets;
    // Reserving the exact row count (12) means no reallocation happens during the loop.
    presets.reserve (std::size (factoryRows));
    for (const auto& row : factoryRows)
    {
        Preset preset;  // author "Brivo Diderez", empty description
        preset.name = row.name;
        preset.routing = row.routing;
        // Spillover and master level have no column, so every factory preset gets spillover on and
        // a master level of 1.0.
        preset.spillover = true;
        preset.masterLevel = 1.0f;
        preset.engineA = row.a.toEngine();
        preset.engineB = row.b.toEngine();
        presets.push_back (preset);
    }
    return presets;
}
} // namespace

const std::vector<Preset>& getFactoryPresets()
{
    // A function-local static is initialised exactly once, even when the first calls race on
    // several threads. Every later call returns the same vector without reading the table again.
    static const std::vector<Preset> presets = buildFactoryPresets();
    return presets;
}
