#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The 45 host-visible parameters and the four choice lists. Their IDs are the
// one vocabulary shared by the audio path, the MIDI map, the presets, the saved
// state and the editor, so they are declared here and nowhere else.

extern const juce::StringArray algorithmNames;    // 13 items
extern const juce::StringArray octaveModeNames;   // 3 items
extern const juce::StringArray routingModeNames;  // 2 items
extern const juce::StringArray midiChannelNames;  // 17 items

namespace paramids
{
// Engine parameter ID prefixes and name prefixes.
inline constexpr const char* engineAPrefix = "a_";
inline constexpr const char* engineBPrefix = "b_";
inline constexpr const char* engineANamePrefix = "Rev A";
inline constexpr const char* engineBNamePrefix = "Rev B";

// Engine parameter ID suffixes, in creation order.
inline constexpr const char* enable = "enable";
inline constexpr const char* algo = "algo";
inline constexpr const char* decay = "decay";
inline constexpr const char* pot1 = "pot1";
inline constexpr const char* pot2 = "pot2";
inline constexpr const char* wet = "wet";
inline constexpr const char* dry = "dry";
inline constexpr const char* predelay = "predelay";
inline constexpr const char* damping = "damping";
inline constexpr const char* lowcut = "lowcut";
inline constexpr const char* highcut = "highcut";
inline constexpr const char* pan = "pan";
inline constexpr const char* extFeedback = "ext_feedback";
inline constexpr const char* extLowEnd = "ext_lowend";
inline constexpr const char* octEnable = "oct_enable";
inline constexpr const char* octMode = "oct_mode";
inline constexpr const char* octLevel = "oct_level";
inline constexpr const char* octDry = "oct_dry";
inline constexpr const char* octFeedback = "oct_feedback";

// Global parameter IDs, in creation order.
inline constexpr const char* routing = "routing";
inline constexpr const char* spillover = "spillover";
inline constexpr const char* spillFadeIn = "spill_fade_in";
inline constexpr const char* spillTailMs = "spill_tail_ms";
inline constexpr const char* midiChannel = "midi_channel";
inline constexpr const char* masterBypass = "master_bypass";
inline constexpr const char* masterLevel = "master_level";
} // namespace paramids

enum class ParameterKind { floating, toggle, choice };

// One row of the per-engine parameter table.
struct EngineParameterSpec
{
    const char* idSuffix;
    const char* nameSuffix;   // starts with a blank: "Rev A" + " Pre-Delay"
    ParameterKind kind;
    float defaultValue;       // the algorithm default is per engine, see below
    const juce::StringArray* choices;
};

// Position of each engine parameter in engineParameterSpecs().
enum EngineParameterIndex : size_t
{
    enableIndex, algoIndex, decayIndex, pot1Index, pot2Index, wetIndex, dryIndex, predelayIndex,
    dampingIndex, lowcutIndex, highcutIndex, panIndex, extFeedbackIndex, extLowEndIndex,
    octEnableIndex, octModeIndex, octLevelIndex, octDryIndex, octFeedbackIndex,
    numEngineParameterIndices
};

inline constexpr int numEngineParameters = (int) numEngineParameterIndices;
inline constexpr int numParameters = 45;
inline constexpr int defaultAlgorithmA = 0;   // "Spring"
inline constexpr int defaultAlgorithmB = 3;   // "Cathedral"

// The 19 engine parameters in creation order (the same for both engines).
const std::array<EngineParameterSpec, numEngineParameters>& engineParameterSpecs();

// Full engine parameter ID, e.g. engineParameterId ("a_", "predelay") == "a_predelay".
juce::String engineParameterId (const char* prefix, const char* suffix);

void addEngineParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                          const juce::String& idPrefix, const juce::String& namePrefix,
                          int defaultAlgorithm);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// A choice value is the real value rounded half up; a switch is on above 0.5.
inline int choiceIndex (float value) noexcept { return (int) (value + 0.5f); }
inline bool switchOn (float value) noexcept   { return value > 0.5f; }

// Spillover tail amount handed to both engines: 0 with spillover off; else the
// drain time in seconds T (clamped to 0.5..10) as ln(2T)/ln(20), clamped to
// 0.01..1, which the engine turns back into 20^x * 0.5 s.
float spilloverTailAmount (bool spilloverOn, float tailMs) noexcept;
