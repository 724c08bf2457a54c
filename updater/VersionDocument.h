#pragma once

#include "updater/UpdateInfo.h"

namespace marovel::updater
{
/** The installer name used when the version document names none. */
inline constexpr const char* defaultInstallerFileName = "MarovelReverb-Windows-Installer.exe";

/** The largest version document accepted, in bytes. */
inline constexpr int maxVersionDocumentBytes = 64 * 1024;

/** Reads the body of a version document into `info` (whose currentVersion is already set):
    the latest version and whether it is newer, the installer address and file name, the size
    and the checksum. A body that is not a JSON object, or that names an installer address
    which may not be fetched, sets the invalid-answer text as errorMessage instead. */
void readVersionDocument (const juce::String& body, const juce::String& serverBaseAddress, UpdateInfo& info);
} // namespace marovel::updater
