#pragma once

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Helpers for driving one reverb algorithm directly. The objects are large,
// so they only ever live on the heap.
namespace algorithm_probe
{

struct AlgorithmSettings
{
    float decay = 0.5f, pot1 = 0.5f, pot2 = 0.5f, wet = 1.0f, dry = 0.0f, predelay = 0.0f, damping = 0.5f;
};

template <typename Algorithm>
void applySettings (Algorithm& algorithm, const AlgorithmSettings& s)
{
    algorithm.setDecay (s.decay);
    algorithm.setPot1 (s.pot1);
    algorithm.setPot2 (s.pot2);
    algorithm.setWet (s.wet);
    algorithm.setDry (s.dry);
    algorithm.setPredelay (s.predelay);
    algorithm.setDamping (s.damping);
}

// Prepared, set, and run on silence long enough for every smoothed parameter
// to arrive (values that glide to 0 reach it exactly once denormals flush).
template <typename Algorithm>
std::unique_ptr<Algorithm> settledAlgorithm (float sampleRate, const AlgorithmSettings& s, float seconds = 2.0f)
{
    auto algorithm = std::make_unique<Algorithm>();
    algorithm->prepare (sampleRate);
    applySettings (*algorithm, s);
    float l, r;
    for (int n = 0, total = int (seconds * sampleRate); n < total; ++n)
        algorithm->process (0.0f, 0.0f, l, r);
    return algorithm;
}

struct StereoSignal
{
    std::vector<float> left, right;
};

// Output for a single 1 on one input (the other silent), then silence.
template <typename Algorithm>
StereoSignal impulseResponse (Algorithm& algorithm, bool onLeft, int length)
{
    StereoSignal out { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    for (int n = 0; n < length; ++n)
    {
        const float x = n == 0 ? 1.0f : 0.0f;
        algorithm.process (onLeft ? x : 0.0f, onLeft ? 0.0f : x, out.left[(size_t) n], out.right[(size_t) n]);
    }
    return out;
}

// First index holding a value whose magnitude exceeds threshold, or -1.
inline int firstAbove (const std::vector<float>& v, float threshold = 0.0f)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (std::abs (v[i]) > threshold)
            return int (i);
    return -1;
}

// The delays of an AllpassSeries, first stage first.
template <typename Series>
std::vector<int> seriesDelays (const Series& series)
{
    std::vector<int> delays { series.first.delay };
    if constexpr (Series::stages > 1)
        for (int d : seriesDelays (series.rest))
            delays.push_back (d);
    return delays;
}

inline double energy (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        sum += double (v[i]) * double (v[i]);
    return sum;
}

// Where a single 1 on one input is first heard on its own side's output and
// on the other side's (-1: not within length samples).
struct FirstArrivals
{
    int sameSide, opposite;
};

template <typename Algorithm>
FirstArrivals firstArrivals (float sampleRate, const AlgorithmSettings& s, bool onLeft, int length)
{
    auto algorithm = settledAlgorithm<Algorithm> (sampleRate, s);
    const auto response = impulseResponse (*algorithm, onLeft, length);
    return { firstAbove (onLeft ? response.left : response.right), firstAbove (onLeft ? response.right : response.left) };
}

// An impulse on one input at a rate and decay, and the first sample at which
// it reaches the other output (-1: never within half a second).
struct CrossingCase
{
    float rate, decay;
    bool onLeft;
    int firstOpposite;
};

// Each case is heard on its own side, and on the other side exactly from its
// firstOpposite on.
template <typename Algorithm>
void expectCrossings (const std::vector<CrossingCase>& cases, AlgorithmSettings s = {})
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.onLeft ? "left" : "right") << " input at " << c.rate << ", decay " << c.decay);
        s.decay = c.decay;
        const auto first = firstArrivals<Algorithm> (c.rate, s, c.onLeft, int (c.rate / 2));
        EXPECT_GE (first.sameSide, 0);
        EXPECT_EQ (first.opposite, c.firstOpposite);
    }
}

// A tail that always dies away: every second of the impulse response holds
// less energy (both outputs) than the one before, and the last holds less
// than lastToFirst of the first's.
template <typename Algorithm>
void expectImpulseResponseDiesAway (float sampleRate, const AlgorithmSettings& s, int seconds, double lastToFirst)
{
    const auto second = size_t (sampleRate);
    auto algorithm = settledAlgorithm<Algorithm> (sampleRate, s);
    const auto response = impulseResponse (*algorithm, true, seconds * int (second));

    std::vector<double> perSecond;
    for (size_t k = 0; k < size_t (seconds); ++k)
        perSecond.push_back (energy (response.left, k * second, (k + 1) * second)
                             + energy (response.right, k * second, (k + 1) * second));

    ASSERT_GT (perSecond.front(), 0.0);
    for (size_t k = 1; k < perSecond.size(); ++k)
        EXPECT_LT (perSecond[k], perSecond[k - 1]) << "second " << k;
    EXPECT_LT (perSecond.back(), lastToFirst * perSecond.front());
}

inline std::vector<float> whiteNoise (int length, unsigned seed)
{
    std::vector<float> v ((size_t) length);
    unsigned state = seed * 2654435761u + 1u;
    for (auto& x : v)
    {
        state = state * 1664525u + 1013904223u;
        x = float (state >> 8) / float (1u << 24) * 2.0f - 1.0f;
    }
    return v;
}

