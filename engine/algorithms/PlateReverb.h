#pragma once

#include "engine/dsp/AllpassSeries.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/Lfo.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"
#include "engine/dsp/StereoPredelay.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One section of the plate's loop: two allpasses, an optional partial low cut,
// the damping low-pass, and the ring that the next section reads.
template <int Allpass1Slots, int Allpass2Slots, std::size_t RingSlots, bool WithLowCut>
struct PlateSection
{
    static constexpr float lowCutAmount = 0.6f;  // share of the low band taken out

    AllpassSeries<Allpass1Slots, Allpass2Slots> allpasses;
    OnePole lowCut;   // unused in the sections without a low cut
    OnePole damping;  // coefficient set every sample
    DelayLine<RingSlots> ring;

    // Allpass lengths given at 32768 Hz.
    void prepare (const int (&lengths32k)[2], const float (&gains)[2], float sampleRate) noexcept;

    // Runs the section's input x; returns what it writes to its ring.
    float process (float x) noexcept
    {
        const float v = allpasses.process (x);
        float out;
        if constexpr (WithLowCut)
            out = damping.process (v - lowCutAmount * lowCut.process (v));
        else
            out = damping.process (v);
        ring.write (out);
        return out;
    }
};

// A dense, bright loop of six sections: 1 to 3 fed by the left diffused
// input, 4 to 6 by the right, each reading the ring of the one before and
// section 1 reading section 6. Sections 3 and 6 read through sine-modulated
// cubic taps. The left output is section 2, the right section 5. Lengths are
// given at 32768 Hz, but for the right diffuser's, given at 48000 Hz.
struct PlateReverb
{
    float sampleRate = 48000.0f;
    StereoPredelay predelay;
    AllpassSeries<1024, 2048, 2048, 4096> diffusionLeft;
    AllpassSeries<1024, 2048, 2048, 4096> diffusionRight;
    PlateSection<4096, 8192, 16384, true> section1;
    PlateSection<4096, 8192, 16384, true> section2;
    PlateSection<4096, 8192, 16384, false> section3;
    PlateSection<8192, 8192, 8192, true> section4;
    PlateSection<4096, 16384, 8192, true> section5;
    PlateSection<8192, 8192, 8192, false> section6;
    Lfo lfoLeft;
    Lfo lfoRight;
    // Control targets as constructed, each smoothed per sample
    // (decay: loop gain, pot1: LFO Hz, pot2: swing in samples, predelay: samples).
    SmoothedControls controls { { 0.68f, 0.4f, 20.0f, 0.15f, 0.45f, 1.0f, 480.0f } };

    // Where each section reads the ring of the section before it, in
    // samples; the values are those of a constructed object, prepare derives
    // them from their 32768 Hz lengths. 3 and 6 are the centres of the
    // modulated reads.
    std::int32_t readDelay2 = 2250;
    std::int32_t readDelay3 = 2331;
    std::int32_t readDelay4 = 2104;
    std::int32_t readDelay5 = 1983;
    std::int32_t readDelay6 = 1749;
    std::int32_t readDelay1 = 1972;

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

static_assert (std::is_trivially_copyable_v<PlateReverb>);
