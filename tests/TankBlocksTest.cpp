#include "engine/dsp/TappedDiffuser.h"
#include "engine/dsp/TwoHalfTank.h"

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
