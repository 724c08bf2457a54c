#pragma once

#include "engine/dsp/Allpass.h"
#include "engine/dsp/AllpassSeries.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StereoPredelay.h"
#include "engine/dsp/TappedDiffuser.h"

#include <cstdint>
#include <type_traits>

// A large hall: per channel an input allpass at half level feeding a six-stage
// tapped diffuser and, through four series allpasses, one half of a two-half
// tank. Half B reads half A's ring at a sine-modulated tap; the output weighs
// the tank and the diffuser taps by powers of a decay-dependent k. Pot1 sets
// the modulation rate, pot2 its depth.
struct HallReverb
{
    using Diffuser = TappedDiffuser<32768,
                                    DiffuserStage<4096, 512>, DiffuserStage<4096, 512>, DiffuserStage<4096, 1024>,
                                    DiffuserStage<4096, 2048>, DiffuserStage<4096, 4096>, DiffuserStage<4096, 4096>>;

    // One tank half: two allpasses, a 50 Hz high-pass (the low-pass is
    // subtracted) and a damping low-pass, ending in the ring the other half
    // reads.
    struct TankHalf
    {
        Allpass<16384> allpass1;
        Allpass<16384> allpass2;
        OnePole lowCut { 0.0f, 0.995f };
        OnePole damp;
        DelayLine<32768> ring;

        float process (float u) noexcept
        {
            const float v = allpass2.process (allpass1.process (u));
            const float h = highPassByDifference (lowCut, v);
            const float y = damp.process (h);
            ring.write (y);
            return y;
        }
    };

    float sampleRate = 48000.0f;
    StereoPredelay preDelay;
    Allpass<256> inputAllpassL, inputAllpassR;
    Diffuser diffuserL, diffuserR;
    AllpassSeries<2048, 4096, 8192, 8192> earlyAllpassL, earlyAllpassR;
    TankHalf tankA, tankB;
    Lfo modLfo;

    // Targets as constructed (decay: cross gain; pot1: LFO Hz; pot2: depth in
    // samples; pre-delay in samples).
    SmoothedControls controls { { 0.68f, 0.3f, 48.0f, 0.25f, 0.45f, 1.0f, 480.0f } };

    // Offsets in samples, as at 48000 Hz until prepared.
    std::int32_t diffuserSpacing = 732;
    std::int32_t tankReadA = 5486;  // where half A reads half B's ring
    std::int32_t tankReadB = 5030;  // where half B reads half A's ring, before modulation
    std::int32_t tapsL[6] {};
    std::int32_t tapsR[6] {};

    // The base of the output weights' powers for a smoothed decay d.
    static float tapDecay (float d) noexcept { return d * 0.4f + 0.6f; }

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

static_assert (std::is_trivially_copyable_v<HallReverb>);
