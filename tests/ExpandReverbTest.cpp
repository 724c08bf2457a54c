#include "engine/algorithms/ExpandReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace algorithm_probe;

namespace
{
// A swell restarts on the sample whose hold-off timer drops to 0.
bool swellRestarted (const ExpandReverb& reverb) { return reverb.holdoff == 0.0f; }

// Runs one sample of a sharp attack (1 on both inputs) and then silence until
// the swell restarts; gives up after a second.
bool triggerSwell (ExpandReverb& reverb)
{
    float l, r;
    for (int n = 0; n < 48000; ++n)
    {
        const float x = n == 0 ? 1.0f : 0.0f;
        reverb.process (x, x, l, r);
        if (swellRestarted (reverb))
            return true;
    }
    return false;
}
} // namespace

// After an attack the swell rises from 0 to full at a pot2-dependent pace
// (about 95 ms at pot2 0 and 0.70 s at pot2 1 at 48 kHz), while the hold-off
// that gates the next restart takes about 0.197 s. Both follow the rate.
TEST (ExpandReverb, SwellAndHoldOffTimesFollowPot2AndRate)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float rate, pot2;
        int swellSamples, holdoffSamples;
    };
    const Case cases[] = {
        { 48000.0f, 0.0f, 4574, 9464 },
        { 48000.0f, 1.0f, 33637, 9464 },
        { 96000.0f, 0.0f, 9149, 18928 },
        { 44100.0f, 1.0f, 30904, 8695 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, pot2 " << c.pot2);
        AlgorithmSettings s;
        s.pot2 = c.pot2;
        auto reverb = settledAlgorithm<ExpandReverb> (c.rate, s);
        ASSERT_TRUE (triggerSwell (*reverb));

        int toFullSwell = 0, toHoldOffDone = 0;
        float l, r;
        for (int n = 1; n < 4 * (int) c.rate && (toFullSwell == 0 || toHoldOffDone == 0); ++n)
        {
            if (toFullSwell == 0 && reverb->swell >= 1.0f)
                toFullSwell = n;
            if (toHoldOffDone == 0 && reverb->holdoff >= 0.989f)
                toHoldOffDone = n;
            reverb->process (0.0f, 0.0f, l, r);
        }
        EXPECT_NEAR (toFullSwell, c.swellSamples, 2 + c.swellSamples / 1000);
        EXPECT_NEAR (toHoldOffDone, c.holdoffSamples, 2 + c.holdoffSamples / 1000);
    }
}

// A train of sharp attacks restarts the swell at most once per hold-off, and
// at pot2 1 only once the swell has come three quarters of the way. An attack
// that may restart it does so.
TEST (ExpandReverb, AttackTrainRestartsTheSwellAtMostOncePerHoldOff)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float pot2;
        int attackSpacing;
        int shortestGap;  // hold-off, or the swell reaching 0.75 at pot2 1 (to within 0.1 %)
    };
    const Case cases[] = {
        { 0.0f, 4800, 9464 },    // every 0.1 s
        { 0.0f, 12000, 9464 },   // every 0.25 s
        { 1.0f, 4800, 25228 },
        { 1.0f, 12000, 25228 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pot2 " << c.pot2 << ", attacks every " << c.attackSpacing);
        AlgorithmSettings s;
        s.pot2 = c.pot2;
        auto reverb = settledAlgorithm<ExpandReverb> (48000.0f, s);
        std::vector<int> restarts;
        float l, r;
        for (int n = 0; n < 5 * 48000; ++n)
        {
            const float x = n % c.attackSpacing == 0 ? 1.0f : 0.0f;
            reverb->process (x, x, l, r);
            if (swellRestarted (*reverb))
                restarts.push_back (n);
        }
        ASSERT_GE (restarts.size(), 4u);
        for (size_t i = 1; i < restarts.size(); ++i)
        {
            const int gap = restarts[i] - restarts[i - 1];
            EXPECT_GE (gap, c.shortestGap - c.shortestGap / 1000);
            EXPECT_LE (gap, c.shortestGap + c.attackSpacing + 100);
        }
    }
}

// Steady input without onsets: the swell reaches 1 and stays there, so the
// reverb's input gain settles at 0.5 + 0.5 pot2^2 (nothing else depends on
// pot2). With decay 0 and no shimmer the wet level follows that gain.
TEST (ExpandReverb, SteadyInputSettlesAtAPot2Gain)
{
    juce::ScopedNoDenormals noDenormals;
    const auto wetEnergy = [] (float pot2)
    {
        AlgorithmSettings s;
        s.decay = 0.0f;
        s.pot1 = 0.0f;
        s.pot2 = pot2;
        auto reverb = settledAlgorithm<ExpandReverb> (48000.0f, s, 3.0f);
        float l, r;
        double e = 0.0;
        for (int n = 0; n < 3 * 48000; ++n)
        {
            const float x = 0.5f * std::sin (0.05f * (float) n);
            reverb->process (x, x, l, r);
            EXPECT_TRUE (n < 48000 || reverb->swell == 1.0f) << n;
            if (n >= 2 * 48000)
                e += double (l) * l + double (r) * r;
        }
        return e;
    };
    const double reference = wetEnergy (0.0f);
    ASSERT_GT (reference, 0.0);
    EXPECT_NEAR (wetEnergy (0.5f) / reference, 0.625 * 0.625 / 0.25, 1.0e-3);
    EXPECT_NEAR (wetEnergy (1.0f) / reference, 4.0, 1.0e-3);
}

