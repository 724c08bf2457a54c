#pragma once

#include "engine/dsp/Allpass.h"
#include "engine/dsp/AllpassSeries.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StereoPredelay.h"
#include "engine/dsp/ThreeStageDiffuser.h"
#include "engine/dsp/TwoHalfTank.h"

#include <cstdint>
#include <type_traits>

// After an input allpass each channel is divided between a three-stage tapped
// diffuser and, through a decay-steered low-pass blend, a low cut and three
// more allpasses, a two-half modulated tank. The output is divided too: one
// group of diffuser taps is scaled by decay, the other (with the tank's tap)
// by a sine tremolo whose rate is pot1 and depth pot2.
struct DividedReverb
{
    float sampleRate = 48000.0f;
    float modDepth = 10.0f;  // swing of the tank's modulated allpasses, samples
    StereoPredelay preDelay;
    // The first of the tank series allpasses is the input allpass, the other
    // three follow the low cut and feed the tank.
    Allpass<2048> inputAllpassL, inputAllpassR;
    AllpassSeries<4096, 8192, 8192> earlyAllpassL, earlyAllpassR;
    OnePole inputLowPassL, inputLowPassR;
    OnePole inputLowCutL, inputLowCutR;
    OnePole diffuserLowPassL, diffuserLowPassR;
    StereoThreeStageDiffuser diffuser;
    TwoHalfTank tank;
    Lfo tremoloLfo;
    Lfo tankLfoA, tankLfoB;

    // Targets as after a prepare at 48000 Hz (pot1: tremolo rate in Hz;
    // pre-delay in samples).
    SmoothedControls controls { { 0.7f, 4.5f, 0.5f, 0.5f, 0.45f, 1.0f, 480.0f } };

    // Offsets in samples, as at 48000 Hz until prepared.
    std::int32_t tankTap = 2051;
    std::int32_t tapsL[10] {};
    std::int32_t tapsR[10] {};

    // The gain of the tremolo group for an LFO value t (-1..1) at depth p2.
    static float tremoloGain (float t, float p2) noexcept
    {
        return (0.998f - (1.0f - t) * (p2 * 0.5f)) * (p2 * 0.3f + 0.699f);
    }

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

static_assert (std::is_trivially_copyable_v<DividedReverb>);
