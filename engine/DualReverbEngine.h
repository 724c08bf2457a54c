#pragma once

#include "engine/ReverbEngine.h"

#include <cstdint>

// Balance gains of one engine's share in parallel routing: centre is unity on
// both sides, pan 0 silences the right, pan 1 the left.
inline float leftBalance (float pan)  { return pan > 0.5f ? 2.0f * (1.0f - pan) : 1.0f; }
inline float rightBalance (float pan) { return pan < 0.5f ? 2.0f * pan : 1.0f; }

// One channel of the parallel sum of engine outputs a and b for input `in`.
// An engine that is on contributes its wet part (its output less its own dry
// share); a switched-off engine outputs its input plus any draining tail, so
// (output - input) is that tail, panned like a wet part. Only with both on is
// the wet sum lowered by 3 dB and the dry taken as the mean of both dry gains.
inline float parallelChannelSum (bool onA, bool onB, float in, float a, float b,
                                 float dryA, float dryB, float gainA, float gainB)
{
    if (onA && onB)
        return ((b - dryB * in) * gainB + (a - dryA * in) * gainA) * 0.70710677f
             + (dryB * in + dryA * in) * 0.5f;
    if (onA)
        return (a - dryA * in) * gainA + dryA * in + (b - in) * gainB;
    if (onB)
        return (b - dryB * in) * gainB + dryB * in + (a - in) * gainA;
    return (a - in) * gainA + in + (b - in) * gainB;
}

// The whole signal path: engines "Rev A" and "Rev B" in series or in parallel,
// with master bypass and master level. Touched only by the audio thread once
// prepared; construction allocates nothing.
struct DualReverbEngine
{
    std::int32_t seriesRouting = 0;  // 1: A then B; anything else: parallel
    bool masterBypass = false;
    float masterLevel = 1.0f;
    bool spillover = true;
    ReverbEngine engineA;
    ReverbEngine engineB;
    float smoothedPanA = 0.5f;
    float smoothedPanB = 0.5f;

    DualReverbEngine() = default;
    ~DualReverbEngine();
    DualReverbEngine (const DualReverbEngine&) = delete;
    DualReverbEngine& operator= (const DualReverbEngine&) = delete;

    // A rate that is not a positive finite number changes nothing; engines
    // never prepared pass their input through.
    void prepare (float sampleRate);
    void setSpillover (bool on, float fadeInMs, float tailMs);
    // A NaN or infinite input sample reaches the engines as 0; master bypass
    // still passes the input through untouched.
    void processSample (float inL, float inR, float& outL, float& outR);
};
