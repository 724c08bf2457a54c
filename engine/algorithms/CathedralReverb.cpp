/*
 * Runs the cathedral reverb one stereo sample at a time. Each call smooths the controls, sends the
 * input through the shared pre-delay, and splits the delayed signal two ways: undiffused into each
 * side's early-reflection chain, and diffused into that side's tank half. The two tank halves
 * cross-feed through each other's output ring. The output sums fixed taps on the early rings with
 * 0.9 of each tank half's output. prepare must run before process, since it clears every ring and
 * converts every reference length to the current rate.
 */
#include "engine/algorithms/CathedralReverb.h"

#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/RateScaling.h"
#include "engine/dsp/TankReferenceLengths.h"
#include "engine/dsp/QuadratureSines.h"


namespace
{
// Smoothing time constants in seconds, in the order of ControlValues.
constexpr ControlValues smoothingTimes { 0.020000001f, 0.05f, 0.05f, 0.030000001f, 0.020000001f, 0.020000001f, 0.080000006f };
// Shared by both allpasses of each early chain and each tank half.
constexpr float allpassGain = 0.5f;

// A fixed output tap: a linear read at an integer offset (the read clamps it).
template <std::size_t N>
float tap (const DelayLine<N>& ring, std::int32_t offset) noexcept
{
    return ring.readLinear (static_cast<float> (offset));
}
} // namespace

void CathedralEarlyChain::prepare (int allpass1Length, int allpass2Length, float sampleRate) noexcept
{
    allpass1.prepare (allpass1Length, allpassGain);
    allpass2.prepare (allpass2Length, allpassGain);
    bandwidth = { 0.0f, rateScaledPole (0.9001f, sampleRate) };
    ring1.clear();
    ring2.clear();
    ring3.clear();
}

// Returns nothing; the taps in CathedralReverb::process read the result later from ring2 and
// ring3.
void CathedralEarlyChain::process (float x, std::int32_t delay1, std::int32_t delay2) noexcept
{
    // Every read follows the write of its own ring.
    ring1.write (x);
    float e = ring1.readLinear (static_cast<float> (delay1));
    e = allpass1.process (e);
    e = bandwidth.process (e);
    ring2.write (e);
    e = ring2.readLinear (static_cast<float> (delay2));
    e = allpass2.process (e);
    ring3.write (e);
}

void CathedralTank::prepare (int allpass1Length, int allpass2Length, float sampleRate) noexcept
{
    allpass1.prepare (allpass1Length, allpassGain);
    allpass2.prepare (allpass2Length, allpassGain);
    modRing.clear();
    lowCut = { 0.0f, rateScaledPole (0.99005f, sampleRate) };
    // Starts at coefficient 0; CathedralReverb::process sets it to 0.5 times the smoothed damping
    // before every call.
    damping = { 0.0f, 0.0f };
    ring.clear();
}

float CathedralTank::process (float x, float modulatedDelay) noexcept
{
    x = allpass2.process (allpass1.process (x));

    // The ring is read before this sample's write, so modulatedDelay counts back from the previous
    // sample; the allpass gain here is fixed at 0.5.
    const float md = modRing.readCubic (modulatedDelay);
    const float v = x + 0.5f * md;
    modRing.write (v);
    x = md - 0.5f * v;

    // Subtracting the low-passed part removes the lows before the damping low-pass.
    const float low = lowCut.process (x);
    const float h = damping.process (x - low);
    ring.write (h);
    return h;
}

void CathedralReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Decay 0.7 through the setter's 0.96997 scale; pre-delay 25 ms.
    controls.target = { 0.678979f, 0.3f, 0.5f, 0.15f, 0.45f, 1.0f, sampleRate * 0.025f };

    // These convert lengths given at 32768 Hz or 48 kHz to this rate. At 48 kHz, 1000 at 32768 Hz
    // becomes the constructed earlyDelay1 of 1465 (1000 × 48000 / 32768 ≈ 1464.8).
    const auto at32k = [this] (int n) { return toSamples32k (n, sampleRate); };
    const auto at48k = [this] (int n) { return toSamples48k (n, sampleRate); };

    predelay.clear();
    namespace lengths = tank_reference_lengths;
    prepareTankSeriesAllpasses (diffusionLeft, diffusionRight, sampleRate);
    earlyLeft.prepare (at32k (245), at32k (458), sampleRate);
    // Only the right early chain takes its allpass lengths on the 48 kHz basis.
    earlyRight.prepare (at48k (367), at48k (683), sampleRate);
    tankLeft.prepare (at32k (lengths::halfAAllpasses[0]), at32k (lengths::halfAAllpasses[1]), sampleRate);
    tankRight.prepare (at32k (lengths::halfBAllpasses[0]), at32k (lengths::halfBAllpasses[1]), sampleRate);

    prepareQuadratureSines (lfoLeft, lfoRight, sampleRate, 0.3f);

    controls.prepare (sampleRate, smoothingTimes);

    modDelayLeft = at32k (lengths::halfAModulatedCentre);
    modDelayRight = at32k (lengths::halfBModulatedCentre);
    crossDelayRight = at32k (lengths::halfBReadsHalfA);
    crossDelayLeft = at32k (lengths::halfAReadsHalfB);
    earlyDelay1 = at32k (1000);
    earlyDelay2 = at32k (1999);
    tapLeft1 = at32k (1200);
    tapLeft2 = at32k (255);
    tapLeft3 = at32k (2408);
    tapLeft4 = at32k (3099);
    tapRight1 = at32k (1799);
    tapRight2 = at32k (255);
    tapRight3 = at32k (2046);
    tapRight4 = at32k (3999);
}

void CathedralReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto v = controls.next();
    const float g = v.decay, r = v.pot1, m = v.pot2, d = v.damping, w = v.wet, y = v.dry, p = v.predelay;

    // Both LFOs and both damping coefficients follow the smoothed values every sample, so
    // coefficients may move within a block.
    lfoLeft.setFrequency (r);
    lfoRight.setFrequency (r);
    tankLeft.damping.coefficient = 0.5f * d;
    tankRight.damping.coefficient = 0.5f * d;
    // pot2 is in milliseconds; at 48 kHz its maximum of 2 ms swings the modulated delay by 96
    // samples either way.
    const float depthSamples = sampleRate * 0.001f * m;

    float preL, preR;
    predelay.process (inL, inR, p, preL, preR);

    const float diffL = diffusionLeft.process (preL);
    const float diffR = diffusionRight.process (preR);

    // The early chains take the pre-delayed signal before diffusion, so reflections stay distinct
    // from the diffused tank input.
    earlyLeft.process (preL, earlyDelay1, earlyDelay2);
    earlyRight.process (preR, earlyDelay1, earlyDelay2);

    // The left half reads the right ring before the right half writes it; the
    // right half then finds the left half's newest sample at offset 1.
    const float hL = tankLeft.process (diffL + g * tankRight.ring.readLinear (static_cast<float> (crossDelayLeft)),
                                       static_cast<float> (modDelayLeft) + lfoLeft.tick() * depthSamples);
    const float hR = tankRight.process (diffR - g * tankLeft.ring.readLinear (static_cast<float> (crossDelayRight)),
                                        static_cast<float> (modDelayRight) + lfoRight.tick() * depthSamples);

    // Every tap reads after this sample's write, so each offset counts back from the newest
    // sample.
    const float sumL = 0.7988f * tap (earlyLeft.ring3, tapLeft2) + 0.6484f * tap (earlyLeft.ring2, tapLeft1)
                     + 0.7988f * tap (earlyLeft.ring3, tapLeft3) + 0.6992f * tap (earlyLeft.ring3, tapLeft4)
                     + 0.9f * hL;
    const float sumR = 0.5996f * tap (earlyRight.ring2, tapRight1) + 0.5996f * tap (earlyRight.ring3, tapRight2)
                     + 0.7988f * tap (earlyRight.ring3, tapRight3) + 0.8984f * tap (earlyRight.ring3, tapRight4)
                     + 0.9f * hR;

    // Dry mixes the raw input, taken before the pre-delay.
    outL = sumL * w + y * inL;
    outR = sumR * w + y * inR;
}

// Scaling holds the tank's cross-feed gain at 0.96997 or below, even at full decay.
void CathedralReverb::setDecay (float x) noexcept { controls.target.decay = 0.96997f * clampUnit (x); }
void CathedralReverb::setPot1 (float x) noexcept { controls.target.pot1 = squaredLfoRateHz (clampUnit (x)); }
// The square curve maps 0.5 to 0.5 ms and 1 to 2 ms.
void CathedralReverb::setPot2 (float x) noexcept { x = clampUnit (x); controls.target.pot2 = 2.0f * (x * x); }
void CathedralReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void CathedralReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
void CathedralReverb::setPredelay (float x) noexcept { controls.target.predelay = squaredPredelaySamples (clampUnit (x), sampleRate); }
void CathedralReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }
