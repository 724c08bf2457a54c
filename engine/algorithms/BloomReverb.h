#pragma once

#include "engine/dsp/OnePole.h"
#include "engine/dsp/SmoothedControls.h"

#include <cstdint>
#include <type_traits>

// Four-point Catmull-Rom value at fraction f between y0 and y1.
inline float catmullRom (float ym1, float y0, float y1, float y2, float f) noexcept
{
    const float c3 = 1.5f * y0 - 0.5f * ym1 - 1.5f * y1 + 0.5f * y2;
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c1 = 0.5f * y1 - 0.5f * ym1;
    return ((c3 * f + c2) * f + c1) * f + y0;
}

// A ring of N floats (any N) whose write position counts up, read with
// four-point Catmull-Rom interpolation. Read before the write of the same
// sample, an offset d is a delay of d samples.
template <int N>
struct BloomDelay
{
    static_assert (N >= 8, "BloomDelay needs room for its four-point read");

    float buffer[N] {};
    std::int32_t writePos = 0;

    void clear() noexcept
    {
        for (auto& s : buffer)
            s = 0.0f;
        writePos = 0;
    }

    void write (float v) noexcept
    {
        buffer[writePos] = v;
        if (++writePos == N)
            writePos = 0;
    }

    // Where offset d falls: the index at or below it and the fraction above.
    // d is held to 1..N-4 (a NaN reads as 1).
    static void locate (float d, std::int32_t writePos, std::int32_t& i, float& f) noexcept
    {
        d = d >= 1.0f ? d : 1.0f;
        d = d > static_cast<float> (N - 4) ? static_cast<float> (N - 4) : d;
        float p = static_cast<float> (writePos) - d;
        p = p < 0.0f ? p + static_cast<float> (N) : p;
        // A tiny negative p rounds up to exactly N when N is added; it belongs
        // at 0 (index N would lie past the ring).
        p = p >= static_cast<float> (N) ? p - static_cast<float> (N) : p;
        i = static_cast<std::int32_t> (p);
        f = p - static_cast<float> (i);
    }

    // The four samples around index i, oldest first.
    void neighbours (std::int32_t i, float& ym1, float& y0, float& y1, float& y2) const noexcept
    {
        ym1 = buffer[i == 0 ? N - 1 : i - 1];
        y0 = buffer[i];
        y1 = buffer[i + 1 < N ? i + 1 : i + 1 - N];
        y2 = buffer[i + 2 < N ? i + 2 : i + 2 - N];
    }

    // Read before the write of the same sample, d is the delay in samples.
    float read (float d) const noexcept
    {
        std::int32_t i;
        float f, ym1, y0, y1, y2;
        locate (d, writePos, i, f);
        neighbours (i, ym1, y0, y1, y2);
        return catmullRom (ym1, y0, y1, y2, f);
    }
};

// Lattice allpass on a Catmull-Rom ring with the delay and gain given per
// call: y = m - g x, and g y + x goes into the ring.
struct ModulatedAllpass
{
    BloomDelay<6976> ring;

    float process (float x, float d, float g) noexcept
    {
        return feed (x, ring.read (d), g);
    }

    // The second half of process, given the ring's read m: a chain of these
    // can take all its reads first, since no read depends on x.
    float feed (float x, float m, float g) noexcept
    {
        const float y = m - g * x;
        ring.write (g * y + x);
        return y;
    }
};

// A long, swelling reverb: pre-delay and an onset delay, four allpasses per
// side, then an eight-line feedback delay network with Householder mixing,
// slowly rotating line pairs, modulated line lengths, per-line damping and
// line gains from a reverberation time, ending in a low shelf at 250 Hz.
// Its rings are sized for rates up to 48 kHz; above that the longest delays
// stay at the rings' limits.
struct BloomReverb
{
    static constexpr int lineCount = 8;

    float sampleRate = 0.0f;
    float inverseSampleRate = 0.0f;
    BloomDelay<74496> predelayLeft, predelayRight;
    BloomDelay<23232> onsetLeft, onsetRight;
    ModulatedAllpass diffusersLeft[4];
    ModulatedAllpass diffusersRight[4];
    BloomDelay<3392> lines[lineCount];
    OnePole lineDamping[lineCount] {};
    OnePole lowEndLeft {}, lowEndRight {};
    float linePhase[lineCount] {};
    float lineIncrement[lineCount] {};
    float rotationPhase[lineCount / 2] {};
    float rotationIncrement[lineCount / 2] {};
    // decay, pot1 (size), pot2 (modulation), damping, wet, dry, pre-delay in samples.
    SmoothedControls controls {};
    OnePoleSmoother feedbackSmoother {};
    OnePoleSmoother lowEndSmoother {};
    float feedbackTarget = 0.0f;  // "ext_feedback", 0..1
    float lowEndTarget = 0.0f;    // "ext_lowend", 0..1
    std::int32_t updateCounter = 0;
    float lineGain[lineCount] {};
    float modDepth = 0.0f;       // samples
    float rotationDepth = 0.0f;  // radians
    float lowEndGain = 0.0f;
    // The smoothed values the coefficients were last computed from (decay,
    // size, modulation, damping, feedback, low end): while they hold still,
    // an update would give the same coefficients and is skipped.
    float coefficientInputs[6] {};
    // Each line's length in samples at this rate, before modulation.
    float lineBaseDelay[lineCount] {};
    // The size the diffuser lengths were last computed from, and those
    // lengths (left, right), so the two divisions run only when it moves.
    float diffuserSize = 0.0f;
    float diffuserUnit[2] {};

    void prepare (float newSampleRate) noexcept;
    void process (float inL, float inR, float& outL, float& outR) noexcept;

    void setDecay (float x) noexcept;
    void setPot1 (float x) noexcept;
    void setPot2 (float x) noexcept;
    void setWet (float x) noexcept;
    void setDry (float x) noexcept;
    void setPredelay (float x) noexcept;
    void setDamping (float x) noexcept;
    void setExtFeedback (float x) noexcept;
    void setExtLowEnd (float x) noexcept;

    // Line gains, damping, modulation depths and shelf gain from the smoothed
    // values; the costly functions run here, once every 32 samples.
    void updateCoefficients() noexcept;
};

static_assert (std::is_trivially_copyable_v<BloomReverb>);
