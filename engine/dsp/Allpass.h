#pragma once

#include <cstdint>
#include <type_traits>

// Schroeder allpass on its own ring of N floats: (-g + z^-D) / (1 - g z^-D).
// Negative gains are allowed. The ring lives inside the object.
template <int N>
struct Allpass
{
    static_assert (N >= 2, "Allpass needs at least two slots");

    float buffer[N] {};
    std::int32_t writePos = 0;
    std::int32_t delay = 1;
    float gain = 0.5f;

    // Clears the ring and sets the delay (held to 1..N-1) and gain.
    void prepare (int delaySamples, float newGain) noexcept
    {
        for (auto& s : buffer)
            s = 0.0f;
        writePos = 0;
        delay = delaySamples < 1 ? 1 : (delaySamples > N - 1 ? N - 1 : delaySamples);
        gain = newGain;
    }

    float process (float x) noexcept
    {
        int r = writePos - delay;
        if (r < 0)
            r += N;
        const float d = buffer[r];
        const float w = x + gain * d;
        buffer[writePos] = w;
        const float y = d - gain * w;
        if (++writePos == N)
            writePos = 0;
        return y;
    }
};

static_assert (std::is_trivially_copyable_v<Allpass<64>>);
