#include "engine/algorithms/BloomReverb.h"

#include "engine/dsp/Lfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #define MAROVEL_BLOOM_SSE2 1
 #include <emmintrin.h>
#else
 #define MAROVEL_BLOOM_SSE2 0
#endif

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

// A phase advanced by its step, less 2 pi once when it reaches 2 pi. (Where
// SSE2 is there, process runs this and sineOfAngle four lanes at a time.)
[[maybe_unused]] float advancePhase (float phase, float step) noexcept
{
    phase += step;
    return phase >= twoPi ? phase - twoPi : phase;
}

// The sine of an angle first brought into [0, 2 pi), which fastSine expects.
[[maybe_unused]] float sineOfAngle (float x) noexcept
{
    x = x < 0.0f ? x + twoPi : x;
    x = x >= twoPi ? x - twoPi : x;
    return fastSine (x);
}

#if MAROVEL_BLOOM_SSE2
// Four lanes of the scalar helpers above, operation for operation, so each
// lane gives exactly the scalar result: the twelve phases and twenty sines
// per sample run four at a time.
__m128 select4 (__m128 mask, __m128 whenSet, __m128 otherwise) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, whenSet), _mm_andnot_ps (mask, otherwise));
}

// fastSine: the phase folded into [-pi/2, pi/2], then the same polynomial.
__m128 fastSine4 (__m128 phase) noexcept
{
    const __m128 centred = _mm_sub_ps (phase, _mm_set1_ps (3.1415927f));
    const __m128 upper = _mm_sub_ps (_mm_set1_ps (3.1415927f), centred);
    const __m128 lower = _mm_sub_ps (_mm_set1_ps (-3.1415927f), centred);
    __m128 v = select4 (_mm_cmplt_ps (centred, _mm_set1_ps (-1.5707964f)), lower, centred);
    v = select4 (_mm_cmpgt_ps (centred, _mm_set1_ps (1.5707964f)), upper, v);
    const __m128 s = _mm_mul_ps (v, v);
    __m128 poly = _mm_sub_ps (_mm_set1_ps (0.00830629f), _mm_mul_ps (s, _mm_set1_ps (0.00018363f)));
    poly = _mm_sub_ps (_mm_mul_ps (poly, s), _mm_set1_ps (0.16664824f));
    poly = _mm_add_ps (_mm_mul_ps (poly, s), _mm_set1_ps (0.9999966f));
    return _mm_xor_ps (_mm_mul_ps (poly, v), _mm_set1_ps (-0.0f));  // -(poly v)
}

// advancePhase on four stored phases; returns the new phases.
__m128 advancePhase4 (float* phase, const float* step) noexcept
{
    const __m128 twoPiLanes = _mm_set1_ps (twoPi);
    __m128 p = _mm_add_ps (_mm_loadu_ps (phase), _mm_loadu_ps (step));
    p = select4 (_mm_cmpge_ps (p, twoPiLanes), _mm_sub_ps (p, twoPiLanes), p);
    _mm_storeu_ps (phase, p);
    return p;
}

// sineOfAngle: the angle brought into [0, 2 pi), then its sine.
__m128 sineOfAngle4 (__m128 x) noexcept
{
    const __m128 twoPiLanes = _mm_set1_ps (twoPi);
    x = select4 (_mm_cmplt_ps (x, _mm_setzero_ps()), _mm_add_ps (x, twoPiLanes), x);
    x = select4 (_mm_cmpge_ps (x, twoPiLanes), _mm_sub_ps (x, twoPiLanes), x);
    return fastSine4 (x);
}
#endif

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

    // The pair rotations' angles and the lines' modulated lengths depend on
    // nothing but their phases; worked out first, their long chains of sines
    // overlap the reads below.
    constexpr int pairCount = lineCount / 2;
    float cosine[pairCount], sine[pairCount], lineDelay[lineCount];
#if MAROVEL_BLOOM_SSE2
    static_assert (pairCount == 4 && lineCount == 8, "the lanes below take the pairs and lines four at a time");
    const __m128 theta = _mm_mul_ps (fastSine4 (advancePhase4 (rotationPhase, rotationIncrement)), _mm_set1_ps (rotationDepth));
    _mm_storeu_ps (cosine, sineOfAngle4 (_mm_add_ps (theta, _mm_set1_ps (1.5707964f))));
    _mm_storeu_ps (sine, sineOfAngle4 (theta));
    for (int j = 0; j < lineCount; j += 4)
    {
        const __m128 lineSine = fastSine4 (advancePhase4 (linePhase + j, lineIncrement + j));
        _mm_storeu_ps (lineDelay + j, _mm_add_ps (_mm_loadu_ps (lineBaseDelay + j), _mm_mul_ps (lineSine, _mm_set1_ps (modDepth))));
    }
#else
    for (int k = 0; k < pairCount; ++k)
        rotationPhase[k] = advancePhase (rotationPhase[k], rotationIncrement[k]);
    for (int k = 0; k < pairCount; ++k)
    {
        const float theta = fastSine (rotationPhase[k]) * rotationDepth;
        cosine[k] = sineOfAngle (theta + 1.5707964f);
        sine[k] = sineOfAngle (theta);
    }
    for (int j = 0; j < lineCount; ++j)
        linePhase[j] = advancePhase (linePhase[j], lineIncrement[j]);
    for (int j = 0; j < lineCount; ++j)
        lineDelay[j] = lineBaseDelay[j] + fastSine (linePhase[j]) * modDepth;
#endif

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
