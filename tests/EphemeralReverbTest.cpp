#include "engine/algorithms/EphemeralReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace algorithm_probe;

// The leveller scales with the gain it held before the sample (instant attack,
// applied one sample late), holds the gain to 0.5 .. 8, and releases by
// 0.99988 per sample down to a floor of 0.0001. Fresh, it starts at gain 1 and
// an envelope of 0.01, so silence gives 8 from the second sample on.
TEST (EphemeralReverb, LevellerAppliesTheGainOfThePreviousPeak)
{
    struct Step
    {
        float rawL, rawR;
        float gainUsed;
    };
    const Step steps[] = {
        { 0.0f, 0.0f, 1.0f },    // as prepared
        { 0.0f, 0.0f, 8.0f },    // 0.882 / 0.0099988 is held to 8
        { 0.5f, -0.2f, 8.0f },   // the first loud sample still gets 8
        { 0.0f, 0.0f, 1.764f },  // 0.882 / 0.5
        { 0.1f, -2.0f, 0.882f / (0.5f * 0.99988f) },
        { 0.0f, 0.0f, 0.5f },    // 0.882 / 2 is held to 0.5
    };
    PeakLeveller leveller;
    for (std::size_t i = 0; i < std::size (steps); ++i)
        EXPECT_FLOAT_EQ (leveller.follow (steps[i].rawL, steps[i].rawR), steps[i].gainUsed) << "step " << i;

    PeakLeveller quiet;
    for (int n = 0; n < 100000; ++n)
        quiet.follow (0.0f, 0.0f);
    EXPECT_EQ (quiet.envelope, 0.0001f);
    EXPECT_EQ (quiet.gain, 8.0f);

    // Inside the algorithm: prepare starts the leveller afresh.
    auto ephemeral = std::make_unique<EphemeralReverb>();
    ephemeral->prepare (96000.0f);
    ephemeral->leveller.gain = 3.0f;
    ephemeral->prepare (96000.0f);
    float l, r;
    ephemeral->process (0.0f, 0.0f, l, r);
    EXPECT_EQ (ephemeral->leveller.gain, 8.0f);
}

// A steady signal comes out with a wet peak close to 0.882 x wet, whatever its
// level and the decay, as long as its raw peak stays inside the gain range
// (0.882 / 8 .. 0.882 / 0.5).
TEST (EphemeralReverb, SteadySignalSettlesNearTheTargetPeak)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float level, decay, wet;
    };
    const Case cases[] = {
        { 0.3f, 0.5f, 1.0f }, { 1.0f, 0.9f, 1.0f }, { 0.5f, 0.0f, 0.5f }, { 1.0f, 1.0f, 0.7f }, { 2.0f, 0.5f, 1.0f },
    };
    constexpr float rate = 48000.0f;
    constexpr int length = int (6.0f * rate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "level " << c.level << " decay " << c.decay << " wet " << c.wet);
        AlgorithmSettings s;
        s.decay = c.decay;
        s.wet = c.wet;
        auto ephemeral = settledAlgorithm<EphemeralReverb> (rate, s, 1.0f);
        float wetPeak = 0.0f, rawPeak = 0.0f;
        for (int n = 0; n < length; ++n)
        {
            const float x = c.level * std::sin (2.0f * 3.1415927f * 440.0f * float (n) / rate);
            float l, r;
            ephemeral->process (x, x, l, r);
            if (n > length / 2)
            {
                wetPeak = std::max ({ wetPeak, std::abs (l), std::abs (r) });
                rawPeak = std::max (rawPeak, ephemeral->leveller.envelope);
            }
        }
        ASSERT_GT (rawPeak, 0.882f / 8.0f);
        ASSERT_LT (rawPeak, 0.882f / 0.5f);
        EXPECT_NEAR (wetPeak, 0.882f * c.wet, 0.03f * 0.882f * c.wet);
    }
}

// Pot2 steers the input tone filter: t = 0.877 (dark) at 0 down to -0.677
// (highs lifted) at 1; the floor of -0.68 is never reached.
TEST (EphemeralReverb, Pot2SetsTheToneCoefficient)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float pot2, tone;
    };
    const Case cases[] = { { 0.0f, 0.877f }, { 0.5f, 0.4885f }, { 1.0f, -0.677f }, { 5.0f, -0.677f } };
    for (const auto& c : cases)
    {
        AlgorithmSettings s;
        s.pot2 = c.pot2;
        auto ephemeral = settledAlgorithm<EphemeralReverb> (48000.0f, s, 3.0f);
        // The smoothed pot stalls a float step or so short of 1.
        EXPECT_NEAR (ephemeral->toneLeft.coefficient, c.tone, 3e-4) << "pot2 " << c.pot2;
        EXPECT_EQ (ephemeral->toneRight.coefficient, ephemeral->toneLeft.coefficient);
    }
}

// Pre-delay: 10 ms until set, 0 gives an offset of 1 (the sample just written
// reaches the early section at once), and the target stops at 32752 samples.
TEST (EphemeralReverb, PredelayTargetsAndNoDelayAtZero)
{
    juce::ScopedNoDenormals noDenormals;
    const PredelayTargetCase cases[] = {
        { 48000.0f, -1.0f, 480.0f }, { 44100.0f, -1.0f, 441.0f },
        { 48000.0f, 0.0f, 1.0f }, { 48000.0f, 1.0f, 14400.0f }, { 192000.0f, 1.0f, 32752.0f },
    };
    expectPredelayTargets<EphemeralReverb> (cases);

    auto settled = settledAlgorithm<EphemeralReverb> (48000.0f, {});  // pre-delay 0
    float l, r;
    settled->process (1.0f, 1.0f, l, r);
    EXPECT_NE (settled->earlyLeft.readLinear (1.0f), 0.0f);
    EXPECT_NE (settled->earlyRight.readLinear (1.0f), 0.0f);
}

// The network takes the input before the pre-delay. An impulse on the left is
// first heard through line 0 and then line 3 on the right, and through lines 0
// and 2 on the left, at the summed line lengths (give or take the modulation),
// however long the pre-delay; without pre-delay the early taps come first.
TEST (EphemeralReverb, NetworkIsHeardBeforeALongPredelay)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float rate, predelay;
        int firstLeft, firstRight, tolerance;
    };
    // Lines at 48 kHz: 2396, 2927, 4348, 3568; early taps 2396 (left), 2413 (right).
    const Case cases[] = {
        { 48000.0f, 1.0f, 2396 + 4348, 2396 + 3568, 30 },
        { 96000.0f, 1.0f, 4793 + 8695, 4793 + 7137, 60 },
        { 48000.0f, 0.0f, 2396, 2396 + 3568, 30 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " pre-delay " << c.predelay);
        AlgorithmSettings s;
        s.pot1 = 0.0f;  // least modulation depth
        s.predelay = c.predelay;
        auto ephemeral = settledAlgorithm<EphemeralReverb> (c.rate, s, 2.0f);
        const auto response = impulseResponse (*ephemeral, true, int (0.25f * c.rate));
        EXPECT_NEAR (firstAbove (response.left), c.firstLeft, c.tolerance);
        EXPECT_NEAR (firstAbove (response.right), c.firstRight, c.tolerance);
    }
}
