#pragma once

#include <algorithm>

// NOT BUILT YET: the common body of the algorithm types whose reverb does not
// exist yet. It has the full member interface so the engine, the bank and the
// parameter hand-over run unchanged, and outputs dry x input only (no wet).
// Each algorithm that is built replaces its own header and drops this base.
struct NotBuiltAlgorithm
{
    float sampleRate = 48000.0f;
    float dryGain = 1.0f;

    void prepare (float rate)
    {
        sampleRate = rate;
        dryGain = 1.0f;
    }

    void process (float inL, float inR, float& outL, float& outR)
    {
        outL = dryGain * inL;
        outR = dryGain * inR;
    }

    void setDecay (float) {}
    void setPot1 (float) {}
    void setPot2 (float) {}
    void setWet (float) {}
    void setDry (float x) { dryGain = std::clamp (x, 0.0f, 1.0f); }
    void setPredelay (float) {}
    void setDamping (float) {}
};
