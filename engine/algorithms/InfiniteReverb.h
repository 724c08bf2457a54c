#pragma once

#include "engine/dsp/Allpass.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StateVariableLowPass.h"
#include "engine/dsp/StereoPredelay.h"
#include "engine/dsp/TwoHeadPitchShifter.h"

#include <cstdint>
#include <type_traits>

// Input stage of one side: a fixed low cut near 100 Hz, a gentle low-pass and
// three allpasses in series.
struct InfiniteDiffuser
{
    OnePole highPass;
    OnePole lowPass;
    Allpass<2048> allpass1;
    Allpass<4096> allpass2;
    Allpass<8192> allpass3;

    void prepare (const std::int32_t (&lengths)[3], float sampleRate) noexcept;
    float process (float x) noexcept;
};

// Early reflections of one side: low-pass, then allpass, ring, allpass, ring,
// allpass and a tilt, ending in ringC; the output taps ringC and ringB.
struct InfiniteEarly
{
    OnePole lowPass;
    Allpass<4096> allpass1;
    Allpass<256> allpass2;
    Allpass<512> allpass3;
    OnePole tilt;
    DelayLine<4096> ringA;
    DelayLine<4096> ringB;
    DelayLine<8192> ringC;

    void prepare (const std::int32_t (&lengths)[3]) noexcept;

    // ringDelay: where ringA and ringB are read, after their own write.
    void process (float x, float ringDelay) noexcept;
};

// One half of the figure-of-eight tank: three allpasses, a low cut near
// 100 Hz and a damping low-pass, ending in the ring the other half reads.
struct InfiniteTankHalf
{
    Allpass<8192> allpass1;
    Allpass<16384> allpass2;
    Allpass<16384> allpass3;
    OnePole highPass;
    OnePole lowPass;
    DelayLine<32768> ring;

    void prepare (const std::int32_t (&lengths)[3], float sampleRate) noexcept;
    void process (float x) noexcept;
};

// Read offsets of the early taps in samples at the current rate; the rings'
// own read clamp holds them to the ring.
struct InfiniteEarlyTaps
{
    float ringDelay = 733.0f;
    float left[5] { 1642.0f, 668.0f, 505.0f, 229.0f, 548.0f };   // four on ringC, the last on ringB
    float right[5] { 620.0f, 1646.0f, 177.0f, 677.0f, 548.0f };  // three on ringC, two on ringB
};

// A long tank with a frozen, shimmering layer. Pot1 both sets the level of
// the layer and captures it: raising it above 0.95 records the mono input
// into a loop, lowering it below 0.93 freezes the last loop length, which a
// two-head shifter plays a major third up through a state-variable low-pass
// (pot2 sets its corner) and a slowly modulated delay into both inputs.
struct InfiniteReverb
{
    float sampleRate = 48000.0f;
    std::int32_t captureLength = 12001;
    float shimmerDelay = 360.0f;     // base offset of the shimmer ring read
    float shimmerDepth = 200.0f;     // its modulation depth
    float outputModDepth = 64.0f;    // modulation depth of the output taps
    std::int32_t tankLengthR = 5473; // where the right half reads the left ring
    std::int32_t tankLengthL = 5114; // where the left half reads the right ring
    float outputTap = 2930.0f;
    InfiniteEarlyTaps earlyTaps;

    DelayLine<65536> captureRing;
    TwoHeadPitchShifter pitchShifter;
    bool captured = false;  // the capture ring records the input
    StateVariableLowPass shimmerFilter;
    DelayLine<4096> shimmerRing;
    Lfo shimmerLfo;

    StereoPredelay preDelay;
    InfiniteDiffuser input[2];
    InfiniteEarly early[2];
    InfiniteTankHalf tank[2];
    Lfo outputLfo[2];
    // Targets as constructed at 48000 Hz (predelay in samples); each smoothed per sample.
    SmoothedControls controls { { 0.7f, 0.0f, 0.4f, 0.5f, 0.4f, 1.0f, 480.0f } };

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

static_assert (std::is_trivially_copyable_v<InfiniteReverb>);
