#include "engine/algorithms/CathedralReverb.h"

#include "AlgorithmProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <string>

using namespace algorithm_probe;

// The two tank halves form a figure of eight: the right half feeds the left
// as is (read before the right half writes, so after its full cross offset),
// the left feeds the right inverted (read after the left half writes, one
// sample sooner). At decay 0 the eight is open and nothing crosses.
TEST (CathedralReverb, SidesMeetOnlyThroughTheTankWithTheLeftInverted)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case
    {
        float rate;
        float decay;
        bool onLeft;
        int firstOpposite;  // -1: never
        float sign;
    };
    const Case cases[] = {
        { 48000.0f, 0.5f, true, 5472, -1.0f },  { 48000.0f, 0.5f, false, 5114, 1.0f },
        { 44100.0f, 0.5f, true, 5027, -1.0f },  { 44100.0f, 1.0f, false, 4698, 1.0f },
        { 96000.0f, 0.2f, true, 10944, -1.0f }, { 96000.0f, 0.5f, false, 10228, 1.0f },
        { 48000.0f, 0.0f, true, -1, 0.0f },     { 48000.0f, 0.0f, false, -1, 0.0f },
        { 96000.0f, 0.0f, true, -1, 0.0f },     { 96000.0f, 0.0f, false, -1, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.onLeft ? "left" : "right") + " input at " + std::to_string (c.rate)
                      + ", decay " + std::to_string (c.decay));
        AlgorithmSettings s;
        s.decay = c.decay;
        auto cathedral = settledAlgorithm<CathedralReverb> (c.rate, s);
        const auto response = impulseResponse (*cathedral, c.onLeft, int (c.rate));
        const auto& opposite = c.onLeft ? response.right : response.left;
        const auto& sameSide = c.onLeft ? response.left : response.right;

        EXPECT_GE (firstAbove (sameSide), 0);
        const int first = firstAbove (opposite);
        ASSERT_EQ (first, c.firstOpposite);
        if (first >= 0)
            EXPECT_EQ (opposite[(size_t) first] > 0.0f ? 1.0f : -1.0f, c.sign);
    }
}
