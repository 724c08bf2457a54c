/*
 * Compares version texts numerically: isNewerVersion trims each text, drops one leading v/V,
 * splits it with parseVersion into integers and compares them from the first component on.
 */
#include "updater/VersionCompare.h"

#include <cstdlib>

namespace marovel::updater
{
namespace
{
juce::String normaliseVersionText (const juce::String& text)
{
    auto trimmed = text.trim();

    if (trimmed.startsWithChar ('v') || trimmed.startsWithChar ('V'))
        trimmed = trimmed.substring (1).trim();

    return trimmed;
}
} // namespace

juce::Array<int> parseVersion (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ".-", "");

    juce::Array<int> components;

    for (const auto& piece : pieces)
        components.add (std::atoi (piece.toRawUTF8()));

    while (components.size() < 3)
        components.add (0);

    return components;
}

bool isNewerVersion (const juce::String& latest, const juce::String& current)
{
    const auto latestParts = parseVersion (normaliseVersionText (latest));
    const auto currentParts = parseVersion (normaliseVersionText (current));
    const auto compared = juce::jmin (latestParts.size(), currentParts.size());

    for (int i = 0; i < compared; ++i)
    {
        if (latestParts[i] > currentParts[i])
            return true;

        if (latestParts[i] < currentParts[i])
            return false;
    }

    return false;
}
} // namespace marovel::updater
