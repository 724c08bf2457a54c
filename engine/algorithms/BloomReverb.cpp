#include "engine/algorithms/BloomReverb.h"

#include "engine/dsp/Lfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Smoothing time constants in seconds, in the order of ControlValues.
constexpr ControlValues smoothingTimes { 0.040000003f, 0.080000006f, 0.080000006f, 0.05f,
                                         0.020000001f, 0.020000001f, 0.030000001f };
constexpr float feedbackSmoothingTime = 0.05f;
constexpr float lowEndSmoothingTime = 0.05f;

constexpr float twoPi = 6.2831855f;
constexpr float maxPredelaySamples = 74488.0f;

// Per line: length in ms (times 0.001 x rate), length in seconds for its gain,
// the signs with which the two inputs enter it, its modulation's start phase
// and its step in radians per second.
constexpr float lineLengthMs[8] { 37.1f, 41.7f, 43.9f, 47.3f, 53.1f, 59.3f, 61.7f, 67.9f };
constexpr float lineLengthSeconds[8] { 0.0371f, 0.0417f, 0.0439f, 0.0473f, 0.0531f, 0.0593f, 0.061700005f, 0.0679f };
constexpr float leftInputSign[8] { 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f, -1.0f };
constexpr float rightInputSign[8] { 1.0f, 1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f };
constexpr float lineStartPhase[8] { 0.0f, 0.79f, 1.57f, 2.36f, 3.14f, 3.93f, 4.71f, 5.5f };
constexpr float lineRadiansPerSecond[8] { 0.5717699f, 0.7979646f, 0.9990265f, 1.2126548f,
                                          1.388584f, 1.5770795f, 1.7781415f, 1.9540706f };
// The pair rotations start at the odd eighths of a cycle and turn at the
// first four line rates.
constexpr float rotationStartPhase[4] { 0.79f, 2.36f, 3.93f, 5.5f };

constexpr float diffuserFactorsLeft[4] { 17.0f, 29.0f, 37.0f, 43.0f };
constexpr float diffuserFactorsRight[4] { 19.0f, 31.0f, 41.0f, 47.0f };

// Below this a one-pole state is set to 0 so it never decays into denormals.
constexpr float flushLevel = 1e-25f;

// A control value held to 0..1: 0 below 0, else the smaller of 1 and x, so a
// NaN comes out as 1 rather than reaching the network.
float clampControl (float x) noexcept
{
    return x < 0.0f ? 0.0f : std::min (1.0f, x);
}

float clampTo (float x, float low, float high) noexcept
{
    return x < low ? low : (x > high ? high : x);
}

// Both sides of each wrap are computed, so the choice is a plain select that
// runs side by side across lines.
float advancePhase (float phase, float step) noexcept
{
    phase += step;
    const float wrapped = phase - twoPi;
    return phase >= twoPi ? wrapped : phase;
}

// fastSine expects a phase in [0, 2 pi).
float sineOfAngle (float x) noexcept
{
    const float raised = x + twoPi;
    x = x < 0.0f ? raised : x;
    const float lowered = x - twoPi;
    x = x >= twoPi ? lowered : x;
    return fastSine (x);
}

float processFlushed (OnePole& filter, float x) noexcept
{
    const float v = filter.process (x);
    const bool tiny = v > -flushLevel && v < flushLevel;
    filter.state = tiny ? 0.0f : v;
    return filter.state;
}
} // namespace

void BloomReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    inverseSampleRate = 1.0f / newSampleRate;

    predelayLeft.clear();
    predelayRight.clear();
    onsetLeft.clear();
    onsetRight.clear();
    for (auto& d : diffusersLeft)
        d.ring.clear();
    for (auto& d : diffusersRight)
        d.ring.clear();
    for (auto& line : lines)
        line.clear();
    for (auto& filter : lineDamping)
        filter = {};
    const float lowEndPole = std::exp (-1570.7964f * inverseSampleRate);  // 250 Hz
    lowEndLeft = { 0.0f, lowEndPole };
    lowEndRight = { 0.0f, lowEndPole };

    for (int j = 0; j < lineCount; ++j)
    {
        linePhase[j] = lineStartPhase[j];
        lineIncrement[j] = inverseSampleRate * lineRadiansPerSecond[j];
    }
    for (int k = 0; k < lineCount / 2; ++k)
    {
        rotationPhase[k] = rotationStartPhase[k];
        rotationIncrement[k] = inverseSampleRate * lineRadiansPerSecond[k];
    }

    controls.target = { 0.7f, 0.05f, 0.65f, 0.65f, 0.4f, 1.0f, 0.0f };
    setPredelay (0.1f);
    feedbackTarget = 0.45f;
    lowEndTarget = 0.8f;
    controls.prepare (sampleRate, smoothingTimes);
    feedbackSmoother.prepare (sampleRate, feedbackSmoothingTime, feedbackTarget);
    lowEndSmoother.prepare (sampleRate, lowEndSmoothingTime, lowEndTarget);

    for (int j = 0; j < lineCount; ++j)
        lineBaseDelay[j] = lineLengthMs[j] * 0.001f * sampleRate;

    diffuserSize = std::numeric_limits<float>::quiet_NaN();
    updateCounter = 0;
    // A NaN never compares equal, so the first update always computes.
    for (auto& v : coefficientInputs)
        v = std::numeric_limits<float>::quiet_NaN();
    updateCoefficients();
}

