#include "engine/DualReverbEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <memory>

// The parallel sum of the two engines' outputs, one channel at a time, with
// expectations worked out by hand from engine outputs chosen to make each term visible.
TEST (DualEngineMix, ParallelSumsWorkedByHand)
{
    struct Case
    {
        const char* what;
        bool onA, onB;
        float in, a, b, dryA, dryB, panA, panB;
        float expectedL, expectedR;
    };
    const Case cases[] {
        // Both on: wets 0.5 and 0.2 summed at -3 dB, dry the mean of both dry shares.
        { "both on, centred", true, true, 1.0f, 1.5f, 1.2f, 1.0f, 1.0f, 0.5f, 0.5f, 1.4949747f, 1.4949747f },
        // A hard left, B hard right: each wet reaches one side only.
        { "both on, hard panned", true, true, 1.0f, 1.5f, 1.2f, 1.0f, 1.0f, 0.0f, 1.0f, 1.3535534f, 1.1414214f },
        // No wet at all: the dry is the mean of 0.2 and 0.6.
        { "both on, dry residue", true, true, 1.0f, 0.2f, 0.6f, 0.2f, 0.6f, 0.5f, 0.5f, 0.4f, 0.4f },
        // A on (wet 0.3 over its 0.5 dry share), B off with a 0.25 tail.
        { "A on, B off", true, false, 1.0f, 0.8f, 1.25f, 0.5f, 1.0f, 0.5f, 0.5f, 1.05f, 1.05f },
        // A off with a 0.5 tail panned to 0.75 (left gain 0.5), B on (wet 0.5, dry 0.5).
        { "A off, B on", false, true, 2.0f, 2.5f, 1.0f, 1.0f, 0.25f, 0.75f, 0.5f, 1.25f, 1.5f },
        // Both off: tails +0.1 and -0.1; A panned to 0.25 halves its right.
        { "both off", false, false, 1.0f, 1.1f, 0.9f, 1.0f, 1.0f, 0.25f, 0.5f, 1.0f, 0.95f },
        // Both off, no tails: the input unchanged whatever the pans.
        { "both off, no tails", false, false, 0.7f, 0.7f, 0.7f, 0.3f, 0.9f, 0.0f, 1.0f, 0.7f, 0.7f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const float left = parallelChannelSum (c.onA, c.onB, c.in, c.a, c.b, c.dryA, c.dryB,
                                               leftBalance (c.panA), leftBalance (c.panB));
        const float right = parallelChannelSum (c.onA, c.onB, c.in, c.a, c.b, c.dryA, c.dryB,
                                                rightBalance (c.panA), rightBalance (c.panB));
        EXPECT_NEAR (left, c.expectedL, 1.0e-6f);
        EXPECT_NEAR (right, c.expectedR, 1.0e-6f);
    }
}

TEST (DualEngineMix, BalanceGains)
{
    struct Case { float pan, left, right; };
    const Case cases[] { { 0.0f, 1.0f, 0.0f }, { 0.25f, 1.0f, 0.5f }, { 0.5f, 1.0f, 1.0f },
                         { 0.75f, 0.5f, 1.0f }, { 1.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (leftBalance (c.pan), c.left) << c.pan;
        EXPECT_FLOAT_EQ (rightBalance (c.pan), c.right) << c.pan;
    }
}

namespace
{
struct PreparedDualEngine
{
    std::unique_ptr<DualReverbEngine> engine = std::make_unique<DualReverbEngine>();

    // Both engines switched off with spillover off: each passes its input
    // straight on, so the routing, bypass and level can be checked exactly.
    PreparedDualEngine()
    {
        engine->prepare (48000.0f);
        engine->setSpillover (false, 80.0f, 800.0f);
        EngineParameters off;
        off.enabled = false;
        off.tail = 0.0f;
        engine->engineA.setParameters (off);
        engine->engineB.setParameters (off);
    }
};
} // namespace

TEST (DualEngine, RoutingBypassAndMasterLevel)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case { int series; bool bypass; float level; float inL, inR, outL, outR; };
    const Case cases[] {
        { 0, false, 1.0f, 0.5f, -0.25f, 0.5f, -0.25f },
        { 0, false, 2.0f, 0.5f, -0.25f, 1.0f, -0.5f },   // nothing limits the level
        { 1, false, 0.5f, 0.5f, -0.25f, 0.25f, -0.125f },
        { 7, false, 0.0f, 0.5f, -0.25f, 0.0f, 0.0f },    // any value but 1 is parallel
        { 0, true, 2.0f, 0.3f, 0.9f, 0.3f, 0.9f },       // bypass ignores the level
        { 1, true, 0.0f, 0.3f, 0.9f, 0.3f, 0.9f },
    };
    for (const auto& c : cases)
    {
        PreparedDualEngine fixture;
        auto& e = *fixture.engine;
        e.seriesRouting = c.series;
        e.masterBypass = c.bypass;
        e.masterLevel = c.level;
        float outL = 0.0f, outR = 0.0f;
        for (int i = 0; i < 100; ++i)
            e.processSample (c.inL, c.inR, outL, outR);
        EXPECT_FLOAT_EQ (outL, c.outL) << c.series << c.bypass << c.level;
        EXPECT_FLOAT_EQ (outR, c.outR) << c.series << c.bypass << c.level;
    }
}

TEST (DualEngine, PansGlideOnlyInParallelAndKeepTheirValueInSeries)
{
    PreparedDualEngine fixture;
    auto& e = *fixture.engine;
    auto record = e.engineA.parameters;
    record.pan = 0.0f;
    e.engineA.setParameters (record);
    record.pan = 1.0f;
    e.engineB.setParameters (record);

    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 1000; ++i)
        e.processSample (0.0f, 0.0f, l, r);
    // One thousandth of the way per sample: 0.5 * 0.999^1000 left of the target.
    EXPECT_NEAR (e.smoothedPanA, 0.5f * std::pow (0.999f, 1000.0f), 1.0e-4f);
    EXPECT_NEAR (e.smoothedPanB, 1.0f - 0.5f * std::pow (0.999f, 1000.0f), 1.0e-4f);

    const float heldA = e.smoothedPanA, heldB = e.smoothedPanB;
    e.seriesRouting = 1;
    for (int i = 0; i < 1000; ++i)
        e.processSample (0.0f, 0.0f, l, r);
    EXPECT_EQ (e.smoothedPanA, heldA);
    EXPECT_EQ (e.smoothedPanB, heldB);

    e.masterBypass = true;
    e.seriesRouting = 0;
    e.processSample (0.0f, 0.0f, l, r);
    EXPECT_EQ (e.smoothedPanA, heldA);

    e.masterBypass = false;
    for (int i = 0; i < 20000; ++i)
        e.processSample (0.0f, 0.0f, l, r);
    // Single-precision steps stall within about 3e-5 of the target: inaudible.
    EXPECT_NEAR (e.smoothedPanA, 0.0f, 1.0e-4f);
    EXPECT_NEAR (e.smoothedPanB, 1.0f, 1.0e-4f);

    // A fresh prepare centres both again.
    e.prepare (44100.0f);
    EXPECT_EQ (e.smoothedPanA, 0.5f);
    EXPECT_EQ (e.smoothedPanB, 0.5f);
}

TEST (DualEngine, BypassPassesTheInputBitExactly)
{
    PreparedDualEngine fixture;
    auto& e = *fixture.engine;
    e.masterBypass = true;
    e.masterLevel = 1.7f;
    juce::Random random (3);
    for (int i = 0; i < 1000; ++i)
    {
        const float inL = random.nextFloat() * 2.0f - 1.0f, inR = random.nextFloat() * 2.0f - 1.0f;
        float outL = 0.0f, outR = 0.0f;
        e.processSample (inL, inR, outL, outR);
        ASSERT_EQ (outL, inL);
        ASSERT_EQ (outR, inR);
    }
}
