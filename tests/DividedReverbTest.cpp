#include "engine/algorithms/DividedReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <string>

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
    struct Case
    {
        float rate, decay;
        bool onLeft;
        int firstOpposite;  // -1: never
    };
    const Case cases[] = {
        { 48000.0f, 0.5f, true, 5472 + 2050 },   { 48000.0f, 0.5f, false, 5114 + 2050 },
        { 96000.0f, 1.0f, true, 10944 + 4101 },  { 96000.0f, 0.2f, false, 10228 + 4101 },
        { 48000.0f, 0.0f, true, -1 },            { 48000.0f, 0.0f, false, -1 },
        { 192000.0f, 0.0f, true, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.onLeft ? "left" : "right") + " input at " + std::to_string (c.rate)
                      + ", decay " + std::to_string (c.decay));
        AlgorithmSettings s;
        s.decay = c.decay;
        auto divided = settledAlgorithm<DividedReverb> (c.rate, s);
        const auto response = impulseResponse (*divided, c.onLeft, int (c.rate / 2));
        const auto& opposite = c.onLeft ? response.right : response.left;
        const auto& sameSide = c.onLeft ? response.left : response.right;
        EXPECT_GE (firstAbove (sameSide), 0);
        EXPECT_EQ (firstAbove (opposite), c.firstOpposite);
    }
}

// Lengths as they come out at 48 kHz, and up to 192 kHz none reaches its
// ring's cap.
TEST (DividedReverb, LengthsFollowTheRateAndStayInsideTheirRings)
{
    auto divided = std::make_unique<DividedReverb>();
    divided->prepare (48000.0f);
    const auto& sL = divided->seriesL;
    const auto& sR = divided->seriesR;
    const int series48k[] = { sL.allpass1.delay, sL.allpass2.delay, sL.allpass3.delay, sL.allpass4.delay,
                              sR.allpass1.delay, sR.allpass2.delay, sR.allpass3.delay, sR.allpass4.delay };
    const int expectedSeries[] = { 327, 639, 1270, 1745, 337, 653, 1291, 1777 };
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ (series48k[j], expectedSeries[j]) << j;
    const auto& d = divided->diffuser;
    const int diffuser48k[] = { d.left.stageAllpass<0>().delay, d.left.stageAllpass<1>().delay, d.left.stageAllpass<2>().delay,
                                d.right.stageAllpass<0>().delay, d.right.stageAllpass<1>().delay, d.right.stageAllpass<2>().delay,
                                d.spacing[0], d.spacing[1], d.spacing[2] };
    const int expectedDiffuser[] = { 40, 63, 671, 43, 67, 683, 732, 732, 2930 };
    for (int j = 0; j < 9; ++j)
        EXPECT_EQ (diffuser48k[j], expectedDiffuser[j]) << j;
    const auto& t = divided->tank;
    const int tank48k[] = { t.a.allpass1.delay, t.a.allpass2.delay, t.b.allpass1.delay, t.b.allpass2.delay,
                            t.modulatedCentreA, t.modulatedCentreB, t.halfBReadsHalfA, t.halfAReadsHalfB, divided->tankTap };
    const int expectedTank[] = { 1872, 3204, 1755, 2735, 3429, 3907, 5473, 5114, 2051 };
    for (int j = 0; j < 9; ++j)
        EXPECT_EQ (tank48k[j], expectedTank[j]) << j;
    const int expectedTapsL[] = { 1759, 375, 3529, 4541, 359, 1642, 668, 505, 229, 548 };
    const int expectedTapsR[] = { 2637, 375, 2999, 5859, 946, 1646, 620, 177, 677, 548 };
    for (int j = 0; j < 10; ++j)
    {
        EXPECT_EQ (divided->tapsL[j], expectedTapsL[j]) << j;
        EXPECT_EQ (divided->tapsR[j], expectedTapsR[j]) << j;
    }
    EXPECT_EQ (divided->modDepth, 10.0f);

    divided->prepare (192000.0f);
    EXPECT_LT (divided->seriesR.allpass1.delay, 2047);
    EXPECT_LT (divided->seriesR.allpass2.delay, 4095);
    EXPECT_LT (divided->seriesR.allpass4.delay, 8191);
    EXPECT_LT (divided->diffuser.right.stageAllpass<2>().delay, 4095);
    EXPECT_LT (divided->tank.a.allpass1.delay, 8191);
    EXPECT_LT (divided->tank.a.allpass2.delay, 16383);
    EXPECT_LE (divided->tank.modulatedCentreB + divided->modDepth, 16380.0f);
    EXPECT_LE (divided->tapsR[3], 32766);
    EXPECT_LE (divided->tapsR[5], 16382);
    EXPECT_LE (std::max (divided->tapsL[9], divided->tapsR[8]), 4094);
}
