#pragma once

#include "engine/dsp/Allpass.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StereoPredelay.h"
#include "engine/dsp/TwoHeadPitchShifter.h"

#include <cstdint>
#include <type_traits>

// Input stage of one side: half the signal through a gentle high-cut near
// 3 kHz, then three allpasses.
struct ExpandDiffuser
{
    OnePole tone;
    Allpass<2048> allpass1;
    Allpass<2048> allpass2;
    Allpass<8192> allpass3;

    void prepare (const std::int32_t (&lengths)[3], float sampleRate) noexcept;
    float process (float x) noexcept;
};

// The end of both tank halves: a low cut at 99 Hz, then a damping cross-fade
// from the high-passed signal to its low-passed copy, written to the ring the
// other half reads.
struct ExpandTankEnd
{
    OnePole highPass;
    OnePole lowPass;
    DelayLine<32768> ring;

    void prepare (float sampleRate) noexcept;

    // Returns the half's output, also written to the ring.
    float process (float x, float damping) noexcept;
};

// Left tank half: allpass, modulated allpass, allpass.
struct ExpandTankLeft
{
    Allpass<8192> allpassA;
    DelayLine<16384> modRing;
    Allpass<16384> allpassB;
    ExpandTankEnd end;

    float process (float x, float modulatedDelay, float damping) noexcept;
};

// Right tank half: the modulated allpass comes first.
struct ExpandTankRight
{
    DelayLine<16384> modRing;
    Allpass<16384> allpassA;
    Allpass<16384> allpassB;
    ExpandTankEnd end;

    float process (float x, float modulatedDelay, float damping) noexcept;
};

// A swelling reverb with a falling shimmer. An onset detector on the mono
// input restarts, at most about every 0.2 s, a swell that fades the reverb's
// input in from silence (pot2: how slowly). The right tank half's output runs
// through two pitch shifters in series, each 0.793 times as fast (about eight
// semitones down together), and returns into both halves at a level set by
// pot1: added on the left, subtracted on the right.
struct ExpandReverb
{
    float sampleRate = 48000.0f;
    float modDepth = 64.0f;          // depth of the two modulated allpasses, samples
    float envelopeRelease = 0.9999181f; // per-sample fall of the peak follower at this rate (0.99988 at 32768 Hz)
    float envelope = 0.0001f;        // peak follower of the mono input
    OnePole envelopeAverage;         // its slow average
    OnePole onset;                   // smoothed positive excess of the envelope over its average
    float holdoff = 1.0f;            // re-trigger timer, 0 .. 1
    float swell = 0.0f;              // swell ramp, 0 .. 1
    float swellSmooth = 0.0f;

    StereoPredelay preDelay;
    ExpandDiffuser input[2];
    ExpandTankLeft tankL;
    ExpandTankRight tankR;
    DelayLine<32768> shimmerRingA;   // input of the first shifter
    DelayLine<32768> shimmerRingB;   // input of the second
    TwoHeadPitchShifter pitchShifter;  // one delay shared by both shifters
    float shimmerFeedback = 0.0f;    // returned to the tank on the next sample
    Lfo lfo[2];
    // Targets as constructed at 48000 Hz (predelay in samples); each smoothed per sample.
    SmoothedControls controls { { 0.7f, 0.4f, 0.5f, 0.5f, 0.45f, 1.0f, 480.0f } };

    std::int32_t modLengthL = 3057;
    std::int32_t modLengthR = 2590;
    std::int32_t tankLengthR = 5473;  // where the right half reads the left ring
    std::int32_t tankLengthL = 5114;  // where the left half reads the right ring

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

static_assert (std::is_trivially_copyable_v<ExpandReverb>);
