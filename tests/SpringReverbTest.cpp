#include "engine/algorithms/SpringReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <string>

using namespace algorithm_probe;

// The springs are cross-coupled: an impulse is heard first on the opposite
// output, after the other tank's cross offset (1445 samples at 32768 Hz for the
// right tank's read, 1013 for the left's, read one sample later), and on its
// own side only after a further pass through the other tank.
TEST (SpringReverb, ImpulseCrossesToTheOtherOutputFirst)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case
    {
        float rate;
        bool onLeft;
        int firstOpposite, firstSameSide;
    };
    const Case cases[] = {
        { 48000.0f, true, 2117, 3600 },   { 48000.0f, false, 1483, 3600 },
        { 44100.0f, true, 1945, 3307 },   { 44100.0f, false, 1362, 3307 },
        { 96000.0f, true, 4233, 7200 },   { 96000.0f, false, 2967, 7200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.onLeft ? "left" : "right") + " input at " + std::to_string (c.rate));
        auto spring = settledAlgorithm<SpringReverb> (c.rate, {});  // pre-delay 0, dry 0, wet 1
        const auto response = impulseResponse (*spring, c.onLeft, 10000);
        const auto& opposite = c.onLeft ? response.right : response.left;
        const auto& sameSide = c.onLeft ? response.left : response.right;
        EXPECT_EQ (firstAbove (opposite), c.firstOpposite);
        EXPECT_EQ (firstAbove (sameSide), c.firstSameSide);
    }
}

// At depth 1 the wet level swings between 0.85 and 1.15 of its unmodulated
// value at the pot1 rate, the right side a quarter cycle ahead of the left.
TEST (SpringReverb, FullDepthSwingsWetLevelInQuadrature)
{
    juce::ScopedNoDenormals noDenormals;
    constexpr float rate = 48000.0f;
    AlgorithmSettings plain, modulated;
    plain.pot1 = modulated.pot1 = 1.0f;  // 1.5 Hz: a cycle of 32000 samples
    plain.pot2 = 0.0f;
    modulated.pot2 = 1.0f;
    auto reference = settledAlgorithm<SpringReverb> (rate, plain);
    auto swinging = settledAlgorithm<SpringReverb> (rate, modulated);

    constexpr int length = 80000, quarter = 8000;
    const auto input = whiteNoise (length, 7);
    std::vector<float> lfoLeft (length, 0.0f), lfoRight (length, 0.0f);
    std::vector<bool> valid (length, false);
    for (int n = 0; n < length; ++n)
    {
        float l0, r0, l1, r1;
        reference->process (input[(size_t) n], input[(size_t) n], l0, r0);
        swinging->process (input[(size_t) n], input[(size_t) n], l1, r1);
        valid[(size_t) n] = std::abs (l0) > 1.0e-3f && std::abs (r0) > 1.0e-3f;
        if (valid[(size_t) n])
        {
            lfoLeft[(size_t) n] = (l1 / l0 - 1.0f) / 0.15f;
            lfoRight[(size_t) n] = (r1 / r0 - 1.0f) / 0.15f;
        }
    }

    float lowest = 2.0f, highest = -2.0f;
    int checked = 0;
    for (int n = 0; n + quarter < length; ++n)
    {
        if (! valid[(size_t) n])
            continue;
        lowest = std::min (lowest, lfoLeft[(size_t) n]);
        highest = std::max (highest, lfoLeft[(size_t) n]);
        EXPECT_NEAR (lfoLeft[(size_t) n] * lfoLeft[(size_t) n] + lfoRight[(size_t) n] * lfoRight[(size_t) n], 1.0f, 0.01f);
        if (valid[(size_t) (n + quarter)])
        {
            EXPECT_NEAR (lfoRight[(size_t) n], lfoLeft[(size_t) (n + quarter)], 0.01f);
            ++checked;
        }
    }
    EXPECT_GT (checked, length / 2);
    EXPECT_NEAR (0.15f * lowest + 1.0f, 0.85f, 0.001f);
    EXPECT_NEAR (0.15f * highest + 1.0f, 1.15f, 0.001f);
}

// The loop gain per tank pass stays below 1 at full decay, so a tail always
// dies away: every second holds less energy than the one before, and the
// twentieth a vanishing part of the first's.
TEST (SpringReverb, FullDecayStillDiesAway)
{
    juce::ScopedNoDenormals noDenormals;
    constexpr int second = 48000, seconds = 20;
    AlgorithmSettings s;
    s.decay = 1.0f;
    s.damping = 0.0f;
    auto spring = settledAlgorithm<SpringReverb> (48000.0f, s);
    const auto response = impulseResponse (*spring, true, seconds * second);

    std::vector<double> perSecond;
    for (int k = 0; k < seconds; ++k)
        perSecond.push_back (energy (response.left, size_t (k * second), size_t ((k + 1) * second))
                             + energy (response.right, size_t (k * second), size_t ((k + 1) * second)));

    ASSERT_GT (perSecond.front(), 0.0);
    for (int k = 1; k < seconds; ++k)
        EXPECT_LT (perSecond[(size_t) k], perSecond[(size_t) k - 1]) << "second " << k;
    EXPECT_LT (perSecond.back(), 1.0e-6 * perSecond.front());
}
