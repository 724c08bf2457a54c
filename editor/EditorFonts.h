#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's three embedded typefaces. Each is decoded from the program's
// binary data once, on first use (thread-safe), and kept until JUCE shuts down;
// later calls only build a font on the cached typeface at the asked height.

// "Rokkitt Black" at the given height.
juce::Font getRokkittFont (float height);

// "Ubuntu" Bold when bold is true, else "Ubuntu" Regular, at the given height.
// The first call decodes both Ubuntu faces.
juce::Font getUbuntuFont (float height, bool bold);

// The cached embedded typefaces themselves; null when the embedded data could
// not be turned into a typeface (the accessors above then fall back to a font
// looked up by family name).
juce::Typeface::Ptr getRokkittTypeface();
juce::Typeface::Ptr getUbuntuTypeface (bool bold);
