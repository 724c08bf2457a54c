#include "engine/algorithms/HallReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>


using namespace algorithm_probe;

// The channels never mix before the tank, and half A's output is heard at
// once on the left, half B's on the right. So with the modulation still, a
// left impulse reaches the right output after half B's read of half A's ring
// (after its write: tankReadB - 1 samples) and a right impulse the left output
// after half A's read of half B's ring (before its write: tankReadA samples).
// At decay 0 nothing recirculates or crosses.
TEST (HallReverb, SidesMeetOnlyThroughTheTank)
{
    juce::ScopedNoDenormals noDenormals;
    AlgorithmSettings still;
    still.pot2 = 0.0f;  // no modulation
    expectCrossings<HallReverb> ({
        { 48000.0f, 0.5f, true, 5030 - 1 },  { 48000.0f, 0.5f, false, 5486 },
        { 44100.0f, 1.0f, true, 4622 - 1 },  { 96000.0f, 0.3f, false, 10972 },
        { 96000.0f, 0.3f, true, 10061 - 1 }, { 48000.0f, 0.0f, true, -1 },
        { 48000.0f, 0.0f, false, -1 },       { 192000.0f, 0.0f, true, -1 },
    }, still);
}

// Decay scales the cross gain up to 0.96997 and sets the base k of the output
// weights' powers: 0.6 at decay 0, 0.987988 at decay 1. Pot1 is the LFO rate,
// 0.05 to 1.5 Hz; pot2 the depth, 120 samples at 48 kHz and 240 at 96 kHz.
TEST (HallReverb, ControlMaps)
{
    auto hall = std::make_unique<HallReverb>();
    struct Case
    {
        float rate, x, decay, k, hz, depth;
    };
    const Case cases[] = {
        { 48000.0f, 0.0f, 0.0f, 0.6f, 0.05f, 0.0f },
        { 48000.0f, 1.0f, 0.96997f, 0.987988f, 1.5f, 120.0f },
        { 96000.0f, 1.0f, 0.96997f, 0.987988f, 1.5f, 240.0f },
        { 96000.0f, 0.5f, 0.484985f, 0.793994f, 0.4125f, 120.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << " at " << c.rate);
        hall->prepare (c.rate);
        hall->setDecay (c.x);
        hall->setPot1 (c.x);
        hall->setPot2 (c.x);
        EXPECT_FLOAT_EQ (hall->controls.target.decay, c.decay);
        EXPECT_FLOAT_EQ (HallReverb::tapDecay (hall->controls.target.decay), c.k);
        EXPECT_FLOAT_EQ (hall->controls.target.pot1, c.hz);
        EXPECT_FLOAT_EQ (hall->controls.target.pot2, c.depth);
    }
    // Out-of-range values are held to the ends.
    hall->setPot2 (7.0f);
    EXPECT_FLOAT_EQ (hall->controls.target.pot2, 240.0f);
    hall->setDecay (-1.0f);
    EXPECT_EQ (hall->controls.target.decay, 0.0f);
}

// Lengths as they come out at 48 kHz, and up to 192 kHz none reaches its
// ring's cap.
TEST (HallReverb, LengthsFollowTheRateAndStayInsideTheirRings)
{
    auto hall = std::make_unique<HallReverb>();
    hall->prepare (48000.0f);
    const auto& dL = hall->diffuserL;
    const auto& dR = hall->diffuserR;
    const int diffuser48k[] = { hall->inputAllpassL.delay, hall->inputAllpassR.delay,
                                dL.stageAllpass<0>().delay, dL.stageAllpass<1>().delay, dL.stageAllpass<2>().delay,
                                dL.stageAllpass<3>().delay, dL.stageAllpass<4>().delay, dL.stageAllpass<5>().delay,
                                dR.stageAllpass<0>().delay, dR.stageAllpass<1>().delay, dR.stageAllpass<2>().delay,
                                dR.stageAllpass<3>().delay, dR.stageAllpass<4>().delay, dR.stageAllpass<5>().delay,
                                hall->diffuserSpacing };
    const int expectedDiffuser[] = { 45, 47, 69, 107, 250, 287, 543, 727, 71, 109, 251, 293, 547, 733, 732 };
    for (int j = 0; j < 15; ++j)
        EXPECT_EQ (diffuser48k[j], expectedDiffuser[j]) << j;
    const auto earlyL = seriesDelays (hall->earlyAllpassL), earlyR = seriesDelays (hall->earlyAllpassR);
    const int tank48k[] = { earlyL[0], earlyL[1], earlyL[2], earlyL[3], earlyR[0], earlyR[1], earlyR[2], earlyR[3],
                            hall->tankA.allpass1.delay, hall->tankA.allpass2.delay, hall->tankB.allpass1.delay, hall->tankB.allpass2.delay,
                            hall->tankReadA, hall->tankReadB };
    const int expectedTank[] = { 343, 521, 1409, 1850, 347, 523, 1423, 1861, 2814, 3875, 3360, 4053, 5486, 5030 };
    for (int j = 0; j < 14; ++j)
        EXPECT_EQ (tank48k[j], expectedTank[j]) << j;
    const int expectedTapsL[] = { 5243, 3107, 961, 505, 814, 108 };
    const int expectedTapsR[] = { 7236, 3844, 664, 177, 1409, 255 };
    for (int j = 0; j < 6; ++j)
    {
        EXPECT_EQ (hall->tapsL[j], expectedTapsL[j]) << j;
        EXPECT_EQ (hall->tapsR[j], expectedTapsR[j]) << j;
    }

    hall->prepare (192000.0f);
    EXPECT_EQ (hall->tankB.allpass2.delay, 16213);
    EXPECT_LT (hall->inputAllpassR.delay, 255);
    EXPECT_LT (hall->diffuserR.stageAllpass<1>().delay, 511);
    EXPECT_LT (hall->diffuserR.stageAllpass<2>().delay, 1023);
    EXPECT_LT (hall->diffuserR.stageAllpass<3>().delay, 2047);
    EXPECT_LT (hall->diffuserR.stageAllpass<5>().delay, 4095);
    EXPECT_LT (seriesDelays (hall->earlyAllpassR)[3], 8191);
    EXPECT_LT (hall->tankA.allpass2.delay, 16383);
    EXPECT_LE (hall->diffuserSpacing, 4094);
    EXPECT_LE (std::max (hall->tapsL[5], hall->tapsR[5]), 4094);
    EXPECT_LE (hall->tapsR[0], 32766);
    hall->setPot2 (1.0f);
    EXPECT_LE (hall->tankReadB + hall->controls.target.pot2, 32764.0f);
}
