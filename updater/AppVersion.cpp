/*
 * Returns the application's version as one fixed literal, the same on every call.
 */
#include "updater/AppVersion.h"

namespace marovel::updater
{
juce::String getVersionString()
{
    return "1.0.0";
}
} // namespace marovel::updater
