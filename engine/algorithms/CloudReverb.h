#pragma once

#include "engine/dsp/Allpass.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StereoPredelay.h"

#include <cstdint>
#include <type_traits>

// The long diffusion chain of one channel: three fixed allpasses, a
// modulated allpass, a fixed allpass and a second modulated allpass.
struct CloudDiffuser
{
    Allpass<2048> inputAllpass1;
    Allpass<4096> inputAllpass2;
    Allpass<8192> inputAllpass3;
    DelayLine<16384> modA;
    Allpass<16384> midAllpass;
    DelayLine<32768> modB;

    // Input allpass lengths in samples at the current rate, then the middle one.
    void prepare (const int (&inputLengths)[3], int midLength) noexcept;

    // Delays of the two modulated stages in samples, modulation included.
    float process (float x, float modADelay, float modBDelay) noexcept;
};

// One feedback loop: a delay, a damping low-pass, an allpass and a modulated
// allpass, fed back with the loop gain and fed with half the diffused signal.
template <int AllpassSize>
struct CloudLoop
{
    DelayLine<32768> ring;
    Allpass<AllpassSize> allpass;
    DelayLine<8192> modDelay;
    OnePole lowPass;

    void prepare (int allpassLength) noexcept;

    // Returns the loop's output; the ring is read at `length` before this
    // sample's write.
    float process (float diffused, std::int32_t length, float modulatedDelay, float gain) noexcept;
};

// A wide, slowly moving wash. Left and right never meet: each channel has a
// low cut, a pre-delay, a diffusion chain and two loops of its own. Decay sets
// the loop gains for 2 to 17 s of reverberation (computed only when it
// changes, then glided), pot1 the modulation rate and pot2 its depth.
struct CloudReverb
{
    static constexpr int loopCount = 4;

    float sampleRate = 48000.0f;
    StereoPredelay predelay;
    OnePole lowCutLeft, lowCutRight;
    CloudDiffuser diffusionLeft, diffusionRight;
    CloudLoop<4096> loop0;  // loops 0 and 1 are the left channel's
    CloudLoop<8192> loop1;
    CloudLoop<4096> loop2;  // loops 2 and 3 the right channel's
    CloudLoop<8192> loop3;
    Lfo lfo[4];
    // Control targets as constructed (pot1: LFO Hz, pot2: modulation depth in
    // samples, predelay: samples). Decay is not smoothed here, the loop gains
    // glide instead, so the decay control stays at 0 and is never read.
    SmoothedControls controls { { 0.0f, 0.18f, 20.0f, 0.4f, 0.5f, 1.0f, 1440.0f } };
    float lastDecay = -1.0f;  // the decay targetGain was computed for
    float targetGain[loopCount] { 0.7f, 0.7f, 0.7f, 0.7f };
    float loopGain[loopCount] { 0.7f, 0.7f, 0.7f, 0.7f };
    // Base delays in samples; the values below are those of a constructed
    // object, prepare derives them from their 48000 Hz lengths.
    std::int32_t chainLength[4] { 2347, 6779, 2371, 6823 };  // left modA, left modB, right modA, right modB
    std::int32_t loopLength[loopCount] { 6089, 8117, 6113, 8111 };
    std::int32_t loopModLength[loopCount] { 1361, 1637, 1367, 1657 };

    void prepare (float newSampleRate) noexcept;
    void process (float inL, float inR, float& outL, float& outR) noexcept;

    void setDecay (float x) noexcept;
    void setPot1 (float x) noexcept;
    void setPot2 (float x) noexcept;
    void setWet (float x) noexcept;
    void setDry (float x) noexcept;
    void setPredelay (float x) noexcept;
    void setDamping (float x) noexcept;

private:
    void computeTargetGains (float decay) noexcept;
};

static_assert (std::is_trivially_copyable_v<CloudReverb>);
