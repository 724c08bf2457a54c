// libFuzzer target for the preset reader: any bytes may be handed to
// Preset::fromJson without a crash, and a preset it accepts, written out and
// read again, comes back field for field.
#include "presets/Preset.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool sameFloat (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (float)) == 0;
}

// JSON has no infinities or NaN: JUCE writes them as null, so such a record
// cannot come back unchanged and is left out of the round trip.
bool allFinite (const PresetEngine& e)
{
    for (float v : { e.decay, e.pot1, e.pot2, e.wet, e.dry, e.predelay, e.damping, e.lowcut, e.highcut, e.tail,
                     e.pan, e.ext_feedback, e.ext_lowend, e.octave.level, e.octave.dry, e.octave.feedback })
        if (! std::isfinite (v))
            return false;
    return true;
}

bool sameEngine (const PresetEngine& a, const PresetEngine& b)
{
    return a.enabled == b.enabled && a.algo == b.algo && sameFloat (a.decay, b.decay) && sameFloat (a.pot1, b.pot1)
        && sameFloat (a.pot2, b.pot2) && sameFloat (a.wet, b.wet) && sameFloat (a.dry, b.dry)
        && sameFloat (a.predelay, b.predelay) && sameFloat (a.damping, b.damping) && sameFloat (a.lowcut, b.lowcut)
        && sameFloat (a.highcut, b.highcut) && sameFloat (a.tail, b.tail) && sameFloat (a.pan, b.pan)
        && sameFloat (a.ext_feedback, b.ext_feedback) && sameFloat (a.ext_lowend, b.ext_lowend)
        && a.octave.enabled == b.octave.enabled && a.octave.mode == b.octave.mode
        && sameFloat (a.octave.level, b.octave.level) && sameFloat (a.octave.dry, b.octave.dry)
        && sameFloat (a.octave.feedback, b.octave.feedback);
}

bool samePreset (const Preset& a, const Preset& b, bool compareTexts)
{
    const bool sameTexts = a.name == b.name && a.author == b.author && a.description == b.description;
    return (sameTexts || ! compareTexts) && a.routing == b.routing
        && a.spillover == b.spillover && sameFloat (a.masterLevel, b.masterLevel) && sameEngine (a.engineA, b.engineA)
        && sameEngine (a.engineB, b.engineB);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    Preset preset;
    if (! Preset::fromJson (text, preset))
        return 0;

    if (! std::isfinite (preset.masterLevel) || ! allFinite (preset.engineA) || ! allFinite (preset.engineB))
        return 0;

    // Bytes that are not UTF-8 decode to characters beyond Unicode, which JSON
    // text cannot carry; for them only the values must come back.
    const bool validText = juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) size);

    Preset again;
    again.name = "not read";
    if (! Preset::fromJson (Preset::toJson (preset), again) || ! samePreset (preset, again, validText))
        std::abort();
    return 0;
}
