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

inline double energy (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        sum += double (v[i]) * double (v[i]);
    return sum;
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

    algorithm->setWet (0.0f);
    for (size_t n = left.size() / 2; n < left.size(); ++n)
        algorithm->process (left[n], right[n], l, r);  // the wet gain glides to 0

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

// Pre-delay 1.0 at 192 kHz, far beyond its ring, moves the first output by
// the held delay: at most heldDelay samples, and no more than `shortfall`
// short of it (a float one-pole gliding toward a large offset stops moving
// once its step falls below half a float step at that magnitude). `base` sets
// the other controls; each run lasts `length` samples.
template <typename Algorithm>
void expectPredelayHeldAt192k (AlgorithmSettings base, int heldDelay, int shortfall, int length)
{
    const auto firstOutput = [&] (float predelay, int runLength) {
        AlgorithmSettings s = base;
        s.predelay = predelay;
        auto algorithm = settledAlgorithm<Algorithm> (192000.0f, s);
        const auto response = impulseResponse (*algorithm, true, runLength);
        const int left = firstAbove (response.left), right = firstAbove (response.right);
        return left < 0 ? right : (right < 0 ? left : std::min (left, right));
    };
    const int without = firstOutput (0.0f, length / 2);
    const int with = firstOutput (1.0f, length);
    ASSERT_GE (without, 0);
    ASSERT_GE (with, 0);
    EXPECT_LE (with - without, heldDelay);
    EXPECT_GE (with - without, heldDelay - shortfall);
}

// Pre-delay 1.0 (300 ms) at 192 kHz would need 57600 samples; it is held at
// an offset of 32752, a delay of 32751 samples, well short of the 32765 that
// the ring's own read clamp would give. Gliding there with an 80 ms time
// constant, the offset stops about 30 samples short.
template <typename Algorithm>
void expectPredelayHeldToRingAt192k()
{
    expectPredelayHeldAt192k<Algorithm> ({}, 32751, 51, 80000);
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
