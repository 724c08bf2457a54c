#pragma once

#include <cstdint>

// The per-engine parameter record that the processor builds once per audio
// block. Every float that comes from an engine parameter is in 0..1; the engine
// clamps where it needs to. A default-constructed record holds the defaults.
struct EngineParameters
{
    std::int32_t algo = 0;   // index into the algorithm choice list
    float decay = 0.5f;
    float pot1 = 0.5f;
    float pot2 = 0.5f;
    float wet = 0.5f;
    float dry = 1.0f;
    float predelay = 0.0f;
    float damping = 0.5f;
    float lowcut = 0.0f;
    float highcut = 0.0f;
    float tail = 0.5f;       // spillover tail amount, the same for both engines
    float pan = 0.5f;
    bool enabled = true;
    float extFeedback = 0.45f;
    float extLowEnd = 0.8f;
    bool octaveEnabled = false;
    std::int32_t octaveMode = 1;  // 0 Down, 1 Up, 2 Dual
    float octaveLevel = 0.5f;
    float octaveDry = 1.0f;
    float octaveFeedback = 0.0f;
};
