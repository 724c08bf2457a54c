#pragma once

// Small maps shared by the algorithms' setters.

inline float clampUnit (float x) noexcept
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// Pre-delay control x (0..1, already clamped) as a read offset in samples:
// x^2 * 300 ms, held to the 32768-slot pre-delay rings (1 .. 32752).
inline float squaredPredelaySamples (float x, float sampleRate) noexcept
{
    const float samples = x * x * 300.0f * 0.001f * sampleRate;
    return samples < 1.0f ? 1.0f : (samples > 32752.0f ? 32752.0f : samples);
}

// The same 0 .. 300 ms square law with the factors taken in the order
// x * 300 * x * 0.001 * rate. Float rounding makes it differ from the map
// above in the last bit for about a quarter of all x, so an algorithm uses
// the one its own pre-delay is defined by.
inline float productOrderPredelaySamples (float x, float sampleRate) noexcept
{
    const float samples = x * 300.0f * x * 0.001f * sampleRate;
    return samples < 1.0f ? 1.0f : (samples > 32752.0f ? 32752.0f : samples);
}

// Pot 1 of the modulated algorithms: LFO rate 0.05 .. 1.5 Hz.
inline float squaredLfoRateHz (float x) noexcept
{
    return 1.45f * (x * x) + 0.05f;
}
