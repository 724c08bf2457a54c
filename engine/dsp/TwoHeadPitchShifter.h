#pragma once

#include "engine/dsp/DelayLine.h"

#include <cstddef>
#include <type_traits>

// Where the two read heads of a pitch shifter sit for one sample and how much
// of each is heard. The heads are half a window apart and cross-fade with a
// triangle, so each one jumps back to the other end of the window while it is
// silent.
struct PitchShifterHeads
{
    float firstDelay = 0.0f;
    float secondDelay = 0.0f;
    float firstWeight = 0.0f;  // 0 at the window's ends, 1 in its middle

    // Offsets count from the ring's write index, so a head delay of 0 is the
    // newest sample when the ring was written before this read.
    template <std::size_t N>
    float read (const DelayLine<N>& ring) const noexcept
    {
        return ring.readCubic (firstDelay + 1.0f) * firstWeight
             + ring.readCubic (secondDelay + 1.0f) * (1.0f - firstWeight);
    }
};

// The moving read delay of a two-head pitch shifter. A delay that shrinks by
// s samples per sample plays 1 + s times as fast (pitch up); one that grows
// plays 1 - s times as fast (pitch down). The delay stays in [0, window).
struct TwoHeadPitchShifter
{
    float window = 6000.0f;
    float phase = 0.0f;  // delay of the first head, samples

    void prepare (float windowSamples) noexcept
    {
        window = windowSamples;
        phase = 0.0f;
    }

    PitchShifterHeads shorten (float step) noexcept
    {
        phase = phase - step;
        if (phase < 0.0f)
            phase += window;
        return heads();
    }

    PitchShifterHeads lengthen (float step) noexcept
    {
        phase = phase + step;
        if (phase >= window)
            phase -= window;
        return heads();
    }

    PitchShifterHeads heads() const noexcept
    {
        float second = phase + 0.5f * window;
        if (second >= window)
            second -= window;
        const float x = phase / window;
        const float triangle = x < 0.5f ? 2.0f * x : 2.0f * (1.0f - x);
        return { phase, second, triangle };
    }
};

static_assert (std::is_trivially_copyable_v<TwoHeadPitchShifter>);
