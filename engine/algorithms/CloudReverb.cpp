/*
 * Runs a stereo reverb where each channel passes through a low cut, its side of the pre-delay, its
 * own diffusion chain of allpasses and two feedback loops, so the left and right signals take
 * separate diffusers and loops. prepare converts the 48000 Hz reference lengths to the current
 * rate, clears the buffers, sets the LFO pairs a quarter cycle apart and starts the loop gains at
 * their targets. Each process call takes one smoothed control frame, retunes the LFOs, moves the
 * loop gains a step toward targetGain and produces one output pair. Only setDecay recomputes
 * targetGain, and only when the clamped value changes; the other setters write control targets.
 */
#include "engine/algorithms/CloudReverb.h"

#include "engine/dsp/ModulatedAllpass.h"
#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/RateScaling.h"

#include <cmath>
#include <initializer_list>

namespace
{
// Lengths at 48000 Hz.
constexpr int inputLengthsLeft[3] = { 479, 811, 1381 };
constexpr int inputLengthsRight[3] = { 487, 823, 1399 };
constexpr int midLengthLeft = 3989, midLengthRight = 4001;
constexpr int chainLengths[4] = { 2347, 6779, 2371, 6823 };
constexpr int loopLengths[CloudReverb::loopCount] = { 6089, 8117, 6113, 8111 };
constexpr int loopAllpassLengths[CloudReverb::loopCount] = { 911, 1063, 919, 1069 };
constexpr int loopModLengths[CloudReverb::loopCount] = { 1361, 1637, 1367, 1657 };
// Delay + allpass + modulated allpass of each loop: the path one pass takes.
constexpr int loopPathLengths[CloudReverb::loopCount] = { 8361, 10817, 8399, 10837 };

constexpr float diffuserModulatedGain = -0.5f;
constexpr float loopAllpassGain = 0.5f;
constexpr float loopGainStep = 0.0007f;  // per sample, whatever the rate
constexpr float rightLfoRatio = 1.357f;
} // namespace

// The fixed stages alternate gains of 0.5, -0.5 and 0.5. The modulated lines only need clearing,
// because their delay and gain arrive with each process call.
void CloudDiffuser::prepare (const int (&inputLengths)[3], int midLength) noexcept
{
    inputAllpass1.prepare (inputLengths[0], 0.5f);
    inputAllpass2.prepare (inputLengths[1], -0.5f);
    inputAllpass3.prepare (inputLengths[2], 0.5f);
    modA.clear();
    midAllpass.prepare (midLength, 0.5f);
    modB.clear();
}

float CloudDiffuser::process (float x, float modADelay, float modBDelay) noexcept
{
    x = inputAllpass3.process (inputAllpass2.process (inputAllpass1.process (x)));
    x = modulatedAllpassLinear (modA, x, modADelay, diffuserModulatedGain);
    x = midAllpass.process (x);
    return modulatedAllpassLinear (modB, x, modBDelay, diffuserModulatedGain);
}

template <int AllpassSize>
void CloudLoop<AllpassSize>::prepare (int allpassLength) noexcept
{
    ring.clear();
    allpass.prepare (allpassLength, loopAllpassGain);
    modDelay.clear();
    // The low-pass starts at zero; process replaces the 0.3 coefficient with the damping value on
    // every sample.
    lowPass = { 0.0f, 0.3f };
}

template <int AllpassSize>
float CloudLoop<AllpassSize>::process (float diffused, std::int32_t length, float modulatedDelay, float gain) noexcept
{
    // The ring is read before this sample's write, so the loop delay is exactly `length` samples.
    const float v = ring.readLinear (static_cast<float> (length));
    const float damped = lowPass.process (v);
    const float out = modulatedAllpassLinear (modDelay, allpass.process (damped), modulatedDelay, loopAllpassGain);
    // Only the feedback is scaled by gain; the diffused input always enters at half level,
    // whatever the decay.
    ring.write (out * gain + 0.5f * diffused);
    return out;
}

// Gains that bring each loop 60 dB down after the reverberation time, from
// the length of one pass; the rate cancels in the exponent.
void CloudReverb::computeTargetGains (float decay) noexcept
{
    // Decay 0 gives 2 s, 0.5 gives 2·√8.5 ≈ 5.83 s and 1 gives 17 s.
    const float reverbSeconds = 2.0f * std::pow (8.5f, decay);
    const float v = -3.0f / (reverbSeconds * sampleRate);
    const float s = sampleRate / 48000.0f;
    // Worked case: loop 0 at decay 0.5 has a pass of 8361/48000 ≈ 0.174 s. The exponent is
    // -3·0.174/5.83 ≈ -0.0896, so the gain is about 0.814, and about 33.5 passes compound it to
    // 10^-3.
    for (int k = 0; k < loopCount; ++k)
        targetGain[k] = std::pow (10.0f, s * static_cast<float> (loopPathLengths[k]) * v);
}

void CloudReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // These targets equal the constructed defaults at 48000 Hz and scale with rate: a depth of 20
    // samples and a 30 ms pre-delay, which is 1440 samples at 48000 Hz.
    controls.target = { 0.0f, 0.18f, 20.0f * sampleRate / 48000.0f, 0.4f, 0.5f, 1.0f, sampleRate * 0.03f };

    const auto at48k = [this] (int n) { return toSamples48k (n, sampleRate); };

    lowCutLeft = { 0.0f, rateScaledPole (0.99005f, sampleRate) };
    lowCutRight = lowCutLeft;

    predelay.clear();
    diffusionLeft.prepare ({ at48k (inputLengthsLeft[0]), at48k (inputLengthsLeft[1]), at48k (inputLengthsLeft[2]) },
                           at48k (midLengthLeft));
    diffusionRight.prepare ({ at48k (inputLengthsRight[0]), at48k (inputLengthsRight[1]), at48k (inputLengthsRight[2]) },
                            at48k (midLengthRight));
    loop0.prepare (at48k (loopAllpassLengths[0]));
    loop1.prepare (at48k (loopAllpassLengths[1]));
    loop2.prepare (at48k (loopAllpassLengths[2]));
    loop3.prepare (at48k (loopAllpassLengths[3]));

    // Because loopGain is copied from the targets, the loops start at decay 0.5 with no glide. A
    // later setDecay(0.5) is skipped.
    lastDecay = 0.5f;
    computeTargetGains (lastDecay);
    for (int k = 0; k < loopCount; ++k)
        loopGain[k] = targetGain[k];

    for (int k = 0; k < 4; ++k)
    {
        lfo[k].prepare (sampleRate);
        lfo[k].waveform = 0;
        lfo[k].amplitude = 1.0f;
        lfo[k].setFrequency (k < 2 ? 0.18f : 0.244f);
    }
    lfo[1].phase += 1.5707964f;  // a quarter cycle ahead of its partner
    lfo[3].phase += 1.5707964f;

    controls.prepare (sampleRate, commonSmoothingTimes);

    // The base delays are whole samples at the current rate; process adds the fractional LFO
    // modulation to them.
    for (int k = 0; k < 4; ++k)
        chainLength[k] = at48k (chainLengths[k]);
    for (int k = 0; k < loopCount; ++k)
    {
        loopLength[k] = at48k (loopLengths[k]);
        loopModLength[k] = at48k (loopModLengths[k]);
    }
}

void CloudReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto c = controls.next();
    const float rate = c.pot1, depth = c.pot2, dm = c.damping, w = c.wet, dr = c.dry, pd = c.predelay;

    lfo[0].setFrequency (rate);
    lfo[1].setFrequency (rate);
    lfo[2].setFrequency (rightLfoRatio * rate);
    lfo[3].setFrequency (rightLfoRatio * rate);

    // Each sample closes 0.07% of the gap to targetGain, so the gap shrinks by a factor of e in
    // about 1429 samples. That is roughly 30 ms at 48000 Hz, and half that time at 96000 Hz,
    // because the step is not rate-scaled.
    for (int k = 0; k < loopCount; ++k)
        loopGain[k] = loopGain[k] + (targetGain[k] - loopGain[k]) * loopGainStep;

    // Damping 0 gives a coefficient of 0.12 and damping 1 gives 0.67; all four loops share it.
    const float damping = 0.12f + 0.55f * dm;
    loop0.lowPass.coefficient = damping;
    loop1.lowPass.coefficient = damping;
    loop2.lowPass.coefficient = damping;
    loop3.lowPass.coefficient = damping;

    // m[0] and m[1] come from the pair a quarter cycle apart at the base rate, and m[2] and m[3]
    // from the pair running 1.357 times faster. Each is the LFO output scaled by depth in samples.
    float m[4];
    for (int k = 0; k < 4; ++k)
        m[k] = lfo[k].tick() * depth;

    // Read after the write: an offset of p samples is a delay of p - 1.
    float pL, pR;
    predelay.process (highPassByDifference (lowCutLeft, inL), highPassByDifference (lowCutRight, inR), pd, pL, pR);

    const auto chain = [this] (int k) { return static_cast<float> (chainLength[k]); };
    // Each diffuser combines both LFO pairs: the left one moves modA with m[0] and modB with m[2],
    // the right one uses m[1] and m[3].
    const float cL = diffusionLeft.process (pL, chain (0) + m[0], chain (1) + m[2]);
    const float cR = diffusionRight.process (pR, chain (2) + m[1], chain (3) + m[3]);

    const auto modBase = [this] (int k) { return static_cast<float> (loopModLength[k]); };
    // Each loop takes a different LFO, scaled by 0.7 or 0.6, so no two loops move in step.
    const float o0 = loop0.process (cL, loopLength[0], modBase (0) + 0.7f * m[3], loopGain[0]);
    const float o1 = loop1.process (cL, loopLength[1], modBase (1) + 0.6f * m[1], loopGain[1]);
    const float o2 = loop2.process (cR, loopLength[2], modBase (2) + 0.7f * m[2], loopGain[2]);
    const float o3 = loop3.process (cR, loopLength[3], modBase (3) + 0.6f * m[0], loopGain[3]);

    // The dry term uses the raw input, taken before the low cut and the pre-delay.
    outL = (0.55f * (o0 + o1) + 0.35f * cL) * w + dr * inL;
    outR = (0.55f * (o2 + o3) + 0.35f * cR) * w + dr * inR;
}

void CloudReverb::setDecay (float x) noexcept
{
    x = clampUnit (x);
    if (x == lastDecay)
        return;
    lastDecay = x;
    computeTargetGains (x);
}

void CloudReverb::setPot1 (float x) noexcept
{
    x = clampUnit (x);
    // The control is squared to give the LFO rate in Hz: 0 gives 0.03, 0.5 gives 0.2725 and 1
    // gives 1.0.
    controls.target.pot1 = x * 0.97f * x + 0.03f;
}

void CloudReverb::setPot2 (float x) noexcept
{
    x = clampUnit (x);
    // The depth in samples grows with the square of the control and with the rate: 1 gives 60
    // samples at 48000 Hz, and 0.5 gives 15.
    controls.target.pot2 = sampleRate / 48000.0f * 60.0f * x * x;
}

void CloudReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void CloudReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
void CloudReverb::setPredelay (float x) noexcept { controls.target.predelay = squaredPredelaySamplesLeftToRight (clampUnit (x), sampleRate); }
void CloudReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }
