/*
 * Runs a stereo reverb with a captured, pitch-shifted shimmer loop. prepare rescales all lengths
 * to the rate, resets the controls, clears the rings and capture state, and starts the LFOs. Each
 * process call follows a fixed order: glide the controls, decide capture or freeze from pot1's
 * target, and write the capture ring. It then shifts, filters and delays the shimmer, adds it to
 * both pre-delayed inputs ahead of the diffusers, and runs the early reflections and the
 * cross-coupled tank. Last it reads the tank rings at LFO-modulated taps. The setters only clamp
 * to 0..1 and write targets.
 */
#include "engine/algorithms/InfiniteReverb.h"

#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/RateScaling.h"

#include <algorithm>

namespace
{
// Smoothing time constants in seconds, in the order of ControlValues.
constexpr ControlValues smoothingTimes { 0.020000001f, 0.030000001f, 0.030000001f, 0.030000001f,
                                         0.020000001f, 0.020000001f, 0.080000006f };
// Every allpass prepared in this file uses this gain.
constexpr float allpassGain = 0.5f;

// A pole near 100 Hz, given at 32768 Hz.
constexpr float lowCutPole = 0.981f;
// Poles that stay the same at every rate.
constexpr float inputLowPassPole = 0.53f;
constexpr float tiltPole = 0.8f;
// Holds only until the first process call, which sets the coefficient from damping every sample.
constexpr float tankLowPassPoleAtPrepare = 0.4f;

// Pot1 hysteresis: above the first the loop records, below the second it freezes.
constexpr float captureAbove = 0.95f;
// The 0.02 gap keeps a pot resting between the two values from toggling the capture.
constexpr float freezeBelow = 0.93f;
constexpr float shimmerStep = 0.25f;  // read delay shrink per sample: 1.25 times as fast

// Lengths at 32768 Hz unless named 48k.
constexpr int captureLength32k = 8193;
constexpr int tankLengthR32k = 3736;
constexpr int tankLengthL32k = 3491;
constexpr int outputTap32k = 2000;
constexpr std::int32_t inputLeft32k[3] { 223, 436, 867 };
constexpr std::int32_t inputRight48k[3] { 337, 653, 1291 };
constexpr std::int32_t earlyLeft32k[3] { 458, 27, 43 };
constexpr std::int32_t earlyRight48k[3] { 683, 43, 67 };
constexpr std::int32_t tankLeft32k[3] { 1278, 2187, 2441 };
constexpr std::int32_t tankRight32k[3] { 1198, 1867, 2767 };
constexpr int earlyRingDelay48k = 733;
constexpr int earlyTapsLeft48k[5] { 1642, 668, 505, 229, 548 };
constexpr int earlyTapsRight48k[5] { 620, 1646, 177, 677, 548 };

// Writes into the caller's buffer; prepare reuses one array for all six preparations, calling each
// prepare before the next overwrite.
template <typename Scale>
void scaleLengths (const std::int32_t (&from)[3], std::int32_t (&to)[3], Scale scale) noexcept
{
    for (int i = 0; i < 3; ++i)
        to[i] = scale (from[i]);
}
} // namespace

void InfiniteDiffuser::prepare (const std::int32_t (&lengths)[3], float sampleRate) noexcept
{
    // Only the low-cut pole is rescaled; the low-pass pole is the same at every rate.
    highPass = { 0.0f, rateScaledPole (lowCutPole, sampleRate) };
    lowPass = { 0.0f, inputLowPassPole };
    allpass1.prepare (lengths[0], allpassGain);
    allpass2.prepare (lengths[1], allpassGain);
    allpass3.prepare (lengths[2], allpassGain);
}

float InfiniteDiffuser::process (float x) noexcept
{
    // The return values are discarded and the states are read instead. x minus highPass.state is
    // the low-cut signal, which lowPass then smooths.
    highPass.process (x);
    lowPass.process (x - highPass.state);
    return allpass3.process (allpass2.process (allpass1.process (lowPass.state)));
}

void InfiniteEarly::prepare (const std::int32_t (&lengths)[3]) noexcept
{
    lowPass = { 0.0f, inputLowPassPole };
    allpass1.prepare (lengths[0], allpassGain);
    allpass2.prepare (lengths[1], allpassGain);
    allpass3.prepare (lengths[2], allpassGain);
    tilt = { 0.0f, tiltPole };
    ringA.clear();
    ringB.clear();
    ringC.clear();
}

