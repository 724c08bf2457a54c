#include "engine/algorithms/CloudReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace algorithm_probe;

namespace
{
bool sameBytes (const CloudReverb& a, const CloudReverb& b)
{
    return std::memcmp (&a, &b, sizeof (CloudReverb)) == 0;
}
} // namespace

// Decay gives 2 to 17 s of reverberation through loop gains computed from the
// loop lengths; the rate cancels, so every rate gets the same gains.
TEST (CloudReverb, LoopGainsFollowDecayAtEveryRate)
{
    struct Case
    {
        float decay;
        float gains[4];
    };
    const Case cases[] = {
        { 0.0f, { 0.5479f, 0.4592f, 0.5464f, 0.4585f } },
        { 0.5f, { 0.8135f, 0.7657f, 0.8128f, 0.7653f } },
        { 1.0f, { 0.9317f, 0.9125f, 0.9314f, 0.9123f } },
    };
    auto cloud = std::make_unique<CloudReverb>();
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        cloud->prepare (rate);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR (cloud->targetGain[k], cases[1].gains[k], 6e-5) << "after prepare, loop " << k;
            EXPECT_EQ (cloud->loopGain[k], cloud->targetGain[k]) << "after prepare, loop " << k;
        }
        for (const auto& c : cases)
        {
            cloud->setDecay (c.decay);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR (cloud->targetGain[k], c.gains[k], 6e-5) << "rate " << rate << " decay " << c.decay << " loop " << k;
        }
    }
}

// The costly powers run only when decay changes: the same value again leaves
// the object as it was, and the gains in use glide by a fixed 0.0007 of the
// distance per sample. A restored post-prepare image knows only decay 0.5.
TEST (CloudReverb, UnchangedDecayDoesNothingAndChangedDecayGlides)
{
    juce::ScopedNoDenormals noDenormals;
    auto cloud = std::make_unique<CloudReverb>();
    cloud->prepare (48000.0f);
    const auto image = std::make_unique<CloudReverb> (*cloud);

    cloud->setDecay (0.5f);
    EXPECT_TRUE (sameBytes (*cloud, *image));

    cloud->setDecay (0.9f);
    float before[4], l, r;
    for (int k = 0; k < 4; ++k)
        before[k] = cloud->loopGain[k];
    cloud->process (0.3f, -0.2f, l, r);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_GT (cloud->targetGain[k], before[k]);
        EXPECT_EQ (cloud->loopGain[k], before[k] + (cloud->targetGain[k] - before[k]) * 0.0007f) << "loop " << k;
    }
    for (int n = 0; n < 100; ++n)
        cloud->process (0.3f, -0.2f, l, r);
    const auto running = std::make_unique<CloudReverb> (*cloud);
    cloud->setDecay (0.9f);
    EXPECT_TRUE (sameBytes (*cloud, *running));

    std::memcpy (static_cast<void*> (cloud.get()), image.get(), sizeof (CloudReverb));
    cloud->setDecay (0.9f);
    EXPECT_EQ (cloud->targetGain[0], running->targetGain[0]);
    EXPECT_EQ (cloud->loopGain[0], image->loopGain[0]);
}

// Pot1 sets the rate of LFOs 0 and 1 (0.03 to 1 Hz, square law); LFOs 2 and 3
// run 1.357 times faster. The smoothed rate lands within a float step of its
// target's neighbourhood (the one-pole stalls about 1e-4 short).
TEST (CloudReverb, Pot1SetsBothLfoRates)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float pot1, left, right;
    };
    const Case cases[] = { { 0.0f, 0.03f, 0.04071f }, { 0.5f, 0.2725f, 0.3697825f }, { 1.0f, 1.0f, 1.357f } };
    for (const auto& c : cases)
    {
        AlgorithmSettings s;
        s.pot1 = c.pot1;
        auto cloud = settledAlgorithm<CloudReverb> (48000.0f, s, 3.0f);
        SCOPED_TRACE (testing::Message() << "pot1 " << c.pot1);
        EXPECT_FLOAT_EQ (cloud->controls.target.pot1, c.left);
        EXPECT_NEAR (cloud->lfo[0].frequency, c.left, 2e-4 * c.left);
        EXPECT_EQ (cloud->lfo[1].frequency, cloud->lfo[0].frequency);
        EXPECT_NEAR (cloud->lfo[2].frequency, c.right, 2e-4 * c.right);
        EXPECT_EQ (cloud->lfo[2].frequency, 1.357f * cloud->lfo[0].frequency);
        EXPECT_EQ (cloud->lfo[3].frequency, cloud->lfo[2].frequency);
    }
}

// Nothing crosses between the channels: a signal on one input leaves the
// other output exactly silent, whatever the controls.
TEST (CloudReverb, ChannelsStayExactlyApart)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float rate;
        bool onLeft;
        AlgorithmSettings settings;
    };
    AlgorithmSettings full;
    full.decay = full.pot1 = full.pot2 = full.damping = 1.0f;
    full.dry = 1.0f;
    const Case cases[] = {
        { 48000.0f, true, {} }, { 48000.0f, false, {} },
        { 96000.0f, true, full }, { 44100.0f, false, full },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.onLeft ? "left" : "right") + " input at " + std::to_string (c.rate));
        auto cloud = settledAlgorithm<CloudReverb> (c.rate, c.settings, 0.1f);
        const auto input = whiteNoise (int (c.rate), 5);
        double ownEnergy = 0.0;
        for (const float x : input)
        {
            float l, r;
            cloud->process (c.onLeft ? x : 0.0f, c.onLeft ? 0.0f : x, l, r);
            ASSERT_EQ (c.onLeft ? r : l, 0.0f);
            ownEnergy += double (c.onLeft ? l : r) * (c.onLeft ? l : r);
        }
        EXPECT_GT (ownEnergy, 1.0);
    }
}

// Pre-delay: 30 ms until set; 0 gives an offset of 1, the sample just written,
// so the diffused input is heard at once; the target stops at 32752 samples.
TEST (CloudReverb, PredelayTargetsAndNoDelayAtZero)
{
    juce::ScopedNoDenormals noDenormals;
    const PredelayTargetCase cases[] = {
        { 48000.0f, -1.0f, 1440.0f }, { 96000.0f, -1.0f, 2880.0f },
        { 48000.0f, 0.0f, 1.0f }, { 48000.0f, 1.0f, 14400.0f }, { 192000.0f, 1.0f, 32752.0f },
    };
    expectPredelayTargets<CloudReverb> (cases);

    auto settled = settledAlgorithm<CloudReverb> (48000.0f, {});  // pre-delay 0, dry 0
    EXPECT_EQ (firstAbove (impulseResponse (*settled, true, 16).left), 0);
}
