#pragma once

#include "engine/dsp/OnePole.h"

// A one-pole high-pass formed as the input less its low-pass: lowPass keeps
// the state, its coefficient sets the corner.
inline float highPassByDifference (OnePole& lowPass, float x) noexcept
{
    return x - lowPass.process (x);
}
