#pragma once

#include <juce_core/juce_core.h>

namespace marovel::updater
{
/** Name of the environment variable that overrides the built-in update server address. */
inline constexpr const char* updateServerEnvironmentVariable = "MAROVEL_UPDATE_SERVER";

/** The update server's base address, without a trailing '/': the environment variable when it
    is set and not empty, otherwise the address the program was built with. */
juce::String getUpdateServerBaseAddress();

/** True for https addresses, and for addresses on the update server's own origin
    (same scheme, host and port). Nothing else is ever downloaded or followed. */
bool isAllowedInstallerAddress (const juce::String& address, const juce::String& serverBaseAddress);

/** The rule for every redirect hop, of the version check and of the installer download alike:
    the next address must be one that isAllowedInstallerAddress() accepts, and a hop never
    leads from https to plain http, not even to the update server's own http origin. */
bool isAllowedRedirect (const juce::String& fromAddress, const juce::String& toAddress, const juce::String& serverBaseAddress);

/** The absolute address that a redirect's Location header names, relative to `currentAddress`. */
juce::String resolveRedirectAddress (const juce::String& currentAddress, const juce::String& location);
} // namespace marovel::updater
