/*
 * Processes a pair of cross-coupled spring tanks per sample: each tank takes the other's ring,
 * read at a fixed offset and scaled by decay, plus its own pre-delayed input. Its damped output is
 * doubled, run through 17 short allpasses and scaled by a sine LFO before the dry mix. prepare
 * sets the lengths, filters and LFOs and resets the control targets that the setters move.
 */
#include "engine/algorithms/SpringReverb.h"

#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/RateScaling.h"

#include <initializer_list>

namespace
{
// Smoothing time constants in seconds, in the order of ControlValues.
constexpr ControlValues smoothingTimes { 0.020000001f, 0.05f, 0.05f, 0.030000001f, 0.020000001f, 0.020000001f, 0.080000006f };
constexpr float tankAllpassGain = 0.5996f;
constexpr float dispersionGain = -0.5996f;
constexpr int dispersionLengthsLeft[SpringReverb::dispersionStages] = { 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6 };
constexpr int dispersionLengthsRight[SpringReverb::dispersionStages] = { 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7 };

// Runs the stages in array order, each stage's output feeding the next.
template <std::size_t Stages>
float disperse (Allpass<64> (&chain)[Stages], float x) noexcept
{
    for (auto& stage : chain)
        x = stage.process (x);
    return x;
}
} // namespace

// The damping coefficient set here is replaced on every process call, which derives it from the
// damping control.
template <std::size_t N>
void SpringTank<N>::prepare (int allpass1Length, int allpass2Length, float sampleRate) noexcept
{
    allpass1.prepare (toSamples32k (allpass1Length, sampleRate), tankAllpassGain);
    allpass2.prepare (toSamples32k (allpass2Length, sampleRate), tankAllpassGain);
    damping = { 0.0f, 0.6f };
    lowCut = { 0.0f, rateScaledPole (0.99005f, sampleRate) };
    ring.clear();
}

void SpringReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // The pre-delay default is 5 ms, which is 240 samples at 48000 Hz.
    controls.target = { 0.7f, 0.3f, 0.2f, 0.5f, 0.4f, 1.0f, sampleRate * 0.005f };

    tankRight.prepare (404, 967, sampleRate);
    tankLeft.prepare (608, 893, sampleRate);
    predelay.clear();
    for (int i = 0; i < dispersionStages; ++i)
    {
        // Allpass::prepare holds the length to 1..63.
        dispersionLeft[i].prepare (toSamples32k (dispersionLengthsLeft[i], sampleRate), dispersionGain);
        dispersionRight[i].prepare (toSamples32k (dispersionLengthsRight[i], sampleRate), dispersionGain);
    }

    // The 0.7 Hz set here lasts only until process sets the rate from pot1.
    for (auto* lfo : { &lfoLeft, &lfoRight })
    {
        lfo->prepare (sampleRate);
        lfo->waveform = 0;
        lfo->amplitude = 1.0f;
        lfo->setFrequency (0.7f);
    }
    // Applied after prepare, because prepare zeroes the phase.
    lfoRight.phase += 1.5707964f;  // the right side leads by a quarter cycle

    controls.prepare (sampleRate, smoothingTimes);

    crossDelayRight = toSamples32k (1445, sampleRate);
    crossDelayLeft = toSamples32k (1013, sampleRate);
}

void SpringReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto v = controls.next();
    const float g = v.decay, r = v.pot1, m = v.pot2, d = v.damping, w = v.wet, y = v.dry, p = v.predelay;

    lfoLeft.setFrequency (r);
    lfoRight.setFrequency (r);

    // c runs from 0.4 at damping 0 to 0.8 at damping 1.
    const float c = 0.4f * d + 0.4f;
    tankRight.damping.coefficient = c;
    tankLeft.damping.coefficient = c;

    // Read after the write: a target of p samples is a delay of p - 1.
    float preL, preR;
    predelay.process (inL, inR, p, preL, preR);

    // The right tank reads the left ring before the left tank writes it; the
    // left tank then finds the right tank's newest sample at offset 1.
    const float hR = tankRight.process (tankLeft.ring.readLinear (static_cast<float> (crossDelayRight)) * g, preR);
    const float hL = tankLeft.process (tankRight.ring.readLinear (static_cast<float> (crossDelayLeft)) * g, preL);

    const float sR = disperse (dispersionRight, 2.0f * hR);
    const float sL = disperse (dispersionLeft, 2.0f * hL);

    const float lL = lfoLeft.tick();
    const float lR = lfoRight.tick();

    // With pot2 at 1 and LFO ticks of ±1, the wet gain swings between 0.575 w and 0.425 w.
    outL = (0.15f * m * lL + 1.0f) * sL * w * 0.5f + y * inL;
    outR = (0.15f * m * lR + 1.0f) * sR * w * 0.5f + y * inR;
}

// Maps 0..1 onto a loop gain of 0.5..0.95 per pass.
void SpringReverb::setDecay (float x) noexcept { controls.target.decay = 0.45f * clampUnit (x) + 0.5f; }
void SpringReverb::setPot1 (float x) noexcept { controls.target.pot1 = squaredLfoRateHz (clampUnit (x)); }
// Squared, so half travel gives a modulation depth of 0.25.
void SpringReverb::setPot2 (float x) noexcept { x = clampUnit (x); controls.target.pot2 = x * x; }
void SpringReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void SpringReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
void SpringReverb::setPredelay (float x) noexcept { controls.target.predelay = squaredPredelaySamples (clampUnit (x), sampleRate); }
void SpringReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }
