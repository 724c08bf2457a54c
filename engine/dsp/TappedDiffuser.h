#pragma once

#include "engine/dsp/Allpass.h"
#include "engine/dsp/DelayLine.h"
#include "engine/dsp/OnePole.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One stage of a feed-forward diffuser: a fixed delay ring followed by an
// allpass. The ring is read after it is written, so a spacing of s delays by
// s - 1 samples before the allpass.
template <std::size_t RingSize, int AllpassSize>
struct DiffuserStage
{
    DelayLine<RingSize> ring;
    Allpass<AllpassSize> allpass;

    float process (float x, std::int32_t spacing) noexcept
    {
        ring.write (x);
        return allpass.process (ring.readLinear (static_cast<float> (spacing)));
    }
};

// The stages in order, held by value so the chain stays trivially copyable.
template <typename... Stages>
struct DiffuserStageChain
{
    static constexpr std::size_t count = 0;

    void prepare (const std::int32_t*, float) noexcept {}
    float process (float x, const std::int32_t*, OnePole&) noexcept { return x; }
};

template <typename First, typename... Rest>
struct DiffuserStageChain<First, Rest...>
{
    static constexpr std::size_t count = 1 + sizeof...(Rest);

    First stage;
    DiffuserStageChain<Rest...> rest;

    void prepare (const std::int32_t* allpassLengths, float gain) noexcept
    {
        stage.ring.clear();
        stage.allpass.prepare (allpassLengths[0], gain);
        rest.prepare (allpassLengths + 1, gain);
    }

    // The tone filter is blended in half and half in front of the last stage.
    float process (float s, const std::int32_t* spacing, OnePole& tone) noexcept
    {
        if constexpr (sizeof...(Rest) == 0)
            s = 0.5f * (s + tone.process (s));
        s = stage.process (s, spacing[0]);
        return rest.process (s, spacing + 1, tone);
    }
};

// A chain of delay-plus-allpass stages (all allpass gains 0.5) with a one-pole
// tone filter before the last stage, ending in a long ring. Output taps read
// the long ring and the stage rings after this sample's writes.
template <std::size_t OutputSize, typename... Stages>
struct TappedDiffuser
{
    static constexpr std::size_t stageCount = sizeof...(Stages);

    DiffuserStageChain<Stages...> stages;
    OnePole tone;
    DelayLine<OutputSize> output;

    void prepare (const std::int32_t (&allpassLengths)[stageCount], float tonePole) noexcept
    {
        stages.prepare (allpassLengths, 0.5f);
        tone = { 0.0f, tonePole };
        output.clear();
    }

    // spacing: the read offset of each stage ring.
    float process (float x, const std::int32_t (&spacing)[stageCount]) noexcept
    {
        const float y = stages.process (x, spacing, tone);
        output.write (y);
        return y;
    }

    // Every stage ring read at the same spacing.
    float process (float x, std::int32_t sameSpacing) noexcept
    {
        std::int32_t spacing[stageCount];
        for (auto& s : spacing)
            s = sameSpacing;
        return process (x, spacing);
    }

    // The delay ring of stage J (it holds the output of stage J - 1).
    template <std::size_t J>
    const auto& stageRing() const noexcept { return stageAt<J> (stages).stage.ring; }

    template <std::size_t J>
    const auto& stageAllpass() const noexcept { return stageAt<J> (stages).stage.allpass; }

private:
    template <std::size_t J, typename Chain>
    static const auto& stageAt (const Chain& chain) noexcept
    {
        if constexpr (J == 0)
            return chain;
        else
            return stageAt<J - 1> (chain.rest);
    }
};

// A fixed output tap at a whole offset: the stored sample itself, which is
// what DelayLine::readLinear returns there, held to the same [0, N - 2], but
// without the interpolation's arithmetic (the algorithms read many taps).
template <std::size_t N>
inline float tapAt (const DelayLine<N>& ring, std::int32_t offset) noexcept
{
    const std::uint64_t i = offset < 0 ? 0u : (offset > std::int32_t (N - 2) ? N - 2 : std::uint64_t (offset));
    return ring.buffer[(ring.writeIndex + i) & DelayLine<N>::mask];
}
