#pragma once

#include "engine/dsp/Lfo.h"

// Prepares an LFO as a plain sine of amplitude 1 at hz, starting at phase 0.
inline void prepareUnitSine (Lfo& lfo, float sampleRate, float hz) noexcept
{
    lfo.prepare (sampleRate);
    lfo.waveform = 0;
    lfo.amplitude = 1.0f;
    lfo.setFrequency (hz);
}
