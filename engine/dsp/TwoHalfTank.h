#pragma once

#include "engine/dsp/Allpass.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/OnePole.h"
#include "engine/dsp/RateScaling.h"
#include "engine/dsp/TankReferenceLengths.h"

#include <cstdint>
#include <type_traits>

// One half of a figure-of-eight tank: two allpasses, an allpass on its own
// ring whose delay is modulated (cubic read before the write), a low cut (the
// low-pass is subtracted) and a damping blend, ending in the ring that the
// other half reads.
struct ModulatedTankHalf
{
    Allpass<8192> allpass1;
    Allpass<16384> allpass2;
    DelayLine<16384> modRing;
    OnePole lowCut;
    OnePole damp;
    DelayLine<32768> ring;

    void prepare (int allpass1Length, int allpass2Length, float lowCutPole, float dampPole) noexcept
    {
        allpass1.prepare (allpass1Length, 0.5f);
        allpass2.prepare (allpass2Length, 0.5f);
        modRing.clear();
        lowCut = { 0.0f, lowCutPole };
        damp = { 0.0f, dampPole };
        ring.clear();
    }

    // u: the half's input; modulatedDelay: the current delay of the modulated
    // allpass in samples; damping 0 writes the low-cut signal as it is, 1 only
    // its low-pass.
    void process (float u, float modulatedDelay, float damping) noexcept
    {
        const float v = allpass2.process (allpass1.process (u));
        const float r = modRing.readCubic (modulatedDelay);
        const float z = v + 0.5f * r;
        modRing.write (z);
        const float y = r - 0.5f * z;
        const float h = highPassByDifference (lowCut, y);
        const float l = damp.process (h);
        ring.write (h - (h - l) * damping);
    }
};

// Two halves that feed each other: half A takes its input plus half B's ring
// (read before half B writes this sample, so an offset o is a delay of o),
// then half B takes its input plus half A's ring (read after half A wrote, so
// offset 1 is half A's newest sample).
struct TwoHalfTank
{
    ModulatedTankHalf a;
    ModulatedTankHalf b;
    // Offsets in samples; prepare derives them from their 32768 Hz lengths.
    // A constructed object holds the algorithms' 48000 Hz defaults, where half
    // B's read of half A is 5474, one more than prepare gives at 48000 Hz (as
    // for Cathedral's crossDelayRight).
    std::int32_t modulatedCentreA = 3429, modulatedCentreB = 3907;
    std::int32_t halfBReadsHalfA = 5474, halfAReadsHalfB = 5114;

    // Both halves get the same low-cut and damping poles.
    void prepare (float sampleRate, float lowCutPole, float dampPole) noexcept
    {
        namespace lengths = tank_reference_lengths;
        const auto at32k = [sampleRate] (int n) { return toSamples32k (n, sampleRate); };
        a.prepare (at32k (lengths::halfAAllpasses[0]), at32k (lengths::halfAAllpasses[1]), lowCutPole, dampPole);
        b.prepare (at32k (lengths::halfBAllpasses[0]), at32k (lengths::halfBAllpasses[1]), lowCutPole, dampPole);
        modulatedCentreA = at32k (lengths::halfAModulatedCentre);
        modulatedCentreB = at32k (lengths::halfBModulatedCentre);
        halfBReadsHalfA = at32k (lengths::halfBReadsHalfA);
        halfAReadsHalfB = at32k (lengths::halfAReadsHalfB);
    }

    // inA, inB: the inputs of the halves; gainIntoA, gainIntoB: the cross
    // gains; modulationA, modulationB: the swing of each modulated delay
    // around its centre, in samples.
    void process (float inA, float inB, float gainIntoA, float gainIntoB,
                  float modulationA, float modulationB, float damping) noexcept
    {
        a.process (inA + gainIntoA * b.ring.readLinear (static_cast<float> (halfAReadsHalfB)),
                   static_cast<float> (modulatedCentreA) + modulationA, damping);
        b.process (inB + gainIntoB * a.ring.readLinear (static_cast<float> (halfBReadsHalfA)),
                   static_cast<float> (modulatedCentreB) + modulationB, damping);
    }
};

static_assert (std::is_trivially_copyable_v<TwoHalfTank>);
