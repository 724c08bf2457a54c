#include "engine/algorithms/BloomReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace algorithm_probe;

namespace
{
// Settled on silence for a whole number of onset rings (10 at 48 kHz, 40 at
// 192 kHz: long enough for the dry gain to glide all the way to 0), so the
// onset ring is back where prepare left it. The onset offset, 6240 plus
// one float step at 48 kHz, then lands on whole samples; at other positions
// float rounding leaves it just short of a whole sample, and the four-point
// read reaches one sample sooner.
std::unique_ptr<BloomReverb> settledBloom (float rate, const AlgorithmSettings& s)
{
    auto bloom = std::make_unique<BloomReverb>();
    bloom->prepare (rate);
    applySettings (*bloom, s);
    float l, r;
    for (int n = 0, rings = int (rate / 4800.0f); n < rings * 23232; ++n)
        bloom->process (0.0f, 0.0f, l, r);
    return bloom;
}
} // namespace

// Nothing reaches the wet output before the pre-delay (1 sample at pre-delay
// 0, read before the write) plus the onset delay (130 ms at pot1 0, held at
// 23228 samples at 192 kHz). The right side reads 0.37 and 0.71 samples
// further, fractions whose four-point reads reach one sample sooner.
TEST (BloomReverb, FirstWetSampleComesAfterPredelayPlusOnset)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case
    {
        float rate;
        bool onLeft;
        int firstWet;
    };
    const Case cases[] = {
        { 48000.0f, true, 6241 },
        { 48000.0f, false, 6240 },
        { 192000.0f, true, 23229 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.onLeft ? "left" : "right") + " input at " + std::to_string (c.rate));
        AlgorithmSettings s;
        s.pot1 = 0.0f;
        auto bloom = settledBloom (c.rate, s);
        const auto response = impulseResponse (*bloom, c.onLeft, c.firstWet + 100);
        EXPECT_EQ (firstAbove (c.onLeft ? response.left : response.right), c.firstWet);
    }
}

// The low shelf at 250 Hz sets the band below it -5, 0 and +10 dB at "ext_lowend"
// 0, 1/3 and 1 against the flat setting, and leaves the top alone. The shelf
// closes the path, so the three settings differ only in it.
TEST (BloomReverb, LowShelfGainFollowsLowEnd)
{
    juce::ScopedNoDenormals noDenormals;
    constexpr float rate = 48000.0f;

    const auto levels = [] (float lowEnd) {
        auto bloom = settledAlgorithm<BloomReverb> (rate, {}, 0.0f);
        bloom->setExtLowEnd (lowEnd);
        float l, r;
        double dc = 0.0, top = 0.0;
        for (int n = 0; n < 3 * int (rate); ++n)  // constant input: the band below 250 Hz
        {
            bloom->process (0.5f, 0.5f, l, r);
            if (n >= 2 * int (rate))
                dc += l + r;
        }
        auto fresh = settledAlgorithm<BloomReverb> (rate, {}, 0.0f);
        fresh->setExtLowEnd (lowEnd);
        for (int n = 0; n < int (rate); ++n)  // alternating input: the top of the band
        {
            fresh->process (n % 2 ? 0.5f : -0.5f, n % 2 ? 0.5f : -0.5f, l, r);
            top += std::abs (l) + std::abs (r);
        }
        return std::pair<double, double> { dc, top };
    };

    const auto flat = levels (1.0f / 3.0f);
    for (const auto& [lowEnd, dB] : { std::pair<float, double> { 0.0f, -5.0 }, { 1.0f / 3.0f, 0.0 }, { 1.0f, 10.0 } })
    {
        SCOPED_TRACE (testing::Message() << "low end " << lowEnd);
        const auto measured = levels (lowEnd);
        EXPECT_NEAR (20.0 * std::log10 (measured.first / flat.first), dB, 0.05);
        EXPECT_NEAR (20.0 * std::log10 (measured.second / flat.second), 0.0, 0.5);
    }

    auto bloom = settledAlgorithm<BloomReverb> (rate, {}, 0.0f);
    bloom->setExtLowEnd (1.0f / 3.0f);
    float l, r;
    for (int n = 0; n < int (rate); ++n)
        bloom->process (0.0f, 0.0f, l, r);
    // A float glide toward 1/3 stops a few 1e-5 short, so flat is 1 to within 1e-4.
    EXPECT_NEAR (bloom->lowEndGain, 1.0f, 1e-4f);
}