// pot1 0 removes the shimmer return entirely: whatever the shifters' rings
// hold never reaches the output. With pot1 up it does.
TEST (ExpandReverb, Pot1ZeroRemovesTheShimmerReturn)
{
    juce::ScopedNoDenormals noDenormals;
    for (const float pot1 : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (pot1);
        AlgorithmSettings s;
        s.pot1 = pot1;
        auto clean = settledAlgorithm<ExpandReverb> (48000.0f, s, 3.0f);
        auto loaded = std::make_unique<ExpandReverb> (*clean);
        const auto noise = whiteNoise (32768, 4);
        for (size_t i = 0; i < noise.size(); ++i)
        {
            loaded->shimmerRingA.buffer[i] = noise[i];
            loaded->shimmerRingB.buffer[i] = noise[noise.size() - 1 - i];
        }
        bool same = true;
        const auto input = whiteNoise (48000, 5);
        for (float x : input)
        {
            float l0, r0, l1, r1;
            clean->process (x, x, l0, r0);
            loaded->process (x, x, l1, r1);
            same = same && l0 == l1 && r0 == r1;
        }
        EXPECT_EQ (same, pot1 == 0.0f);
        if (pot1 == 0.0f)
            EXPECT_EQ (loaded->shimmerFeedback, 0.0f);
    }
}

// The shimmer return is added in the left half and subtracted in the right:
// into a silent tank it comes out equal and opposite on the two sides.
TEST (ExpandReverb, ShimmerReturnEntersTheHalvesWithOppositeSigns)
{
    juce::ScopedNoDenormals noDenormals;
    auto reverb = settledAlgorithm<ExpandReverb> (48000.0f, {}, 0.5f);
    reverb->shimmerFeedback = 1.0f;
    float l, r;
    reverb->process (0.0f, 0.0f, l, r);
    EXPECT_NE (l, 0.0f);
    EXPECT_EQ (l, -r);
}

// At the extreme corner (decay 1, shimmer 1, damping 0) the falling shimmer
// returns more than it takes, so a long input builds up far above its own
// level; the low cut in the tank drains what the shifters bring down, so it
// stays bounded and finite.
TEST (ExpandReverb, ExtremeCornerBuildsUpButStaysBounded)
{
    juce::ScopedNoDenormals noDenormals;
    AlgorithmSettings s;
    s.decay = 1.0f;
    s.pot1 = 1.0f;
    s.damping = 0.0f;
    s.dry = 1.0f;
    auto reverb = settledAlgorithm<ExpandReverb> (48000.0f, s, 0.1f);
    const auto noise = whiteNoise (10 * 48000, 6);
    float loudest = 0.0f;
    bool finite = true;
    for (int n = 0; n < 60 * 48000; ++n)
    {
        const float x = n < (int) noise.size() ? 0.5f * noise[(size_t) n] : 0.0f;
        float l, r;
        reverb->process (x, x, l, r);
        finite = finite && std::isfinite (l) && std::isfinite (r);
        loudest = std::max ({ loudest, std::abs (l), std::abs (r) });
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (loudest, 4.0f);
    EXPECT_LT (loudest, 200.0f);
}

// Pre-delay 0 reads the sample just written: an impulse is heard on the very
// sample it arrives, through the swell's settled gain.
TEST (ExpandReverb, PredelayZeroAddsNoDelay)
{
    juce::ScopedNoDenormals noDenormals;
    for (const float rate : { 44100.0f, 192000.0f })
    {
        auto reverb = settledAlgorithm<ExpandReverb> (rate, {});
        const auto response = impulseResponse (*reverb, true, 16);
        EXPECT_EQ (firstAbove (response.left), 0) << rate;
    }
}

// A constructed object holds, in every scalar that prepare computes from the
// rate, exactly the value that prepare gives at 48000 Hz; in particular the
// envelope's per-sample release is the 32768 Hz pole scaled to that rate.
TEST (ExpandReverb, ConstructedScalarsAreThe48kHzValues)
{
    const auto constructed = std::make_unique<ExpandReverb>();
    auto prepared = std::make_unique<ExpandReverb>();
    prepared->prepare (48000.0f);

    EXPECT_EQ (constructed->sampleRate, prepared->sampleRate);
    EXPECT_EQ (constructed->modDepth, prepared->modDepth);
    EXPECT_EQ (constructed->envelopeRelease, prepared->envelopeRelease);
    EXPECT_EQ (constructed->envelope, prepared->envelope);
    EXPECT_EQ (constructed->holdoff, prepared->holdoff);
    EXPECT_EQ (constructed->swell, prepared->swell);
    EXPECT_EQ (constructed->swellSmooth, prepared->swellSmooth);
    EXPECT_EQ (constructed->pitchShifter.window, prepared->pitchShifter.window);
    EXPECT_EQ (constructed->pitchShifter.phase, prepared->pitchShifter.phase);
    EXPECT_EQ (constructed->shimmerFeedback, prepared->shimmerFeedback);
    EXPECT_EQ (constructed->modLengthL, prepared->modLengthL);
    EXPECT_EQ (constructed->modLengthR, prepared->modLengthR);
    EXPECT_EQ (constructed->tankLengthR, prepared->tankLengthR);
    EXPECT_EQ (constructed->tankLengthL, prepared->tankLengthL);
    EXPECT_EQ (constructed->controls.target.decay, prepared->controls.target.decay);
    EXPECT_EQ (constructed->controls.target.pot1, prepared->controls.target.pot1);
    EXPECT_EQ (constructed->controls.target.pot2, prepared->controls.target.pot2);
    EXPECT_EQ (constructed->controls.target.damping, prepared->controls.target.damping);
    EXPECT_EQ (constructed->controls.target.wet, prepared->controls.target.wet);
    EXPECT_EQ (constructed->controls.target.dry, prepared->controls.target.dry);
    EXPECT_EQ (constructed->controls.target.predelay, prepared->controls.target.predelay);
}
