/*
 * Moves preset values between Preset structs and the processor's parameters. Capturing reads each
 * engine parameter's raw value by ID into an array ordered like engineParameterSpecs(), then maps
 * the slots to PresetEngine fields. Applying goes the other way: it fills the same array with
 * toEngineValues and writes each slot through the parameter's host-notifying setter. The slot
 * index constants tie the two directions together, and `tail` has no slot in either direction.
 */
#include "presets/Preset.h"

#include "plugin/ParameterLayout.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <cmath>

namespace
{
using EngineValues = std::array<float, numEngineParameters>;  // real values in engineParameterSpecs() order

// An ID with no parameter reads as 0.0 rather than failing.
float readParameter (const MarovelAudioProcessor& processor, const juce::String& id)
{
    if (const auto* value = processor.parameters.getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

// The parameter's own range snaps and clamps the value. NaN (a preset file may
// hold "nan" as text, which reads as a number) would pass the clamp and reach
// the engine, so the parameter keeps its value instead.
void writeParameter (juce::RangedAudioParameter* parameter, float realValue)
{
    // A missing parameter is skipped too, so a null pointer from the processor only drops that one
    // write.
    if (std::isnan (realValue) || parameter == nullptr)
        return;
    // The setter takes a normalised 0..1 value, so the real value goes through the parameter's own
    // conversion first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

// Switch parameters hold 1.0 for on and 0.0 for off.
float fromSwitch (bool on) { return on ? 1.0f : 0.0f; }

// The array starts zero-initialised, so any slot not assigned below would write 0.0.
EngineValues toEngineValues (const PresetEngine& engine)
{
    EngineValues v {};
    v[enableIndex] = fromSwitch (engine.enabled);
    // Choice indices travel as real values; the parameter's range snaps them.
    v[algoIndex] = (float) engine.algo;
    v[decayIndex] = engine.decay;
    v[pot1Index] = engine.pot1;
    v[pot2Index] = engine.pot2;
    v[wetIndex] = engine.wet;
    v[dryIndex] = engine.dry;
    v[predelayIndex] = engine.predelay;
    v[dampingIndex] = engine.damping;
    v[lowcutIndex] = engine.lowcut;
    v[highcutIndex] = engine.highcut;
    v[panIndex] = engine.pan;
    v[extFeedbackIndex] = engine.ext_feedback;
    v[extLowEndIndex] = engine.ext_lowend;
    v[octEnableIndex] = fromSwitch (engine.octave.enabled);
    v[octModeIndex] = (float) engine.octave.mode;
    v[octLevelIndex] = engine.octave.level;
    v[octDryIndex] = engine.octave.dry;
    v[octFeedbackIndex] = engine.octave.feedback;
    return v;
}

// `tail` is not set, so it stays at its default of 0.5.
PresetEngine fromEngineValues (const EngineValues& v)
{
    PresetEngine engine;
    engine.enabled = switchOn (v[enableIndex]);
    engine.algo = choiceIndex (v[algoIndex]);
    engine.decay = v[decayIndex];
    engine.pot1 = v[pot1Index];
    engine.pot2 = v[pot2Index];
    engine.wet = v[wetIndex];
    engine.dry = v[dryIndex];
    engine.predelay = v[predelayIndex];
    engine.damping = v[dampingIndex];
    engine.lowcut = v[lowcutIndex];
    engine.highcut = v[highcutIndex];
    engine.pan = v[panIndex];
    engine.ext_feedback = v[extFeedbackIndex];
    engine.ext_lowend = v[extLowEndIndex];
    engine.octave.enabled = switchOn (v[octEnableIndex]);
    engine.octave.mode = choiceIndex (v[octModeIndex]);
    engine.octave.level = v[octLevelIndex];
    engine.octave.dry = v[octDryIndex];
    engine.octave.feedback = v[octFeedbackIndex];
    return engine;
}
} // namespace

// Each value is read by the ID built from the prefix and the spec's suffix. Slot i therefore holds
// spec i, which the index constants in fromEngineValues must match.
PresetEngine PresetEngine::fromParameters (const char* prefix, const MarovelAudioProcessor& processor)
{
    const auto& specs = engineParameterSpecs();
    EngineValues values {};
    for (size_t i = 0; i < specs.size(); ++i)
        values[i] = readParameter (processor, engineParameterId (prefix, specs[i].idSuffix));
    return fromEngineValues (values);  // tail keeps its default of 0.5
}

// Parameters are fetched by spec index rather than by ID, so slot i of toEngineValues must be the
// spec at position i.
void PresetEngine::applyToParameters (const PresetEngine& engine, const char* prefix, MarovelAudioProcessor& processor)
{
    const auto& specs = engineParameterSpecs();
    const auto values = toEngineValues (engine);
    for (size_t i = 0; i < specs.size(); ++i)
        writeParameter (processor.engineParameter (prefix, i), values[i]);
}

// The author and description are fixed strings whatever the processor holds.
Preset Preset::fromParameters (const juce::String& presetName, const MarovelAudioProcessor& processor)
{
    Preset preset;
    preset.name = presetName;
    preset.author = "Brivo Diderez";
    preset.description = "User created preset for Marovel Reverb";
    preset.routing = choiceIndex (readParameter (processor, paramids::routing));
    preset.spillover = switchOn (readParameter (processor, paramids::spillover));
    preset.masterLevel = readParameter (processor, paramids::masterLevel);
    preset.engineA = PresetEngine::fromParameters (paramids::engineAPrefix, processor);
    preset.engineB = PresetEngine::fromParameters (paramids::engineBPrefix, processor);
    return preset;
}

void Preset::applyToParameters (const Preset& preset, MarovelAudioProcessor& processor)
{
    PresetEngine::applyToParameters (preset.engineA, paramids::engineAPrefix, processor);
    PresetEngine::applyToParameters (preset.engineB, paramids::engineBPrefix, processor);
    // Routing is stored as an int and written as its real value, which the routing parameter snaps
    // to a choice.
    writeParameter (processor.routingParameter, (float) preset.routing);
    writeParameter (processor.spilloverParameter, fromSwitch (preset.spillover));
    writeParameter (processor.masterLevelParameter, preset.masterLevel);
}
