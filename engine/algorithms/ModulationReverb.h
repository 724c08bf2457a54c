#pragma once

#include "engine/dsp/AllpassSeries.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StereoPredelay.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One half of the figure-of-eight tank: a modulated allpass into delayA, a
// high-pass and a damping cross-fade, a second modulated allpass into delayB,
// which the other half reads. The right half's second allpass ring is smaller.
template <std::size_t DiffRingSize>
struct ModulationTankHalf
{
    DelayLine<8192> modRing;
    DelayLine<32768> delayA;
    OnePole highPass;
    OnePole lowPass;
    DelayLine<DiffRingSize> diffRing;
    DelayLine<32768> delayB;

    void prepare (float sampleRate) noexcept;

    // v enters the half; the two modulated allpasses sit at the given cubic
    // read offsets. dm is the damping cross-fade, 0 high-passed only, 1 its
    // low-passed part only.
    void process (float v, float modDelay, std::int32_t delayALength, float diffDelay, float dm) noexcept;
};

// A plate-style tank with heavy modulation. Per channel the input is band
// limited, pre-delayed and diffused; the figure-of-eight tank's allpasses are
// swung by four sine LFOs (pot2 sets how far), and a wandering short delay of
// each input, swung by a smoothed triangle (pot1 sets how far), is mixed
// straight into its own output, inverted on the right.
struct ModulationReverb
{
    float sampleRate = 48000.0f;
    float wanderBase = 240.0f;      // samples
    float wanderDepth = 176.0f;     // samples of full swing
    float wanderGlide = 0.0008f;    // per-sample glide step of the wandering delay
    float tankDepthA = 53.0f;       // samples, first tank allpasses
    float tankDepthB = 37.0f;       // samples, second tank allpasses
    StereoPredelay preDelay;
    OnePole inputHighPass[2] {};
    OnePole inputLowPass[2] {};
    DelayLine<4096> wanderRing[2];
    Lfo wanderLfo[2];
    float wanderShape[2] {};
    float wanderDelay[2] {};
    AllpassSeries<1024, 1024, 4096, 2048> inputAllpass[2];  // left, right input diffusers
    ModulationTankHalf<32768> tankLeft;
    ModulationTankHalf<16384> tankRight;
    // Left first, right first, left second, right second tank allpass.
    Lfo tankLfo[4];
    // decay, pot1 (wander amount), pot2 (tank modulation amount), damping,
    // wet, dry as set; pre-delay in samples.
    SmoothedControls controls { { 0.7f, 0.5f, 0.5f, 0.5f, 0.45f, 1.0f, 480.0f } };
    // Offsets in samples; the values below are those at 48 kHz, prepare
    // derives them from their 32768 Hz lengths.
    std::int32_t modLength[2] { 1488, 1109 };
    std::int32_t diffLength[2] { 4210, 2830 };
    std::int32_t delayALength[2] { 6801, 7182 };
    std::int32_t crossLengthR = 5102;  // where the right half reads the left delayB
    std::int32_t crossLengthL = 6000;  // where the left half reads the right delayB
    std::int32_t outputTapsL[7] {};
    std::int32_t outputTapsR[7] {};

    void prepare (float newSampleRate) noexcept;
    void process (float inL, float inR, float& outL, float& outR) noexcept;

    void setDecay (float x) noexcept;
    void setPot1 (float x) noexcept;
    void setPot2 (float x) noexcept;
    void setWet (float x) noexcept;
    void setDry (float x) noexcept;
    void setPredelay (float x) noexcept;
    void setDamping (float x) noexcept;
};

static_assert (std::is_trivially_copyable_v<ModulationReverb>);
