#pragma once

#include <type_traits>

// First-order high shelf: a low-pass whose coefficient weighs the new input
// (unlike OnePole, where it weighs the state), and the output is the low part
// plus `gain` times the rest. DC passes unchanged; the highs are lifted
// toward gain + (1 - gain) * c / (2 - c) at Nyquist.
struct HighShelf
{
    float state = 0.0f;
    float coefficient = 0.0f;
    float gain = 1.0f;

    float process (float x) noexcept
    {
        state = (1.0f - coefficient) * state + coefficient * x;
        return state + gain * (x - state);
    }
};

static_assert (std::is_trivially_copyable_v<HighShelf>);
