#include "EngineTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Properties every reverb algorithm must have, run over a table of algorithm
// types at the rates the engine meets. Adding an algorithm is one row.

using namespace enginetest;

namespace
{
struct Controls
{
    float decay = 0.5f, pot1 = 0.5f, pot2 = 0.5f, wet = 1.0f, dry = 0.0f, predelay = 0.0f, damping = 0.5f;
};

struct Stereo
{
    std::vector<float> left, right;
};

// Runs a freshly prepared algorithm: the controls are set, `settle` samples of
// silence let the smoothers arrive, then `input` (sample index -> value, both
// channels) runs for `length` samples.
template <typename Algorithm, typename Input>
Stereo run (float rate, const Controls& c, int settle, int length, Input input)
{
    auto algorithm = std::make_unique<Algorithm>();
    algorithm->prepare (rate);
    algorithm->setDecay (c.decay);
    algorithm->setPot1 (c.pot1);
    algorithm->setPot2 (c.pot2);
    algorithm->setWet (c.wet);
    algorithm->setDry (c.dry);
    algorithm->setPredelay (c.predelay);
    algorithm->setDamping (c.damping);

    float l, r;
    for (int i = 0; i < settle; ++i)
        algorithm->process (0.0f, 0.0f, l, r);

    Stereo out;
    out.left.reserve ((std::size_t) length);
    out.right.reserve ((std::size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const float x = input (i);
        algorithm->process (x, x, l, r);
        out.left.push_back (l);
        out.right.push_back (r);
    }
    return out;
}

struct NoiseBurst
{
    Noise noise;
    int burstLength;
    float operator() (int i) { return i < burstLength ? noise.next() : 0.0f; }
};

float impulse (int i) { return i == 0 ? 1.0f : 0.0f; }

using Runner = Stereo (*) (float rate, const Controls&, int settle, int length, bool burst);

template <typename Algorithm>
Stereo runAlgorithm (float rate, const Controls& c, int settle, int length, bool burst)
{
    if (burst)
        return run<Algorithm> (rate, c, settle, length, NoiseBurst { Noise {}, length / 2 });
    return run<Algorithm> (rate, c, settle, length, impulse);
}

struct AlgorithmRow
{
    const char* name;
    Runner runner;
    float (*predelayMs) (float x);  // the algorithm's pre-delay mapping
};

float squareLawUpTo300Ms (float x) { return x * x * 300.0f; }

const AlgorithmRow algorithmRows[] = {
    { "Spring", &runAlgorithm<SpringReverb>, squareLawUpTo300Ms },
    { "Cathedral", &runAlgorithm<CathedralReverb>, squareLawUpTo300Ms },
};

const float rates[] = { 44100.0f, 48000.0f, 96000.0f, 192000.0f };

// First sample whose level reaches a thousandth of the loudest.
long onset (const Stereo& s)
{
    float peak = 0.0f;
    for (std::size_t i = 0; i < s.left.size(); ++i)
        peak = std::max ({ peak, std::abs (s.left[i]), std::abs (s.right[i]) });
    for (std::size_t i = 0; i < s.left.size(); ++i)
        if (std::max (std::abs (s.left[i]), std::abs (s.right[i])) >= peak * 1e-3f)
            return (long) i;
    return -1;
}

// Seconds for the backward-integrated energy to fall from -5 dB to -25 dB,
// scaled to a 60 dB decay.
double reverbTime (const Stereo& s, float rate)
{
    std::vector<double> remaining (s.left.size() + 1, 0.0);
    for (std::size_t i = s.left.size(); i-- > 0;)
        remaining[i] = remaining[i + 1] + (double) s.left[i] * s.left[i] + (double) s.right[i] * s.right[i];
    const auto crossing = [&] (double dB)
    {
        const double level = remaining[0] * std::pow (10.0, dB / 10.0);
        for (std::size_t i = 0; i < remaining.size(); ++i)
            if (remaining[i] <= level)
                return (double) i;
        return (double) remaining.size();
    };
    return (crossing (-25.0) - crossing (-5.0)) * 3.0 / rate;
}
} // namespace

class AlgorithmSuite : public testing::TestWithParam<AlgorithmRow> {};

TEST_P (AlgorithmSuite, OutputIsFiniteAndBoundedAtEveryControlCorner)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& row = GetParam();
    for (const float rate : rates)
        for (int corner = 0; corner < 32; ++corner)
        {
            const auto bit = [corner] (int b) { return (corner >> b) & 1 ? 1.0f : 0.0f; };
            Controls c { bit (0), bit (1), bit (2), 1.0f, 1.0f, bit (3), bit (4) };
            const auto out = row.runner (rate, c, 0, (int) (0.4f * rate), true);

            float loudest = 0.0f;
            bool finite = true;
            for (std::size_t i = 0; i < out.left.size(); ++i)
            {
                finite = finite && std::isfinite (out.left[i]) && std::isfinite (out.right[i]);
                loudest = std::max ({ loudest, std::abs (out.left[i]), std::abs (out.right[i]) });
            }
            EXPECT_TRUE (finite) << "rate " << rate << " corner " << corner;
            EXPECT_LT (loudest, 4.0f) << "rate " << rate << " corner " << corner;
        }
}

TEST_P (AlgorithmSuite, OnsetMovesByTheMappedPredelay)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& row = GetParam();
    for (const float rate : rates)
    {
        SCOPED_TRACE (testing::Message() << rate);
        Controls c;
        c.decay = 0.3f;
        c.pot2 = 0.0f;  // least modulation
        const int settle = (int) rate;  // the pre-delay glides there first
        const long near = onset (row.runner (rate, c, settle, (int) (0.5f * rate), false));
        c.predelay = 0.5f;
        const long far = onset (row.runner (rate, c, settle, (int) (0.5f * rate), false));

        const double expected = (row.predelayMs (0.5f) - row.predelayMs (0.0f)) * 0.001 * rate;
        EXPECT_NEAR ((double) (far - near), expected, 3.0 + expected * 0.002);
    }
}

TEST_P (AlgorithmSuite, ReverbTimeRisesWithDecay)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& row = GetParam();
    for (const float rate : { 48000.0f, 192000.0f })
    {
        SCOPED_TRACE (testing::Message() << rate);
        double previous = 0.0;
        for (const float decay : { 0.1f, 0.5f, 0.9f })
        {
            Controls c;
            c.decay = decay;
            const double t = reverbTime (row.runner (rate, c, (int) (0.2f * rate), (int) (8.0f * rate), false), rate);
            EXPECT_GT (t, previous * 1.15) << "decay " << decay;
            previous = t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Algorithms, AlgorithmSuite, testing::ValuesIn (algorithmRows),
                          [] (const testing::TestParamInfo<AlgorithmRow>& info) { return std::string (info.param.name); });
