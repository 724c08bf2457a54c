/*
 * Produces a stereo reverb whose input is gated by an onset detector into slow swells, diffused
 * per channel and fed to two cross-coupled tank halves. A pitch-shifted copy of the right half is
 * fed back into both halves. prepare sets the rate-scaled poles, lengths and modulation depth,
 * clears every line and starts the detector with a full hold-off and a zero swell. In process the
 * detector and swell advance first, the pre-delayed input is scaled by the swell gain and
 * diffused, and then the left half runs before the right half. The shimmer computed last is used
 * only on the next sample.
 */
#include "engine/algorithms/ExpandReverb.h"

#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/RateScaling.h"

#include <algorithm>
#include <cmath>

namespace
{
// Smoothing time constants in seconds, in the order of ControlValues.
constexpr ControlValues smoothingTimes { 0.020000001f, 0.030000001f, 0.030000001f, 0.030000001f,
                                         0.020000001f, 0.020000001f, 0.080000006f };
constexpr float tankAllpassGain = 0.5f;

// Poles given at 32768 Hz. 0.56299996 is the float just below 0.563: a corner near 3 kHz.
constexpr float toneAndDampingPole = 0.56299996f;
constexpr float detectorPole = 0.99805f;
constexpr float envelopeReleasePole = 0.99988f;
constexpr float lowCutRadiansPerSecond = 622.03534f;  // 99 Hz

// Per-sample steps given at 48000 Hz.
constexpr float holdoffStep = 0.0001045f;
constexpr float swellSmoothing = 0.0104f;
constexpr float shimmerStep = 0.207f;  // read delay growth per sample: 0.793 times as fast

// Lengths at 32768 Hz unless named 48k.
constexpr int pitchWindow32k = 4096;
constexpr int modLengthL32k = 2087;
constexpr int modLengthR32k = 1768;
constexpr int tankLengthR32k = 3736;
constexpr int tankLengthL32k = 3491;
constexpr std::int32_t inputLeft32k[3] { 223, 313, 789 };
constexpr std::int32_t inputRight48k[3] { 337, 463, 1163 };
constexpr int tankLeft32k[2] { 1278, 2441 };
constexpr int tankRight32k[2] { 1867, 2767 };

// One step of an allpass whose delay line is read at a moving, fractional
// offset: read before the write, gain 0.5.
float modulatedAllpass (DelayLine<16384>& ring, float x, float delay) noexcept
{
    // Worked case: with an empty line, an impulse of 1 gives -0.5 at once, and 1 - 0.5·0.5 = 0.75
    // when the stored 1 returns after `delay` samples.
    const float v = ring.readCubic (delay);
    const float w = x + 0.5f * v;
    ring.write (w);
    return v - 0.5f * w;
}
} // namespace

void ExpandDiffuser::prepare (const std::int32_t (&lengths)[3], float sampleRate) noexcept
{
    // The tone pole and the allpass gains are the same for both channels; only the lengths differ.
    tone = { 0.0f, rateScaledPole (toneAndDampingPole, sampleRate) };
    allpass1.prepare (lengths[0], 0.5f);
    allpass2.prepare (lengths[1], 0.5996f);
    allpass3.prepare (lengths[2], 0.5f);
}

float ExpandDiffuser::process (float x) noexcept
{
    tone.process (x);
    // The first allpass receives the mean of the raw sample and its low-pass, which cuts less
    // treble than the low-pass alone.
    return allpass3.process (allpass2.process (allpass1.process (0.5f * (tone.state + x))));
}

void ExpandTankEnd::prepare (float sampleRate) noexcept
{
    highPass = { 0.0f, std::exp (-lowCutRadiansPerSecond / sampleRate) };
    lowPass = { 0.0f, rateScaledPole (toneAndDampingPole, sampleRate) };
    ring.clear();
}

float ExpandTankEnd::process (float x, float damping) noexcept
{
    highPass.process (x);
    // Subtracting the one-pole state from the input leaves the high-passed part.
    const float h = x - highPass.state;
    lowPass.process (h);
    // y = (1 - damping)·h + damping·lowPass, so damping 0 keeps h and damping 1 keeps only its
    // low-pass.
    const float y = h - damping * (h - lowPass.state);
    // Writing the ring here lets the other half read this output as its cross feedback.
    ring.write (y);
    return y;
}

