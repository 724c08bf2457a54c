#include "engine/dsp/TwoHeadPitchShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// A ring holding a sine whose period divides half the window: both heads then
// read the same point of the waveform, so the cross-fade adds nothing and the
// output is the input as it was the first head's delay ago. That delay moves
// by the step every sample (except where it wraps), so the sine plays 1 + s
// times as fast for a shrinking delay and 1 - s times for a growing one.
TEST (TwoHeadPitchShifter, PlaysTheRingAtTheShiftedSpeed)
{
    constexpr double period = 100.0, twoPi = 6.283185307179586;
    const auto sine = [] (double t) { return std::sin (twoPi * std::fmod (t, period) / period); };
    for (const float step : { 0.25f, -0.207f })
    {
        SCOPED_TRACE (step);
        auto ring = std::make_unique<DelayLine<8192>>();
        for (int n = -8192; n < 0; ++n)
            ring->write ((float) sine (n + 8192 * period));
        TwoHeadPitchShifter shifter;
        shifter.prepare (6000.0f);
        float previousDelay = shifter.phase;
        int wraps = 0;
        for (int n = 0; n < 70000; ++n)
        {
            ring->write ((float) sine (n));
            const auto heads = step > 0.0f ? shifter.shorten (step) : shifter.lengthen (-step);
            const float moved = heads.firstDelay - previousDelay;
            if (std::abs (moved) > 1.0f)
                ++wraps;
            else
                ASSERT_NEAR (moved, -step, 1.0e-3f) << "sample " << n;
            previousDelay = heads.firstDelay;
            ASSERT_NEAR (heads.read (*ring), sine (n - (double) heads.firstDelay + 8192 * period), 2.0e-3) << "sample " << n;
        }
        EXPECT_GE (wraps, 2);
    }
}

// Each head jumps to the far end of the window only while it is silent.
TEST (TwoHeadPitchShifter, HeadsJumpOnlyWhileSilent)
{
    for (const float step : { 0.25f, -0.207f })
    {
        TwoHeadPitchShifter shifter;
        shifter.prepare (6000.0f);
        auto previous = shifter.heads();
        int jumps = 0;
        for (int n = 0; n < 100000; ++n)
        {
            const auto heads = step > 0.0f ? shifter.shorten (step) : shifter.lengthen (-step);
            ASSERT_GE (heads.firstDelay, 0.0f);
            ASSERT_LT (heads.firstDelay, 6000.0f);
            if (std::abs (heads.firstDelay - previous.firstDelay) > 1.0f)
            {
                EXPECT_LT (heads.firstWeight, 1.0e-3f);
                ++jumps;
            }
            if (std::abs (heads.secondDelay - previous.secondDelay) > 1.0f)
            {
                EXPECT_GT (heads.firstWeight, 1.0f - 1.0e-3f);
                ++jumps;
            }
            previous = heads;
        }
        EXPECT_GE (jumps, 6);
    }
}
