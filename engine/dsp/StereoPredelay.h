#pragma once

#include "engine/dsp/DelayLine.h"

#include <type_traits>

// The pre-delay most algorithms put in front of their network: one 32768-slot
// ring per channel, written first and then read linearly at the same offset,
// so an offset of 1 is the sample just written (no delay) and p gives p - 1
// samples of delay. The ring's own clamp holds the offset to [0, 32766].
struct StereoPredelay
{
    DelayLine<32768> left;
    DelayLine<32768> right;

    void clear() noexcept
    {
        left.clear();
        right.clear();
    }

    void process (float inL, float inR, float offset, float& outL, float& outR) noexcept
    {
        left.write (inL);
        right.write (inR);
        outL = left.readLinear (offset);
        outR = right.readLinear (offset);
    }
};

static_assert (std::is_trivially_copyable_v<StereoPredelay>);
