#pragma once

#include "engine/dsp/DelayLine.h"

#include <cstddef>

// A Schroeder allpass whose delay is fractional and may move every sample:
// the ring is read linearly at `delay` before this sample's write, so a delay
// of 1 is the previous sample and an integer delay D behaves exactly like
// Allpass with delay D. Negative gains are allowed.
template <std::size_t N>
float modulatedAllpassLinear (DelayLine<N>& ring, float x, float delay, float gain) noexcept
{
    const float v = ring.readLinear (delay);
    const float w = x + gain * v;
    ring.write (w);
    return v - gain * w;
}

// The same with a four-point cubic read (DelayLine::readCubic, delay held to
// 1..N-4), for delays that swing fast enough that a linear read would dull
// the sound.
template <std::size_t N>
float modulatedAllpassCubic (DelayLine<N>& ring, float x, float delay, float gain) noexcept
{
    const float v = ring.readCubic (delay);
    const float w = x + gain * v;
    ring.write (w);
    return v - gain * w;
}
