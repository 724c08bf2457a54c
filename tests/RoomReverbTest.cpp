#include "engine/algorithms/RoomReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace algorithm_probe;

// A signal on one input reaches the other output only through the tank's
// cross-feed, never through the diffusers: with depth 0 it is first heard
// there after one pass of each branch's ring (1879 + 2273 samples at 48 kHz,
// read before the writes), a time that follows the rate, doubling at 96 kHz.
// The smallest decay still feeds across.
TEST (RoomReverb, SidesMeetOnlyThroughTheTankCrossFeed)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case
    {
        float rate;
        float decay;
        bool onLeft;
        int firstOpposite;
    };
    const Case cases[] = {
        { 48000.0f, 0.5f, true, 4152 },    { 48000.0f, 0.0f, false, 4152 },
        { 96000.0f, 0.5f, false, 8304 },   { 96000.0f, 1.0f, true, 8304 },
        { 44100.0f, 0.5f, true, 3814 },    { 192000.0f, 0.5f, false, 16608 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.onLeft ? "left" : "right") + " input at " + std::to_string (c.rate)
                      + ", decay " + std::to_string (c.decay));
        AlgorithmSettings s;
        s.decay = c.decay;
        s.pot2 = 0.0f;
        const auto first = firstArrivals<RoomReverb> (c.rate, s, c.onLeft, int (c.rate * 0.5f));
        EXPECT_EQ (first.sameSide, 0);
        EXPECT_EQ (first.opposite, c.firstOpposite);
    }
}

// Pre-delay 0 reads the sample just written, so the first output sample is
// already the diffused input at its 0.25 share: four allpasses of gains
// +0.62, -0.62, +0.62, -0.62, each giving minus its gain at once.
TEST (RoomReverb, NoPredelayGivesTheDiffusedInputAtOnce)
{
    juce::ScopedNoDenormals noDenormals;
    for (const float rate : { 44100.0f, 48000.0f, 192000.0f })
        for (const bool onLeft : { true, false })
        {
            SCOPED_TRACE (std::string (onLeft ? "left" : "right") + " input at " + std::to_string (rate));
            auto room = settledAlgorithm<RoomReverb> (rate, {});
            // A smoother gliding to its target stalls a hair short of it once
            // its step falls below half a float step, so the settled values
            // are read back. The pre-delay stalls just above 1 sample, which
            // leans the read that fraction toward the silent sample before.
            const auto& settled = room->controls;
            ASSERT_NEAR (settled.wet.value, 1.0f, 1.0e-3f);
            ASSERT_NEAR (settled.predelay.value, 1.0f, 2.0e-3f);
            const double expected = 0.25 * std::pow (0.62, 4.0) * double (settled.wet.value)
                                  * (1.0 - (double (settled.predelay.value) - 1.0));

            const auto response = impulseResponse (*room, onLeft, 1);
            EXPECT_NEAR (onLeft ? response.left[0] : response.right[0], expected, expected * 1.0e-5);
            EXPECT_EQ (onLeft ? response.right[0] : response.left[0], 0.0f);
        }
}

// Decay 1 gives a loop gain of 0.985: with the feeds summing to 1, unity-gain
// allpasses and the two filters, the tail is long but dies away: every
// second holds less energy than the one before, and the twentieth a
// vanishing part of the first's.
TEST (RoomReverb, FullDecayStillDiesAway)
{
    juce::ScopedNoDenormals noDenormals;
    AlgorithmSettings s;
    s.decay = 1.0f;
    s.damping = 0.0f;
    expectImpulseResponseDiesAway<RoomReverb> (48000.0f, s, 20, 1.0e-6);
}

// Depth 1 swings each tank read by x * 3 * x * 0.001 * sampleRate samples,
// 3 ms either side of its length. With both LFOs held near their trough
// (phase 3 pi/2 at the slowest rate), both reads come 3 ms sooner, so a left
// impulse crosses to the right output 6 ms (and two samples, the cubic
// reads' newer neighbours) sooner than at depth 0.
TEST (RoomReverb, FullDepthMovesTheTankReadsByThreeMilliseconds)
{
    juce::ScopedNoDenormals noDenormals;
    for (const float rate : { 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (rate);
        const int centred = rate == 48000.0f ? 4152 : 8304;
        const int swing = int (rate * 0.003f);
        AlgorithmSettings s;
        s.pot1 = 0.0f;
        s.pot2 = 1.0f;
        auto room = settledAlgorithm<RoomReverb> (rate, s);
        room->lfo[0].phase = 4.712389f;
        room->lfo[1].phase = 4.712389f;
        const auto response = impulseResponse (*room, true, centred);
        EXPECT_EQ (firstAbove (response.right), centred - 2 * swing - 2);
    }
}
