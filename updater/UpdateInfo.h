#pragma once

#include <juce_core/juce_core.h>

namespace marovel::updater
{
/** The result of one version check, copied freely between threads. */
struct UpdateInfo
{
    juce::String currentVersion;
    juce::String latestVersion;
    juce::String downloadUrl;
    /** As the version document gives it; the download reduces it to a plain file name. */
    juce::String installerFileName;
    /** The installer's announced size in bytes, 0 when the document gives none. */
    juce::int64 size = 0;
    bool updateAvailable = false;
    /** Empty on success, otherwise the text shown to the user. */
    juce::String errorMessage;
    /** The installer's SHA-256 as hex text when the document gives one; the download must match it. */
    juce::String sha256;
};
} // namespace marovel::updater
