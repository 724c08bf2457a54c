#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

// Inverse square root from the 0x5f3759df bit estimate and one Newton step;
// cheap enough to run 80 times per block without library calls.
inline float fastInvSqrt (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    bits = 0x5f3759dfu - (bits >> 1);
    float i;
    std::memcpy (&i, &bits, sizeof i);
    return i * (1.5f - 0.5f * v * i * i);
}

inline float fastSqrt (float v) noexcept
{
    return v > 0.0f ? v * fastInvSqrt (v) : 0.0f;
}

// 80 complex second-order band-passes (transposed direct form II) from 60 Hz
// to 1685.418 Hz, run at one sixth of the sample rate. Each band passes only
// its positive frequency, so its output is an analytic phasor r e^(j theta)
// from which the octaves below and above are taken.
//
// The bands are stored as one array per field, and the per-band work is
// written without branches, so that the compiler runs it on vector units;
// the two sums are then taken in band order, as a plain loop over band
// records would take them.
struct ResonatorBank
{
    static constexpr int numBands = 80;

    alignas (32) float b0[numBands] {};
    alignas (32) float b1Re[numBands] {};
    alignas (32) float b1Im[numBands] {};
    alignas (32) float b2Re[numBands] {};
    alignas (32) float b2Im[numBands] {};
    alignas (32) float a1Re[numBands] {};
    alignas (32) float a1Im[numBands] {};
    alignas (32) float a2Re[numBands] {};
    alignas (32) float a2Im[numBands] {};
    alignas (32) float state1Re[numBands] {};
    alignas (32) float state1Im[numBands] {};
    alignas (32) float state2Re[numBands] {};
    alignas (32) float state2Im[numBands] {};
    alignas (32) float yRe[numBands] {};
    alignas (32) float yIm[numBands] {};
    alignas (32) float up[numBands] {};
    alignas (32) float down[numBands] {};
    // +1 or -1; flips each time a band's phasor angle wraps, keeping theta / 2 continuous.
    alignas (32) float sign[numBands] {};
    float upSum = 0.0f;
    float downSum = 0.0f;

    void prepare (float rate);
    void process (float x, int mode) noexcept;  // 0 down, 1 up, anything else both

private:
    void tick (float x) noexcept;
    void computeUp() noexcept;
    void computeDown() noexcept;
};

// 6:1 decimator: two 3:1 stages of a 21-tap low-pass, then a half-band.
// Positions count down: the newest sample sits at the position.
struct Decimator6
{
    float ring[32] {};
    std::int32_t ringPos = 0;
    float halfRing[16] {};
    std::int32_t halfPos = 0;

    float process (const float block[6]) noexcept;
    float fir3() const noexcept;
    void clear() noexcept { *this = Decimator6 {}; }
};

// 1:6 interpolator: two half-rate polyphase branches, each followed by a 1:3
// polyphase stage.
struct Interpolator6
{
    float ring[32] {};
    std::int32_t ringPos = 0;
    float halfRing[16] {};
    std::int32_t halfPos = 0;

    void process (float x, float out[6]) noexcept;
    float phase0() const noexcept;
    float phase1() const noexcept;
    float phase2() const noexcept;
    void clear() noexcept { *this = Interpolator6 {}; }
};

// The octave/shimmer stage in front of the reverb: adds the input one octave
// down, one octave up or both, computed on blocks of six samples. While on it
// delays the input by 5 samples.
struct OctaveGenerator
{
    static constexpr int blockSize = 6;

    float sampleRate = 48000.0f;
    ResonatorBank bank;
    Decimator6 midDecimator;
    Decimator6 feedbackDecimator;
    Interpolator6 interpolator;
    float smoothState = 0.0f;
    float smoothCoefficient = 0.5f;
    float midBlock[blockSize] {};
    float inLeftBlock[blockSize] {};
    float inRightBlock[blockSize] {};
    float feedbackBlock[blockSize] {};
    float outLeftBlock[blockSize] {};
    float outRightBlock[blockSize] {};
    std::int32_t blockPos = 0;

    // Written by the engine once per block.
    bool enabled = false;
    std::int32_t mode = 1;   // 0 Down, 1 Up, 2 Dual
    float level = 1.0f;
    float dry = 0.5f;
    float feedback = 0.0f;   // 0..1.5

    void prepare (float newSampleRate);
    void resetFeedback() noexcept;
    void process (float inL, float inR, float feedbackIn, float& outL, float& outR) noexcept;
};

static_assert (std::is_trivially_copyable_v<OctaveGenerator>);
