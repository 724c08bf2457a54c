#include "updater/InstallerLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace marovel::updater
{
bool DesktopOpenerLauncher::launch (const juce::File& installer)
{
    const auto path = installer.getFullPathName();
    char opener[] = "xdg-open";
    char* const arguments[] = { opener, const_cast<char*> (path.toRawUTF8()), nullptr };

    pid_t pid = 0;

    if (posix_spawnp (&pid, opener, nullptr, nullptr, arguments, environ) != 0)
        return false;

    // The opener hands the file on and exits; collect it so that it does not linger as a zombie.
    std::thread ([pid] { waitpid (pid, nullptr, 0); }).detach();
    return true;
}

std::unique_ptr<InstallerLauncher> createPlatformInstallerLauncher()
{
    return std::make_unique<DesktopOpenerLauncher>();
}
} // namespace marovel::updater
