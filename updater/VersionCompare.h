#pragma once

#include <juce_core/juce_core.h>

namespace marovel::updater
{
/** Splits a version text at '.' and '-' into integers (atoi rules), padded with 0 to at least three. */
juce::Array<int> parseVersion (const juce::String& text);

/** True only when `latest` names a higher version than `current`. One leading "v"/"V" is ignored;
    components are compared over the shorter of the two lists (never fewer than three). */
bool isNewerVersion (const juce::String& latest, const juce::String& current);
} // namespace marovel::updater
