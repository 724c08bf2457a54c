#include "engine/DualReverbEngine.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace
{
constexpr float panGlide = 0.001f;  // per-sample pan smoothing, ~1000-sample time constant

// A NaN or infinite sample would poison every feedback ring, the gate and the
// history until the next prepare, so the engines take it as silence. Tested on
// the exponent bits so that no compiler setting can fold the check away.
float finiteOrZero (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : x;
}
} // namespace

DualReverbEngine::~DualReverbEngine()
{
    // Members die in reverse order of declaration: engine B, then engine A.
}

void DualReverbEngine::prepare (float sampleRate)
{
    // A rate that is not a positive finite number would give meaningless
    // lengths and poles; keep whatever state there was.
    if (! isUsableSampleRate (sampleRate))
        return;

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

    inL = finiteOrZero (inL);
    inR = finiteOrZero (inR);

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
