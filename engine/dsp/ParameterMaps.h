#pragma once

// Small maps shared by the algorithms' setters.

inline float clampUnit (float x) noexcept
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// A pre-delay read offset held to the 32768-slot rings (1 .. 32752).
inline float holdToPredelayRing (float samples) noexcept
{
    return samples < 1.0f ? 1.0f : (samples > 32752.0f ? 32752.0f : samples);
}

// Pre-delay control x (0..1, already clamped) as a read offset in samples:
// x^2 * 300 ms, held to the 32768-slot pre-delay rings (1 .. 32752).
inline float squaredPredelaySamples (float x, float sampleRate) noexcept
{
    return holdToPredelayRing (x * x * 300.0f * 0.001f * sampleRate);
}

// The same map evaluated as x * 300 * x * 0.001 * rate, left to right. It
// rounds differently from squaredPredelaySamples for some x, and the
// algorithms that multiply in this order must keep it to stay bit-exact.
inline float squaredPredelaySamplesLeftToRight (float x, float sampleRate) noexcept
{
    return holdToPredelayRing (x * 300.0f * x * 0.001f * sampleRate);
}

// Pot 1 of the modulated algorithms: LFO rate 0.05 .. 1.5 Hz.
inline float squaredLfoRateHz (float x) noexcept
{
    return 1.45f * (x * x) + 0.05f;
}

// The same rate law with the factors taken as x * 1.45 * x, left to right.
inline float squaredLfoRateHzLeftToRight (float x) noexcept
{
    return x * 1.45f * x + 0.05f;
}
