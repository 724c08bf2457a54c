#pragma once

#include "engine/dsp/Allpass.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StereoPredelay.h"

#include <cstdint>
#include <type_traits>

// One spring of the pair: low cut, damping low-pass and two allpasses, ending
// in the ring that the other spring reads.
template <std::size_t N>
struct SpringTank
{
    Allpass<4096> allpass1;
    Allpass<8192> allpass2;
    OnePole damping;
    OnePole lowCut;
    DelayLine<N> ring;

    void prepare (int allpass1Length, int allpass2Length, float sampleRate) noexcept;

    // Damped signal of this pass (what the output taps), given the cross-fed
    // input x; writes x's allpassed continuation plus the new input to the ring.
    float process (float x, float input) noexcept
    {
        const float low = lowCut.process (x);
        const float damped = damping.process (x - low);
        ring.write (allpass2.process (allpass1.process (damped)) + input);
        return damped;
    }
};

// Two cross-coupled springs: the left input is heard first on the right
// output, the right input first on the left. Each output passes a chain of
// 17 very short allpasses (the spring's dispersion chirp), and a sine LFO per
// side moves the wet level. Lengths are given at 32768 Hz.
struct SpringReverb
{
    static constexpr int dispersionStages = 17;

    float sampleRate = 48000.0f;
    SpringTank<8192> tankRight;
    SpringTank<16384> tankLeft;
    Allpass<64> dispersionLeft[dispersionStages];
    Allpass<64> dispersionRight[dispersionStages];
    StereoPredelay predelay;
    Lfo lfoLeft;
    Lfo lfoRight;
    // Control targets as constructed, each smoothed per sample
    // (decay: loop gain per pass, pot1: LFO Hz, predelay: samples).
    SmoothedControls controls { { 0.7f, 0.3f, 0.2f, 0.5f, 0.4f, 1.0f, 240.0f } };
    std::int32_t crossDelayRight = 2117;  // where the right tank reads the left ring
    std::int32_t crossDelayLeft = 1484;   // where the left tank reads the right ring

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

static_assert (std::is_trivially_copyable_v<SpringReverb>);
