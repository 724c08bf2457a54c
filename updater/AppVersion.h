#pragma once

#include <juce_core/juce_core.h>

namespace marovel::updater
{
/** The running application's version, "1.0.0": the one source of it. */
juce::String getVersionString();
} // namespace marovel::updater
