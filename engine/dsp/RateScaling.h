#pragma once

#include <cmath>
#include <cstdint>

// Lengths and poles are given at a reference rate and follow the sample rate.
// The float expressions are kept in this order so every rate gives the same
// integers on every build.

// A length given at 32768 Hz, in samples at sampleRate (at least 1).
inline std::int32_t toSamples32k (int n, float sampleRate) noexcept
{
    const auto samples = static_cast<std::int32_t> (sampleRate * 3.0517578e-5f * static_cast<float> (n) + 0.5f);
    return samples < 1 ? 1 : samples;
}

// A length given at 48000 Hz, in samples at sampleRate (at least 1).
inline std::int32_t toSamples48k (int n, float sampleRate) noexcept
{
    const auto samples = static_cast<std::int32_t> (sampleRate / 48000.0f * static_cast<float> (n) + 0.5f);
    return samples < 1 ? 1 : samples;
}

// A one-pole pole given at 32768 Hz with the same time constant at sampleRate.
inline float rateScaledPole (float pole, float sampleRate) noexcept
{
    return std::pow (pole, 32768.0f / sampleRate);
}
