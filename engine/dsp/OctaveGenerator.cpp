#include "engine/dsp/OctaveGenerator.h"

#include <cmath>
#include <complex>

namespace
{
inline ComplexFloat toComplexFloat (std::complex<double> z)
{
    return { static_cast<float> (z.real()), static_cast<float> (z.imag()) };
}

// Band centre n of the bank, in Hz.
inline float bandCentre (int n)
{
    return std::pow (2.0f, 0.027f * static_cast<float> (n)) * 480.0f - 420.0f;
}

template <int Size>
inline void pushNewest (float (&ring)[Size], std::int32_t& pos, float x) noexcept
{
    pos = (pos - 1) & (Size - 1);
    ring[pos] = x;
}

template <int Size>
inline float age (const float (&ring)[Size], std::int32_t pos, int a) noexcept
{
    return ring[(pos + a) & (Size - 1)];
}

constexpr float decimatorTaps[11] = { 0.1427001f, 0.1362059f, 0.11829178f, 0.09309985f, 0.06591039f,
                                      0.041464392f, 0.022727035f, 0.010496533f, 0.003835091f,
                                      0.00096139015f, 6.6177476e-05f };

constexpr float interpolatorTapsA[13] = { 0.9507772f, 0.048831902f, -0.047369957f, 0.045128822f,
                                          -0.042204496f, 0.03881187f, -0.03538415f, 0.03258338f,
                                          -0.031442225f, 0.03352205f, -0.036134597f, -0.040326726f,
                                          -0.0028536199f };

constexpr float interpolatorTapsB[13] = { 0.0f, 0.63367283f, -0.20331226f, 0.11292208f, -0.07155909f,
                                          0.04707994f, -0.030860282f, 0.019513845f, -0.01108582f,
                                          0.003198796f, 0.011026026f, -0.05612874f, -0.01596186f };

// 1:3 polyphase taps over half-rate ages 5 to 15, one row per output phase.
constexpr float thirdPhaseTaps[3][11] = {
    { 0.0003644061f, 0.000582126f, -0.043244023f, -0.10310037f, 0.1360423f, 0.5503467f,
      0.44070914f, 0.009420001f, -0.09801301f, -0.019627176f, 0.0017624248f },
    { 0.0011121142f, -0.005449383f, -0.07276548f, -0.07096958f, 0.2904592f, 0.59054166f,
      0.2904592f, -0.07096958f, -0.07276548f, -0.005449383f, 0.0011121142f },
    { 0.0017624248f, -0.019627176f, -0.09801301f, 0.009420001f, 0.44070914f, 0.5503467f,
      0.1360423f, -0.10310037f, -0.043244023f, 0.000582126f, 0.0003644061f },
};

inline float thirdPhase (const Interpolator6& in, int phase) noexcept
{
    float sum = 0.0f;
    for (int a = 5; a <= 15; ++a)
        sum += thirdPhaseTaps[phase][a - 5] * age (in.halfRing, in.halfPos, a);
    return sum;
}
} // namespace

//==============================================================================
void ResonatorBand::tick (float x) noexcept
{
    const ComplexFloat previous = y;

    ComplexFloat out { b0 * x + state1.re, state1.im };
    state1 = { b1.re * x + state2.re - (a1.re * out.re - a1.im * out.im),
               b1.im * x + state2.im - (a1.re * out.im + a1.im * out.re) };
    state2 = { b2.re * x - (a2.re * out.re - a2.im * out.im),
               b2.im * x - (a2.re * out.im + a2.im * out.re) };

    if (out.re < 0.0f && std::signbit (out.im) != std::signbit (previous.im))
        sign = -sign;

    y = out;
}

void ResonatorBank::prepare (float rate)
{
    constexpr double pi = 3.141592653589793;

    for (int k = 0; k < numBands; ++k)
    {
        const float centre = bandCentre (k);
        const float lo = centre - bandCentre (k - 1);
        const float hi = bandCentre (k + 1) - centre;
        const float bw = 2.0f * lo * hi / (lo + hi);

        const double wb = double (bw) * pi / double (rate);
        const double c = std::cos (wb);
        const double s = std::sin (wb);
        const double alpha = s * std::sqrt (2.0) * 0.5;
        const double a0 = 1.0 + alpha;
        const double g = (1.0 - c) / (2.0 * a0);
        const double w0 = 2.0 * pi * double (centre) / double (rate);
        const auto e1 = std::exp (std::complex<double> (0.0, w0));
        const auto e2 = std::exp (std::complex<double> (0.0, 2.0 * w0));

        auto& band = bands[k];
        band.b0 = static_cast<float> (g);
        band.b1 = toComplexFloat (2.0 * g * e1);
        band.b2 = toComplexFloat (g * e2);
        band.a1 = toComplexFloat ((-2.0 * c / a0) * e1);
        band.a2 = toComplexFloat (((1.0 - alpha) / a0) * e2);
        band.state1 = {};
        band.state2 = {};
        band.y = {};
        band.up = 0.0f;
        band.down = 0.0f;
        band.sign = 1.0f;
    }

    upSum = 0.0f;
    downSum = 0.0f;
}

