#include "engine/algorithms/ModulationReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace algorithm_probe;

// Each input's wandering copy is mixed straight into its own output only
// (added on the left, subtracted on the right), while the tank carries both
// inputs to both outputs. With pot1 at 0 the copy sits at its base offset,
// which counts from the sample just written (one sample less delay), and it is
// the first thing heard; pot1 changes nothing on the other output.
TEST (ModulationReverb, WanderingCopyReachesItsOwnOutputOnly)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case
    {
        float rate;
        bool onLeft;
        int copyDelay;
    };
    const Case cases[] = {
        { 48000.0f, true, 239 }, { 48000.0f, false, 239 },
        { 96000.0f, true, 479 }, { 44100.0f, false, 220 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.onLeft ? "left" : "right") + " input at " + std::to_string (c.rate));
        AlgorithmSettings held, wandering;
        held.pot1 = 0.0f;
        wandering.pot1 = 1.0f;
        auto a = settledAlgorithm<ModulationReverb> (c.rate, held);
        auto b = settledAlgorithm<ModulationReverb> (c.rate, wandering);
        const int length = int (c.rate);
        const auto heldResponse = impulseResponse (*a, c.onLeft, length);
        const auto wanderingResponse = impulseResponse (*b, c.onLeft, length);

        const auto& ownSide = c.onLeft ? heldResponse.left : heldResponse.right;
        const auto& otherSide = c.onLeft ? heldResponse.right : heldResponse.left;
        const int first = firstAbove (ownSide);
        ASSERT_EQ (first, c.copyDelay);
        EXPECT_EQ (ownSide[(size_t) first] > 0.0f, c.onLeft);
        EXPECT_GT (firstAbove (otherSide), c.copyDelay);

        const auto& otherSideWandering = c.onLeft ? wanderingResponse.right : wanderingResponse.left;
        const auto& ownSideWandering = c.onLeft ? wanderingResponse.left : wanderingResponse.right;
        EXPECT_TRUE (std::equal (otherSide.begin(), otherSide.end(), otherSideWandering.begin()));
        EXPECT_FALSE (std::equal (ownSide.begin(), ownSide.end(), ownSideWandering.begin()));
    }
}

// With pot1 and pot2 at 0 nothing moves: the response to an impulse is the same
// whenever it comes. Either pot alone brings the movement back.
TEST (ModulationReverb, PotsAtZeroStopAllMovement)
{
    juce::ScopedNoDenormals noDenormals;
    constexpr float rate = 48000.0f;

    struct Case
    {
        float pot1, pot2;
        bool timeInvariant;
    };
    const Case cases[] = { { 0.0f, 0.0f, true }, { 0.0f, 1.0f, false }, { 1.0f, 0.0f, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pot1 " << c.pot1 << " pot2 " << c.pot2);
        AlgorithmSettings s;
        s.pot1 = c.pot1;
        s.pot2 = c.pot2;
        auto early = settledAlgorithm<ModulationReverb> (rate, s, 2.0f);
        auto late = settledAlgorithm<ModulationReverb> (rate, s, 2.3f);
        const auto a = impulseResponse (*early, true, int (rate));
        const auto b = impulseResponse (*late, true, int (rate));
        const bool same = a.left == b.left && a.right == b.right;
        EXPECT_EQ (same, c.timeInvariant);
    }
}

// At decay 0 the two tank halves do not feed each other: a left-only input
// leaves every ring of the right half silent.
TEST (ModulationReverb, DecayZeroOpensTheFigureOfEight)
{
    juce::ScopedNoDenormals noDenormals;
    for (const float decay : { 0.0f, 0.5f })
    {
        SCOPED_TRACE (testing::Message() << "decay " << decay);
        AlgorithmSettings s;
        s.decay = decay;
        auto reverb = settledAlgorithm<ModulationReverb> (48000.0f, s);
        float l, r;
        for (const float x : whiteNoise (48000, 4))
            reverb->process (x, 0.0f, l, r);

        const auto silent = [] (const auto& ring) {
            return std::all_of (std::begin (ring.buffer), std::end (ring.buffer), [] (float v) { return v == 0.0f; });
        };
        const auto& right = reverb->tankRight;
        const bool rightHalfSilent = silent (right.modRing) && silent (right.delayA) && silent (right.diffRing)
                                  && silent (right.delayB);
        EXPECT_EQ (rightHalfSilent, decay == 0.0f);
    }
}
