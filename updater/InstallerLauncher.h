#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace marovel::updater
{
/** Starts a downloaded installer. The checker owns one; tests put a recorder in its place. */
class InstallerLauncher
{
public:
    virtual ~InstallerLauncher() = default;

    /** Hands the file to the system to start; true when that hand-over itself worked. */
    virtual bool launch (const juce::File& installer) = 0;
};

/** Opens the file with the desktop's opener ("xdg-open"), the path passed as a single
    argument to a directly executed program: no shell ever parses it. */
class DesktopOpenerLauncher final : public InstallerLauncher
{
public:
    bool launch (const juce::File& installer) override;
};

std::unique_ptr<InstallerLauncher> createPlatformInstallerLauncher();
} // namespace marovel::updater
