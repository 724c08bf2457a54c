/*
 * Implements the six-section plate loop declared alongside. prepare scales every allpass and read
 * length from 32768 Hz (the right diffuser from 48000 Hz), clears the rings and resets the control
 * targets. process then runs one stereo sample: the smoothed controls set the LFO rate and the
 * damping of all six sections, each input is pre-delayed and diffused, and the sections run in
 * order 1 to 6, each reading the ring of the one before. Setters store mapped targets that the
 * controls glide toward.
 */
#include "engine/algorithms/PlateReverb.h"

#include "engine/dsp/ParameterMaps.h"
#include "engine/dsp/QuadratureSines.h"
#include "engine/dsp/RateScaling.h"

namespace
{
// Smoothing time constants in seconds, in the order of ControlValues.
constexpr ControlValues smoothingTimes { 0.020000001f, 0.05f, 0.05f, 0.030000001f, 0.020000001f, 0.020000001f, 0.080000006f };

// All four diffuser allpasses share these gains; only the second is negative.
constexpr float diffusionGains[4] = { 0.6484f, -0.6484f, 0.6484f, 0.6484f };
constexpr int diffusionLeftLengths32k[4] = { 123, 234, 345, 456 };
// Scaled by toSamples48k in prepare, unlike the left diffuser's 32768 Hz lengths.
constexpr int diffusionRightLengths48k[4] = { 181, 347, 509, 673 };

// Per section: the two allpass lengths at 32768 Hz and their gains.
struct SectionAllpasses
{
    int lengths[2];
    float gains[2];
};
// Row i prepares section i + 1; only section 1's second allpass has a negative gain.
constexpr SectionAllpasses sectionAllpasses[6] = {
    { { 567, 1267 }, { 0.5996f, -0.5f } },
    { { 468, 1367 }, { 0.5996f, 0.5f } },
    { { 678, 1127 }, { 0.5996f, 0.5f } },
    { { 863, 1098 }, { 0.5996f, 0.5f } },
    { { 357, 1491 }, { 0.5996f, 0.5f } },
    { { 792, 1010 }, { 0.5996f, 0.5f } },
};

// Rescaled per rate by rateScaledPole; sections built without a low cut still prepare it.
constexpr float lowCutPole32k = 0.98f;
} // namespace

template <int Allpass1Slots, int Allpass2Slots, std::size_t RingSlots, bool WithLowCut>
void PlateSection<Allpass1Slots, Allpass2Slots, RingSlots, WithLowCut>::prepare (const int (&lengths32k)[2],
                                                                                 const float (&gains)[2],
                                                                                 float sampleRate) noexcept
{
    allpasses.prepareScaled (lengths32k, gains, sampleRate, toSamples32k);
    lowCut = { 0.0f, rateScaledPole (lowCutPole32k, sampleRate) };
    // The coefficient starts at 0 and is set from the smoothed damping every sample in process.
    damping = { 0.0f, 0.0f };
    ring.clear();
}

void PlateReverb::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Decay 0.7 through the setter's 0.96997 scale; depth 0.4 ms; pre-delay 10 ms.
    controls.target = { 0.678979f, 0.4f, sampleRate * 0.0004f, 0.15f, 0.45f, 1.0f, sampleRate * 0.01f };

    const auto at32k = [this] (int n) { return toSamples32k (n, sampleRate); };

    predelay.clear();
    diffusionLeft.prepareScaled (diffusionLeftLengths32k, diffusionGains, sampleRate, toSamples32k);
    diffusionRight.prepareScaled (diffusionRightLengths48k, diffusionGains, sampleRate, toSamples48k);

    section1.prepare (sectionAllpasses[0].lengths, sectionAllpasses[0].gains, sampleRate);
    section2.prepare (sectionAllpasses[1].lengths, sectionAllpasses[1].gains, sampleRate);
    section3.prepare (sectionAllpasses[2].lengths, sectionAllpasses[2].gains, sampleRate);
    section4.prepare (sectionAllpasses[3].lengths, sectionAllpasses[3].gains, sampleRate);
    section5.prepare (sectionAllpasses[4].lengths, sectionAllpasses[4].gains, sampleRate);
    section6.prepare (sectionAllpasses[5].lengths, sectionAllpasses[5].gains, sampleRate);

    // The 0.5 Hz holds only until the first process call, which sets both LFOs from the smoothed
    // pot1.
    prepareQuadratureSines (lfoLeft, lfoRight, sampleRate, 0.5f);

    controls.prepare (sampleRate, smoothingTimes);

    // At 48 kHz, 1536 becomes 2250 samples, the constructed readDelay2; the others follow the same
    // way.
    readDelay2 = at32k (1536);
    readDelay3 = at32k (1591);
    readDelay4 = at32k (1436);
    readDelay5 = at32k (1354);
    readDelay6 = at32k (1194);
    readDelay1 = at32k (1346);
}

void PlateReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto v = controls.next();
    const float g = v.decay, r = v.pot1, m = v.pot2, d = v.damping, w = v.wet, y = v.dry, p = v.predelay;

    lfoLeft.setFrequency (r);
    lfoRight.setFrequency (r);
    // Damping 0..1 gives a coefficient of 0..0.5, shared by every section.
    const float c = 0.5f * d;
    section1.damping.coefficient = c;
    section2.damping.coefficient = c;
    section3.damping.coefficient = c;
    section4.damping.coefficient = c;
    section5.damping.coefficient = c;
    section6.damping.coefficient = c;

    // Read after the write: a target of p samples is a delay of p - 1.
    float preL, preR;
    predelay.process (inL, inR, p, preL, preR);

    const float diffL = diffusionLeft.process (preL);
    const float diffR = diffusionRight.process (preR);

    // Section 1 reads section 6's ring before it is written this sample, so
    // its offset is the full delay; every later section finds the newest
    // sample of the ring it reads at offset 1.
    const auto offset = [] (std::int32_t samples) { return static_cast<float> (samples); };
    // Section 1 takes the fed-back loop plus the left diffused input, both scaled by the decay
    // gain.
    section1.process ((section6.ring.readLinear (offset (readDelay1)) + diffL) * g);
    // Sections 2 and 5 scale only the fed-back read by g and take the diffused input at full
    // level; their outputs are the two wet signals.
    const float out2 = section2.process (diffL - g * section1.ring.readLinear (offset (readDelay2)));
    // The cubic read is centred on readDelay3 and moved by tick * m samples; the prepared depth is
    // 19.2 samples at 48 kHz.
    section3.process ((diffL - section2.ring.readCubic (offset (readDelay3) + lfoLeft.tick() * m)) * g);
    // Section 4 switches to the right diffused input but reads section 3's ring, carrying the left
    // side's loop into the right.
    section4.process ((diffR - section3.ring.readLinear (offset (readDelay4))) * g);
    const float out5 = section5.process (diffR - g * section4.ring.readLinear (offset (readDelay5)));
    section6.process ((diffR - section5.ring.readCubic (offset (readDelay6) + lfoRight.tick() * m)) * g);

    outL = out2 * w + y * inL;
    outR = out5 * w + y * inR;
}

// The clamped value is scaled so the loop gain tops out at 0.96997.
void PlateReverb::setDecay (float x) noexcept { controls.target.decay = 0.96997f * clampUnit (x); }
void PlateReverb::setPot1 (float x) noexcept { controls.target.pot1 = squaredLfoRateHz (clampUnit (x)); }
// The swing grows with the square of x: 2 ms of samples at 1, and 0.5 ms at 0.5, which is 24
// samples at 48 kHz.
void PlateReverb::setPot2 (float x) noexcept { x = clampUnit (x); controls.target.pot2 = sampleRate * 0.002f * (x * x); }
void PlateReverb::setWet (float x) noexcept { controls.target.wet = clampUnit (x); }
void PlateReverb::setDry (float x) noexcept { controls.target.dry = clampUnit (x); }
void PlateReverb::setPredelay (float x) noexcept { controls.target.predelay = squaredPredelaySamples (clampUnit (x), sampleRate); }
void PlateReverb::setDamping (float x) noexcept { controls.target.damping = clampUnit (x); }
