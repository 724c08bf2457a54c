#pragma once

#include "engine/AlgorithmSlots.h"
#include "engine/ReverbEngine.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Shared pieces of the engine tests: a repeatable noise source, parameter
// records, and the spillover "tail" value for a tail time in seconds.
namespace enginetest
{
// Repeatable white noise in [-amplitude, amplitude).
struct Noise
{
    std::uint32_t state = 0x12345678u;
    float amplitude = 0.5f;

    float next()
    {
        state = state * 1664525u + 1013904223u;
        return amplitude * ((float) (state >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
};

// The choice index of a slot.
inline int choiceForSlot (int slot)
{
    for (int choice = 0; choice < algorithmSlotCount; ++choice)
        if ((int) algorithmSlotForChoice[(std::size_t) choice] == slot)
            return choice;
    return -1;
}

// The engine record's tail value for a spillover tail of `seconds`.
inline float tailFor (float seconds) { return std::log (2.0f * seconds) / std::log (20.0f); }

inline EngineParameters parametersFor (int slot, float tailSeconds = 0.0f)
{
    EngineParameters p;
    p.algo = choiceForSlot (slot);
    p.tail = tailSeconds > 0.0f ? tailFor (tailSeconds) : 0.0f;
    return p;
}

// A prepared engine on the heap, given its record and spill timing, and run
// until its bank has settled on the record's algorithm.
inline std::unique_ptr<ReverbEngine> makeSettledEngine (float rate, const EngineParameters& p,
                                                       bool spill, float fadeInMs, float tailMs)
{
    auto engine = std::make_unique<ReverbEngine>();
    engine->setSpillTiming (spill, fadeInMs, tailMs);
    engine->setParameters (p);
    engine->prepare (rate);
    engine->setSpillTiming (spill, fadeInMs, tailMs);
    engine->setParameters (p);
    float l, r;
    for (int i = 0; i < 100 * (int) rate && (engine->bank.currentSlot != engine->bank.targetSlot || engine->bank.fade < 1.0f); ++i)
        engine->processSample (0.0f, 0.0f, l, r);
    return engine;
}

inline double rms (const std::vector<float>& x, std::size_t begin, std::size_t end)
{
    double sum = 0.0;
    for (auto i = begin; i < end; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (end - begin));
}

inline double decibels (double ratio) { return 20.0 * std::log10 (ratio); }
} // namespace enginetest
