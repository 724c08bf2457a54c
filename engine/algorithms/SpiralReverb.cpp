/*
 * Runs a stereo reverb one sample pair at a time: pre-delay, an input tone stage, then a short
 * modulated comb with negative feedback per channel. The comb outputs feed a tapped three-stage
 * diffuser and, through series allpasses, a two-half tank. The wet signal is a fixed weighted sum
 * of taps read from the diffuser and both tank rings. prepare must run first, since it resets the
 * targets, clears the comb rings and sets the tap offsets that process reads.
 */
#include "engine/algorithms/SpiralReverb.h"

#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/RateScaling.h"
#include "engine/dsp/QuadratureSines.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
// Smoothing time constants in seconds, in the order of ControlValues.
constexpr ControlValues smoothingTimes { 0.020000001f, 0.030000001f, 0.030000001f, 0.030000001f, 0.020000001f, 0.020000001f, 0.080000006f };

// Lengths at 32768 Hz.
constexpr int spiralBaseLength = 95;
// Offset at which each tank half's ring is read for the wet sums.
constexpr int tankTapLength = 2000;
// Right-channel taps; the left channel reads ten lengths from
// three_stage_diffuser_lengths::tapsLeft instead.
constexpr int tapsRightLengths[9] { 1800, 256, 2047, 4000, 1124, 423, 121, 462, 374 };
} // namespace

SpiralReverb::SpiralShape SpiralReverb::spiralShape (float p1, float sampleRate) noexcept
{
    // The swing widens and slows as pot1 rises, and the feedback deepens.
    const float v = 0.998f - (1.0f - p1) * 0.996f * (1.0f - p1);
    // At 48000 Hz, pot1 = 0.5 gives a depth of 229.72 samples, a rate of 0.26072 Hz and a feedback
    // of -0.46; pot1 = 1 gives 299.44 samples, 0.08144 Hz and -0.92.
    return { (v * 280.0f + 20.0f) * (sampleRate / 48000.0f), (1.0f - v) * 0.72f + 0.08f, -(p1 * 0.92f) };
}

void SpiralReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Overwrites every target, so any value set before prepare is lost; the pre-delay default is
    // 10 ms at the new rate.
    controls.target = { 0.7f, 0.45f, 0.2f, 0.5f, 0.45f, 1.0f, 0.01f * sampleRate };

    const auto at32k = [this] (int n) { return toSamples32k (n, sampleRate); };
    const auto pole = [this] (float p) { return rateScaledPole (p, sampleRate); };

    preDelay.clear();
    trebleCutL = trebleCutR = { 0.0f, pole (0.6192f) };
    lowCutL = lowCutR = { 0.0f, pole (0.9717f) };
    for (auto* spiral : { &spiralL, &spiralR })
    {
        spiral->ring.clear();
        spiral->lowCut = { 0.0f, pole (0.99048f) };
        spiral->lowPass = { 0.0f, pole (0.39999998f) };
        spiral->out = 0.0f;
    }

    diffuser.prepare (sampleRate);

    prepareTankSeriesAllpasses (earlyAllpassL, earlyAllpassR, sampleRate);
    tank.prepare (sampleRate, std::exp (-314.15927f / sampleRate), pole (0.502f));

    // The spiral LFO rate set here lasts only until process resets it from pot1, which it does
    // every sample.
    prepareQuadratureSines (spiralLfoL, spiralLfoR, sampleRate, 0.3f);
    prepareQuadratureSines (tankLfoA, tankLfoB, sampleRate, 0.5f);

    controls.prepare (sampleRate, smoothingTimes);

    spiralBase = at32k (spiralBaseLength);
    tankTap = at32k (tankTapLength);
    for (int j = 0; j < 10; ++j)
        tapsL[j] = at32k (three_stage_diffuser_lengths::tapsLeft[j]);
    for (int j = 0; j < 9; ++j)
        tapsR[j] = at32k (tapsRightLengths[j]);
}

void SpiralReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto c = controls.next();
    const float d = c.decay, p1 = c.pot1, p2 = c.pot2, w = c.wet, dr = c.dry, dm = c.damping, pd = c.predelay;

    // kS scales only the first five terms of each wet sum: it is 1 for any decay of 0.5 or more
    // and 0.7 at decay 0.2.
    const float kS = std::min (1.0f, d + 0.5f);
    // The two cross gains differ on purpose.
    const float gA = d * 0.96875f;
    const float gB = d * 0.96997f;
    const SpiralShape shape = spiralShape (p1, sampleRate);
    const float depth = shape.depth, sp = shape.feedback;
    spiralLfoL.setFrequency (shape.rate);
    spiralLfoR.setFrequency (shape.rate);

    float pL, pR;
    preDelay.process (inL, inR, pd, pL, pR);

    // p2 crossfades from the plain sample (p2 = 0) to the treble-cut one (p2 = 1), and the mix is
    // then high-passed.
    const auto inputStage = [p2] (float p, OnePole& trebleCut, OnePole& lowCut)
    {
        const float t = p - (p - trebleCut.process (p)) * p2;
        return highPassByDifference (lowCut, t);
    };
    const float hL = inputStage (pL, trebleCutL, lowCutL);
    const float hR = inputStage (pR, trebleCutR, lowCutR);

    // Feedback is the previous call's output times sp (0 down to -0.92), filtered and added to the
    // input before the write. The read then sits between spiralBase and spiralBase + depth as the
    // tick goes from -1 to 1. With spiralBase at its 48000 Hz default of 139 and pot1 = 1, that
    // range is 139 to 438.44 samples.
    const auto spiralStep = [this, sp, depth] (float h, Spiral& spiral, Lfo& lfo)
    {
        const float f = sp * spiral.out;
        const float f2 = highPassByDifference (spiral.lowCut, f);
        const float f3 = spiral.lowPass.process (f2);
        spiral.ring.write (h + f3);
        spiral.out = spiral.ring.readCubic (static_cast<float> (spiralBase) + (lfo.tick() + 1.0f) * 0.5f * depth);
        return spiral.out;
    };
    const float sL = spiralStep (hL, spiralL, spiralLfoL);
    const float sR = spiralStep (hR, spiralR, spiralLfoR);

    diffuser.process (sL, sR);

    const float eL = earlyAllpassL.process (0.5f * sL);
    const float eR = earlyAllpassR.process (0.5f * sR);

    // Scaled by sampleRate / 48000, so a tick of 1 is 64 samples at 48000 Hz and 128 at 96000 Hz.
    const float modA = tankLfoA.tick() * 64.0f * sampleRate / 48000.0f;
    const float modB = tankLfoB.tick() * 64.0f * sampleRate / 48000.0f;
    tank.process (eL, eR, gA, gB, modA, modB, dm);

    const auto& dL = diffuser.left;
    const auto& dR = diffuser.right;
    const float TA = tapAt (tank.a.ring, tankTap);
    const float TB = tapAt (tank.b.ring, tankTap);

    // Only the bracketed terms follow kS; the remaining taps keep fixed gains, and two of them
    // enter with a negative sign.
    const float wetL = (0.3242f * tapAt (dL.stageRing<2>(), tapsL[0]) + 1.2f * TA
                        + 0.3984f * tapAt (dL.output, tapsL[1]) + 0.3984f * tapAt (dL.output, tapsL[2])
                        + 0.3496f * tapAt (dL.output, tapsL[3])) * kS
                     - 0.084f * tapAt (dL.output, tapsL[4]) + 0.1348f * tapAt (dL.stageRing<2>(), tapsL[5])
                     + 0.1992f * tapAt (dL.stageRing<2>(), tapsL[6]) + 0.3496f * tapAt (dL.stageRing<2>(), tapsL[7])
                     + 0.5f * tapAt (dL.stageRing<2>(), tapsL[8]) - 0.5488f * tapAt (dL.stageRing<1>(), tapsL[9]);
    const float wetR = (0.2988f * tapAt (dR.stageRing<2>(), tapsR[0]) + 1.2f * TB
                        + 0.2988f * tapAt (dR.output, tapsR[1]) + 0.3984f * tapAt (dR.output, tapsR[2])
                        + 0.4492f * tapAt (dR.output, tapsR[3])) * kS
                     - 0.1699f * tapAt (dR.stageRing<2>(), tapsR[4]) + 0.25f * tapAt (dR.stageRing<2>(), tapsR[5])
                     + 0.4199f * tapAt (dR.stageRing<2>(), tapsR[6]) - 0.5996f * tapAt (dR.stageRing<1>(), tapsR[7])
                     + 0.5f * tapAt (dR.stageRing<1>(), tapsR[8]);

    // The dry term takes the input before pre-delay and tone shaping.
    outL = wetL * w + dr * inL;
    outR = wetR * w + dr * inR;
}

void SpiralReverb::setDecay (float x) noexcept { controls.target.decay = clampUnit (x); }
void SpiralReverb::setPot1 (float x) noexcept { controls.target.pot1 = clampUnit (x); }
void SpiralReverb::setPot2 (float x) noexcept { controls.target.pot2 = clampUnit (x); }
void SpiralReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void SpiralReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
// Held in samples at the current rate, and reset by prepare like every other target.
void SpiralReverb::setPredelay (float x) noexcept { controls.target.predelay = squaredPredelaySamplesLeftToRight (clampUnit (x), sampleRate); }
void SpiralReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }
