/*
 * Runs a stereo hall reverb one sample at a time. prepare stores the rate, rescales every fixed
 * length to it, clears the pre-delay and tank rings, and sets the control targets. process glides
 * the controls one step. It then sends each pre-delayed channel through a half-level input allpass
 * into both a tapped diffuser and a chain of series allpasses that feeds one half of a
 * cross-coupled tank. The output weighs the tank and the diffuser taps by powers of k. The setters
 * only write targets that process glides toward, and prepare must run first because the diffuser
 * taps stay at zero until then.
 */
#include "engine/algorithms/HallReverb.h"

#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/RateScaling.h"
#include "engine/dsp/UnitSineLfo.h"

#include <cmath>
#include <initializer_list>

namespace
{
// Lengths at 32768 Hz, except those marked 48k (at 48000 Hz).
constexpr int inputAllpassLeft = 31;
// Names ending in 48k are scaled with toSamples48k, the others with toSamples32k.
constexpr int inputAllpassRight48k = 47;
constexpr int diffuserAllpassesLeft[6] { 47, 73, 171, 196, 371, 496 };
constexpr int diffuserAllpassesRight48k[6] { 71, 109, 251, 293, 547, 733 };
constexpr int seriesAllpassesLeft[4] { 234, 356, 962, 1263 };
constexpr int seriesAllpassesRight48k[4] { 347, 523, 1423, 1861 };
constexpr int halfAAllpasses[2] { 1921, 2645 };
constexpr int halfBAllpasses[2] { 2294, 2767 };
constexpr int diffuserSpacingLength = 500;
constexpr int tankReadALength = 3745;
constexpr int tankReadBLength = 3434;
// Of each six, the first five read the diffuser's output ring and the sixth reads its fifth
// stage's ring (stageRing<4>).
constexpr int tapsLeftLengths[6] { 3579, 2121, 656, 345, 556, 74 };
constexpr int tapsRightLengths[6] { 4940, 2624, 453, 121, 962, 174 };
// A pole near 12 kHz at every rate, given at 32768 Hz.
constexpr float tonePole = 0.100000024f;

// Lengths is any callable mapping a stage index 0..5 to a length, so both channels share one path
// while using different scale functions.
template <typename Lengths>
void prepareDiffuser (HallReverb::Diffuser& diffuser, const Lengths& lengths, float tone) noexcept
{
    diffuser.prepare ({ lengths (0), lengths (1), lengths (2), lengths (3), lengths (4), lengths (5) }, tone);
}
} // namespace

void HallReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Decay 0.7 through the setter's 0.96997 scale; depth 1 ms; pre-delay 10 ms.
    controls.target = { 0.678979f, 0.3f, 0.001f * sampleRate, 0.25f, 0.45f, 1.0f, 0.01f * sampleRate };

    // Both lambdas read the member sampleRate, so it has to be assigned above before any length is
    // converted.
    const auto at32k = [this] (int n) { return toSamples32k (n, sampleRate); };
    const auto at48k = [this] (int n) { return toSamples48k (n, sampleRate); };

    preDelay.clear();
    inputAllpassL.prepare (at32k (inputAllpassLeft), 0.5f);
    inputAllpassR.prepare (at48k (inputAllpassRight48k), 0.5f);
    // Rescaled once and shared by both diffusers.
    const float tone = rateScaledPole (tonePole, sampleRate);
    prepareDiffuser (diffuserL, [&] (int j) { return at32k (diffuserAllpassesLeft[j]); }, tone);
    prepareDiffuser (diffuserR, [&] (int j) { return at48k (diffuserAllpassesRight48k[j]); }, tone);
    constexpr float seriesGains[4] { 0.5f, 0.5f, 0.5f, 0.5f };
    // prepareScaled receives the scale function itself and converts each of the four lengths.
    earlyAllpassL.prepareScaled (seriesAllpassesLeft, seriesGains, sampleRate, &toSamples32k);
    earlyAllpassR.prepareScaled (seriesAllpassesRight48k, seriesGains, sampleRate, &toSamples48k);

    // 314.15927 = 2 pi x 50 Hz; the damping coefficients follow the control
    // every sample.
    const float lowCutPole = std::exp (-314.15927f / sampleRate);
    tankA.allpass1.prepare (at32k (halfAAllpasses[0]), 0.5f);
    tankA.allpass2.prepare (at32k (halfAAllpasses[1]), 0.5f);
    tankB.allpass1.prepare (at32k (halfBAllpasses[0]), 0.5f);
    tankB.allpass2.prepare (at32k (halfBAllpasses[1]), 0.5f);
    // At 48000 Hz the low-cut pole is about 0.9935. The damping filter's state is zeroed here, but
    // its coefficient is left to process, which rewrites it every sample.
    for (auto* half : { &tankA, &tankB })
    {
        half->lowCut = { 0.0f, lowCutPole };
        half->damp.state = 0.0f;
        half->ring.clear();
    }

    // 0.3 Hz matches pot1's constructed target; process rewrites the frequency every sample from
    // the smoothed pot1 anyway.
    prepareUnitSine (modLfo, sampleRate, 0.3f);

    controls.prepare (sampleRate, commonSmoothingTimes);

    diffuserSpacing = at32k (diffuserSpacingLength);
    tankReadA = at32k (tankReadALength);
    tankReadB = at32k (tankReadBLength);
    for (int j = 0; j < 6; ++j)
    {
        tapsL[j] = at32k (tapsLeftLengths[j]);
        tapsR[j] = at32k (tapsRightLengths[j]);
    }
}

void HallReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    // Each call advances the smoothing by one sample, so glide times assume one call per sample.
    const auto c = controls.next();
    const float d = c.decay, rate = c.pot1, depth = c.pot2, w = c.wet, dr = c.dry, dm = c.damping, pd = c.predelay;

    // setPot1 maps x to 1.45x² + 0.05, so the rate runs from 0.05 Hz to 1.5 Hz at x = 1.
    modLfo.setFrequency (rate);
    // Damping 0..1 gives a coefficient of 0..0.5.
    tankA.damp.coefficient = 0.5f * dm;
    tankB.damp.coefficient = 0.5f * dm;
    // Examples: d = 0 gives k = 0.6; the largest decay, 0.96997, gives k ≈ 0.988.
    const float k = tapDecay (d);

    float pL, pR;
    preDelay.process (inL, inR, pd, pL, pR);

    const float xL = 0.5f * inputAllpassL.process (pL);
    const float xR = 0.5f * inputAllpassR.process (pR);

    // The return value is not used; the taps below read the diffuser's rings, so this has to run
    // before them in the same sample.
    diffuserL.process (xL, diffuserSpacing);
    diffuserR.process (xR, diffuserSpacing);

    const float eL = earlyAllpassL.process (xL);
    const float eR = earlyAllpassR.process (xR);

    // Half A reads half B's ring before half B writes it; half B then reads
    // half A's newest samples at a modulated offset.
    const float yA = tankA.process (eL + d * tankB.ring.readLinear (static_cast<float> (tankReadA)));
    const float m = modLfo.tick();
    // Half A's offset is a whole number and read linearly; half B's offset moves by m × depth
    // samples, so it is read with cubic interpolation.
    const float yB = tankB.process (eR + d * tankA.ring.readCubic (static_cast<float> (tankReadB) + m * depth));

    const float a0 = tapAt (diffuserL.output, tapsL[0]), a1 = tapAt (diffuserL.output, tapsL[1]);
    const float a2 = tapAt (diffuserL.output, tapsL[2]), a3 = tapAt (diffuserL.output, tapsL[3]);
    const float a4 = tapAt (diffuserL.output, tapsL[4]), cL = tapAt (diffuserL.stageRing<4>(), tapsL[5]);
    const float b0 = tapAt (diffuserR.output, tapsR[0]), b1 = tapAt (diffuserR.output, tapsR[1]);
    const float b2 = tapAt (diffuserR.output, tapsR[2]), b3 = tapAt (diffuserR.output, tapsR[3]);
    const float b4 = tapAt (diffuserR.output, tapsR[4]), cR = tapAt (diffuserR.stageRing<4>(), tapsR[5]);

    // Expanded, the tank output gets 1.19k⁴, a0 −0.5k⁴, a1 0.699k³, a2 0.5996k², a3 0.5k, and a4
    // and cL no power. At k = 0.6 the tank weight is about 0.154; at k ≈ 0.988 it is about 1.13.
    const float wetL = ((((1.19f * yA - 0.5f * a0) * k + 0.699f * a1) * k + 0.5996f * a2) * k + 0.5f * a3) * k
                     + 0.5996f * a4 - 0.5996f * cL;
    const float wetR = ((((1.19f * yB + 0.5996f * b0) * k - 0.5f * b1) * k + 0.5996f * b2) * k + 0.5f * b3) * k
                     - 0.5996f * b4 + 0.5f * cR;

    // The dry path uses the raw input, not the pre-delayed one.
    outL = wetL * w + dr * inL;
    outR = wetR * w + dr * inR;
}

// The largest cross gain is 0.96997.
void HallReverb::setDecay (float x) noexcept { controls.target.decay = 0.96997f * clampUnit (x); }
void HallReverb::setPot1 (float x) noexcept { x = clampUnit (x); controls.target.pot1 = x * 1.45f * x + 0.05f; }
// The depth in samples grows with the rate: up to 120 at 48000 Hz and 240 at 96000 Hz.
void HallReverb::setPot2 (float x) noexcept { controls.target.pot2 = clampUnit (x) * (sampleRate / 48000.0f * 120.0f); }
void HallReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void HallReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
void HallReverb::setPredelay (float x) noexcept { controls.target.predelay = squaredPredelaySamplesLeftToRight (clampUnit (x), sampleRate); }
void HallReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }
