#pragma once

#include <cmath>
#include <type_traits>

// Two-integrator state-variable filter, low-pass output. The coefficient f
// (about 0.05 .. 0.49) sets the corner. A state that becomes not-a-number
// (a run-away input) restarts the filter from silence instead of poisoning
// everything downstream.
struct StateVariableLowPass
{
    float low = 0.0f;
    float band = 0.0f;

    float process (float x, float f) noexcept
    {
        low = low + f * band;
        band = band + f * (x - low - band);
        if (std::isnan (low) || std::isnan (band))
        {
            low = 0.0f;
            band = 0.0f;
        }
        return low;
    }
};

static_assert (std::is_trivially_copyable_v<StateVariableLowPass>);
