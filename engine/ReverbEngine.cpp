#include "engine/ReverbEngine.h"

// TEMPORARY pass-through; see ReverbEngine.h.

void ReverbEngine::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    setSpillTiming (spillover, 80.0f, 800.0f);
    setParameters (parameters);
}

void ReverbEngine::setParameters (const EngineParameters& p)
{
    parameters = p;
    dry = p.dry;
    wet = p.wet;
}

void ReverbEngine::setSpillTiming (bool on, float, float)
{
    spillover = on;
}

void ReverbEngine::processSample (float inL, float inR, float& outL, float& outR)
{
    outL = inL;
    outR = inR;
}