// Checks that every algorithm shares. Each runs the algorithm as the bank does.
// With wet 0 the output is exactly dry times the input, even with a full tank.
template <typename Algorithm>
void expectWetZeroGivesExactlyDry (float sampleRate)
{
    AlgorithmSettings s;
    s.wet = 1.0f;
    s.dry = 1.0f;
    auto algorithm = settledAlgorithm<Algorithm> (sampleRate, s, 0.1f);
    const auto left = whiteNoise (int (sampleRate), 1);
    const auto right = whiteNoise (int (sampleRate), 2);
    float l, r;
    for (size_t n = 0; n < left.size() / 2; ++n)  // fill the tanks
        algorithm->process (left[n], right[n], l, r);

    // The wet gain glides to 0 and is exactly 0 only once it has fallen below
    // the smallest normal float and flushes: about 87 time constants, which is
    // under 2 s for a 20 ms glide. Half a second leaves a wet gain near 1e-11,
    // which still shows against a quiet input sample.
    algorithm->setWet (0.0f);
    for (int pass = 0; pass < 4; ++pass)
        for (size_t n = left.size() / 2; n < left.size(); ++n)
            algorithm->process (left[n], right[n], l, r);

    for (size_t n = 0; n < left.size(); ++n)
    {
        algorithm->process (left[n], right[n], l, r);
        ASSERT_EQ (l, left[n]) << "sample " << n;
        ASSERT_EQ (r, right[n]) << "sample " << n;
    }
}

// With depth 0 the LFOs have no effect at all: two rates give identical output.
template <typename Algorithm>
void expectDepthZeroMakesRateIrrelevant (float sampleRate, bool rateOnPot1 = true)
{
    AlgorithmSettings slow, fast;
    float& slowDepth = rateOnPot1 ? slow.pot2 : slow.pot1;
    float& fastDepth = rateOnPot1 ? fast.pot2 : fast.pot1;
    float& slowRate = rateOnPot1 ? slow.pot1 : slow.pot2;
    float& fastRate = rateOnPot1 ? fast.pot1 : fast.pot2;
    slowDepth = fastDepth = 0.0f;
    slowRate = 0.0f;
    fastRate = 1.0f;
    auto a = settledAlgorithm<Algorithm> (sampleRate, slow);
    auto b = settledAlgorithm<Algorithm> (sampleRate, fast);
    const auto input = whiteNoise (int (sampleRate), 3);
    for (float x : input)
    {
        float la, ra, lb, rb;
        a->process (x, -x, la, ra);
        b->process (x, -x, lb, rb);
        ASSERT_EQ (la, lb);
        ASSERT_EQ (ra, rb);
    }
}

// The first sample index at which an impulse on the left input is heard on
// either output, or -1.
template <typename Algorithm>
int firstOutput (Algorithm& algorithm, int length)
{
    const auto response = impulseResponse (algorithm, true, length);
    const int left = firstAbove (response.left), right = firstAbove (response.right);
    return left < 0 ? right : (right < 0 ? left : std::min (left, right));
}

// Pre-delay 1.0 at 192 kHz, far beyond its ring, moves the arrival by the
// held delay: at most heldDelay samples, and no more than `shortfall` short of
// it (a float one-pole gliding toward a large offset stops moving once its
// step falls below half a float step at that magnitude).
// `firstArrival` finds where the pre-delayed signal first appears; by default
// the first output, for algorithms that send nothing around their pre-delay.
template <typename Algorithm, int (*firstArrival) (Algorithm&, int) = &firstOutput<Algorithm>>
void expectPredelayHeldAt192k (int heldDelay, int shortfall)
{
    const auto arrival = [] (float predelay, int length) {
        AlgorithmSettings s;
        s.predelay = predelay;
        auto algorithm = settledAlgorithm<Algorithm> (192000.0f, s);
        return firstArrival (*algorithm, length);
    };
    const int without = arrival (0.0f, 40000);
    const int with = arrival (1.0f, 80000);
    ASSERT_GE (without, 0);
    ASSERT_GE (with, 0);
    EXPECT_LE (with - without, heldDelay);
    EXPECT_GE (with - without, heldDelay - shortfall);
}

// Pre-delay 1.0 (300 ms) at 192 kHz would need 57600 samples; it is held at
// an offset of 32752, a delay of 32751 samples, well short of the 32765 that
// the ring's own read clamp would give. Gliding there with an 80 ms time
// constant, the offset stops about 30 samples short.
template <typename Algorithm, int (*firstArrival) (Algorithm&, int) = &firstOutput<Algorithm>>
void expectPredelayHeldToRingAt192k()
{
    expectPredelayHeldAt192k<Algorithm, firstArrival> (32751, 51);
}

// Pre-delay targets in samples, for algorithms whose controls are a
// SmoothedControls: the default after prepare, or what setPredelay stores.
struct PredelayTargetCase
{
    float rate;
    float predelay;  // < 0: not set, the default after prepare
    float target;
};

template <typename Algorithm, std::size_t N>
void expectPredelayTargets (const PredelayTargetCase (&cases)[N])
{
    auto algorithm = std::make_unique<Algorithm>();
    for (const auto& c : cases)
    {
        algorithm->prepare (c.rate);
        if (c.predelay >= 0.0f)
            algorithm->setPredelay (c.predelay);
        EXPECT_FLOAT_EQ (algorithm->controls.target.predelay, c.target) << "rate " << c.rate << " pre-delay " << c.predelay;
    }
}

// Prepare, the setters and process all work inside the object: nothing is
// allocated once the object exists.
template <typename Algorithm>
void expectNoAllocationAfterConstruction (float sampleRate)
{
    auto algorithm = std::make_unique<Algorithm>();
    const auto input = whiteNoise (4096, 9);
    ScopedAllocationCount allocations;
    algorithm->prepare (sampleRate);
    applySettings (*algorithm, AlgorithmSettings {});
    float l, r;
    for (float x : input)
        algorithm->process (x, -x, l, r);
    EXPECT_EQ (allocations.count(), 0u);
}
} // namespace algorithm_probe
