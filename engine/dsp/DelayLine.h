#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// A ring of N floats (N a power of two) whose write index counts down, so that
// offset k from the write index is the sample written k writes ago (k = 1 the
// newest) and offset 0 is the oldest, about to be overwritten. The samples live
// inside the object, so a byte copy of an owner copies the ring's whole state.
template <std::size_t N>
struct DelayLine
{
    static_assert (N >= 4 && (N & (N - 1)) == 0, "DelayLine size must be a power of two");
    static constexpr std::uint64_t mask = N - 1;

    std::uint64_t writeIndex = 0;
    float buffer[N] {};

    void write (float x) noexcept
    {
        buffer[writeIndex] = x;
        writeIndex = (writeIndex - 1) & mask;
    }

    // Offsets in samples, clamped to [0, N - 2]; linear between neighbours.
    float readLinear (float d) const noexcept
    {
        d = d < 0.0f ? 0.0f : (d > float (N - 2) ? float (N - 2) : d);
        const auto i = static_cast<std::uint64_t> (d);
        const float f = d - static_cast<float> (i);
        const auto p = (writeIndex + i) & mask;
        const float y0 = buffer[p];
        return y0 + (buffer[(p + 1) & mask] - y0) * f;
    }

    // Offsets clamped to [1, N - 4]; four-point third-order Hermite.
    float readCubic (float d) const noexcept;

    void clear() noexcept
    {
        writeIndex = 0;
        for (auto& s : buffer)
            s = 0.0f;
    }
};

template <std::size_t N>
float DelayLine<N>::readCubic (float d) const noexcept
{
    d = d < 1.0f ? 1.0f : (d > float (N - 4) ? float (N - 4) : d);
    const auto i = static_cast<std::uint64_t> (d);
    const float f = d - static_cast<float> (i);
    const auto p = (writeIndex + i) & mask;
    const float ym1 = buffer[(p - 1) & mask];
    const float y0 = buffer[p];
    const float y1 = buffer[(p + 1) & mask];
    const float y2 = buffer[(p + 2) & mask];
    const float c = (y1 - ym1) * 0.5f;
    const float v = y0 - y1;
    const float w = c + v;
    const float a = w + v + (y2 - y0) * 0.5f;
    const float b = w + a;
    return ((a * f - b) * f + c) * f + y0;
}

static_assert (std::is_trivially_copyable_v<DelayLine<4096>>);