void ResonatorBank::process (float x, int mode) noexcept
{
    upSum = 0.0f;
    downSum = 0.0f;

    const bool wantUp = mode != 0;
    const bool wantDown = mode != 1;

    for (auto& band : bands)
    {
        band.tick (x);
        const float yr = band.y.re;
        const float yi = band.y.im;

        if (wantUp)
        {
            band.up = (yr * yr - yi * yi) * fastInvSqrt (yr * yr + yi * yi + 1e-12f);
            upSum += band.up;
        }

        if (wantDown)
        {
            const float h = 0.5f * yr * fastInvSqrt (yi * yi + yr * yr + 1e-12f);
            const float ch = fastSqrt (0.5f + h);
            const float sh = std::copysign (fastSqrt (0.5f - h), yi);
            band.down = (ch * yr + sh * yi) * band.sign;
            downSum += band.down;
        }
    }
}

//==============================================================================
float Decimator6::fir3() const noexcept
{
    float sum = decimatorTaps[0] * age (ring, ringPos, 21);
    for (int d = 1; d <= 10; ++d)
        sum += decimatorTaps[d] * (age (ring, ringPos, 21 - d) + age (ring, ringPos, 21 + d));
    return sum;
}

float Decimator6::process (const float block[6]) noexcept
{
    for (int i = 0; i < 3; ++i)
        pushNewest (ring, ringPos, block[i]);
    pushNewest (halfRing, halfPos, fir3());

    for (int i = 3; i < 6; ++i)
        pushNewest (ring, ringPos, block[i]);
    pushNewest (halfRing, halfPos, fir3());

    const auto h = [this] (int a) { return age (halfRing, halfPos, a); };
    return 0.5f * h (8)
         + 0.30421665f * (h (7) + h (9))
         - 0.06984829f * (h (5) + h (11))
         + 0.01858487f * (h (3) + h (13))
         - 0.00299995f * (h (1) + h (15));
}

//==============================================================================
float Interpolator6::phase0() const noexcept { return thirdPhase (*this, 0); }
float Interpolator6::phase1() const noexcept { return thirdPhase (*this, 1); }
float Interpolator6::phase2() const noexcept { return thirdPhase (*this, 2); }

void Interpolator6::process (float x, float out[6]) noexcept
{
    pushNewest (ring, ringPos, x);

    float pA = interpolatorTapsA[0] * age (ring, ringPos, 19);
    for (int d = 1; d <= 12; ++d)
        pA += interpolatorTapsA[d] * (age (ring, ringPos, 19 - d) + age (ring, ringPos, 19 + d));
    pushNewest (halfRing, halfPos, pA);
    out[0] = phase0();
    out[1] = phase1();
    out[2] = phase2();

    float pB = 0.0f;
    for (int d = 1; d <= 12; ++d)
        pB += interpolatorTapsB[d] * (age (ring, ringPos, 19 - d) + age (ring, ringPos, 18 + d));
    pushNewest (halfRing, halfPos, pB);
    out[3] = phase0();
    out[4] = phase1();
    out[5] = phase2();
}

//==============================================================================
void OctaveGenerator::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    bank.prepare (newSampleRate / 6.0f);
    midDecimator.clear();
    feedbackDecimator.clear();
    interpolator.clear();
    smoothState = 0.0f;
    for (int i = 0; i < blockSize; ++i)
    {
        midBlock[i] = inLeftBlock[i] = inRightBlock[i] = 0.0f;
        feedbackBlock[i] = outLeftBlock[i] = outRightBlock[i] = 0.0f;
    }
    blockPos = 0;

    const float exponent = -6.2831855f * 5000.0f / newSampleRate;
    smoothCoefficient = std::exp (exponent);

    enabled = false;
    mode = 1;
    level = 1.0f;
    dry = 0.5f;
    feedback = 0.0f;
}

void OctaveGenerator::resetFeedback() noexcept
{
    feedbackDecimator.clear();
    for (auto& s : feedbackBlock)
        s = 0.0f;
}

void OctaveGenerator::process (float inL, float inR, float feedbackIn, float& outL, float& outR) noexcept
{
    if (! enabled)
    {
        outL = inL;
        outR = inR;
        return;
    }

    midBlock[blockPos] = (inL + inR) * 0.5f;
    inLeftBlock[blockPos] = inL;
    inRightBlock[blockPos] = inR;
    feedbackBlock[blockPos] = feedbackIn;

    if (blockPos == blockSize - 1)
    {
        const float mid = midDecimator.process (midBlock);
        float fb = feedbackDecimator.process (feedbackBlock) * feedback;
        fb = fb < -1.0f ? -1.0f : (fb > 1.0f ? 1.0f : fb);

        bank.process (fb + mid, mode);

        const float octave = mode == 0 ? 2.0f * bank.downSum
                           : mode == 1 ? 2.0f * bank.upSum
                                       : bank.upSum + bank.downSum;

        float o[blockSize];
        interpolator.process (octave, o);

        for (int i = 0; i < blockSize; ++i)
        {
            smoothState = (1.0f - smoothCoefficient) * o[i] + smoothCoefficient * smoothState;
            const float w = level * smoothState;
            outLeftBlock[i] = dry * inLeftBlock[i] + w;
            outRightBlock[i] = dry * inRightBlock[i] + w;
        }
    }

    if (++blockPos == blockSize)
        blockPos = 0;

    outL = outLeftBlock[blockPos];
    outR = outRightBlock[blockPos];
}
