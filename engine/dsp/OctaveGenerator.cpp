/*
 * Adds an octave-shifted copy of the stereo mid signal to each channel, working in blocks of six
 * samples. When a block is full, the mid signal and a feedback input are each decimated by six. A
 * bank of complex resonators at a sixth of the rate then gives per-band octave-up (phase doubled)
 * and octave-down (phase halved) signals. Their sum is interpolated back up by six, smoothed and
 * added to the scaled dry input. Outputs are read from the last finished block, so the dry path
 * lags by five samples.
 */
#include "engine/dsp/OctaveGenerator.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>

namespace
{
// Band centre n of the bank, in Hz.
inline float bandCentre (int n)
{
    // n = 0 gives 60 Hz and n = 100 about 2699 Hz, so the spacing widens with n; prepare also asks
    // for n = -1, about 51.1 Hz.
    return std::pow (2.0f, 0.027f * static_cast<float> (n)) * 480.0f - 420.0f;
}

// Moves the position down and writes there, so the newest sample sits at pos; Size must be a power
// of two for the mask.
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

// Each pair in table A straddles age 19, while each pair in table B straddles age 18.5, half a
// step earlier.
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
namespace
{
constexpr std::uint32_t signBit = 0x80000000u;

inline std::uint32_t bitsOf (float v) noexcept
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

inline float floatOf (std::uint32_t b) noexcept
{
    float v;
    std::memcpy (&v, &b, sizeof v);
    return v;
}

// fastSqrt without a branch: v * (1 / sqrt v) where v > 0, else exactly 0.
inline float maskedSqrt (float v) noexcept
{
    // Zero, negative or NaN v gives an all-zero mask and so +0.0, whatever fastInvSqrt returns.
    const std::uint32_t positive = v > 0.0f ? ~0u : 0u;
    return floatOf (bitsOf (v * fastInvSqrt (v)) & positive);
}
} // namespace

// Advances each band's biquad, which has real input and complex coefficients, in transposed direct
// form II; each product is a complex multiply written out as real and imaginary parts.
void ResonatorBank::tick (float x) noexcept
{
    for (int k = 0; k < numBands; ++k)
    {
        const float previousIm = yIm[k];
        const float outRe = b0[k] * x + state1Re[k];
        const float outIm = state1Im[k];
        state1Re[k] = b1Re[k] * x + state2Re[k] - (a1Re[k] * outRe - a1Im[k] * outIm);
        state1Im[k] = b1Im[k] * x + state2Im[k] - (a1Re[k] * outIm + a1Im[k] * outRe);
        state2Re[k] = b2Re[k] * x - (a2Re[k] * outRe - a2Im[k] * outIm);
        state2Im[k] = b2Im[k] * x - (a2Re[k] * outIm + a2Im[k] * outRe);

        // The angle wrapped when the phasor crosses the negative real axis:
        // real part below 0 and the imaginary part's sign bit changed.
        const std::uint32_t crossed = (bitsOf (outIm) ^ bitsOf (previousIm)) & signBit;
        const std::uint32_t negativeRe = outRe < 0.0f ? signBit : 0u;
        // sign flips between +1 and -1 at each wrap, counting wraps modulo two for computeDown.
        sign[k] = floatOf (bitsOf (sign[k]) ^ (crossed & negativeRe));

        yRe[k] = outRe;
        yIm[k] = outIm;
    }
}

// (yr² - yi²) / |y| is |y| cos 2θ: the band with its phase doubled and its magnitude kept. The
// 1e-12 keeps silent bands finite.
void ResonatorBank::computeUp() noexcept
{
    for (int k = 0; k < numBands; ++k)
    {
        const float yr = yRe[k], yi = yIm[k];
        up[k] = (yr * yr - yi * yi) * fastInvSqrt (yr * yr + yi * yi + 1e-12f);
    }
}

// h is cos θ / 2, so ch = cos (θ/2) and sh = sin (θ/2) for θ in (-π, π], and ch yr + sh yi equals
// |y| cos (θ/2). That half angle jumps by π when θ wraps, and sign cancels the jump. maskedSqrt
// turns a slightly negative 0.5 ± h into 0.
void ResonatorBank::computeDown() noexcept
{
    for (int k = 0; k < numBands; ++k)
    {
        const float yr = yRe[k], yi = yIm[k];
        const float h = 0.5f * yr * fastInvSqrt (yi * yi + yr * yr + 1e-12f);
        const float ch = maskedSqrt (0.5f + h);
        // copysign (sqrt (0.5 - h), yi) as bits
        const float sh = floatOf ((bitsOf (maskedSqrt (0.5f - h)) & ~signBit) | (bitsOf (yi) & signBit));
        down[k] = (ch * yr + sh * yi) * sign[k];
    }
}

// Each band is a Q = 1/√2 low-pass biquad with its corner at bw / 2. It is moved to the centre by
// multiplying the coefficient of z^-k by e^(i k w0), which shifts the whole response up by w0. bw
// is the harmonic mean of the gaps to the neighbouring centres: for band 0, gaps of about 8.9 and
// 9.07 Hz give bw ≈ 8.98 Hz.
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

