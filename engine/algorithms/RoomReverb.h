#pragma once

#include "engine/dsp/AllpassSeries.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StereoPredelay.h"

#include <cstdint>
#include <type_traits>

// One branch of the room's tank: three allpasses, the damping low-pass and a
// low cut near 52 Hz, ending in the ring that both branches read.
struct RoomBranch
{
    AllpassSeries<1024, 2048, 2048> tankAllpass;
    OnePole damp;     // coefficient set every sample
    OnePole dcBlock;  // its low-pass output is subtracted
    DelayLine<16384> tankDelay;
    std::int32_t tankLength = 0;  // base read offset of tankDelay, samples

    // Runs the branch's input x and writes it to the ring.
    void process (float x) noexcept;
};

// A small room: per side a pre-delay and a four-allpass input diffuser, then
// a tank of two branches that feed each other (0.85 of the own delayed
// output, 0.15 of the other's). Each branch reads its ring through a sine
// modulated cubic tap, the right LFO a quarter cycle ahead. Each output mixes
// its branch's delayed output with its own diffused input. Lengths are given
// at 48000 Hz.
struct RoomReverb
{
    float sampleRate = 48000.0f;
    StereoPredelay preDelay;
    AllpassSeries<512, 512, 1024, 1024> diffuserL;
    AllpassSeries<512, 512, 1024, 1024> diffuserR;
    // As constructed: the 48000 Hz lengths and a low cut pole of 0.995.
    RoomBranch tankL { {}, {}, { 0.0f, 0.995f }, {}, 1879 };
    RoomBranch tankR { {}, {}, { 0.0f, 0.995f }, {}, 2273 };
    Lfo lfo[2];  // left, right
    // Control targets as constructed, each smoothed per sample
    // (decay: loop gain, pot1: LFO Hz, pot2: swing in samples, predelay: samples).
    SmoothedControls controls { { 0.7f, 0.4f, 57.6f, 0.22f, 0.45f, 1.0f, 480.0f } };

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

static_assert (std::is_trivially_copyable_v<RoomReverb>);
