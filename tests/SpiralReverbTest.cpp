#include "engine/algorithms/SpiralReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <string>

using namespace algorithm_probe;

// Pot1 widens and slows the spiral's swing and deepens its negative feedback.
TEST (SpiralReverb, Pot1ShapesTheSpiral)
{
    struct Case
    {
        float pot1, rate, depth, swingHz, feedback;
    };
    const Case cases[] = {
        { 0.0f, 48000.0f, 20.56f, 0.79856f, 0.0f },
        { 1.0f, 48000.0f, 299.44f, 0.08144f, -0.92f },
        { 0.0f, 96000.0f, 41.12f, 0.79856f, 0.0f },
        { 1.0f, 192000.0f, 1197.76f, 0.08144f, -0.92f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pot1 " << c.pot1 << " at " << c.rate);
        const auto shape = SpiralReverb::spiralShape (c.pot1, c.rate);
        EXPECT_NEAR (shape.depth, c.depth, 1e-3f);
        EXPECT_NEAR (shape.rate, c.swingHz, 1e-6f);
        EXPECT_EQ (shape.feedback, c.feedback);
    }

    // Settled at pot1 0 the spiral taps swing at the fastest rate, from 139
    // samples (the base at 48 kHz) to 159.56.
    AlgorithmSettings s;
    s.pot1 = 0.0f;
    auto spiral = settledAlgorithm<SpiralReverb> (48000.0f, s);
    EXPECT_EQ (spiral->spiralBase, 139);
    EXPECT_NEAR (spiral->spiralLfoL.frequency, 0.79856f, 1e-6f);
    EXPECT_NEAR (spiral->spiralLfoR.frequency, 0.79856f, 1e-6f);
}

// The channels meet only in the tank: the left input reaches the right output
// through half A's ring (read by half B after half A writes) and half B's
// output tap, so no earlier than the spiral's shortest tap plus both offsets;
// at decay 0 nothing crosses at all. The same holds from right to left.
TEST (SpiralReverb, SidesMeetOnlyThroughTheTank)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float rate, decay;
        bool onLeft;
    };
    const Case cases[] = {
        { 48000.0f, 0.5f, true }, { 48000.0f, 0.5f, false }, { 96000.0f, 1.0f, true },
        { 48000.0f, 0.0f, true }, { 48000.0f, 0.0f, false }, { 96000.0f, 0.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.onLeft ? "left" : "right") + " input at " + std::to_string (c.rate)
                      + ", decay " + std::to_string (c.decay));
        AlgorithmSettings s;
        s.decay = c.decay;
        s.pot1 = 0.0f;  // the shortest spiral swing
        const auto first = firstArrivals<SpiralReverb> (c.rate, s, c.onLeft, int (c.rate));

        // The cubic spiral read reaches one sample before its whole offset;
        // the right half reads the left ring after its write, the left half
        // reads the right ring before it.
        auto spiral = std::make_unique<SpiralReverb>();
        spiral->prepare (c.rate);
        const int spiralDelay = spiral->spiralBase - 2;
        const int cross = c.onLeft ? spiral->tank.halfBReadsHalfA - 1 : spiral->tank.halfAReadsHalfB;
        const int earliest = spiralDelay + cross + spiral->tankTap - 1;
        const int swing = int (SpiralReverb::spiralShape (0.0f, c.rate).depth) + 2;

        EXPECT_GE (first.sameSide, spiralDelay);
        if (c.decay == 0.0f)
            EXPECT_EQ (first.opposite, -1);
        else
        {
            EXPECT_GE (first.opposite, earliest);
            EXPECT_LT (first.opposite, earliest + swing);
        }
    }
}

// The algorithm's own lengths at 48 kHz (the diffuser, the series allpasses
// and the tank are checked with their blocks), and up to 192 kHz no offset
// leaves its ring, with the spiral and tank swings at their widest.
TEST (SpiralReverb, LengthsFollowTheRateAndStayInsideTheirRings)
{
    auto spiral = std::make_unique<SpiralReverb>();
    // A constructed object holds its 48000 Hz defaults; half B's read of
    // half A is 5474 there, one more than prepare derives.
    const int constructed[] = { spiral->spiralBase, spiral->diffuser.spacing[0], spiral->diffuser.spacing[1],
                                spiral->diffuser.spacing[2], spiral->tank.modulatedCentreA, spiral->tank.modulatedCentreB,
                                spiral->tank.halfBReadsHalfA, spiral->tank.halfAReadsHalfB, spiral->tankTap };
    const int expectedConstructed[] = { 139, 732, 732, 2930, 3429, 3907, 5474, 5114, 2930 };
    for (int j = 0; j < 9; ++j)
        EXPECT_EQ (constructed[j], expectedConstructed[j]) << j;

    spiral->prepare (48000.0f);
    EXPECT_EQ (spiral->tank.halfBReadsHalfA, 5473);
    EXPECT_EQ (spiral->spiralBase, 139);
    EXPECT_EQ (spiral->tankTap, 2930);
    const int expectedTapsL[] = { 1759, 375, 3529, 4541, 359, 1642, 668, 505, 229, 548 };
    const int expectedTapsR[] = { 2637, 375, 2999, 5859, 1646, 620, 177, 677, 548 };
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ (spiral->tapsL[j], expectedTapsL[j]) << j;
    for (int j = 0; j < 9; ++j)
        EXPECT_EQ (spiral->tapsR[j], expectedTapsR[j]) << j;

    spiral->prepare (192000.0f);
    EXPECT_LE (spiral->spiralBase + SpiralReverb::spiralShape (1.0f, 192000.0f).depth, 4092.0f);
    EXPECT_LE (spiral->tank.modulatedCentreB + 64 * 4, 16380);
    EXPECT_LE (spiral->tapsR[3], 32766);  // the longest tap of an output ring
    EXPECT_LE (std::max (spiral->tapsR[0], spiral->tapsR[4]), 16382);  // of stage ring 2
    EXPECT_LE (std::max (spiral->tapsL[9], spiral->tapsR[7]), 4094);  // of stage ring 1
}