        const auto store = [k] (float (&re)[numBands], float (&im)[numBands], std::complex<double> z)
        {
            re[k] = static_cast<float> (z.real());
            im[k] = static_cast<float> (z.imag());
        };
        b0[k] = static_cast<float> (g);
        store (b1Re, b1Im, 2.0 * g * e1);
        store (b2Re, b2Im, g * e2);
        store (a1Re, a1Im, (-2.0 * c / a0) * e1);
        store (a2Re, a2Im, ((1.0 - alpha) / a0) * e2);
        state1Re[k] = state1Im[k] = state2Re[k] = state2Im[k] = 0.0f;
        yRe[k] = yIm[k] = 0.0f;
        up[k] = down[k] = 0.0f;
        sign[k] = 1.0f;
    }

    upSum = 0.0f;
    downSum = 0.0f;
}

// Mode 0 computes only the down sum, mode 1 only the up sum, and any other mode both; a skipped
// sum stays 0.
void ResonatorBank::process (float x, int mode) noexcept
{
    tick (x);

    // Sums in band order, so the result does not depend on the vector width.
    upSum = 0.0f;
    if (mode != 0)
    {
        computeUp();
        for (int k = 0; k < numBands; ++k)
            upSum += up[k];
    }

    downSum = 0.0f;
    if (mode != 1)
    {
        computeDown();
        for (int k = 0; k < numBands; ++k)
            downSum += down[k];
    }
}

//==============================================================================
float Decimator6::fir3() const noexcept
{
    // A 21-tap symmetric filter over ages 11 to 31, centred on age 21.
    float sum = decimatorTaps[0] * age (ring, ringPos, 21);
    for (int d = 1; d <= 10; ++d)
        sum += decimatorTaps[d] * (age (ring, ringPos, 21 - d) + age (ring, ringPos, 21 + d));
    return sum;
}

// Filters after every third input, so halfRing gets two samples per block. A half-band filter over
// halfRing ages 1 to 15 follows, centred on age 8 with zero weight at the other even ages, giving
// one output per six inputs.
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

// Each low-rate input yields two halfRing samples, one from table A and one from table B. After
// each push the three polyphase rows give three outputs, six in all; interpolatorTapsB[0] is never
// read.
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

    // At 48000 Hz the smoothing coefficient is exp (-0.6545), about 0.52.
    const float exponent = -6.2831855f * 5000.0f / newSampleRate;
    smoothCoefficient = std::exp (exponent);

    // The effect stays bypassed until the owner sets enabled; mode 1 makes octave up the default.
    enabled = false;
    mode = 1;
    level = 1.0f;
    dry = 0.5f;
    feedback = 0.0f;
}

// Clears only the feedback path; the mid decimator, bank and interpolator keep their state.
void OctaveGenerator::resetFeedback() noexcept
{
    feedbackDecimator.clear();
    for (auto& s : feedbackBlock)
        s = 0.0f;
}

void OctaveGenerator::process (float inL, float inR, float feedbackIn, float& outL, float& outR) noexcept
{
    // While disabled, blockPos and the block buffers stay as they are, so re-enabling resumes the
    // block where it stopped.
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
        // A decimated feedback of 0.8 with feedback = 2 gives 1.6, which is clamped to 1.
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

    // blockPos advances before the read, so the call that completes a block already returns that
    // block's first output.
    if (++blockPos == blockSize)
        blockPos = 0;

    outL = outLeftBlock[blockPos];
    outR = outRightBlock[blockPos];
}
