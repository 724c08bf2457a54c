#include "engine/dsp/Allpass.h"
#include "engine/dsp/ModulatedAllpass.h"

#include "AlgorithmProbe.h"

#include <gtest/gtest.h>

#include <memory>

// At an integer delay the modulated allpass is the fixed Schroeder allpass,
// sample for sample, for positive and negative gains and across the ring's
// wrap, with either read (the cubic one reaches delays up to N - 4).
TEST (ModulatedAllpass, IntegerDelayMatchesTheFixedAllpass)
{
    using Step = float (*) (DelayLine<256>&, float, float, float);
    struct Case
    {
        int delay;
        float gain;
        Step step;
    };
    const Step linear = &modulatedAllpassLinear<256>, cubic = &modulatedAllpassCubic<256>;
    const Case cases[] = { { 1, 0.5f, linear },  { 7, -0.5f, linear }, { 100, 0.5f, linear }, { 254, -0.7f, linear },
                           { 1, 0.5f, cubic },   { 7, -0.5f, cubic },  { 100, 0.5f, cubic },  { 252, -0.7f, cubic } };
    const auto input = algorithm_probe::whiteNoise (2000, 11);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "delay " << c.delay << " gain " << c.gain << (c.step == cubic ? " cubic" : " linear"));
        auto fixed = std::make_unique<Allpass<256>>();
        fixed->prepare (c.delay, c.gain);
        auto ring = std::make_unique<DelayLine<256>>();
        for (size_t n = 0; n < input.size(); ++n)
            ASSERT_EQ (c.step (*ring, input[n], float (c.delay), c.gain), fixed->process (input[n])) << n;
    }
}

// Between two integer delays the read is the linear blend of the two stored
// samples, so half a sample's delay averages them.
TEST (ModulatedAllpass, FractionalDelayReadsLinearly)
{
    DelayLine<16> ring;
    ring.write (2.0f);  // what the read meets at delay 2
    ring.write (4.0f);  // and at delay 1
    // v = (4 + 2) / 2 = 3; w = 1 + 0.5 * 3 = 2.5; y = 3 - 0.5 * 2.5
    EXPECT_EQ (modulatedAllpassLinear (ring, 1.0f, 1.5f, 0.5f), 1.75f);
    EXPECT_EQ (ring.readLinear (1.0f), 2.5f);
}
