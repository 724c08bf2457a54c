/*
 * tick evaluates the selected waveform at the current phase and only then advances and wraps the
 * phase. The first tick after prepare therefore returns the value at phase 0.
 */
#include "engine/dsp/Lfo.h"

#include <cmath>

// 1 Hz at 48000 Hz gives about 0.000131 radians per sample.
float Lfo::phaseIncrement (float hz) const noexcept
{
    return hz * 6.2831855f * inverseSampleRate;
}

float Lfo::tick() noexcept
{
    const float t = phase * 0.15915494f;
    const float square = phase < 3.1415927f ? 1.0f : -1.0f;
    float raw = 0.0f;

    switch (waveform)
    {
        case 0: raw = fastSine (phase); break;
        case 1: raw = 2.0f * (std::abs (2.0f * t - 1.0f) - 0.5f); break;
        case 2: raw = -(2.0f * t - 1.0f); break;
        case 3: raw = 2.0f * t - 1.0f; break;
        case 4: raw = square; break;
        case 5:
        {
            const float s = square + polyBlep (phaseStep, t) - polyBlep (phaseStep, std::fmod (t + 0.5f, 1.0f));
            // A leaky integrator weighted by phaseStep, so higher rates follow the square faster.
            integrator = s * phaseStep + (1.0f - phaseStep) * integrator;
            raw = integrator;
            break;
        }
        case 6: raw = -((2.0f * t - 1.0f) - polyBlep (phaseStep, t)); break;
        case 7: raw = (square + polyBlep (phaseStep, t) - polyBlep (phaseStep, std::fmod (t + 0.5f, 1.0f))) * 0.707f; break;
        default: break;
    }

    phase += phaseStep;
    if (phase > 6.2831855f)
        phase -= 6.2831855f;

    return raw * amplitude;
}
