#pragma once

#include <cstdint>
#include <type_traits>

// Sine of a phase in [0, 2 pi) from a fifth-order polynomial, error below 1e-6.
inline float fastSine (float phase) noexcept
{
    float v = phase - 3.1415927f;
    if (v > 1.5707964f)
        v = 3.1415927f - v;
    else if (v < -1.5707964f)
        v = -3.1415927f - v;
    const float s = v * v;
    return -(((0.00830629f - s * 0.00018363f) * s - 0.16664824f) * s + 0.9999966f) * v;
}

// Polynomial band-limited step correction; step in radians, t in cycles.
inline float polyBlep (float step, float t) noexcept
{
    const float dt = step * 0.15915494f;
    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

// Phase-accumulating low-frequency oscillator with eight waveforms:
// 0 sine, 1 triangle, 2 falling saw, 3 rising saw, 4 square,
// 5 band-limited square integrated, 6 band-limited falling saw,
// 7 band-limited square scaled by 0.707; any other value is silent.
struct Lfo
{
    std::uint8_t waveform = 0;
    float amplitude = 0.5f;
    float frequency = 100.0f;
    float sampleRate = 48000.0f;
    float inverseSampleRate = 1.0f / 48000.0f;
    float phase = 0.0f;          // radians, kept in [0, 2 pi]
    float phaseStep = 0.0f;      // radians per sample
    float integrator = 0.0f;     // state of waveform 5

    // Resets everything but the waveform; the owner then sets waveform,
    // amplitude, frequency and any phase offset.
    void prepare (float newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        inverseSampleRate = 1.0f / newSampleRate;
        amplitude = 0.5f;
        frequency = 100.0f;
        phase = 0.0f;
        integrator = 0.0f;
        phaseStep = phaseIncrement (100.0f);
    }

    void setFrequency (float hz) noexcept
    {
        frequency = hz;
        phaseStep = phaseIncrement (hz);
    }

    float phaseIncrement (float hz) const noexcept;
    float tick() noexcept;
};

static_assert (std::is_trivially_copyable_v<Lfo>);
