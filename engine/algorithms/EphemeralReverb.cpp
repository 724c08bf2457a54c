/*
 * Runs a stereo reverb whose conditioned inputs feed a four-line feedback network mixed by a
 * Householder matrix. A pre-delayed copy passes through modulated early taps and a cascade of
 * taps, and a peak leveller then scales the wet mix. prepare sets the rate-dependent offsets,
 * clears every line, puts the LFO pairs a quarter cycle apart and resets the leveller. Each
 * process call derives the input gain, feedback, LFO rate and depth, damping and tone from one
 * smoothed control frame before any signal is touched.
 */
#include "engine/algorithms/EphemeralReverb.h"

#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/RateScaling.h"

#include <algorithm>
#include <cmath>

namespace
{
// Network line lengths at 32768 Hz; the left early taps share lines 0 and 1,
// the left cascade tap line 2.
constexpr int tankLengths32k[4] = { 1636, 1998, 2968, 2436 };
// The right channel's taps sit a few samples (at 48000 Hz) later than the left's.
constexpr int rightEarlyOffsets48k[2] = { 17, 23 };
constexpr int rightCascadeOffset48k = 19;

constexpr float shelfCoefficient = 0.536f;
constexpr float shelfGain = 1.75f;
constexpr float toneCoefficientAtRest = 0.49f;
constexpr float tankDampingAtRest = 0.85f;
constexpr float slowLfoRatio = 0.618f;  // lines 0 and 1 against 2 and 3, and the cascade depth
} // namespace

float PeakLeveller::follow (float rawL, float rawR) noexcept
{
    // The release is a fixed 0.99988 per sample, so the envelope falls by a factor of e in about
    // 8333 samples, roughly 0.17 s at 48000 Hz.
    envelope = envelope * envelopeRelease;
    const float peak = std::max (std::abs (rawL), std::abs (rawR));
    if (peak > envelope)
        envelope = peak;
    // The floor keeps the division finite: at 0.0001 the ratio is 8820, which is clamped to
    // maxGain.
    if (envelope < 0.0001f)
        envelope = 0.0001f;

    const float used = gain;
    // Examples: an envelope of 0.441 gives 2.0; 0.05 gives 17.6, clamped to 8; 2.0 gives 0.441,
    // clamped to 0.5.
    gain = std::max (minGain, std::min (maxGain, targetPeak / envelope));
    // A sudden peak is therefore scaled by the older, larger gain for one sample before the lower
    // gain takes over.
    return used;
}

void EphemeralReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    const OnePole lowCut { 0.0f, rateScaledPole (0.9698f, sampleRate) };
    lowCutLeft = lowCutRight = lowCut;
    toneLeft = toneRight = OnePole { 0.0f, toneCoefficientAtRest };
    shelfLeft = shelfRight = HighShelf { 0.0f, shelfCoefficient, shelfGain };

    predelay.clear();
    earlyLeft.clear();
    earlyRight.clear();
    cascadeLeft.clear();
    cascadeRight.clear();
    tank0.clear();
    tank1.clear();
    tank2.clear();
    tank3.clear();

    // process sets the damping and tone coefficients from the controls on every sample, replacing
    // these starting values.
    for (auto& damping : tankDamping)
        damping = { 0.0f, tankDampingAtRest };

    for (int k = 0; k < 4; ++k)
    {
        lfo[k].prepare (sampleRate);
        lfo[k].waveform = 0;
        lfo[k].amplitude = 1.0f;
        lfo[k].setFrequency (k < 2 ? 0.25f : 0.4f);
    }
    lfo[1].phase += 1.5707964f;  // a quarter cycle ahead of LFO 0
    lfo[3].phase += 1.5707964f;  // and of LFO 2

    leveller = PeakLeveller {};

    controls.target = { 0.55f, 0.5f, 0.5f, 0.3f, 0.45f, 1.0f, 0.01f * sampleRate };
    controls.prepare (sampleRate, commonSmoothingTimes);

    const auto at32k = [this] (int n) { return toSamples32k (n, sampleRate); };
    const auto at48k = [this] (int n) { return toSamples48k (n, sampleRate); };
    for (int k = 0; k < 4; ++k)
        tankLength[k] = at32k (tankLengths32k[k]);
    earlyTapsL[0] = at32k (tankLengths32k[0]);
    earlyTapsL[1] = at32k (tankLengths32k[1]);
    cascadeTapL = at32k (tankLengths32k[2]);
    earlyTapsR[0] = at32k (tankLengths32k[0]) + at48k (rightEarlyOffsets48k[0]);
    earlyTapsR[1] = at32k (tankLengths32k[1]) + at48k (rightEarlyOffsets48k[1]);
    cascadeTapR = at32k (tankLengths32k[3]) + at48k (rightCascadeOffset48k);
}

namespace
{
// Low cut, tone filter, level and high shelf of one input.
float conditionInput (OnePole& lowCut, OnePole& tone, HighShelf& shelf, float x, float inGain) noexcept
{
    // The tone filter is stepped for its state, and inGain is applied before the shelf.
    tone.process (highPassByDifference (lowCut, x));
    return shelf.process (tone.state * inGain);
}

template <std::size_t N>
float readAt (const DelayLine<N>& ring, std::int32_t base, float modulation) noexcept
{
    // Cubic interpolation lets the taps move by fractions of a sample.
    return ring.readCubic (static_cast<float> (base) + modulation);
}
} // namespace

void EphemeralReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto c = controls.next();
    const float d = c.decay, p1 = c.pot1, p2 = c.pot2, dm = c.damping, w = c.wet, dr = c.dry, pd = c.predelay;

    // Decay 0 gives an input gain of 0.648 and feedback of 0.6; decay 1 gives 0.102 and 0.99, so a
    // longer tail gets a quieter input.
    const float inGain = 0.648f - 0.546f * d;
    const float fb = 0.6f + 0.39f * d;
    const float u = 1.0f - p1;
    // Pot1 0 gives 0.6 Hz and 23 samples of depth at 48000 Hz; pot1 1 gives 0.15 Hz and 133
    // samples. LFOs 0 and 1 run at 0.618 times this rate, while LFOs 2 and 3 get 0.618 of the
    // depth.
    const float rate = 0.45f * (u * u * u) + 0.15f;
    const float depth = (110.0f * (p1 * p1 * p1) + 23.0f) * sampleRate / 48000.0f;
    lfo[0].setFrequency (slowLfoRatio * rate);
    lfo[1].setFrequency (slowLfoRatio * rate);
    lfo[2].setFrequency (rate);
    lfo[3].setFrequency (rate);
    const float damping = 0.05f + 0.3f * dm;
    for (auto& line : tankDamping)
        line.coefficient = damping;
    // Pot2 0 gives 0.877, 0.5 gives about 0.489 and 1 gives -0.677.
    const float tone = std::max (-0.68f, 0.877f - 1.554f * (p2 * p2));
    toneLeft.coefficient = tone;
    toneRight.coefficient = tone;

    const float yL = conditionInput (lowCutLeft, toneLeft, shelfLeft, inL, inGain);
    const float yR = conditionInput (lowCutRight, toneRight, shelfRight, inR, inGain);

    // Read after the write: an offset of p samples is a delay of p - 1.
    float preL, preR;
    // The pre-delay receives the conditioned signal inverted and scaled by a quarter.
    predelay.process (-0.25f * yL, -0.25f * yR, pd, preL, preR);
    earlyLeft.write (preL);
    earlyRight.write (preR);

    const float m0 = lfo[0].tick() * depth;
    const float m1 = lfo[1].tick() * depth;
    // The left side puts m1 on the longer tap and m0 on the shorter one, and the right side swaps
    // them.
    const float aL = readAt (earlyLeft, earlyTapsL[1], m1);
    const float bL = readAt (earlyLeft, earlyTapsL[0], m0);
    cascadeLeft.write (aL + bL);
    const float aR = readAt (earlyRight, earlyTapsR[1], m0);
    const float bR = readAt (earlyRight, earlyTapsR[0], m1);
    cascadeRight.write (aR + bR);
    const float m2 = lfo[2].tick() * slowLfoRatio * depth;
    const float m3 = lfo[3].tick() * slowLfoRatio * depth;
    const float eR = readAt (cascadeRight, cascadeTapR, m3);
    const float eL = readAt (cascadeLeft, cascadeTapL, m2);

    // The lines are read before this sample's writes.
    const float g0 = readAt (tank0, tankLength[0], m0) * fb;
    const float g1 = readAt (tank1, tankLength[1], m1) * fb;
    const float g2 = readAt (tank2, tankLength[2], m2) * fb;
    const float g3 = readAt (tank3, tankLength[3], m3) * fb;
    // Adding hsum to each g applies I - ½·11ᵀ, the four-line Householder reflection, which keeps
    // the energy of the feedback vector, so the decay per pass comes from fb and the damping.
    const float hsum = -0.5f * (g1 + g0 + g2 + g3);
    tank0.write (tankDamping[0].process (hsum + yL + g0));
    tank1.write (tankDamping[1].process (hsum + yR + g1));
    tank2.write (tankDamping[2].process (hsum + g2));
    tank3.write (tankDamping[3].process (hsum + g3));

    // The early tap sum enters the left output with a plus sign and the right output with a minus
    // sign.
    const float rawL = 0.4f * eL - g2 - 0.1f * eR + 0.1f * (aL + bL);
    const float rawR = 0.4f * eR - g3 - 0.1f * eL - 0.1f * (aR + bR);

    const float gain = leveller.follow (rawL, rawR);
    outL = rawL * gain * w + dr * inL;
    outR = rawR * gain * w + dr * inR;
}

void EphemeralReverb::setDecay (float x) noexcept { controls.target.decay = clampUnit (x); }
void EphemeralReverb::setPot1 (float x) noexcept { controls.target.pot1 = clampUnit (x); }
void EphemeralReverb::setPot2 (float x) noexcept { controls.target.pot2 = clampUnit (x); }
void EphemeralReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void EphemeralReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
void EphemeralReverb::setPredelay (float x) noexcept { controls.target.predelay = squaredPredelaySamplesLeftToRight (clampUnit (x), sampleRate); }
void EphemeralReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }
