#pragma once

#include "engine/EngineParameters.h"

// TEMPORARY: one reverb engine reduced to what the dual engine reads of it
// (its stored record and its dry gain) and a plain pass-through. The reverb
// engine proper (algorithm bank, switching, spillover drain, octave stage)
// replaces this file.
struct ReverbEngine
{
    float sampleRate = 48000.0f;
    EngineParameters parameters;
    bool spillover = true;
    float dry = 1.0f;
    float wet = 0.5f;

    void prepare (float newSampleRate);
    void setParameters (const EngineParameters& p);
    void setSpillTiming (bool on, float fadeInMs, float tailMs);
    void processSample (float inL, float inR, float& outL, float& outR);
};
