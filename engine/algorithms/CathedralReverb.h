#pragma once

#include "engine/dsp/Allpass.h"
#include "engine/dsp/TankReferenceLengths.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StereoPredelay.h"

#include <cstdint>
#include <type_traits>

// Four allpasses in series that smear the input before it enters the tank.
using CathedralDiffuser = TankSeriesAllpasses;

// Early reflections of one input: delay, allpass, band limit, delay, allpass,
// ending in ring3, which the output taps together with ring2.
struct CathedralEarlyChain
{
    Allpass<2048> allpass1;
    Allpass<4096> allpass2;
    OnePole bandwidth;
    DelayLine<8192> ring1;
    DelayLine<16384> ring2;
    DelayLine<32768> ring3;

    void prepare (int allpass1Length, int allpass2Length, float sampleRate) noexcept;
    void process (float x, std::int32_t delay1, std::int32_t delay2) noexcept;
};

// One half of the figure-of-eight tank: two allpasses, an allpass whose delay
// is modulated (cubic reads), a low cut and a damping low-pass, ending in the
// ring that the other half reads.
struct CathedralTank
{
    Allpass<8192> allpass1;
    Allpass<16384> allpass2;
    DelayLine<16384> modRing;
    OnePole lowCut;
    OnePole damping;
    DelayLine<32768> ring;

    void prepare (int allpass1Length, int allpass2Length, float sampleRate) noexcept;

    // Runs one sample entering the half; modulatedDelay is the current delay of
    // the modulated allpass in samples. Returns the half's output, also written
    // to its ring.
    float process (float x, float modulatedDelay) noexcept;
};

// A large, slowly modulated space: per side an input diffuser, an early
// reflection chain with fixed taps and one half of a figure-of-eight tank.
// The left half feeds the right one inverted, the right feeds the left as is.
struct CathedralReverb
{
    float sampleRate = 48000.0f;
    StereoPredelay predelay;
    CathedralDiffuser diffusionLeft;
    CathedralDiffuser diffusionRight;
    CathedralEarlyChain earlyLeft;
    CathedralEarlyChain earlyRight;
    CathedralTank tankLeft;
    CathedralTank tankRight;
    Lfo lfoLeft;
    Lfo lfoRight;
    // Control targets as constructed, each smoothed per sample
    // (decay: tank feedback gain, pot1: LFO Hz, pot2: milliseconds of delay swing, predelay: samples).
    SmoothedControls controls { { 0.68f, 0.3f, 0.5f, 0.15f, 0.45f, 1.0f, 1200.0f } };

    // Offsets in samples; the values below are those of a constructed object,
    // prepare derives them from their 32768 Hz lengths.
    std::int32_t modDelayLeft = 3429;
    std::int32_t modDelayRight = 3907;
    std::int32_t crossDelayRight = 5474;  // where the right half reads the left ring
    std::int32_t crossDelayLeft = 5114;   // where the left half reads the right ring
    std::int32_t earlyDelay1 = 1465;
    std::int32_t earlyDelay2 = 2928;
    std::int32_t tapLeft1 = 1758, tapLeft2 = 374, tapLeft3 = 3528, tapLeft4 = 4540;
    std::int32_t tapRight1 = 2635, tapRight2 = 374, tapRight3 = 2997, tapRight4 = 5859;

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

static_assert (std::is_trivially_copyable_v<CathedralReverb>);
