#include "engine/algorithms/DividedReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>


using namespace algorithm_probe;

// Pot1 sets the tremolo's rate, 3 to 9 Hz; pot2 its depth: flat at 0, and at
// 1 the tremolo group swings from 0.997002 down to just below 0.
TEST (DividedReverb, PotsSetTheTremolo)
{
    struct Case
    {
        float pot1, hz;
    };
    for (const auto& c : { Case { 0.0f, 3.0f }, Case { 0.5f, 6.0f }, Case { 1.0f, 9.0f } })
    {
        AlgorithmSettings s;
        s.pot1 = c.pot1;
        auto divided = settledAlgorithm<DividedReverb> (48000.0f, s);
        // A float one-pole stops short of its target once its step rounds
        // away: at a 50 ms time constant that is a few parts in 10000.
        EXPECT_NEAR (divided->tremoloLfo.frequency, c.hz, 5e-4f * c.hz) << c.pot1;
    }

    struct Gain
    {
        float lfo, depth, gain;
    };
    const Gain gains[] = {
        { -1.0f, 0.0f, 0.697602f }, { 0.0f, 0.0f, 0.697602f }, { 1.0f, 0.0f, 0.697602f },
        { 1.0f, 1.0f, 0.997002f },  { -1.0f, 1.0f, -0.001998f },
    };
    for (const auto& g : gains)
        EXPECT_NEAR (DividedReverb::tremoloGain (g.lfo, g.depth), g.gain, 1e-6f) << g.lfo << ", " << g.depth;
}

// The channels meet only in the tank, whose first pass is unmodulated (every
// allpass answers at once): the left input reaches the right output through
// half A's ring, read by half B after its write, and half B's output tap;
// the right input reaches the left one through half B's ring, read by half A
// before half B writes. At decay 0 nothing crosses.
TEST (DividedReverb, SidesMeetOnlyThroughTheTank)
{
    juce::ScopedNoDenormals noDenormals;
    expectCrossings<DividedReverb> ({
        { 48000.0f, 0.5f, true, 5472 + 2050 },   { 48000.0f, 0.5f, false, 5114 + 2050 },
        { 96000.0f, 1.0f, true, 10944 + 4101 },  { 96000.0f, 0.2f, false, 10228 + 4101 },
        { 48000.0f, 0.0f, true, -1 },            { 48000.0f, 0.0f, false, -1 },
        { 192000.0f, 0.0f, true, -1 },
    });
}

// The algorithm's own lengths at 48 kHz (the diffuser and the tank are
// checked with their blocks), and up to 192 kHz no offset
// leaves its ring.
TEST (DividedReverb, LengthsFollowTheRateAndStayInsideTheirRings)
{
    auto divided = std::make_unique<DividedReverb>();
    // A constructed object holds its 48000 Hz defaults; half B's read of
    // half A is 5474 there, one more than prepare derives.
    const int constructed[] = { divided->tank.modulatedCentreA, divided->tank.modulatedCentreB,
                                divided->tank.halfBReadsHalfA, divided->tank.halfAReadsHalfB, divided->tankTap,
                                divided->diffuser.spacing[0], divided->diffuser.spacing[1], divided->diffuser.spacing[2] };
    const int expectedConstructed[] = { 3429, 3907, 5474, 5114, 2051, 732, 732, 2930 };
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ (constructed[j], expectedConstructed[j]) << j;

    divided->prepare (48000.0f);
    EXPECT_EQ (divided->tank.halfBReadsHalfA, 5473);
    // The tank series allpasses, the first of them in front of the division.
    const auto earlyL = seriesDelays (divided->earlyAllpassL), earlyR = seriesDelays (divided->earlyAllpassR);
    const int series48k[] = { divided->inputAllpassL.delay, earlyL[0], earlyL[1], earlyL[2],
                              divided->inputAllpassR.delay, earlyR[0], earlyR[1], earlyR[2] };
    const int expectedSeries[] = { 327, 639, 1270, 1745, 337, 653, 1291, 1777 };
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ (series48k[j], expectedSeries[j]) << j;
    EXPECT_EQ (divided->tankTap, 2051);
    EXPECT_EQ (divided->modDepth, 10.0f);
    const int expectedTapsL[] = { 1759, 375, 3529, 4541, 359, 1642, 668, 505, 229, 548 };
    const int expectedTapsR[] = { 2637, 375, 2999, 5859, 946, 1646, 620, 177, 677, 548 };
    for (int j = 0; j < 10; ++j)
    {
        EXPECT_EQ (divided->tapsL[j], expectedTapsL[j]) << j;
        EXPECT_EQ (divided->tapsR[j], expectedTapsR[j]) << j;
    }

    divided->prepare (192000.0f);
    EXPECT_LE (divided->tank.modulatedCentreB + divided->modDepth, 16380.0f);
    EXPECT_LE (divided->tapsR[3], 32766);  // the longest tap of an output ring
    EXPECT_LE (divided->tapsR[5], 16382);  // of stage ring 2
    EXPECT_LE (std::max (divided->tapsL[9], divided->tapsR[8]), 4094);  // of stage ring 1
}
