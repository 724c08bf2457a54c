/*
 * Turns a name from the version document into a plain file name, and finds or makes the per-user
 * folder that installers are written to. The plain name has no separator and no leading dot, so
 * joined to that folder it names an entry directly inside it.
 */
#include "updater/InstallerFile.h"

#include "updater/VersionDocument.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace marovel::updater
{
namespace
{
constexpr int maxFileNameLength = 128;

bool isPlainNameCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '.' || c == '_' || c == '-';
}
} // namespace

juce::String toPlainInstallerFileName (const juce::String& name)
{
    auto text = name.trim();

    if (text.contains ("://"))
        text = text.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);

    // Each lookup gives -1 when absent, so with neither separator substring(0) keeps all the text.
    const auto lastSeparator = juce::jmax (text.lastIndexOfChar ('/'), text.lastIndexOfChar ('\\'));
    text = text.substring (lastSeparator + 1);

    juce::String plain;

    for (auto c : text)
        if (isPlainNameCharacter (c))
            plain += juce::String::charToString (c);

    while (plain.startsWithChar ('.'))
        plain = plain.substring (1);

    // Keep the end, which carries the extension.
    if (plain.length() > maxFileNameLength)
        plain = plain.getLastCharacters (maxFileNameLength);

    // The kept end may itself begin with a dot.
    while (plain.startsWithChar ('.'))
        plain = plain.substring (1);

    // Nothing is left when the name holds only dots or characters that are not allowed, such as
    // '..'.
    return plain.isNotEmpty() ? plain : juce::String (defaultInstallerFileName);
}

juce::File getPrivateInstallerFolder()
{
    const auto uid = static_cast<long> (geteuid());
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("marovel-reverb-updates-" + juce::String (uid));
    const auto path = folder.getFullPathName();

    // EEXIST is no failure: whatever already holds the name is judged below.
    if (mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return {};

    // The folder may have been there before: trust it only when it is a real folder (not a
    // link), ours, and closed to everybody else.
    struct stat info {};

    // lstat does not follow links, so a link to a folder fails S_ISDIR.
    if (lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != geteuid())
        return {};

    if ((info.st_mode & 077) != 0)
    {
        if (chmod (path.toRawUTF8(), 0700) != 0 || lstat (path.toRawUTF8(), &info) != 0
            || ! S_ISDIR (info.st_mode) || (info.st_mode & 077) != 0)
            return {};
    }

    return folder;
}
} // namespace marovel::updater
