#pragma once

#include "engine/dsp/Lfo.h"

#include <initializer_list>

// Two unit sine LFOs at one rate, the right a quarter cycle ahead of the left:
// the left/right modulation pair of the tank algorithms. To be called in the
// owner's prepare; the owner may set the rate again per sample.
inline void prepareQuadratureSines (Lfo& left, Lfo& right, float sampleRate, float hz) noexcept
{
    for (Lfo* lfo : { &left, &right })
    {
        lfo->prepare (sampleRate);
        lfo->waveform = 0;
        lfo->amplitude = 1.0f;
        lfo->setFrequency (hz);
    }
    right.phase += 1.5707964f;
}
