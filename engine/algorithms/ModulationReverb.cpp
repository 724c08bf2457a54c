/*
 * Implements the modulated plate-style reverb declared alongside. prepare scales every length from
 * its 32768 Hz or 48000 Hz value to the running rate, clears the rings and filters and resets the
 * control targets. process then runs one stereo sample: it reads the smoothed controls once, band
 * limits and pre-delays each input, and feeds the pre-delayed signal both to a per-channel
 * wandering cubic delay and to a four-allpass diffuser. The diffused signals enter two tank halves
 * that cross-feed through each other's delayB, and seven signed taps per side over both halves
 * form the wet sum. Setters only move targets, so values set before prepare are overwritten by it.
 */
#include "engine/algorithms/ModulationReverb.h"

#include "engine/dsp/ModulatedAllpass.h"
#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/QuadratureSines.h"
#include "engine/dsp/RateScaling.h"

#include <cmath>

namespace
{
// Smoothing time constants in seconds, in the order of ControlValues.
constexpr ControlValues smoothingTimes { 0.020000001f, 0.030000001f, 0.030000001f, 0.030000001f,
                                         0.020000001f, 0.020000001f, 0.080000006f };

// Lengths at 32768 Hz unless named otherwise.
constexpr int wanderBaseAt48k = 240;
// The wander read offset is wanderBase plus a glided part of up to wanderDepth, so at 48 kHz with
// pot1 at 1 it stays within 240 to 416 samples.
constexpr int wanderDepthAt48k = 176;
// Scaled by the rate in prepare and multiplied by 2 * pot2 in process, so at pot2 0.5 the swing is
// 53 and 37 samples at 48 kHz.
constexpr float tankDepthAAt48k = 53.0f;
constexpr float tankDepthBAt48k = 37.0f;
constexpr int inputAllpassLeft[4] { 156, 118, 417, 305 };  // at 32768 Hz
constexpr int inputAllpassRightAt48k[4] { 233, 179, 617, 449 };
constexpr float inputAllpassGains[4] { -0.75f, -0.75f, -0.625f, -0.625f };
constexpr int modLengths[2] { 1016, 757 };
constexpr int diffLengths[2] { 2874, 1932 };
constexpr int delayALengths[2] { 4643, 4903 };
constexpr int crossLengthRight = 3483;
constexpr int crossLengthLeft = 4096;
constexpr int outputTapLengthsL[7] { 293, 3274, 2006, 2198, 2191, 106, 1174 };
constexpr int outputTapLengthsR[7] { 389, 3993, 1252, 2943, 2324, 269, 133 };

constexpr float modAllpassGain = -0.7f;
constexpr float diffAllpassGain = -0.5f;
// Both cross gains are also multiplied by the smoothed decay in process, so at decay 0.5 the left
// half takes 0.494 of the right half's delayB tap.
constexpr float crossGainIntoLeft = 0.98828f;
constexpr float crossGainIntoRight = 0.98993f;
constexpr float outputTapGain = 0.4199f;
// Multiplied by 48000 / rate each sample, so the smoothing keeps about the same time in seconds:
// the step is 0.00118 at 48 kHz and 0.00059 at 96 kHz, a time constant of about 850 samples at 48
// kHz.
constexpr float wanderShapeStepAt48k = 0.00118f;
// Scaled the same way into wanderGlide by prepare; 0.0008 per sample is a time constant of 1250
// samples, about 26 ms, at 48 kHz.
constexpr float wanderGlideAt48k = 0.0008f;
constexpr float wanderLfoHz = 0.4f;
constexpr float firstTankLfoHz = 1.0f;
constexpr float secondTankLfoHz = 0.5f;
constexpr float pi = 3.1415927f;

// A fixed output tap: a linear read at an integer offset; the ring's own
// clamp holds it to N - 2.
template <std::size_t N>
float tap (const DelayLine<N>& ring, std::int32_t offset) noexcept
{
    return ring.readLinear (static_cast<float> (offset));
}
} // namespace

template <std::size_t DiffRingSize>
void ModulationTankHalf<DiffRingSize>::prepare (float sampleRate) noexcept
{
    modRing.clear();
    delayA.clear();
    highPass = { 0.0f, std::exp (-622.03534f / sampleRate) };  // 99 Hz
    lowPass = { 0.0f, rateScaledPole (0.5015f, sampleRate) };
    diffRing.clear();
    delayB.clear();
}