void InfiniteEarly::process (float x, float ringDelay) noexcept
{
    // Each ring is read after its own write of this sample.
    lowPass.process (x);
    ringA.write (allpass1.process (lowPass.state));
    ringB.write (allpass2.process (ringA.readLinear (ringDelay)));
    const float y3 = allpass3.process (ringB.readLinear (ringDelay));
    tilt.process (y3);
    // ringC stores the mean of y3 and its tilt-filtered copy.
    ringC.write (0.5f * (y3 + tilt.state));
}

void InfiniteTankHalf::prepare (const std::int32_t (&lengths)[3], float sampleRate) noexcept
{
    allpass1.prepare (lengths[0], allpassGain);
    allpass2.prepare (lengths[1], allpassGain);
    allpass3.prepare (lengths[2], allpassGain);
    highPass = { 0.0f, rateScaledPole (lowCutPole, sampleRate) };
    lowPass = { 0.0f, tankLowPassPoleAtPrepare };
    // The low-pass coefficient set above is overwritten by process every sample.
    ring.clear();
}

void InfiniteTankHalf::process (float x) noexcept
{
    const float a = allpass3.process (allpass2.process (allpass1.process (x)));
    highPass.process (a);
    lowPass.process (a - highPass.state);
    // Nothing is returned; the half's output is only reached by reading this ring, from the other
    // half or from the output taps.
    ring.write (lowPass.state);
}

void InfiniteReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // pot1 goes back to 0, so no capture starts until setPot1 raises it past 0.95.
    controls.target = { 0.7f, 0.0f, 0.4f, 0.5f, 0.4f, 1.0f, 0.01f * sampleRate };
    controls.prepare (sampleRate, smoothingTimes);

    const auto at32k = [this] (int n) { return toSamples32k (n, sampleRate); };
    const auto at48k = [this] (int n) { return toSamples48k (n, sampleRate); };
    const float s48 = sampleRate / 48000.0f;

    // Example: 8193 at 32768 Hz becomes about 12001 at 48000 Hz (8193 × 1.4648).
    captureLength = at32k (captureLength32k);
    shimmerDelay = 360.0f * s48;
    shimmerDepth = 200.0f * s48;
    outputModDepth = 64.0f * s48;
    tankLengthR = at32k (tankLengthR32k);
    tankLengthL = at32k (tankLengthL32k);
    // 2000 at 32768 Hz is about 2930 at 48000 Hz.
    outputTap = static_cast<float> (at32k (outputTap32k));
    earlyTaps.ringDelay = static_cast<float> (at48k (earlyRingDelay48k));
    for (int i = 0; i < 5; ++i)
    {
        earlyTaps.left[i] = static_cast<float> (at48k (earlyTapsLeft48k[i]));
        earlyTaps.right[i] = static_cast<float> (at48k (earlyTapsRight48k[i]));
    }

    captureRing.clear();
    pitchShifter.prepare (6000.0f * s48);
    // A new rate starts with an empty, unrecorded loop and an empty shimmer path.
    captured = false;
    shimmerFilter = {};
    shimmerRing.clear();
    preDelay.clear();

    std::int32_t lengths[3];
    scaleLengths (inputLeft32k, lengths, at32k);
    input[0].prepare (lengths, sampleRate);
    scaleLengths (inputRight48k, lengths, at48k);
    input[1].prepare (lengths, sampleRate);
    scaleLengths (earlyLeft32k, lengths, at32k);
    early[0].prepare (lengths);
    scaleLengths (earlyRight48k, lengths, at48k);
    early[1].prepare (lengths);
    scaleLengths (tankLeft32k, lengths, at32k);
    tank[0].prepare (lengths, sampleRate);
    scaleLengths (tankRight32k, lengths, at32k);
    tank[1].prepare (lengths, sampleRate);

    const auto startSine = [this] (Lfo& lfo, float hz)
    {
        lfo.prepare (sampleRate);
        lfo.waveform = 0;
        lfo.amplitude = 1.0f;
        lfo.setFrequency (hz);
    };
    startSine (shimmerLfo, 0.5f);
    startSine (outputLfo[0], 0.8f);
    startSine (outputLfo[1], 0.8f);
    // Adding π/2 to its phase keeps the two output taps from moving in step.
    outputLfo[1].phase += 1.5707964f;
}

void InfiniteReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto c = controls.next();
    const float d = c.decay;

    // Ranges from 0.998 at decay 0 to 0.498 at decay 1, so the early reflections drop as the decay
    // rises.
    const float outputGain = 0.998f - 0.5f * d;
    // Zero once the smoothed pot1 reaches 0.949, so the shimmer is silent while the pot sits in
    // the capture range above 0.95. At pot1 = 0 and d = 0 it is about 0.947.
    const float shimmerGain = std::max (0.0f, 0.949f - c.pot1) * (0.998f - 0.25f * d);
    // pot2 below about 0.547 holds the coefficient at 0.49; at pot2 = 1 it is 0.076.
    const float filterCoefficient = std::min (0.49f, std::max (0.05f, 0.989f - 0.913f * c.pot2));
    // Damping 0..1 maps to a coefficient of 0.15..0.65.
    tank[0].lowPass.coefficient = 0.15f + 0.5f * c.damping;
    tank[1].lowPass.coefficient = 0.15f + 0.5f * c.damping;
    const float mono = 0.5f * (inL + inR);

    // The capture follows the pot's target, not its glide, with hysteresis so
    // that a pot resting near the threshold does not flip it back and forth.
    if (! captured && controls.target.pot1 > captureAbove)
    {
        captured = true;
        // Each new capture starts the shifter from phase zero.
        pitchShifter.phase = 0.0f;
    }
    else if (captured && controls.target.pot1 < freezeBelow)
    {
        captured = false;
    }

    // Frozen: the ring writes back what it held one loop ago, so it keeps
    // looping its last captureLength samples unchanged.
    captureRing.write (captured ? mono : captureRing.readLinear (static_cast<float> (captureLength)));

    // Shortening the read delay by 0.25 per sample moves the heads 1.25 times as fast through the
    // loop.
    const float shifted = pitchShifter.shorten (shimmerStep).read (captureRing);
    const float low = shimmerFilter.process (shimmerGain * shifted, filterCoefficient);
    shimmerRing.write (1.5f * low);
    // With the amplitude-1 LFO, the read moves between about 160 and 560 samples at 48000 Hz.
    const float shimmer = shimmerRing.readCubic (shimmerDelay + shimmerDepth * shimmerLfo.tick());

    float pL, pR;
    preDelay.process (inL, inR, c.predelay, pL, pR);

    // The shimmer goes to both diffusers. The early reflections below get the pre-delayed input
    // without it.
    const float dL = input[0].process (pL + shimmer);
    const float dR = input[1].process (pR + shimmer);

    early[0].process (pL, earlyTaps.ringDelay);
    early[1].process (pR, earlyTaps.ringDelay);
    const auto& tl = earlyTaps.left;
    const auto& tr = earlyTaps.right;
    const auto& eCL = early[0].ringC;
    const auto& eCR = early[1].ringC;
    const float eL = 0.1348f * eCL.readLinear (tl[0]) + 0.1992f * eCL.readLinear (tl[1])
                   + 0.3496f * eCL.readLinear (tl[2]) + 0.5f * eCL.readLinear (tl[3])
                   - 0.5488f * early[0].ringB.readLinear (tl[4]);
    const float eR = 0.25f * eCR.readLinear (tr[0]) - 0.1699f * eCR.readLinear (tr[1])
                   + 0.4199f * eCR.readLinear (tr[2]) - 0.5996f * early[1].ringB.readLinear (tr[3])
                   + 0.5f * early[1].ringB.readLinear (tr[4]);

    // The left half reads the right ring before the right half writes it; the
    // right half then finds the left half's newest sample in its ring.
    tank[0].process (tank[1].ring.readLinear (static_cast<float> (tankLengthL)) * 0.98828f * d + dL);
    // At decay 1 the cross gains are 0.98828 into the left half and 0.98992 into the right.
    tank[1].process (tank[0].ring.readLinear (static_cast<float> (tankLengthR)) * 0.98992f * d + dR);

    const float m1 = outputLfo[0].tick() * outputModDepth;
    const float m2 = outputLfo[1].tick() * outputModDepth;
    // Both output taps swing by up to outputModDepth samples around outputTap, on LFOs a quarter
    // cycle apart.
    const float tR = tank[1].ring.readCubic (outputTap + m2);
    const float tL = tank[0].ring.readCubic (outputTap + m1);

    // The dry path uses the raw input, not the pre-delayed one.
    outL = (1.2f * tL + outputGain * eL) * c.wet + c.dry * inL;
    outR = (1.2f * tR + outputGain * eR) * c.wet + c.dry * inR;
}

void InfiniteReverb::setDecay (float x) noexcept { controls.target.decay = clampUnit (x); }
void InfiniteReverb::setPot1 (float x) noexcept { controls.target.pot1 = clampUnit (x); }
void InfiniteReverb::setPot2 (float x) noexcept { controls.target.pot2 = clampUnit (x); }
void InfiniteReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void InfiniteReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
// Unlike the other setters, this one maps the clamped value to a delay in samples at the current
// rate.
void InfiniteReverb::setPredelay (float x) noexcept { controls.target.predelay = squaredPredelaySamplesLeftToRight (clampUnit (x), sampleRate); }
void InfiniteReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }
