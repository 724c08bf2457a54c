#pragma once

#include "engine/dsp/DelayLine.h"
#include "engine/dsp/HighShelf.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StereoPredelay.h"

#include <cstdint>
#include <type_traits>

// Scales the raw wet signal toward a steady peak: a peak follower with instant
// attack and slow release, and a gain (bounded) that brings the followed peak
// to the target, applied from the next sample on.
struct PeakLeveller
{
    float envelope = 0.01f;
    float gain = 1.0f;
    float envelopeRelease = 0.99988f;  // per sample, whatever the rate
    float minGain = 0.5f;
    float maxGain = 8.0f;

    static constexpr float targetPeak = 0.882f;

    // Follows the louder channel's peak; returns the gain this sample uses.
    float follow (float rawL, float rawR) noexcept;
};

// A shifting, self-levelling space. Each input is low cut, tone filtered by
// pot2, lowered as decay rises and shelved; it feeds a four-line network with
// a Householder matrix directly, and behind the pre-delay an early section of
// modulated taps. Pot1 makes the modulation slower and deeper as it rises.
struct EphemeralReverb
{
    float sampleRate = 48000.0f;
    OnePole lowCutLeft, lowCutRight;
    OnePole toneLeft, toneRight;
    HighShelf shelfLeft, shelfRight;
    StereoPredelay predelay;
    DelayLine<65536> earlyLeft, earlyRight;      // the pre-delayed input
    DelayLine<32768> cascadeLeft, cascadeRight;  // sum of the two early taps
    DelayLine<16384> tank0;
    DelayLine<16384> tank1;
    DelayLine<32768> tank2;
    DelayLine<16384> tank3;
    OnePole tankDamping[4];
    Lfo lfo[4];  // lines 0 to 3; 0 and 1 also move the early taps, 2 and 3 the cascade taps
    PeakLeveller leveller;
    // Control targets as constructed (predelay: samples).
    SmoothedControls controls { { 0.55f, 0.5f, 0.5f, 0.3f, 0.45f, 1.0f, 480.0f } };
    // Base read offsets in samples; the values below are those of a constructed
    // object, prepare derives them from their reference lengths.
    std::int32_t tankLength[4] { 2396, 2927, 4348, 3568 };
    std::int32_t earlyTapsL[2] { 2396, 2927 };
    std::int32_t cascadeTapL = 4348;
    std::int32_t earlyTapsR[2] { 2413, 2950 };
    std::int32_t cascadeTapR = 3587;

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

static_assert (std::is_trivially_copyable_v<EphemeralReverb>);