template <std::size_t DiffRingSize>
void ModulationTankHalf<DiffRingSize>::process (float v, float modDelay, std::int32_t delayALength, float diffDelay,
                                                float dm) noexcept
{
    delayA.write (modulatedAllpassCubic (modRing, v, modDelay, modAllpassGain));
    const float a = tap (delayA, delayALength);  // this sample's write is offset 1
    const float h = highPassByDifference (highPass, a);
    // Run for its state update; the state is read on the next line as the low-passed part of h.
    lowPass.process (h);
    // Equal to (1 - dm) * h + dm * lowpass: at dm 0.5 the half carries the mean of the high-passed
    // sample and its low-passed part.
    const float z = h - dm * (h - lowPass.state);
    delayB.write (modulatedAllpassCubic (diffRing, z, diffDelay, diffAllpassGain));
}

void ModulationReverb::prepare (float newSampleRate) noexcept
{
    // Assigned first because the lambdas below read this->sampleRate through their capture.
    sampleRate = newSampleRate;
    const float s48 = sampleRate / 48000.0f;
    const float k48 = 48000.0f / sampleRate;
    const auto at32k = [this] (int n) { return toSamples32k (n, sampleRate); };
    const auto at48k = [this] (int n) { return toSamples48k (n, sampleRate); };

    // Resets the targets to decay 0.7, both amounts 0.5, damping 0.5, wet 0.45, dry 1 and 10 ms of
    // pre-delay (480 samples at 48 kHz), so setter calls made before prepare do not survive it.
    controls.target = { 0.7f, 0.5f, 0.5f, 0.5f, 0.45f, 1.0f, 0.01f * sampleRate };
    controls.prepare (sampleRate, smoothingTimes);

    wanderBase = static_cast<float> (at48k (wanderBaseAt48k));
    wanderDepth = static_cast<float> (at48k (wanderDepthAt48k));
    wanderGlide = wanderGlideAt48k * k48;
    tankDepthA = tankDepthAAt48k * s48;
    tankDepthB = tankDepthBAt48k * s48;
    for (int c = 0; c < 2; ++c)
    {
        wanderShape[c] = 0.0f;
        wanderDelay[c] = 0.0f;
        // Index 0 is the left tank half and 1 the right.
        modLength[c] = at32k (modLengths[c]);
        diffLength[c] = at32k (diffLengths[c]);
        delayALength[c] = at32k (delayALengths[c]);
    }
    crossLengthR = at32k (crossLengthRight);
    crossLengthL = at32k (crossLengthLeft);
    for (int i = 0; i < 7; ++i)
    {
        outputTapsL[i] = at32k (outputTapLengthsL[i]);
        outputTapsR[i] = at32k (outputTapLengthsR[i]);
    }

    preDelay.clear();
    for (int c = 0; c < 2; ++c)
    {
        wanderRing[c].clear();
        inputHighPass[c] = { 0.0f, rateScaledPole (0.9717f, sampleRate) };
        inputLowPass[c] = { 0.0f, rateScaledPole (0.56299996f, sampleRate) };
    }
    // The two diffusers scale from different reference rates: the left lengths are given at 32768
    // Hz, the right at 48000 Hz.
    inputAllpass[0].prepareScaled (inputAllpassLeft, inputAllpassGains, sampleRate, &toSamples32k);
    inputAllpass[1].prepareScaled (inputAllpassRightAt48k, inputAllpassGains, sampleRate, &toSamples48k);
    tankLeft.prepare (sampleRate);
    tankRight.prepare (sampleRate);

    for (auto& lfo : wanderLfo)
    {
        lfo.prepare (sampleRate);
        lfo.waveform = 1;
        lfo.amplitude = 1.0f;
        lfo.setFrequency (wanderLfoHz);
    }
    // Offsets the right wander LFO's phase by pi from the left one, so the two channels' wander
    // delays do not move in step.
    wanderLfo[1].phase += pi;
    // The right half's allpasses swing a quarter cycle ahead of the left's.
    prepareQuadratureSines (tankLfo[0], tankLfo[1], sampleRate, firstTankLfoHz);
    prepareQuadratureSines (tankLfo[2], tankLfo[3], sampleRate, secondTankLfoHz);
}

void ModulationReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto c = controls.next();
    const float d = c.decay, p1 = c.pot1, p2 = c.pot2, dm = c.damping, w = c.wet, dr = c.dry, pd = c.predelay;
    // At pot2 1 the swing is twice the prepared depth; at 0 the tank allpasses sit at their fixed
    // lengths.
    const float depthA = 2.0f * p2 * tankDepthA;
    const float depthB = 2.0f * p2 * tankDepthB;
    // Gain into the tank falls as decay rises: decay 0 gives 0.998, 0.7 gives 0.823 and 1 gives
    // 0.748.
    const float g = 0.998f - 0.25f * d;
    const float k48 = 48000.0f / sampleRate;

    // Band limit each input before the pre-delay: high-pass near 150 Hz, low-pass near 3 kHz.
    float band[2];
    const float in[2] { inL, inR };
    for (int ch = 0; ch < 2; ++ch)
    {
        band[ch] = inputLowPass[ch].process (highPassByDifference (inputHighPass[ch], in[ch]));
    }

    // Written first, then read at the smoothed offset (its ring clamp is
    // 0..32766), so an offset of 1 is no delay at all.
    float pre[2];
    preDelay.process (band[0], band[1], pd, pre[0], pre[1]);

    float wander[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        wanderRing[ch].write (pre[ch]);
        // Maps a tick in -1..1 to 0..1, so the wander delay never reads nearer than wanderBase.
        const float u = 0.5f * (wanderLfo[ch].tick() + 1.0f);
        wanderShape[ch] = wanderShape[ch] + (u - wanderShape[ch]) * wanderShapeStepAt48k * k48;
        // Glides toward pot1 * wanderDepth * shape: at 48 kHz, pot1 0.5 and shape 1 the target is
        // 88 samples.
        wanderDelay[ch] = wanderDelay[ch] + (p1 * wanderDepth * wanderShape[ch] - wanderDelay[ch]) * wanderGlide;
        // Read after this sample's write, through a cubic read because the glided offset is
        // fractional.
        wander[ch] = wanderRing[ch].readCubic (wanderDelay[ch] + wanderBase);
    }

    // The diffusers take the pre-delayed signal, not the wandered one; g scales what enters the
    // tank.
    const float xL = inputAllpass[0].process (pre[0]) * g;
    const float xR = inputAllpass[1].process (pre[1]) * g;

    // The left half reads the right delayB before the right half writes it;
    // the right half then finds the left half's newest sample at offset 1.
    const float vL = tap (tankRight.delayB, crossLengthL) * crossGainIntoLeft * d + xL;
    const float modDelayL = static_cast<float> (modLength[0]) + tankLfo[0].tick() * depthA;
    const float diffDelayL = static_cast<float> (diffLength[0]) + tankLfo[2].tick() * depthB;
    tankLeft.process (vL, modDelayL, delayALength[0], diffDelayL, dm);

    const float vR = tap (tankLeft.delayB, crossLengthR) * crossGainIntoRight * d + xR;
    const float modDelayR = static_cast<float> (modLength[1]) + tankLfo[1].tick() * depthA;
    const float diffDelayR = static_cast<float> (diffLength[1]) + tankLfo[3].tick() * depthB;
    tankRight.process (vR, modDelayR, delayALength[1], diffDelayR, dm);

    const auto* t = outputTapsL;
    // Two positive taps on the own delayA, a negative one on the own diffRing and a positive one
    // on the own delayB, then three negative taps from the other half; the right sum mirrors this.
    const float sumL = tap (tankLeft.delayA, t[0]) + tap (tankLeft.delayA, t[1]) - tap (tankLeft.diffRing, t[2])
                     + tap (tankLeft.delayB, t[3]) - tap (tankRight.delayA, t[4]) - tap (tankRight.diffRing, t[5])
                     - tap (tankRight.delayB, t[6]);
    t = outputTapsR;
    const float sumR = tap (tankRight.delayA, t[0]) + tap (tankRight.delayA, t[1]) - tap (tankRight.diffRing, t[2])
                     + tap (tankRight.delayB, t[3]) - tap (tankLeft.delayA, t[4]) - tap (tankLeft.diffRing, t[5])
                     - tap (tankLeft.delayB, t[6]);

    // The wander is added on the left and subtracted on the right, both before the wet gain; dry
    // scales the unprocessed input.
    outL = (outputTapGain * sumL + wander[0]) * w + dr * inL;
    outR = (outputTapGain * sumR - wander[1]) * w + dr * inR;
}

// Each setter clamps to 0..1 and only moves a target, which controls.next glides toward in
// process.
void ModulationReverb::setDecay (float x) noexcept { controls.target.decay = clampUnit (x); }
void ModulationReverb::setPot1 (float x) noexcept { controls.target.pot1 = clampUnit (x); }
void ModulationReverb::setPot2 (float x) noexcept { controls.target.pot2 = clampUnit (x); }
void ModulationReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void ModulationReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
void ModulationReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }

void ModulationReverb::setPredelay (float x) noexcept
{
    // Uses the current sampleRate, so the target is in samples at the rate of the last prepare.
    controls.target.predelay = squaredPredelaySamplesLeftToRight (clampUnit (x), sampleRate);
}
