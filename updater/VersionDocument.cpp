#include "updater/VersionDocument.h"

#include "common/TextNesting.h"
#include "updater/UpdateServer.h"
#include "updater/VersionCompare.h"

#include <cmath>
#include <limits>

namespace marovel::updater
{
namespace
{
// The name as one part of an address: every byte but the unreserved characters
// and '/' percent-encoded, so that a name with a space still makes a valid
// address. The saved file's name is made from the name itself, not from this.
juce::String toAddressPath (const juce::String& name)
{
    juce::String path;
    for (const auto* p = name.toRawUTF8(); *p != 0; ++p)
    {
        const auto byte = (unsigned char) *p;
        if (juce::CharacterFunctions::isLetterOrDigit ((char) byte) && byte < 128)
            path += (char) byte;
        else if (byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/')
            path += (char) byte;
        else
            path += "%" + juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
    }
    return path;
}

// As juce::var converts "size" to a 64-bit integer (a number, or text that
// begins with one), but saturating where JUCE's conversion would wrap or
// overflow: a size of endless digits must not come out small or negative.
juce::int64 toSize (const juce::var& value)
{
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    if (value.isDouble())
    {
        const auto d = static_cast<double> (value);
        if (std::isnan (d))
            return 0;
        return d >= 9.2e18 ? largest : (d <= -9.2e18 ? -largest : (juce::int64) d);
    }
    if (! value.isString())
        return static_cast<juce::int64> (value);

    const auto text = value.toString().trimStart();
    const bool negative = text.startsWithChar ('-');
    juce::int64 magnitude = 0;
    for (auto p = text.getCharPointer() + (negative ? 1 : 0); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < '0' || c > '9')
            break;
        const auto digit = (juce::int64) (c - '0');
        magnitude = magnitude > (largest - digit) / 10 ? largest : magnitude * 10 + digit;
    }
    return negative ? -magnitude : magnitude;
}
} // namespace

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
        info.downloadUrl = serverBaseAddress + "/" + toAddressPath (installer);
        info.installerFileName = installer;
    }
    else
    {
        info.downloadUrl = serverBaseAddress + "/" + defaultInstallerFileName;
        info.installerFileName = defaultInstallerFileName;
    }

    if (object->hasProperty ("size"))
        info.size = toSize (object->getProperty ("size"));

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
