#pragma once

#include "engine/dsp/Allpass.h"
#include "engine/dsp/RateScaling.h"
#include "engine/dsp/TankReferenceLengths.h"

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

// The left series at its 32768 Hz lengths and the right one at its 48000 Hz
// lengths, as the figure-of-eight tanks use them.
inline void prepareTankSeriesAllpasses (FourAllpassSeries& left, FourAllpassSeries& right, float sampleRate) noexcept
{
    const auto& l = tank_reference_lengths::seriesAllpassesLeft;
    const auto& r = tank_reference_lengths::seriesAllpassesRight48k;
    const auto at32k = [sampleRate] (int n) { return toSamples32k (n, sampleRate); };
    const auto at48k = [sampleRate] (int n) { return toSamples48k (n, sampleRate); };
    left.prepare ({ at32k (l[0]), at32k (l[1]), at32k (l[2]), at32k (l[3]) });
    right.prepare ({ at48k (r[0]), at48k (r[1]), at48k (r[2]), at48k (r[3]) });
}
