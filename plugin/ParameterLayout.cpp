/*
 * Builds the 45 host parameters: the 19-row engine table is added twice, once with the "a_" IDs
 * and once with the "b_" IDs, and then seven global parameters follow. Creation order is the order
 * the host lists them in. The choice lists defined here are shared by the table and by the
 * globals. spilloverTailAmount turns the two spillover settings into the single tail value that
 * the processor hands to both engines.
 */
#include "plugin/ParameterLayout.h"

#include <cmath>

const juce::StringArray algorithmNames { "Spring", "Plate", "Ephemeral", "Cathedral", "Cloud", "Room", "Infinite",
                                         "Hall", "Spiral", "Expand", "Modulation", "Divided", "Bloom" };
const juce::StringArray octaveModeNames { "Down (-1)", "Up (+1)", "Dual (+/-1)" };
const juce::StringArray routingModeNames { "Parallel (A || B)", "Series (A -> B)" };
// Index 0 is omni and index n is "Channel n", so the chosen index equals the MIDI channel number
// that handleMidiMessage compares against.
const juce::StringArray midiChannelNames = []
{
    juce::StringArray names { "Omni (All Channels)" };
    for (int channel = 1; channel <= 16; ++channel)
        names.add ("Channel " + juce::String (channel));
    return names;
}();

// A function-local static, built on first call. Row order must match EngineParameterIndex, because
// readEngineParameters and engineParameter index cached pointers by those enum values.
const std::array<EngineParameterSpec, numEngineParameters>& engineParameterSpecs()
{
    using K = ParameterKind;
    static const std::array<EngineParameterSpec, numEngineParameters> specs { {
        { paramids::enable,      " Enable",          K::toggle,   1.0f,  nullptr },
        { paramids::algo,        " Algorithm",       K::choice,   0.0f,  &algorithmNames },
        { paramids::decay,       " Decay",           K::floating, 0.5f,  nullptr },
        { paramids::pot1,        " Pot 1",           K::floating, 0.5f,  nullptr },
        { paramids::pot2,        " Pot 2",           K::floating, 0.5f,  nullptr },
        { paramids::wet,         " Wet",             K::floating, 0.5f,  nullptr },
        { paramids::dry,         " Dry",             K::floating, 1.0f,  nullptr },
        { paramids::predelay,    " Pre-Delay",       K::floating, 0.0f,  nullptr },
        { paramids::damping,     " Damping",         K::floating, 0.5f,  nullptr },
        { paramids::lowcut,      " Low Cut",         K::floating, 0.0f,  nullptr },
        { paramids::highcut,     " High Cut",        K::floating, 0.0f,  nullptr },
        { paramids::pan,         " Pan",             K::floating, 0.5f,  nullptr },
        { paramids::extFeedback, " Feedback",        K::floating, 0.45f, nullptr },
        { paramids::extLowEnd,   " Low End",         K::floating, 0.8f,  nullptr },
        { paramids::octEnable,   " Octave Enable",   K::toggle,   0.0f,  nullptr },
        { paramids::octMode,     " Octave Mode",     K::choice,   1.0f,  &octaveModeNames },
        { paramids::octLevel,    " Octave Level",    K::floating, 0.5f,  nullptr },
        { paramids::octDry,      " Octave Dry",      K::floating, 1.0f,  nullptr },
        { paramids::octFeedback, " Octave Feedback", K::floating, 0.0f,  nullptr },
    } };
    return specs;
}

juce::String engineParameterId (const char* prefix, const char* suffix)
{
    return juce::String (prefix) + suffix;
}

void addEngineParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                          const juce::String& idPrefix, const juce::String& namePrefix,
                          int defaultAlgorithm)
{
    for (const auto& spec : engineParameterSpecs())
    {
        // Every parameter uses version hint 0.
        const juce::ParameterID id { idPrefix + spec.idSuffix, 0 };
        const auto name = namePrefix + spec.nameSuffix;

        switch (spec.kind)
        {
            case ParameterKind::toggle:
                // The float default becomes a bool: 1.0 gives on and 0.0 gives off.
                layout.add (std::make_unique<juce::AudioParameterBool> (id, name, spec.defaultValue > 0.5f));
                break;
            case ParameterKind::choice:
            {
                // The algorithm list is recognised by pointer identity, so each engine gets its
                // own default (0 for A, 3 for B) in place of the table's 0. Any other choice list
                // takes the table value truncated to an int, e.g. octave mode 1.0 gives index 1,
                // "Up (+1)".
                const int defaultIndex = spec.choices == &algorithmNames ? defaultAlgorithm
                                                                         : (int) spec.defaultValue;
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, name, *spec.choices, defaultIndex));
                break;
            }
            case ParameterKind::floating:
                // Every floating engine parameter spans 0..1 in 0.001 steps, so its raw value
                // equals its normalised value. A Control Change of 64 gives 64/127 = 0.5039, which
                // snaps to 0.504.
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, name, juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f), spec.defaultValue));
                break;
        }
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Engine A's 19 parameters come first, then engine B's, then the globals.
    addEngineParameters (layout, paramids::engineAPrefix, paramids::engineANamePrefix, defaultAlgorithmA);
    addEngineParameters (layout, paramids::engineBPrefix, paramids::engineBNamePrefix, defaultAlgorithmB);

    using juce::ParameterID;
    // Index 0 is parallel and 1 is series. pushParametersToEngine treats only index 1 as series.
    layout.add (std::make_unique<juce::AudioParameterChoice> (ParameterID { paramids::routing, 0 }, "Routing",
                                                              routingModeNames, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (ParameterID { paramids::spillover, 0 }, "Spillover", true));
    // Both spillover times are in milliseconds.
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterID { paramids::spillFadeIn, 0 },
                                                             "Spillover Fade-In",
                                                             juce::NormalisableRange<float> (5.0f, 1000.0f, 1.0f), 80.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterID { paramids::spillTailMs, 0 },
                                                             "Spillover Tail Drain",
                                                             juce::NormalisableRange<float> (500.0f, 10000.0f, 10.0f), 800.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (ParameterID { paramids::midiChannel, 0 }, "MIDI Channel",
                                                              midiChannelNames, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (ParameterID { paramids::masterBypass, 0 }, "Master Bypass", false));
    // A Control Change on controller 7 spreads 0..127 over this 0..2 range: 127 gives 2.0, and 64
    // gives 1.0079, which snaps to 1.01.
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterID { paramids::masterLevel, 0 }, "Master Level",
                                                             juce::NormalisableRange<float> (0.0f, 2.0f, 0.01f), 1.0f));
    return layout;
}

// Worked example: 800 ms gives 0.8 s and ln(1.6)/ln(20) ≈ 0.157. 500 ms gives ln(1) = 0, which is
// raised to the 0.01 floor. 10000 ms gives exactly 1.
float spilloverTailAmount (bool spilloverOn, float tailMs) noexcept
{
    if (! spilloverOn)
        return 0.0f;
    const float seconds = juce::jlimit (0.5f, 10.0f, tailMs / 1000.0f);
    return juce::jlimit (0.01f, 1.0f, std::log (2.0f * seconds) / std::log (20.0f));
}
