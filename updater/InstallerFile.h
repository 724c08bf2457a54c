#pragma once

#include <juce_core/juce_core.h>

namespace marovel::updater
{
/** Reduces a name from the version document to a plain file name: its last path segment
    (query and fragment of an address dropped), only letters, digits, '.', '_' and '-', no
    leading dot; the default installer name when nothing is left. */
juce::String toPlainInstallerFileName (const juce::String& name);

/** The user's own folder for downloaded installers inside the temporary folder, created with
    mode 0700 when missing. Returns a default File when it is not a real folder owned by this
    user that only this user can reach. */
juce::File getPrivateInstallerFolder();
} // namespace marovel::updater
