#include "updater/VersionDocument.h"

#include "common/TextNesting.h"
#include "updater/UpdateServer.h"
#include "updater/VersionCompare.h"

namespace marovel::updater
{
void readVersionDocument (const juce::String& body, const juce::String& serverBaseAddress, UpdateInfo& info)
{
    // A deeply nested body would overflow the update thread's stack in the parser.
    const auto document = nestsDeeperThan (body, TextSyntax::json) ? juce::var() : juce::JSON::parse (body);
    auto* object = document.getDynamicObject();

    if (! document.isObject() || object == nullptr)
    {
        info.errorMessage = juce::String::fromUTF8 ("Resposta de atualização inválida.");
        return;
    }

    const auto textOf = [object] (const char* key) { return object->getProperty (key).toString(); };

    info.latestVersion = textOf ("version");

    if (info.latestVersion.isEmpty() && object->hasProperty ("tag_name"))
        info.latestVersion = textOf ("tag_name");

    info.updateAvailable = isNewerVersion (info.latestVersion, info.currentVersion);

    const auto installer = textOf ("win_installer");
    const auto address = textOf ("win_url");

    if (address.isNotEmpty())
    {
        info.downloadUrl = address;
        info.installerFileName = installer.isNotEmpty() ? installer : juce::String (defaultInstallerFileName);
    }
    else if (installer.startsWithIgnoreCase ("http://") || installer.startsWithIgnoreCase ("https://"))
    {
        info.downloadUrl = installer;
        info.installerFileName = installer;
    }
    else if (installer.isNotEmpty())
    {
        info.downloadUrl = serverBaseAddress + "/" + installer;
        info.installerFileName = installer;
    }
    else
    {
        info.downloadUrl = serverBaseAddress + "/" + defaultInstallerFileName;
        info.installerFileName = defaultInstallerFileName;
    }

    if (object->hasProperty ("size"))
        info.size = static_cast<juce::int64> (object->getProperty ("size"));

    if (object->hasProperty ("sha256"))
        info.sha256 = textOf ("sha256").trim().toLowerCase();

    // A document that points the installer anywhere else is not trusted at all, so the user is
    // never offered a download that would be refused.
    if (! isAllowedInstallerAddress (info.downloadUrl, serverBaseAddress))
    {
        const auto currentVersion = info.currentVersion;
        info = UpdateInfo();
        info.currentVersion = currentVersion;
        info.errorMessage = juce::String::fromUTF8 ("Resposta de atualização inválida.");
    }
}
} // namespace marovel::updater
