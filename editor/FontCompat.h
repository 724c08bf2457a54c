#pragma once

#include <juce_graphics/juce_graphics.h>

// Every font the editor builds goes through here. JUCE 7 has no
// juce::FontOptions; when the project moves to JUCE 8, only this file changes.
//
// JUCE 7 cannot find a typeface made from memory by its name, and changing the
// style flags of a font built on a typeface drops that typeface for a name
// lookup. So fonts on embedded faces are made from the typeface pointer and
// only their height is changed.
namespace fontcompat
{
// A font on the given typeface at the given height.
inline juce::Font fontOn (const juce::Typeface::Ptr& typeface, float height)
{
    return juce::Font (typeface).withHeight (height);
}

// A font found by family name, for when no embedded face is available.
inline juce::Font namedFont (const juce::String& family, float height, bool bold)
{
    return juce::Font (family, height, bold ? juce::Font::bold : juce::Font::plain);
}

// JUCE's default monospaced typeface at the given height.
inline juce::Font monospacedFont (float height, bool bold = false)
{
    return namedFont (juce::Font::getDefaultMonospacedFontName(), height, bold);
}
} // namespace fontcompat
