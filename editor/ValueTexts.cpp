/*
 * Turns normalised 0..1 parameter values, or a linear gain for decibels, into the short readouts
 * under the knobs; each formatter is independent and keeps no state.
 */
#include "editor/ValueTexts.h"

#include <cmath>

juce::String formatPercent (float value)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

juce::String formatMilliseconds (float value)
{
    return juce::String (juce::roundToInt (value * 300.0f)) + " ms";
}

juce::String formatFrequency (float value)
{
    const float hz = 20.0f * std::pow (1000.0f, value);

    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";

    return juce::String (hz / 1000.0f, 1) + " kHz";
}

juce::String formatPan (float value)
{
    const int offset = juce::roundToInt ((value - 0.5f) * 200.0f);

    if (offset == 0)
        return "C";

    return offset < 0 ? "L" + juce::String (-offset) : "R" + juce::String (offset);
}

juce::String formatDecibels (float value)
{
    if (value <= 0.0001f)
        return "-inf dB";

    // Floored at -60: a gain of 0.0005 (about -66 dB) reads -60.0 dB, and only gains up to 0.0001
    // read -inf.
    const float db = juce::jmax (20.0f * std::log10 (value), -60.0f);
    return (db >= 0.0f ? "+" : "") + juce::String (db, 1) + " dB";
}
