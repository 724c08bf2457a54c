#include "engine/algorithms/RoomReverb.h"

#include "engine/dsp/OnePole.h"
#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/QuadratureSines.h"
#include "engine/dsp/RateScaling.h"

namespace
{
// Smoothing time constants in seconds, in the order of ControlValues.
constexpr ControlValues smoothingTimes { 0.030000001f, 0.05f, 0.05f, 0.030000001f, 0.020000001f, 0.020000001f, 0.080000006f };

// Allpass lengths at 48000 Hz. The first tank allpass of each branch is as
// long as the third diffuser allpass of its side.
constexpr int diffuserLengthsL48k[4] = { 53, 89, 149, 223 };
constexpr int diffuserLengthsR48k[4] = { 59, 97, 163, 239 };
constexpr float diffuserGains[4] = { 0.62f, -0.62f, 0.62f, -0.62f };
constexpr int tankAllpassLengthsL48k[3] = { 149, 263, 389 };
constexpr int tankAllpassLengthsR48k[3] = { 163, 281, 409 };
constexpr float tankAllpassGains[3] = { 0.5f, -0.5f, 0.5f };
constexpr int tankLengthL48k = 1879;
constexpr int tankLengthR48k = 2273;

constexpr float dcBlockPole32k = 0.99005f;  // a corner near 52 Hz at every rate
constexpr float ownFeed = 0.85f;           // of the branch's own delayed output
constexpr float crossFeed = 0.15f;         // of the other branch's

void prepareBranch (RoomBranch& branch, const int (&allpassLengths48k)[3], int length48k, float sampleRate) noexcept
{
    branch.tankAllpass.prepareScaled (allpassLengths48k, tankAllpassGains, sampleRate, toSamples48k);
    branch.damp = { 0.0f, 0.3f };
    branch.dcBlock = { 0.0f, rateScaledPole (dcBlockPole32k, sampleRate) };
    branch.tankDelay.clear();
    branch.tankLength = toSamples48k (length48k, sampleRate);  // the cubic read clamps it
}
} // namespace

void RoomBranch::process (float x) noexcept
{
    const float y = damp.process (tankAllpass.process (x));
    tankDelay.write (highPassByDifference (dcBlock, y));
}

void RoomReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Loop gain 0.7, 0.4 Hz, 1.2 ms of swing, pre-delay 10 ms.
    controls.target = { 0.7f, 0.4f, sampleRate * 0.0012f, 0.22f, 0.45f, 1.0f, sampleRate * 0.01f };

    preDelay.clear();
    diffuserL.prepareScaled (diffuserLengthsL48k, diffuserGains, sampleRate, toSamples48k);
    diffuserR.prepareScaled (diffuserLengthsR48k, diffuserGains, sampleRate, toSamples48k);
    prepareBranch (tankL, tankAllpassLengthsL48k, tankLengthL48k, sampleRate);
    prepareBranch (tankR, tankAllpassLengthsR48k, tankLengthR48k, sampleRate);

    prepareQuadratureSines (lfo[0], lfo[1], sampleRate, 0.4f);

    controls.prepare (sampleRate, smoothingTimes);
}

void RoomReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto v = controls.next();
    const float g = v.decay, rate = v.pot1, depth = v.pot2, dm = v.damping, w = v.wet, dr = v.dry, pd = v.predelay;

    lfo[0].setFrequency (rate);
    lfo[1].setFrequency (rate);
    const float c = dm * 0.45f + 0.05f;
    tankL.damp.coefficient = c;
    tankR.damp.coefficient = c;

    // Read after the write: a target of pd samples is a delay of pd - 1. The
    // ring's read holds the offset to [0, 32766].
    float pL, pR;
    preDelay.process (inL, inR, pd, pL, pR);

    const float dL = diffuserL.process (pL);
    const float dR = diffuserR.process (pR);

    const float mL = lfo[0].tick() * depth;
    const float mR = lfo[1].tick() * depth;

    // Both rings are read before this sample's writes: offset n is n samples back.
    const float tL = tankL.tankDelay.readCubic (static_cast<float> (tankL.tankLength) + mL);
    const float tR = tankR.tankDelay.readCubic (static_cast<float> (tankR.tankLength) + mR);

    tankL.process ((tR * crossFeed + tL * ownFeed) * g + dL);
    tankR.process ((tR * ownFeed + tL * crossFeed) * g + dR);

    outL = (tL * 0.65f + dL * 0.25f) * w + dr * inL;
    outR = (tR * 0.65f + dR * 0.25f) * w + dr * inR;
}

void RoomReverb::setDecay (float x) noexcept { controls.target.decay = clampUnit (x) * 0.685f + 0.3f; }
void RoomReverb::setPot1 (float x) noexcept { controls.target.pot1 = squaredLfoRateHzLeftToRight (clampUnit (x)); }
void RoomReverb::setPot2 (float x) noexcept { x = clampUnit (x); controls.target.pot2 = x * 3.0f * x * 0.001f * sampleRate; }
void RoomReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void RoomReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
void RoomReverb::setPredelay (float x) noexcept { controls.target.predelay = squaredPredelaySamplesLeftToRight (clampUnit (x), sampleRate); }
void RoomReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }
