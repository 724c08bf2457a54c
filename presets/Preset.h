#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

class MarovelAudioProcessor;

// One engine's share of a preset. The field names are the keys of the engine
// object in a preset file. Floats are real parameter values; `algo` and
// `octave.mode` are choice indices. `tail` is kept in files for older presets
// but never applied: the spillover parameters decide the tail.
struct PresetEngine
{
    struct Octave
    {
        bool enabled = false;
        std::int32_t mode = 1;
        float level = 0.5f;
        float dry = 1.0f;
        float feedback = 0.0f;
    };

    bool enabled = true;
    std::int32_t algo = 0;
    float decay = 0.5f;
    float pot1 = 0.5f;
    float pot2 = 0.5f;
    float wet = 0.5f;
    float dry = 1.0f;
    float predelay = 0.0f;
    float damping = 0.5f;
    float lowcut = 0.0f;
    float highcut = 0.0f;
    float tail = 0.5f;
    float pan = 0.5f;
    float ext_feedback = 0.45f;
    float ext_lowend = 0.8f;
    Octave octave;

    // Captures the 19 parameters of the engine with the ID prefix ("a_" or "b_").
    // `tail` is always 0.5: no parameter holds it.
    static PresetEngine fromParameters (const char* prefix, const MarovelAudioProcessor& processor);
    // Sets the engine's 19 parameters through the host-notifying setter; each
    // value is snapped and clamped by its parameter's own range.
    static void applyToParameters (const PresetEngine& engine, const char* prefix, MarovelAudioProcessor& processor);

    // Adds the members of an engine object, in file order, to `object`.
    static void toJson (const PresetEngine& engine, juce::DynamicObject& object);
    // Fills `engine` from a JSON object; keys that are missing keep their
    // values, and a value that is not an object changes nothing.
    static void fromJson (const juce::var& value, PresetEngine& engine);
};

// A snapshot of 41 of the 45 parameters (both engines, "routing", "spillover",
// "master_level") with a name, an author and a description. Not part of a
// preset: "spill_fade_in", "spill_tail_ms", "midi_channel", "master_bypass".
struct Preset
{
    juce::String name;
    juce::String author { "Brivo Diderez" };
    juce::String description;
    std::int32_t routing = 0;
    bool spillover = true;
    float masterLevel = 1.0f;
    PresetEngine engineA;
    PresetEngine engineB;

    static Preset fromParameters (const juce::String& presetName, const MarovelAudioProcessor& processor);
    // Writes the 41 parameters, engine A first, then engine B, then the globals.
    static void applyToParameters (const Preset& preset, MarovelAudioProcessor& processor);

    // One line of JSON: "device", "version", then the fields.
    static juce::String toJson (const Preset& preset);
    // False, leaving `preset` untouched, unless the text is a JSON object.
    // Unknown keys are ignored; nothing is clamped here.
    static bool fromJson (const juce::String& text, Preset& preset);

    // Writes the JSON text as the whole file. The text goes to a hidden
    // temporary file beside the target first and replaces the target only once
    // it is completely on disk, so a failed save leaves the old file as it was.
    static bool saveToFile (const Preset& preset, const juce::File& file);
    // False, leaving `preset` untouched, unless the file is a regular file of
    // at most maxFileBytes holding a JSON object.
    static bool loadFromFile (const juce::File& file, Preset& preset);

    // Larger files are not read: presets are under a kilobyte, and Program
    // Change reads and parses them on the audio thread.
    static constexpr std::int64_t maxFileBytes = 64 * 1024;
    static constexpr const char* fileExtension = ".marovel";
};

// The presets folder "Brivo Diderez/Marovel/Presets" in the user's application
// data folder, created when missing.
juce::File getUserPresetsFolder();
// Where that folder is, without creating it. Finding the application data
// folder reads the user's folder settings file, so the processor does this
// once rather than on the audio thread at every Program Change.
juce::File locateUserPresetsFolder();

// The preset files of `folder` in Program Change order: regular files (links
// followed) whose extension is ".marovel" in any case and whose names do not
// start with a dot, sorted by name ignoring case. Temporary files of a save in
// progress, stray files and the listing order of the file system do not move
// a preset to another program number.
juce::Array<juce::File> findUserPresetFiles (const juce::File& folder);
// The file at `index` in that order, or a default File when there is none.
juce::File findUserPresetFile (const juce::File& folder, int index);
