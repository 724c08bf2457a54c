#include "engine/algorithms/PlateReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace algorithm_probe;

// The six sections form one loop, 1 to 6 and back to 1. A left input crosses
// to the right output through sections 3, 4 and 5 (each later section reading
// a ring written earlier in the same sample: 1436 + 1354 samples at 32768 Hz,
// less two); a right input crosses to the left through 6, 1 and 2 (section 1
// reads section 6's ring before it is written: 1346 + 1536, less one). At
// decay 0 the loop is open and nothing crosses.
TEST (PlateReverb, SidesMeetOnlyAroundTheLoop)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case
    {
        float rate;
        float decay;
        bool onLeft;
        int firstOpposite;  // -1: never
    };
    const Case cases[] = {
        { 48000.0f, 0.5f, true, 4085 },   { 48000.0f, 0.5f, false, 4221 },
        { 44100.0f, 1.0f, true, 3753 },   { 44100.0f, 0.2f, false, 3877 },
        { 96000.0f, 0.5f, true, 8172 },   { 192000.0f, 0.5f, false, 16886 },
        { 48000.0f, 0.0f, true, -1 },     { 48000.0f, 0.0f, false, -1 },
        { 192000.0f, 0.0f, true, -1 },    { 192000.0f, 0.0f, false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.onLeft ? "left" : "right") + " input at " + std::to_string (c.rate)
                      + ", decay " + std::to_string (c.decay));
        AlgorithmSettings s;
        s.decay = c.decay;
        const auto first = firstArrivals<PlateReverb> (c.rate, s, c.onLeft, int (c.rate * 0.5f));
        EXPECT_EQ (first.sameSide, 0);
        EXPECT_EQ (first.opposite, c.firstOpposite);
    }
}

// At decay 0 the left output is the left diffused input through section 2
// alone and the right output the right one through section 5: neither hears
// the other input, nor the modulated sections 3 and 6.
TEST (PlateReverb, DecayZeroLeavesEachOutputToItsOwnSection)
{
    juce::ScopedNoDenormals noDenormals;
    constexpr float rate = 48000.0f;
    AlgorithmSettings still, moving;
    still.decay = moving.decay = 0.0f;
    still.pot1 = still.pot2 = 0.0f;
    moving.pot1 = moving.pot2 = 1.0f;

    auto reference = settledAlgorithm<PlateReverb> (rate, still);
    auto otherRight = settledAlgorithm<PlateReverb> (rate, moving);
    auto otherLeft = settledAlgorithm<PlateReverb> (rate, moving);

    const auto a = whiteNoise (int (rate), 11), b = whiteNoise (int (rate), 12);
    for (size_t n = 0; n < a.size(); ++n)
    {
        float l0, r0, l1, r1, l2, r2;
        reference->process (a[n], b[n], l0, r0);
        otherRight->process (a[n], -b[n], l1, r1);
        otherLeft->process (-a[n], b[n], l2, r2);
        ASSERT_EQ (l0, l1) << "sample " << n;
        ASSERT_EQ (r0, r2) << "sample " << n;
    }
}

// The first output sample of an impulse has passed the diffuser and two
// allpasses (each giving minus its gain at once), the 0.6 partial low cut and
// the damping low-pass, whose coefficient is 0.5 x damping: transparent at
// damping 0, halving at damping 1. Both sides are built alike.
TEST (PlateReverb, FirstSampleFollowsTheDampingAndLowCut)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case
    {
        float rate;
        float damping;
        bool onLeft;
    };
    const Case cases[] = {
        { 48000.0f, 0.0f, true }, { 48000.0f, 0.5f, false }, { 48000.0f, 1.0f, true },
        { 96000.0f, 0.0f, false }, { 44100.0f, 1.0f, false }, { 192000.0f, 0.25f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.onLeft ? "left" : "right") + " input at " + std::to_string (c.rate)
                      + ", damping " + std::to_string (c.damping));
        AlgorithmSettings s;
        s.damping = c.damping;
        auto plate = settledAlgorithm<PlateReverb> (c.rate, s);
        // A smoother gliding to its target stalls a hair short of it once its
        // step falls below half a float step, so the settled values are read
        // back. The pre-delay stalls just above 1 sample, which leans the read
        // that fraction toward the silent sample before the impulse.
        const auto& settled = plate->controls;
        ASSERT_NEAR (settled.damping.value, c.damping, 1.0e-3f);
        ASSERT_NEAR (settled.wet.value, 1.0f, 1.0e-3f);
        ASSERT_NEAR (settled.predelay.value, 1.0f, 2.0e-3f);
        const double damping = settled.damping.value, wet = settled.wet.value;
        const double leaning = 1.0 - (double (settled.predelay.value) - 1.0);
        const auto response = impulseResponse (*plate, c.onLeft, 1);

        const double diffuser = -std::pow (0.6484, 4.0);
        const double allpasses = 0.5996 * 0.5;
        const double lowCutPole = std::pow (0.98, 32768.0 / c.rate);
        const double expected = diffuser * allpasses * (1.0 - 0.6 * (1.0 - lowCutPole)) * (1.0 - 0.5 * damping) * wet;
        const float first = c.onLeft ? response.left[0] : response.right[0];
        EXPECT_NEAR (first, expected * leaning, std::abs (expected) * 1.0e-5);
    }
}

// Depth 1 swings the modulated reads by sampleRate x 0.002 samples either
// side of their centres. With the left LFO held near its trough (phase 3 pi/2
// at the slowest rate), section 3 reads section 2's ring 2 ms sooner, so a
// left impulse on that path first changes the right output 2 ms (and one
// sample, the cubic read's newer neighbour) before it would at depth 0.
TEST (PlateReverb, FullDepthMovesTheModulatedReadByTwoMilliseconds)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case
    {
        float rate;
        int centred;  // where the path via section 3's read first reaches the right output at depth 0
        int swing;    // sampleRate x 0.002
    };
    const Case cases[] = { { 48000.0f, 4085 + 2331 - 1, 96 }, { 96000.0f, 8172 + 4661 - 1, 192 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        AlgorithmSettings s;
        s.pot1 = 0.0f;
        auto still = settledAlgorithm<PlateReverb> (c.rate, s);
        s.pot2 = 1.0f;
        auto swung = settledAlgorithm<PlateReverb> (c.rate, s);
        swung->lfoLeft.phase = 4.712389f;

        const int length = c.centred + c.swing;
        const auto a = impulseResponse (*still, true, length);
        const auto b = impulseResponse (*swung, true, length);
        int firstDifference = -1;
        for (int n = 0; n < length && firstDifference < 0; ++n)
            if (a.right[(size_t) n] != b.right[(size_t) n])
                firstDifference = n;
        EXPECT_EQ (firstDifference, c.centred - c.swing - 1);
    }
}
