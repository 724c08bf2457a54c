/*
 * Produces a stereo reverb in which each channel, after an input allpass, splits into a tapped
 * three-stage diffuser and a filtered allpass series that feeds a two-half modulated tank. Each
 * output is a weighted sum of diffuser taps and a tank tap. prepare converts the left lengths from
 * 32768 Hz references and the right series allpasses from 48000 Hz references, and sets the
 * rate-scaled poles and the LFOs. Each process call reads one smoothed control frame, advances the
 * LFOs, then runs the pre-delay, the input allpasses, the tank path, the diffuser and the tank
 * before summing the taps.
 */
#include "engine/algorithms/DividedReverb.h"

#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/RateScaling.h"
#include "engine/dsp/TankReferenceLengths.h"
#include "engine/dsp/QuadratureSines.h"
#include "engine/dsp/UnitSineLfo.h"

#include <cmath>

namespace
{
// Lengths at 32768 Hz.
constexpr int tankTapLength = 1400;
constexpr int tapsRightLengths[10] { 1800, 256, 2047, 4000, 646, 1124, 423, 121, 462, 374 };
} // namespace

void DividedReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // The tank modulation swings 10 samples at 48000 Hz and 20 at 96000 Hz.
    modDepth = sampleRate / 48000.0f * 10.0f;
    controls.target = { 0.7f, 4.5f, 0.5f, 0.5f, 0.45f, 1.0f, 0.01f * sampleRate };

    const auto at32k = [this] (int n) { return toSamples32k (n, sampleRate); };
    const auto pole = [this] (float p) { return rateScaledPole (p, sampleRate); };
    // 622.03534 = 2 pi x 99 Hz.
    const float lowCutPole = std::exp (-622.03534f / sampleRate);

    preDelay.clear();
    namespace lengths = tank_reference_lengths;
    const auto& left = lengths::seriesAllpassesLeft;
    // The right series allpasses use a 48000 Hz table, so they go through at48k while the left
    // ones go through at32k.
    const auto& right = lengths::seriesAllpassesRight48k;
    const auto at48k = [this] (int n) { return toSamples48k (n, sampleRate); };
    constexpr float gains[3] { 0.5f, 0.5f, 0.5f };
    inputAllpassL.prepare (at32k (left[0]), 0.5f);
    inputAllpassR.prepare (at48k (right[0]), 0.5f);
    const std::int32_t earlyLeft[3] { at32k (left[1]), at32k (left[2]), at32k (left[3]) };
    const std::int32_t earlyRight[3] { at48k (right[1]), at48k (right[2]), at48k (right[3]) };
    earlyAllpassL.prepare (earlyLeft, gains);
    earlyAllpassR.prepare (earlyRight, gains);
    inputLowPassL = inputLowPassR = { 0.0f, pole (0.38340002f) };
    // lowCutPole is about 0.9871 at 48000 Hz, and the tank receives the same pole.
    inputLowCutL = inputLowCutR = { 0.0f, lowCutPole };
    diffuserLowPassL = diffuserLowPassR = { 0.0f, pole (0.4644f) };
    diffuser.prepare (sampleRate);
    tank.prepare (sampleRate, lowCutPole, pole (0.5015f));

    prepareUnitSine (tremoloLfo, sampleRate, 4.5f);
    prepareQuadratureSines (tankLfoA, tankLfoB, sampleRate, 5.9f);

    controls.prepare (sampleRate, commonSmoothingTimes);

    // The 1400 reference samples scale by 48000/32768 to about 2051 at 48000 Hz, which is the
    // constructed value.
    tankTap = at32k (tankTapLength);
    for (int j = 0; j < 10; ++j)
    {
        // The left offsets come from the diffuser's shared table and the right ones from the local
        // table; both are given at 32768 Hz.
        tapsL[j] = at32k (three_stage_diffuser_lengths::tapsLeft[j]);
        tapsR[j] = at32k (tapsRightLengths[j]);
    }
}

void DividedReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto c = controls.next();
    const float d = c.decay, rate = c.pot1, p2 = c.pot2, w = c.wet, dr = c.dry, dm = c.damping, pd = c.predelay;

    tremoloLfo.setFrequency (rate);
    // With p2 = 1 the gain swings from about 0.997 at t = 1 down to about -0.002 at t = -1. With
    // p2 = 0 it stays at 0.698 whatever the LFO does.
    const float trem = tremoloGain (tremoloLfo.tick(), p2);
    // Decay 0 leaves the steady group at 0.998, and decay 1 lowers it to 0.498.
    const float steady = 0.998f - d * 0.5f;
    // The two cross gains differ on purpose.
    const float gA = d * 0.98828f;
    // At decay 0.7 the gains are 0.6918 and 0.6930.
    const float gB = d * 0.98993f;

    float pL, pR;
    preDelay.process (inL, inR, pd, pL, pR);

    // The tank path: decay pulls it toward the low-pass, then a low cut and
    // the remaining series allpasses.
    const auto tankPath = [d] (float a, OnePole& lowPass, OnePole& lowCut, AllpassSeries<4096, 8192, 8192>& early)
    {
        // b = (1 - d)·a + d·lowPass, so decay 0 passes a unchanged and decay 1 passes only the
        // low-pass. The low-pass steps every sample either way.
        const float b = a - (a - lowPass.process (a)) * d;
        const float cut = highPassByDifference (lowCut, b);
        return early.process (cut);
    };
    const float aL = inputAllpassL.process (pL);
    const float eL = tankPath (aL, inputLowPassL, inputLowCutL, earlyAllpassL);
    const float aR = inputAllpassR.process (pR);
    const float eR = tankPath (aR, inputLowPassR, inputLowCutR, earlyAllpassR);

    // The diffuser always gets 0.1 of the raw signal and 0.9 of its low-pass, independent of
    // decay.
    diffuser.process (aL - (aL - diffuserLowPassL.process (aL)) * 0.9f,
                      aR - (aR - diffuserLowPassR.process (aR)) * 0.9f);

    // The tank takes half of each early output, and its two modulations come from the 5.9 Hz
    // quadrature pair scaled to modDepth samples.
    tank.process (0.5f * eL, 0.5f * eR, gA, gB, tankLfoA.tick() * modDepth, tankLfoB.tick() * modDepth, dm);

    const auto& dL = diffuser.left;
    const auto& dR = diffuser.right;
    // Both tank halves are tapped at the same offset.
    const float TA = tapAt (tank.a.ring, tankTap);
    const float TB = tapAt (tank.b.ring, tankTap);

    const float wetL = (0.1348f * tapAt (dL.stageRing<2>(), tapsL[5]) - 0.084f * tapAt (dL.output, tapsL[4])
                        + 0.1992f * tapAt (dL.stageRing<2>(), tapsL[6]) + 0.3496f * tapAt (dL.stageRing<2>(), tapsL[7])
                        + 0.5f * tapAt (dL.stageRing<2>(), tapsL[8]) - 0.5488f * tapAt (dL.stageRing<1>(), tapsL[9])) * steady
                     + (0.4863f * tapAt (dL.stageRing<2>(), tapsL[0]) + 1.796f * TA
                        + 0.5996f * tapAt (dL.output, tapsL[1]) + 0.5996f * tapAt (dL.output, tapsL[2])
                        + 0.5234f * tapAt (dL.output, tapsL[3])) * trem;
    const float wetR = (0.0957f * tapAt (dR.output, tapsR[4]) - 0.1699f * tapAt (dR.stageRing<2>(), tapsR[5])
                        + 0.25f * tapAt (dR.stageRing<2>(), tapsR[6]) + 0.4199f * tapAt (dR.stageRing<2>(), tapsR[7])
                        - 0.5996f * tapAt (dR.stageRing<1>(), tapsR[8]) + 0.5f * tapAt (dR.stageRing<1>(), tapsR[9])) * steady
                     + (0.4492f * tapAt (dR.stageRing<2>(), tapsR[0]) + 1.796f * TB
                        + 0.4492f * tapAt (dR.output, tapsR[1]) + 0.5996f * tapAt (dR.output, tapsR[2])
                        + 0.6738f * tapAt (dR.output, tapsR[3])) * trem;

    // The dry term uses the raw input, taken before the pre-delay.
    outL = wetL * w + dr * inL;
    outR = wetR * w + dr * inR;
}

void DividedReverb::setDecay (float x) noexcept { controls.target.decay = clampUnit (x); }
// The control maps linearly to a tremolo rate from 3 to 9 Hz.
void DividedReverb::setPot1 (float x) noexcept { controls.target.pot1 = clampUnit (x) * 6.0f + 3.0f; }
void DividedReverb::setPot2 (float x) noexcept { controls.target.pot2 = clampUnit (x); }
void DividedReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void DividedReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
void DividedReverb::setPredelay (float x) noexcept { controls.target.predelay = squaredPredelaySamplesLeftToRight (clampUnit (x), sampleRate); }
void DividedReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }
