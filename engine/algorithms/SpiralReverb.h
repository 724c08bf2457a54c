#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StereoPredelay.h"
#include "engine/dsp/TankReferenceLengths.h"
#include "engine/dsp/ThreeStageDiffuser.h"
#include "engine/dsp/TwoHalfTank.h"

#include <cstdint>
#include <type_traits>

// A short comb per channel whose tap swings on a sine and whose feedback is
// negative (the "spiral"), feeding a three-stage tapped diffuser and, through
// four series allpasses, a modulated two-half tank. Pot1 sets the spiral
// (feedback, swing and its rate), pot2 blends in a treble cut at the input.
struct SpiralReverb
{
    float sampleRate = 48000.0f;
    StereoPredelay preDelay;
    OnePole trebleCutL, trebleCutR;
    OnePole lowCutL, lowCutR;

    // The spiral comb of each channel.
    struct Spiral
    {
        DelayLine<4096> ring;
        OnePole lowCut;    // subtracted: a 50 Hz high-pass in the feedback
        OnePole lowPass;
        float out = 0.0f;  // the last output, the source of the next feedback
    };
    Spiral spiralL, spiralR;
    Lfo spiralLfoL, spiralLfoR;

    StereoThreeStageDiffuser diffuser;
    TankSeriesAllpasses earlyAllpassL, earlyAllpassR;
    TwoHalfTank tank;
    Lfo tankLfoA, tankLfoB;

    // Targets as after a prepare at 48000 Hz (all in 0..1 but the pre-delay,
    // in samples).
    SmoothedControls controls { { 0.7f, 0.45f, 0.2f, 0.5f, 0.45f, 1.0f, 480.0f } };

    // Offsets in samples, as at 48000 Hz until prepared.
    std::int32_t spiralBase = 139;
    std::int32_t tankTap = 2930;
    std::int32_t tapsL[10] {};
    std::int32_t tapsR[9] {};

    // What pot1 makes of the spiral: the swing of its tap above spiralBase
    // (samples), the swing's rate (Hz) and the feedback gain.
    struct SpiralShape
    {
        float depth, rate, feedback;
    };
    static SpiralShape spiralShape (float p1, float sampleRate) noexcept;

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

static_assert (std::is_trivially_copyable_v<SpiralReverb>);