float ExpandTankLeft::process (float x, float modulatedDelay, float damping) noexcept
{
    x = allpassA.process (x);
    x = modulatedAllpass (modRing, x, modulatedDelay);
    x = allpassB.process (x);
    return end.process (x, damping);
}

float ExpandTankRight::process (float x, float modulatedDelay, float damping) noexcept
{
    // The right half puts its modulated allpass first, while the left half puts it between its
    // fixed allpasses.
    x = modulatedAllpass (modRing, x, modulatedDelay);
    x = allpassA.process (x);
    x = allpassB.process (x);
    return end.process (x, damping);
}

void ExpandReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    controls.target = { 0.7f, 0.4f, 0.5f, 0.5f, 0.45f, 1.0f, 0.01f * sampleRate };
    controls.prepare (sampleRate, smoothingTimes);

    const auto at32k = [this] (int n) { return toSamples32k (n, sampleRate); };
    const auto at48k = [this] (int n) { return toSamples48k (n, sampleRate); };

    // The swing is 64 samples at 48000 Hz and 128 at 96000 Hz.
    modDepth = 64.0f * (sampleRate / 48000.0f);
    envelopeRelease = rateScaledPole (envelopeReleasePole, sampleRate);
    envelope = 0.0001f;
    envelopeAverage = { 0.0f, rateScaledPole (detectorPole, sampleRate) };
    onset = { 0.0f, rateScaledPole (detectorPole, sampleRate) };
    holdoff = 1.0f;
    // With the swell at 0 the input starts silent and fades in. With the hold-off full, a first
    // trigger only needs the swell to pass 0.75·pot2 and an onset.
    swell = 0.0f;
    swellSmooth = 0.0f;
    // 4096 reference samples become a 6000-sample window at 48000 Hz.
    pitchShifter.prepare (static_cast<float> (at32k (pitchWindow32k)));
    shimmerFeedback = 0.0f;
    modLengthL = at32k (modLengthL32k);
    modLengthR = at32k (modLengthR32k);
    tankLengthR = at32k (tankLengthR32k);
    tankLengthL = at32k (tankLengthL32k);

    preDelay.clear();
    std::int32_t lengths[3];
    for (int i = 0; i < 3; ++i)
        lengths[i] = at32k (inputLeft32k[i]);
    input[0].prepare (lengths, sampleRate);
    for (int i = 0; i < 3; ++i)
        lengths[i] = at48k (inputRight48k[i]);
    input[1].prepare (lengths, sampleRate);

    tankL.allpassA.prepare (at32k (tankLeft32k[0]), tankAllpassGain);
    tankL.modRing.clear();
    tankL.allpassB.prepare (at32k (tankLeft32k[1]), tankAllpassGain);
    tankL.end.prepare (sampleRate);
    tankR.modRing.clear();
    tankR.allpassA.prepare (at32k (tankRight32k[0]), tankAllpassGain);
    tankR.allpassB.prepare (at32k (tankRight32k[1]), tankAllpassGain);
    tankR.end.prepare (sampleRate);
    shimmerRingA.clear();
    shimmerRingB.clear();

    for (auto& l : lfo)
    {
        l.prepare (sampleRate);
        l.waveform = 0;
        l.amplitude = 1.0f;
        l.setFrequency (0.5f);
    }
    // Both LFOs run at a fixed 0.5 Hz, a quarter cycle apart, because process never changes their
    // rate.
    lfo[1].phase += 1.5707964f;
}

void ExpandReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto c = controls.next();
    const float d = c.decay, p2 = c.pot2;
    // k48 scales each per-sample step so the ramps keep their length in seconds: at 96000 Hz it is
    // 0.5, which halves each step.
    const float k48 = 48000.0f / sampleRate;

    // Onset detector: a peak follower with a slow release, and the smoothed
    // amount by which it jumps above its own slow average.
    envelope = envelope * envelopeRelease;
    const float level = std::abs (0.5f * (inL + inR));
    if (level > envelope)
        envelope = level;
    envelopeAverage.process (envelope);
    // The onset value rises only when the envelope jumps above its slow average; at a steady level
    // the average catches up and the onset decays toward 0.
    onset.process (std::max (0.0f, envelope - envelopeAverage.state));

    // A new swell needs the hold-off run out and the last swell far enough in.
    if (holdoff >= 0.989f && swell >= 0.75f * p2 && onset.state > 0.009f)
    {
        // A trigger restarts both ramps, so the input drops to silence and fades back in. The
        // hold-off then needs about 0.197 s at any rate to reach 0.989 again.
        holdoff = 0.0f;
        swell = 0.0f;
    }
    else
    {
        holdoff = std::min (1.0f, holdoff + holdoffStep * k48);
    }
    const float slowness = 0.7f * p2 - 0.998f;
    // Pot2 0 gives a step of about 0.000219 at 48000 Hz, so the swell reaches 1 in about 0.095 s;
    // pot2 1 gives a step of about 0.0000297, about 0.70 s.
    swell = std::min (1.0f, swell + (slowness * slowness * 0.0002082f + 0.00001124f) * k48);
    swellSmooth = swellSmooth + (swell - swellSmooth) * k48 * swellSmoothing;
    // Pot2 0 halves the squared smoothed swell, and pot2 1 passes it whole.
    const float gain = swellSmooth * swellSmooth * (0.5f + 0.5f * (p2 * p2));

    float pL, pR;
    preDelay.process (inL, inR, c.predelay, pL, pR);
    const float xL = input[0].process (pL * gain);
    const float xR = input[1].process (pR * gain);

    // The left half reads the right ring before the right half writes it; the
    // right half then finds the left half's newest sample in its ring.
    const float vL = tankR.end.ring.readLinear (static_cast<float> (tankLengthL)) * 0.98828f * d
                   + 1.39996f * xL + 0.72498f * shimmerFeedback;
    // The left half's modulated allpass reads at modLengthL plus LFO 0 scaled by modDepth.
    const float yL = tankL.process (vL, static_cast<float> (modLengthL) + lfo[0].tick() * modDepth, c.damping);
    // The right side uses a slightly larger cross gain and subtracts the shimmer that the left
    // side adds.
    const float vR = tankL.end.ring.readLinear (static_cast<float> (tankLengthR)) * 0.98993f * d
                   + 1.39996f * xR - 0.72498f * shimmerFeedback;
    const float yR = tankR.process (vR, static_cast<float> (modLengthR) + lfo[1].tick() * modDepth, c.damping);

    // Two shifters in series on one moving delay.
    shimmerRingA.write (1.5f * yR);
    // The same heads read both rings, so the second ring holds an already shifted signal and the
    // shift is applied twice.
    const auto heads = pitchShifter.lengthen (shimmerStep);
    shimmerRingB.write (heads.read (shimmerRingA));
    const float s2 = heads.read (shimmerRingB);
    // The shimmer amount is pot1 squared times a decay factor: decay 0 keeps 0.998 of it and decay
    // 1 keeps 0.498.
    shimmerFeedback = s2 * c.pot1 * c.pot1 * (0.998f - 0.5f * (d * d));

    // The dry term uses the raw input, and the wet tank output is raised by 1.2.
    outL = 1.2f * yL * c.wet + c.dry * inL;
    outR = 1.2f * yR * c.wet + c.dry * inR;
}

void ExpandReverb::setDecay (float x) noexcept { controls.target.decay = clampUnit (x); }
void ExpandReverb::setPot1 (float x) noexcept { controls.target.pot1 = clampUnit (x); }
void ExpandReverb::setPot2 (float x) noexcept { controls.target.pot2 = clampUnit (x); }
void ExpandReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void ExpandReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
void ExpandReverb::setPredelay (float x) noexcept { controls.target.predelay = squaredPredelaySamplesLeftToRight (clampUnit (x), sampleRate); }
void ExpandReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }
