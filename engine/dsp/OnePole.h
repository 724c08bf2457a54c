#pragma once

#include <cmath>
#include <type_traits>

// One-pole low-pass: state = (1 - c) x + c state. A high-pass is x - process(x).
struct OnePole
{
    float state = 0.0f;
    float coefficient = 0.0f;

    float process (float x) noexcept
    {
        state = (1.0f - coefficient) * x + coefficient * state;
        return state;
    }
};

// Moves a parameter toward its target once per sample. The target belongs to
// the owner; prepare jumps the value to it so that a prepare never glides.
struct OnePoleSmoother
{
    float coefficient = 0.0f;
    float value = 0.0f;

    void prepare (float sampleRate, float timeConstantSeconds, float target) noexcept
    {
        coefficient = std::exp (-1.0f / (sampleRate * timeConstantSeconds));
        value = target;
    }

    float next (float target) noexcept
    {
        value = (1.0f - coefficient) * target + coefficient * value;
        return value;
    }
};

// High-pass formed as the input minus its one-pole low-pass; the low-pass
// keeps its state between calls.
inline float highPassByDifference (OnePole& lowPass, float x) noexcept
{
    return x - lowPass.process (x);
}

static_assert (std::is_trivially_copyable_v<OnePole>);
static_assert (std::is_trivially_copyable_v<OnePoleSmoother>);