// The line gains lose 60 dB over the reverberation time: 120 s at the top of
// decay, "ext_feedback" and pot1, where it meets its ceiling, and
// 2.2 exp(-0.487) s at the bottom. The 0.99975 gain ceiling never binds.
TEST (BloomReverb, LineGainsFollowTheReverberationTime)
{
    juce::ScopedNoDenormals noDenormals;
    const double lineSeconds[8] { 0.0371, 0.0417, 0.0439, 0.0473, 0.0531, 0.0593, 0.0617, 0.0679 };

    struct Case
    {
        float setting;
        double t60;
    };
    const Case cases[] = { { 1.0f, 120.0 }, { 0.0f, 2.2 * std::exp (-0.487) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "decay, feedback and pot1 at " << c.setting);
        AlgorithmSettings s;
        s.decay = s.pot1 = c.setting;
        auto bloom = std::make_unique<BloomReverb>();
        bloom->prepare (48000.0f);
        applySettings (*bloom, s);
        bloom->setExtFeedback (c.setting);
        float l, r;
        for (int n = 0; n < 96000; ++n)
            bloom->process (0.0f, 0.0f, l, r);

        for (int j = 0; j < 8; ++j)
        {
            const double gain = bloom->lineGain[j];
            EXPECT_LT (gain, 0.99975);
            EXPECT_NEAR (-60.0 * lineSeconds[j] / (20.0 * std::log10 (gain)), c.t60, c.t60 * 1e-3) << "line " << j;
        }
    }
}

// Every control is held to 0..1 as 0 below 0, else the smaller of 1 and the
// value: a NaN control reads as 1 and never reaches the network.
TEST (BloomReverb, NanControlsReadAsOne)
{
    juce::ScopedNoDenormals noDenormals;
    const auto setAll = [] (BloomReverb& bloom, float x) {
        bloom.setDecay (x);
        bloom.setPot1 (x);
        bloom.setPot2 (x);
        bloom.setWet (x);
        bloom.setDry (x);
        bloom.setPredelay (x);
        bloom.setDamping (x);
        bloom.setExtFeedback (x);
        bloom.setExtLowEnd (x);
    };
    auto withNan = std::make_unique<BloomReverb>();
    auto withOne = std::make_unique<BloomReverb>();
    withNan->prepare (48000.0f);
    withOne->prepare (48000.0f);
    setAll (*withNan, std::nanf (""));
    setAll (*withOne, 1.0f);
    for (const float x : whiteNoise (20000, 5))
    {
        float l1, r1, l2, r2;
        withNan->process (x, -x, l1, r1);
        withOne->process (x, -x, l2, r2);
        ASSERT_EQ (l1, l2);
        ASSERT_EQ (r1, r2);
    }
}

// The ring type reads with Catmull-Rom: whole offsets give the stored sample,
// a half offset the midpoint of a straight line, and an offset of N - 4 or more
// the oldest sample it allows.
TEST (BloomRings, CatmullRomReadsAndHoldsItsOffsets)
{
    BloomDelay<12> ring;
    for (int n = 1; n <= 30; ++n)
        ring.write ((float) n);  // newest 30, a straight line going back

    struct Case
    {
        float offset;
        float expected;
    };
    const Case cases[] = {
        { 1.0f, 30.0f }, { 3.0f, 28.0f }, { 2.5f, 28.5f }, { 0.2f, 30.0f },
        { 8.0f, 23.0f }, { 9.0f, 23.0f }, { std::nanf (""), 30.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ring.read (c.offset), c.expected) << "offset " << c.offset;

    // A curve: the read passes through the neighbours with the Catmull-Rom
    // tangents, (y1 - ym1) / 2 and (y2 - y0) / 2.
    BloomDelay<12> curve;
    for (const float v : { 0.0f, 1.0f, 4.0f, 9.0f })
        curve.write (v);  // offsets 4, 3, 2, 1
    EXPECT_FLOAT_EQ (curve.read (2.5f), 2.25f);  // between 1 and 4, slopes 2 and 4: the parabola's own value
}

// The lattice allpass passes -g of its input at once and, after the delay,
// 1 - g^2 of it, like any allpass of that gain.
TEST (BloomRings, ModulatedAllpassImpulseResponse)
{
    ModulatedAllpass allpass;
    constexpr float g = 0.6f;
    constexpr int delay = 5;
    float out[delay + 1];
    for (int n = 0; n <= delay; ++n)
        out[n] = allpass.process (n == 0 ? 1.0f : 0.0f, (float) delay, g);
    EXPECT_FLOAT_EQ (out[0], -g);
    for (int n = 1; n < delay; ++n)
        EXPECT_EQ (out[n], 0.0f);
    EXPECT_FLOAT_EQ (out[delay], 1.0f - g * g);
}

// An offset a float step above the write position puts the read position a
// hair below 0; adding the ring size then rounds to exactly N on a long ring.
// The read must land on slot 0 (the sample that many writes ago), never on
// the slot past the ring's end.
TEST (BloomRings, OffsetJustPastTheWritePositionWrapsToTheRingStart)
{
    auto ring = std::make_unique<BloomDelay<74496>>();
    for (int n = 1; n <= 5; ++n)
        ring->write ((float) n);  // writePos 5; slot 0 holds 1, five writes ago
    ring->buffer[74495] = 100.0f;  // the oldest slot, which a position of N - 1 + f would blend in

    const float justAbove = std::nextafter (5.0f, 6.0f);
    ASSERT_EQ (5.0f - justAbove + 74496.0f, 74496.0f);  // the rounding this case is about
    EXPECT_EQ (ring->read (5.0f), 1.0f);
    EXPECT_EQ (ring->read (justAbove), 1.0f);
}
