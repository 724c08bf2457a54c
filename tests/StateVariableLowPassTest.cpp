#include "engine/dsp/StateVariableLowPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A steady input comes out unchanged once the filter has settled, at either
// end of the coefficient range.
TEST (StateVariableLowPass, PassesASteadyInputAtUnityGain)
{
    for (const float f : { 0.05f, 0.49f })
    {
        StateVariableLowPass filter;
        float y = 0.0f;
        for (int n = 0; n < 20000; ++n)
            y = filter.process (0.25f, f);
        EXPECT_NEAR (y, 0.25f, 1.0e-5f) << f;
    }
}

// A not-a-number input gives silence for that sample and leaves the filter
// exactly as a fresh one, instead of poisoning every later output.
TEST (StateVariableLowPass, NotANumberRestartsFromSilence)
{
    StateVariableLowPass filter, fresh;
    for (int n = 0; n < 100; ++n)
        filter.process (1.0f, 0.3f);
    EXPECT_EQ (filter.process (std::numeric_limits<float>::quiet_NaN(), 0.3f), 0.0f);
    for (int n = 0; n < 100; ++n)
        ASSERT_EQ (filter.process (0.5f, 0.3f), fresh.process (0.5f, 0.3f));
}
