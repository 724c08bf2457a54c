/*
 * Checks each value formatter against a table of normalised inputs and the exact texts they must
 * give, with one expectation per row so that a failure names the formatter and the input.
 */
#include "editor/ValueTexts.h"

#include <gtest/gtest.h>

namespace
{
// One table row: the formatter under test, the name printed when it fails, the input value and the
// exact text expected.
struct ValueTextCase
{
    juce::String (*format) (float);
    const char* formatName;
    float value;
    const char* expected;
};

// Worked edges: 0.125 gives 12.5 and reads 12, while 0.375 gives 37.5 and reads 38. The frequency
// rows straddle the 1000 Hz switch: 20·1000^0.566 ≈ 998 stays in Hz, while 0.5664 gives about 1001
// and reads 1.0 kHz. For pan, 0.685 sits 0.185 right of centre, which reads R37.
const ValueTextCase valueTextCases[] = {
    // Whole percentages; halves go to the even neighbour.
    { formatPercent, "percent", 0.0f, "0%" },
    { formatPercent, "percent", 0.5f, "50%" },
    { formatPercent, "percent", 1.0f, "100%" },
    { formatPercent, "percent", 0.125f, "12%" },
    { formatPercent, "percent", 0.375f, "38%" },

    // Linear 0..300 ms.
    { formatMilliseconds, "milliseconds", 0.0f, "0 ms" },
    { formatMilliseconds, "milliseconds", 0.5f, "150 ms" },
    { formatMilliseconds, "milliseconds", 1.0f, "300 ms" },
    { formatMilliseconds, "milliseconds", 0.001f, "0 ms" },

    // Logarithmic 20 Hz..20 kHz; kHz with one decimal from 1000 Hz on.
    { formatFrequency, "frequency", 0.0f, "20 Hz" },
    { formatFrequency, "frequency", 0.5f, "632 Hz" },
    { formatFrequency, "frequency", 0.566f, "998 Hz" },
    { formatFrequency, "frequency", 0.5664f, "1.0 kHz" },
    { formatFrequency, "frequency", 0.75f, "3.6 kHz" },
    { formatFrequency, "frequency", 1.0f, "20.0 kHz" },

    // Pan: a centre band of +-0.0025 reads "C".
    { formatPan, "pan", 0.0f, "L100" },
    { formatPan, "pan", 0.4975f, "C" },
    { formatPan, "pan", 0.5f, "C" },
    { formatPan, "pan", 0.5025f, "C" },
    { formatPan, "pan", 0.497f, "L1" },
    { formatPan, "pan", 0.685f, "R37" },
    { formatPan, "pan", 1.0f, "R100" },

    // Gain in dB, floored at -60, "-inf" at and below 0.0001.
    { formatDecibels, "decibels", 0.0f, "-inf dB" },
    { formatDecibels, "decibels", 0.0001f, "-inf dB" },
    { formatDecibels, "decibels", 0.0005f, "-60.0 dB" },
    { formatDecibels, "decibels", 0.5f, "-6.0 dB" },
    { formatDecibels, "decibels", 1.0f, "+0.0 dB" },
    { formatDecibels, "decibels", 2.0f, "+6.0 dB" },
};
} // namespace

// Each row's formatter name and input are streamed into the failure message, because the rows
// share one test.
TEST (EditorValueTexts, TurnsParameterValuesIntoTheTextsUnderTheKnobs)
{
    for (const auto& c : valueTextCases)
        EXPECT_EQ (c.format (c.value), juce::String (c.expected)) << c.formatName << " of " << c.value;
}
