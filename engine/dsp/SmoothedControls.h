#pragma once

#include "engine/dsp/OnePole.h"

#include <type_traits>

// The seven controls that an algorithm moves once per sample: its setters
// write the targets, process takes one smoothing step of each, in this order.
// pot1 and pot2 are the algorithm's own pair (for example LFO rate and depth).
struct ControlValues
{
    float decay = 0.0f;
    float pot1 = 0.0f;
    float pot2 = 0.0f;
    float damping = 0.0f;
    float wet = 0.0f;
    float dry = 0.0f;
    float predelay = 0.0f;
};

// The smoothing time constants (seconds) most algorithms use: 20 ms for decay,
// wet and dry, 50 ms for the pots, 30 ms for damping, 80 ms for pre-delay.
inline constexpr ControlValues commonSmoothingTimes { 0.020000001f, 0.05f, 0.05f, 0.030000001f,
                                                      0.020000001f, 0.020000001f, 0.080000006f };

struct SmoothedControls
{
    ControlValues target;
    OnePoleSmoother decay {}, pot1 {}, pot2 {}, damping {}, wet {}, dry {}, predelay {};

    // Time constants in seconds per control; every value jumps to its target,
    // so a prepare never glides.
    void prepare (float sampleRate, const ControlValues& timeConstants) noexcept
    {
        decay.prepare (sampleRate, timeConstants.decay, target.decay);
        pot1.prepare (sampleRate, timeConstants.pot1, target.pot1);
        pot2.prepare (sampleRate, timeConstants.pot2, target.pot2);
        damping.prepare (sampleRate, timeConstants.damping, target.damping);
        wet.prepare (sampleRate, timeConstants.wet, target.wet);
        dry.prepare (sampleRate, timeConstants.dry, target.dry);
        predelay.prepare (sampleRate, timeConstants.predelay, target.predelay);
    }

    ControlValues next() noexcept
    {
        ControlValues v;
        v.decay = decay.next (target.decay);
        v.pot1 = pot1.next (target.pot1);
        v.pot2 = pot2.next (target.pot2);
        v.damping = damping.next (target.damping);
        v.wet = wet.next (target.wet);
        v.dry = dry.next (target.dry);
        v.predelay = predelay.next (target.predelay);
        return v;
    }
};

static_assert (std::is_trivially_copyable_v<SmoothedControls>);
