#pragma once

#include "engine/dsp/Allpass.h"

#include <cstdint>
#include <type_traits>

// Allpasses in series, one ring size per stage, the signal passing the first
// stage first. Serves the input diffusers and the allpass runs inside tanks.
template <int N, int... Rest>
struct AllpassSeries
{
    static constexpr int stages = 1 + static_cast<int> (sizeof... (Rest));

    Allpass<N> first;
    AllpassSeries<Rest...> rest;

    // delays and gains hold one entry per stage, in signal order; each delay
    // is held to its stage's 1..N-1.
    void prepare (const std::int32_t* delays, const float* gains) noexcept
    {
        first.prepare (delays[0], gains[0]);
        rest.prepare (delays + 1, gains + 1);
    }

    // The same from lengths given at a reference rate, which toSamples (for
    // example toSamples32k or toSamples48k) turns into samples at sampleRate.
    void prepareScaled (const int (&lengths)[stages], const float (&gains)[stages], float sampleRate,
                        std::int32_t (*toSamples) (int, float)) noexcept
    {
        std::int32_t delays[stages];
        for (int i = 0; i < stages; ++i)
            delays[i] = toSamples (lengths[i], sampleRate);
        prepare (delays, gains);
    }

    float process (float x) noexcept
    {
        return rest.process (first.process (x));
    }
};

template <int N>
struct AllpassSeries<N>
{
    static constexpr int stages = 1;

    Allpass<N> first;

    void prepare (const std::int32_t* delays, const float* gains) noexcept
    {
        first.prepare (delays[0], gains[0]);
    }

    float process (float x) noexcept
    {
        return first.process (x);
    }
};

static_assert (std::is_trivially_copyable_v<AllpassSeries<64, 128, 64>>);
