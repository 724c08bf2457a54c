#include "engine/algorithms/InfiniteReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace algorithm_probe;

namespace
{
// Runs noise through the algorithm while pot1's target takes each value of
// the sequence in turn for a quarter of a second; returns both outputs.
std::vector<float> runWithPot1Sequence (std::initializer_list<float> pot1Targets)
{
    constexpr float rate = 48000.0f;
    constexpr int hold = 12000;
    auto reverb = settledAlgorithm<InfiniteReverb> (rate, { 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.5f });
    const auto noise = whiteNoise (hold * (int) pot1Targets.size(), 11);
    std::vector<float> out;
    size_t n = 0;
    for (const float target : pot1Targets)
    {
        reverb->setPot1 (target);
        for (int i = 0; i < hold; ++i, ++n)
        {
            float l, r;
            reverb->process (noise[n], 0.5f * noise[n], l, r);
            out.push_back (l);
            out.push_back (r);
        }
    }
    return out;
}
} // namespace

// The capture ring starts out holding silence and loops it, so the shimmer
// layer stays silent, whatever its level, until pot1's target has been above
// 0.95 and has come back below 0.93.
TEST (InfiniteReverb, ShimmerIsSilentUntilALoopHasBeenCaptured)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        std::initializer_list<float> pot1;
        bool shimmerHeard;
    };
    const Case cases[] = {
        { { 0.0f, 0.0f, 0.0f }, false },
        { { 0.5f, 0.94f, 0.2f }, false },
        { { 0.95f, 0.93f, 0.95f }, false },   // 0.95 itself does not capture
        { { 0.96f, 0.94f, 0.94f }, true },    // recording: heard only while pot1 glides up
        { { 0.96f, 0.5f, 0.5f }, true },
    };
    const auto silentLayer = runWithPot1Sequence ({ 0.0f, 0.0f, 0.0f });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "case " << (&c - cases));
        EXPECT_EQ (runWithPot1Sequence (c.pot1) != silentLayer, c.shimmerHeard);
    }
}

// Above 0.95 the ring records, below 0.93 it freezes; between the two the
// capture state stays as it was. Each capture restarts the shifter's heads.
TEST (InfiniteReverb, CaptureFollowsPot1TargetWithHysteresis)
{
    juce::ScopedNoDenormals noDenormals;
    struct Step
    {
        float pot1;
        bool captured;
    };
    const Step steps[] = {
        { 0.94f, false }, { 0.95f, false }, { 0.951f, true }, { 0.94f, true }, { 0.93f, true },
        { 0.929f, false }, { 0.94f, false }, { 1.0f, true }, { 0.0f, false },
    };
    auto reverb = settledAlgorithm<InfiniteReverb> (48000.0f, {}, 0.1f);
    bool wasCaptured = reverb->captured;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (testing::Message() << "pot1 " << s.pot1);
        reverb->setPot1 (s.pot1);
        float l, r;
        reverb->process (0.1f, 0.1f, l, r);
        EXPECT_EQ (reverb->captured, s.captured);
        if (s.captured && ! wasCaptured)
            EXPECT_EQ (reverb->pitchShifter.phase, reverb->pitchShifter.window - 0.25f);
        wasCaptured = reverb->captured;
    }
}

// A frozen loop plays on unchanged for as long as it stays frozen: ten seconds
// after the input has stopped the output is as loud as one second after (a
// loop losing even 0.1 % per pass would have lost 8 % of its energy by then),
// while without a capture the same tail has died away.
TEST (InfiniteReverb, FrozenLoopKeepsSoundingAfterTheInputStops)
{
    juce::ScopedNoDenormals noDenormals;
    constexpr int second = 48000;
    const auto tailEnergies = [] (bool capture)
    {
        auto reverb = settledAlgorithm<InfiniteReverb> (48000.0f, { 0.5f, 0.0f, 0.4f, 1.0f, 0.0f, 0.0f, 0.5f });
        const auto noise = whiteNoise (second, 5);
        float l, r;
        if (capture)
            reverb->setPot1 (1.0f);
        for (float x : noise)
            reverb->process (x, x, l, r);
        reverb->setPot1 (0.0f);
        std::vector<double> perSecond;
        for (int s = 0; s < 12; ++s)
        {
            double e = 0.0;
            for (int i = 0; i < second; ++i)
            {
                reverb->process (0.0f, 0.0f, l, r);
                e += double (l) * l + double (r) * r;
            }
            perSecond.push_back (e);
        }
        return perSecond;
    };

    const auto frozen = tailEnergies (true);
    EXPECT_GT (frozen[1], 1.0);
    EXPECT_NEAR (frozen[11] / frozen[1], 1.0, 0.02);
    const auto plain = tailEnergies (false);
    EXPECT_LT (plain[11], 1.0e-6 * frozen[11]);
}

