#include "engine/DualReverbEngine.h"

#include <utility>

namespace
{
constexpr float panGlide = 0.001f;  // per-sample pan smoothing, ~1000-sample time constant
} // namespace

DualReverbEngine::~DualReverbEngine()
{
    // Members die in reverse order of declaration: engine B, then engine A.
}

void DualReverbEngine::prepare (float sampleRate)
{
    engineA.prepare (sampleRate);
    engineB.prepare (sampleRate);
    smoothedPanA = 0.5f;
    smoothedPanB = 0.5f;
    // Fixed timing until the next block hands over the parameter values.
    engineA.setSpillTiming (spillover, 80.0f, 800.0f);
    engineB.setSpillTiming (spillover, 80.0f, 800.0f);
}

void DualReverbEngine::setSpillover (bool on, float fadeInMs, float tailMs)
{
    spillover = on;
    engineA.setSpillTiming (on, fadeInMs, tailMs);
    engineB.setSpillTiming (on, fadeInMs, tailMs);
}

void DualReverbEngine::processSample (float inL, float inR, float& outL, float& outR)
{
    if (masterBypass)
    {
        outL = inL;
        outR = inR;
        return;
    }

    if (seriesRouting == 1)
    {
        float aL = 0.0f, aR = 0.0f;
        engineA.processSample (inL, inR, aL, aR);
        engineB.processSample (aL, aR, outL, outR);
    }
    else
    {
        float aL = 0.0f, aR = 0.0f, bL = 0.0f, bR = 0.0f;
        engineA.processSample (inL, inR, aL, aR);
        engineB.processSample (inL, inR, bL, bR);

        smoothedPanA += (engineA.parameters.pan - smoothedPanA) * panGlide;
        smoothedPanB += (engineB.parameters.pan - smoothedPanB) * panGlide;

        const bool onA = engineA.parameters.enabled;
        const bool onB = engineB.parameters.enabled;
        outL = parallelChannelSum (onA, onB, inL, aL, bL, engineA.dry, engineB.dry,
                                  leftBalance (smoothedPanA), leftBalance (smoothedPanB));
        outR = parallelChannelSum (onA, onB, inR, aR, bR, engineA.dry, engineB.dry,
                                  rightBalance (smoothedPanA), rightBalance (smoothedPanB));
    }

    outL *= masterLevel;
    outR *= masterLevel;
}