void BloomReverb::updateCoefficients() noexcept
{
    const float a = controls.decay.value;
    const float s = controls.pot1.value;
    const float m = controls.pot2.value;
    const float d = controls.damping.value;
    const float b = feedbackSmoother.value;
    const float e = lowEndSmoother.value;
    // Every step below gives the same result for -0 as for +0.
    const float inputs[6] { a, s, m, d, b, e };
    bool unchanged = true;
    for (int i = 0; i < 6; ++i)
    {
        unchanged = unchanged && inputs[i] == coefficientInputs[i];
        coefficientInputs[i] = inputs[i];
    }
    if (unchanged)
        return;

    const float t = clampTo (2.2f * std::exp (2.86f * std::pow (a, 4.8f)) * std::exp (2.55f * std::pow (b, 4.0f) + 0.5f * b),
                             0.4f, 120.0f);
    const float t60 = clampTo (std::exp ((s - 0.5f) * 0.974f) * t, 0.35f, 120.0f);
    const float k = -6.9077554f / t60;  // ln(0.001) per second: each line loses 60 dB in t60
    for (int j = 0; j < lineCount; ++j)
        lineGain[j] = clampTo (std::exp (k * lineLengthSeconds[j]), 0.0f, 0.99975f);

    float fc = 500.0f * std::pow (36.0f, d);
    if (fc < 20.0f)
        fc = 20.0f;
    else if (fc > 0.45f * sampleRate)
        fc = 0.45f * sampleRate;
    const float dampingPole = std::exp (-6.2831855f * fc * inverseSampleRate);
    for (auto& filter : lineDamping)
        filter.coefficient = dampingPole;

    modDepth = std::pow (m, 1.5f) * 0.9f * 0.001f * sampleRate;
    rotationDepth = std::pow (m, 1.2f) * 0.48f;
    lowEndGain = std::pow (10.0f, (e * 15.0f - 5.0f) / 20.0f);
}

void BloomReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto c = controls.next();
    const float s = c.pot1, w = c.wet, y = c.dry, p = c.predelay;
    feedbackSmoother.next (feedbackTarget);
    lowEndSmoother.next (lowEndTarget);

    if (updateCounter == 0)
        updateCoefficients();
    updateCounter = (updateCounter + 1) & 31;

    // Every ring is read before it is written, so each offset is a delay.
    // No read depends on this sample's signal, so all twenty come first and
    // their interpolation runs side by side.
    const float q = p < 1.0f ? 1.0f : p;
    const float o = (s * 350.0f + 130.0f) * 0.001f * sampleRate;
    const float g = s * 0.1f + 0.56f;
    if (! (s == diffuserSize))
    {
        const float z = s * 330.0f + 80.0f;
        diffuserUnit[0] = z / 126.0f * 0.001f * sampleRate;
        diffuserUnit[1] = z / 138.0f * 0.001f * sampleRate;
        diffuserSize = s;
    }
    const float uL = diffuserUnit[0], uR = diffuserUnit[1];

    // The pair rotations' angles depend on nothing but their phases; worked
    // out first, their long chains of sines overlap the reads below.
    constexpr int pairCount = lineCount / 2;
    float cosine[pairCount], sine[pairCount];
    for (int k = 0; k < pairCount; ++k)
        rotationPhase[k] = advancePhase (rotationPhase[k], rotationIncrement[k]);
    for (int k = 0; k < pairCount; ++k)
    {
        const float theta = fastSine (rotationPhase[k]) * rotationDepth;
        cosine[k] = sineOfAngle (theta + 1.5707964f);
        sine[k] = sineOfAngle (theta);
    }

    float lineDelay[lineCount];
    for (int j = 0; j < lineCount; ++j)
        linePhase[j] = advancePhase (linePhase[j], lineIncrement[j]);
    for (int j = 0; j < lineCount; ++j)
        lineDelay[j] = lineBaseDelay[j] + fastSine (linePhase[j]) * modDepth;

    enum Read { preReadL, preReadR, onsetReadL, onsetReadR, diffuserReadL, diffuserReadR = diffuserReadL + 4,
                lineRead = diffuserReadR + 4, readCount = lineRead + lineCount };
    float f[readCount], ym1[readCount], y0[readCount], y1[readCount], y2[readCount], value[readCount];
    const auto gather = [&] (const auto& ring, float delay, int k) {
        std::int32_t i;
        ring.locate (delay, ring.writePos, i, f[k]);
        ring.neighbours (i, ym1[k], y0[k], y1[k], y2[k]);
    };
    gather (predelayLeft, q, preReadL);
    gather (predelayRight, q + 0.37f, preReadR);
    gather (onsetLeft, o, onsetReadL);
    gather (onsetRight, o + 0.71f, onsetReadR);
    for (int i = 0; i < 4; ++i)
    {
        gather (diffusersLeft[i].ring, uL * diffuserFactorsLeft[i], diffuserReadL + i);
        gather (diffusersRight[i].ring, uR * diffuserFactorsRight[i], diffuserReadR + i);
    }
    for (int j = 0; j < lineCount; ++j)
        gather (lines[j], lineDelay[j], lineRead + j);
    for (int k = 0; k < readCount; ++k)
        value[k] = catmullRom (ym1[k], y0[k], y1[k], y2[k], f[k]);

    const float preL = value[preReadL], preR = value[preReadR];
    predelayLeft.write (inL);
    predelayRight.write (inR);
    onsetLeft.write (preL);
    onsetRight.write (preR);

    float xL = value[onsetReadL], xR = value[onsetReadR];
    for (int i = 0; i < 4; ++i)
    {
        xL = diffusersLeft[i].feed (xL, value[diffuserReadL + i], g);
        xR = diffusersRight[i].feed (xR, value[diffuserReadR + i], g);
    }

    const float* r = value + lineRead;
    float sum = r[0];
    for (int j = 1; j < lineCount; ++j)
        sum = sum + r[j];

    const float tapL = r[0] + r[1] + r[2] - r[3] + r[4] - r[5] - r[6] - r[7];
    const float tapR = r[0] - r[1] + r[2] + r[3] - r[4] - r[5] + r[6] - r[7];

    float h[lineCount];
    for (int j = 0; j < lineCount; ++j)
        h[j] = r[j] - 0.25f * sum;

    for (int k = 0; k < pairCount; ++k)
    {
        const float h0 = h[2 * k], h1 = h[2 * k + 1];
        h[2 * k] = h0 * cosine[k] - h1 * sine[k];
        h[2 * k + 1] = h0 * sine[k] + h1 * cosine[k];
    }

    float feed[lineCount];
    for (int j = 0; j < lineCount; ++j)
        feed[j] = processFlushed (lineDamping[j], h[j]) * lineGain[j] + (xR * rightInputSign[j] + xL * leftInputSign[j]) * 0.19f;
    for (int j = 0; j < lineCount; ++j)
        lines[j].write (feed[j]);

    const float wL = 0.28f * xL + 0.72f * (0.35355338f * tapL);
    const float wR = 0.28f * xR + 0.72f * (0.35355338f * tapR);
    const float lowL = processFlushed (lowEndLeft, wL);
    const float lowR = processFlushed (lowEndRight, wR);
    outL = (lowEndGain * lowL + (wL - lowL)) * w + y * inL;
    outR = (lowEndGain * lowR + (wR - lowR)) * w + y * inR;
}

void BloomReverb::setDecay (float x) noexcept { controls.target.decay = clampControl (x); }
void BloomReverb::setPot1 (float x) noexcept { controls.target.pot1 = clampControl (x); }
void BloomReverb::setPot2 (float x) noexcept { controls.target.pot2 = clampControl (x); }
void BloomReverb::setWet (float x) noexcept { controls.target.wet = clampControl (x); }
void BloomReverb::setDry (float x) noexcept { controls.target.dry = clampControl (x); }
void BloomReverb::setDamping (float x) noexcept { controls.target.damping = clampControl (x); }
void BloomReverb::setExtFeedback (float x) noexcept { feedbackTarget = clampControl (x); }
void BloomReverb::setExtLowEnd (float x) noexcept { lowEndTarget = clampControl (x); }

void BloomReverb::setPredelay (float x) noexcept
{
    // x^2.9 x 1550 ms, held to the pre-delay rings.
    const float samples = std::pow (clampControl (x), 2.9f) * 1550.0f * 0.001f * sampleRate;
    controls.target.predelay = clampTo (samples, 1.0f, maxPredelaySamples);
}