// The halves cross-feed each other through their rings, scaled by the decay:
// into the left half by 0.98828 x decay, into the right half by 0.98992 x
// decay. A single sample placed in one ring where the other half reads it next
// enters that half with this gain times the smoothed decay, compared with the
// half's own response to a unit input. (The decay's smoother settles a few
// float steps short of its target, so the gain is divided by its value.)
TEST (InfiniteReverb, CrossFeedGainsFollowDecay)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float decay;
        bool intoLeft;
        float gain;
    };
    const Case cases[] = {
        { 1.0f, true, 0.98828f }, { 1.0f, false, 0.98992f }, { 0.5f, true, 0.98828f }, { 0.5f, false, 0.98992f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "decay " << c.decay << (c.intoLeft ? " into left" : " into right"));
        AlgorithmSettings s;
        s.decay = c.decay;
        s.damping = 0.0f;
        s.pot1 = 0.0f;
        auto reverb = settledAlgorithm<InfiniteReverb> (48000.0f, s, 3.0f);  // silent: every state is 0
        auto reference = std::make_unique<InfiniteReverb> (*reverb);

        auto& source = c.intoLeft ? reverb->tank[1].ring : reverb->tank[0].ring;
        // The right half reads the left ring after the left half has written it.
        const auto offset = c.intoLeft ? (std::uint64_t) reverb->tankLengthL : (std::uint64_t) reverb->tankLengthR - 1u;
        source.buffer[(source.writeIndex + offset) & source.mask] = 1.0f;
        float l, r;
        reverb->process (0.0f, 0.0f, l, r);

        const int half = c.intoLeft ? 0 : 1;
        reference->tank[half].process (1.0f);
        const float crossFed = reverb->tank[half].ring.readLinear (1.0f);
        const float unit = reference->tank[half].ring.readLinear (1.0f);
        ASSERT_NE (unit, 0.0f);
        const float decay = reverb->controls.decay.value;
        EXPECT_NEAR (decay, c.decay, 1.0e-4f);
        EXPECT_NEAR (crossFed / unit / decay, c.gain, 2.0e-6f);
    }
}

// Decay 0 cuts both cross-feeds: a left impulse never reaches the right output.
TEST (InfiniteReverb, DecayZeroKeepsEachSideInItsOwnHalf)
{
    juce::ScopedNoDenormals noDenormals;
    AlgorithmSettings s;
    s.decay = 0.0f;
    s.pot1 = 0.0f;
    auto reverb = settledAlgorithm<InfiniteReverb> (48000.0f, s, 3.0f);
    const auto response = impulseResponse (*reverb, true, 48000);
    EXPECT_EQ (firstAbove (response.right), -1);
    EXPECT_GE (firstAbove (response.left), 0);
}

// The first sound of an impulse is the early section's ringB tap, after two
// ring reads whose delays are given at 48000 Hz and follow the rate (733 and
// 548 at 48000 Hz, each read after its ring's write). Pre-delay 0 adds nothing.
TEST (InfiniteReverb, EarlyReflectionsFollowTheSampleRate)
{
    juce::ScopedNoDenormals noDenormals;
    struct Case
    {
        float rate;
        int firstLeft;
    };
    const Case cases[] = { { 44100.0f, 672 + 502 }, { 48000.0f, 732 + 547 }, { 96000.0f, 1465 + 1095 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate);
        AlgorithmSettings s;
        s.pot1 = 0.0f;
        auto reverb = settledAlgorithm<InfiniteReverb> (c.rate, s);
        const auto response = impulseResponse (*reverb, true, 4000);
        EXPECT_EQ (firstAbove (response.left), c.firstLeft);
    }
}

// A constructed object holds, in every scalar that prepare computes from the
// rate (the early reflections' ring delay and taps included), exactly the
// value that prepare gives at 48000 Hz.
TEST (InfiniteReverb, ConstructedScalarsAreThe48kHzValues)
{
    const auto constructed = std::make_unique<InfiniteReverb>();
    auto prepared = std::make_unique<InfiniteReverb>();
    prepared->prepare (48000.0f);

    EXPECT_EQ (constructed->sampleRate, prepared->sampleRate);
    EXPECT_EQ (constructed->captureLength, prepared->captureLength);
    EXPECT_EQ (constructed->shimmerDelay, prepared->shimmerDelay);
    EXPECT_EQ (constructed->shimmerDepth, prepared->shimmerDepth);
    EXPECT_EQ (constructed->outputModDepth, prepared->outputModDepth);
    EXPECT_EQ (constructed->tankLengthR, prepared->tankLengthR);
    EXPECT_EQ (constructed->tankLengthL, prepared->tankLengthL);
    EXPECT_EQ (constructed->outputTap, prepared->outputTap);
    EXPECT_EQ (constructed->earlyTaps.ringDelay, prepared->earlyTaps.ringDelay);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (constructed->earlyTaps.left[i], prepared->earlyTaps.left[i]) << i;
        EXPECT_EQ (constructed->earlyTaps.right[i], prepared->earlyTaps.right[i]) << i;
    }
    EXPECT_EQ (constructed->pitchShifter.window, prepared->pitchShifter.window);
    EXPECT_EQ (constructed->pitchShifter.phase, prepared->pitchShifter.phase);
    EXPECT_EQ (constructed->captured, prepared->captured);
    EXPECT_EQ (constructed->controls.target.decay, prepared->controls.target.decay);
    EXPECT_EQ (constructed->controls.target.pot1, prepared->controls.target.pot1);
    EXPECT_EQ (constructed->controls.target.pot2, prepared->controls.target.pot2);
    EXPECT_EQ (constructed->controls.target.damping, prepared->controls.target.damping);
    EXPECT_EQ (constructed->controls.target.wet, prepared->controls.target.wet);
    EXPECT_EQ (constructed->controls.target.dry, prepared->controls.target.dry);
    EXPECT_EQ (constructed->controls.target.predelay, prepared->controls.target.predelay);
}
