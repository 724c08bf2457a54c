#pragma once

#include "engine/dsp/Allpass.h"

#include <type_traits>

// Four allpasses in series (gain 0.5) that smear the input before it enters a
// tank.
struct FourAllpassSeries
{
    Allpass<2048> allpass1;
    Allpass<4096> allpass2;
    Allpass<8192> allpass3;
    Allpass<8192> allpass4;

    void prepare (const int (&lengths)[4]) noexcept
    {
        allpass1.prepare (lengths[0], 0.5f);
        allpass2.prepare (lengths[1], 0.5f);
        allpass3.prepare (lengths[2], 0.5f);
        allpass4.prepare (lengths[3], 0.5f);
    }

    float process (float x) noexcept
    {
        return allpass4.process (allpass3.process (allpass2.process (allpass1.process (x))));
    }
};

static_assert (std::is_trivially_copyable_v<FourAllpassSeries>);
