#include "engine/dsp/TankReferenceLengths.h"
#include "engine/dsp/TappedDiffuser.h"
#include "engine/dsp/ThreeStageDiffuser.h"
#include "engine/dsp/TwoHalfTank.h"

#include "AlgorithmProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Index of the first non-zero value, or -1.
int firstNonZero (const std::vector<float>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return (int) i;
    return -1;
}
} // namespace

// A tap at a whole offset is the linear read there, clamps included.
TEST (TappedDiffuser, TapIsTheLinearReadAtAWholeOffset)
{
    auto ring = std::make_unique<DelayLine<64>>();
    for (int n = 0; n < 100; ++n)
        ring->write (float (n % 13) - 6.5f);
    for (const std::int32_t offset : { -3, 0, 1, 17, 62, 63, 64, 1000 })
        EXPECT_EQ (tapAt (*ring, offset), ring->readLinear (float (offset))) << offset;
}

// Each stage reads its ring after writing it, so a spacing s delays by s - 1
// before the allpass, whose first answer is -0.5 times its input; a tone pole
// of 0 passes the last stage's input whole.
TEST (TappedDiffuser, StagesDelayBySpacingLessOneAndAnswerAtOnce)
{
    using Diffuser = TappedDiffuser<1024, DiffuserStage<256, 64>, DiffuserStage<512, 64>>;
    auto diffuser = std::make_unique<Diffuser>();
    diffuser->prepare ({ 7, 11 }, 0.0f);
    const std::int32_t spacing[2] { 20, 100 };

    std::vector<float> out;
    for (int n = 0; n < 300; ++n)
        out.push_back (diffuser->process (n == 0 ? 1.0f : 0.0f, spacing));

    const int first = firstNonZero (out);
    EXPECT_EQ (first, 19 + 99);
    EXPECT_EQ (out[(std::size_t) first], 0.25f);
    // The output ring holds the same signal: offset 1 is the newest sample.
    EXPECT_EQ (tapAt (diffuser->output, 300 - first), 0.25f);
    // Stage ring 1 holds stage 0's output, which starts after 19 samples.
    EXPECT_EQ (tapAt (diffuser->stageRing<1>(), 300 - 19), -0.5f);
}

// Half A reads half B's ring before half B writes (offset o: o samples late);
// half B reads half A's after half A writes (o - 1 samples late). A cross gain
// of 0 keeps the halves apart.
TEST (TwoHalfTank, HalvesMeetOnlyThroughTheirCrossReads)
{
    struct Case
    {
        bool intoA;
        float gainIntoA, gainIntoB;
        int firstOther;  // -1: never
    };
    const Case cases[] = {
        { true, 1.0f, 1.0f, 5473 - 1 },
        { false, 1.0f, 1.0f, 5114 },
        { true, 1.0f, 0.0f, -1 },
        { false, 0.0f, 1.0f, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.intoA ? "into A" : "into B") << ", gains " << c.gainIntoA << ", " << c.gainIntoB);
        auto tank = std::make_unique<TwoHalfTank>();
        tank->prepare (48000.0f, 0.99f, 0.0f);  // a low cut that lets the impulse through
        ASSERT_EQ (tank->halfBReadsHalfA, 5473);
        ASSERT_EQ (tank->halfAReadsHalfB, 5114);

        std::vector<float> same, other;
        for (int n = 0; n < 8000; ++n)
        {
            const float x = n == 0 ? 1.0f : 0.0f;
            tank->process (c.intoA ? x : 0.0f, c.intoA ? 0.0f : x, c.gainIntoA, c.gainIntoB, 0.0f, 0.0f, 0.0f);
            same.push_back (tapAt ((c.intoA ? tank->a : tank->b).ring, 1));
            other.push_back (tapAt ((c.intoA ? tank->b : tank->a).ring, 1));
        }
        // Every stage of a half answers at once, so its own ring starts at 0.
        EXPECT_EQ (firstNonZero (same), 0);
        EXPECT_EQ (firstNonZero (other), c.firstOther);
    }
}

// The shared lengths as they come out at 48 kHz, and at 192 kHz still short
// of every ring's cap (an allpass delay of N - 1, a read offset of N - 2).
TEST (TankBlocks, LengthsFollowTheRateAndStayInsideTheirRings)
{
    struct Length
    {
        const char* name;
        int at48k, at192k;
        int expected48k, cap;
    };
    const auto lengthsAt = [] (float rate)
    {
        auto diffuser = std::make_unique<StereoThreeStageDiffuser>();
        auto tank = std::make_unique<TwoHalfTank>();
        auto seriesL = std::make_unique<TankSeriesAllpasses>();
        auto seriesR = std::make_unique<TankSeriesAllpasses>();
        diffuser->prepare (rate);
        tank->prepare (rate, 0.0f, 0.0f);
        prepareTankSeriesAllpasses (*seriesL, *seriesR, rate);
        const auto& l = diffuser->left;
        const auto& r = diffuser->right;
        std::vector<int> lengths {
            l.stageAllpass<0>().delay, l.stageAllpass<1>().delay, l.stageAllpass<2>().delay,
            r.stageAllpass<0>().delay, r.stageAllpass<1>().delay, r.stageAllpass<2>().delay,
            diffuser->spacing[0], diffuser->spacing[1], diffuser->spacing[2],
        };
        for (const auto* series : { seriesL.get(), seriesR.get() })
            for (int d : algorithm_probe::seriesDelays (*series))
                lengths.push_back (d);
        for (int d : { tank->a.allpass1.delay, tank->a.allpass2.delay, tank->b.allpass1.delay, tank->b.allpass2.delay,
                       tank->modulatedCentreA, tank->modulatedCentreB, tank->halfBReadsHalfA, tank->halfAReadsHalfB })
            lengths.push_back (d);
        return lengths;
    };
    const int expected48k[] = { 40, 63, 671, 43, 67, 683, 732, 732, 2930,
                                327, 639, 1270, 1745, 337, 653, 1291, 1777,
                                1872, 3204, 1755, 2735, 3429, 3907, 5473, 5114 };
    const int caps[] = { 255, 511, 4095, 255, 511, 4095, 4094, 4094, 16382,
                         2047, 4095, 8191, 8191, 2047, 4095, 8191, 8191,
                         8191, 16383, 8191, 16383, 16380, 16380, 32766, 32766 };
    const auto at48k = lengthsAt (48000.0f);
    const auto at192k = lengthsAt (192000.0f);
    ASSERT_EQ (at48k.size(), std::size (expected48k));
    for (std::size_t j = 0; j < at48k.size(); ++j)
    {
        EXPECT_EQ (at48k[j], expected48k[j]) << j;
        EXPECT_LT (at192k[j], caps[j]) << j;
    }
}
