#pragma once

#include <juce_core/juce_core.h>

// The texts under the knobs: a parameter's real value turned into what the user
// reads. Whole numbers round halves to the even neighbour (12.5 gives 12).

juce::String formatPercent (float value);       // 0.5 -> "50%"
juce::String formatMilliseconds (float value);  // 0..1 as 0..300 ms: 0.5 -> "150 ms"
juce::String formatFrequency (float value);     // 0..1 as 20 Hz..20 kHz, logarithmic: 0.5 -> "632 Hz", 1 -> "20.0 kHz"
juce::String formatPan (float value);           // 0 -> "L100", 0.5 -> "C", 1 -> "R100"
juce::String formatDecibels (float value);      // gain: 1 -> "+0.0 dB", 0.5 -> "-6.0 dB", 0 -> "-inf dB"
