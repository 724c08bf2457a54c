/*
 * Decides which server the updater talks to and which addresses it may fetch or follow, comparing
 * addresses by origin (scheme, lowercase host and port). originOf parses an absolute address
 * strictly and marks it invalid on control characters, credentials or a malformed port.
 * isAllowedInstallerAddress accepts any https address, and a plain one only on the server's own
 * origin. isAllowedRedirect adds that a hop from https must stay on https. resolveRedirectAddress
 * makes a Location header absolute so that it can be checked.
 */
#include "updater/UpdateServer.h"

#ifndef MAROVEL_UPDATE_SERVER_DEFAULT
 #error "MAROVEL_UPDATE_SERVER_DEFAULT must be defined by the build"
#endif

namespace marovel::updater
{
namespace
{
juce::String withoutTrailingSlashes (juce::String address)
{
    while (address.endsWithChar ('/'))
        address = address.dropLastCharacters (1);

    return address;
}

// Callers check valid before reading the other fields; a failed parse may leave some of them set.
struct Origin
{
    juce::String scheme, host;
    int port = 0;
    bool valid = false;
};

bool isSchemeCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '+' || c == '-' || c == '.';
}

/** The length of the "scheme:" prefix followed by "//", or 0 when the text has none. */
int schemeLength (const juce::String& address)
{
    // Gives -1 when absent and 0 for text that starts with '://'; neither has a scheme.
    const auto separator = address.indexOf ("://");

    if (separator <= 0 || ! juce::CharacterFunctions::isLetter (address[0]))
        return 0;

    for (int i = 0; i < separator; ++i)
        if (! isSchemeCharacter (address[i]))
            return 0;

    return separator;
}

juce::String authorityOf (const juce::String& address, int schemeLen)
{
    const auto rest = address.substring (schemeLen + 3);
    const auto end = rest.indexOfAnyOf ("/?#");
    return end < 0 ? rest : rest.substring (0, end);
}

Origin originOf (const juce::String& address)
{
    Origin origin;

    // Any space or control character rejects the whole address instead of being stripped.
    for (auto c : address)
        if (c <= ' ' || c == 127)
            return origin;

    const auto schemeLen = schemeLength (address);

    if (schemeLen == 0)
        return origin;

    origin.scheme = address.substring (0, schemeLen).toLowerCase();
    const auto authority = authorityOf (address, schemeLen);

    // Credentials in the authority only serve to disguise the real host.
    if (authority.isEmpty() || authority.containsChar ('@'))
        return origin;

    juce::String portText;

    // A bracketed IPv6 host keeps its brackets, and only ':port' may follow them.
    if (authority.startsWithChar ('['))
    {
        const auto close = authority.indexOfChar (']');

        if (close < 0)
            return origin;

        origin.host = authority.substring (0, close + 1);
        const auto afterHost = authority.substring (close + 1);

        if (afterHost.isNotEmpty())
        {
            if (! afterHost.startsWithChar (':'))
                return origin;

            portText = afterHost.substring (1);
        }
    }
    else
    {
        // The last colon splits off the port: 'h:80' gives host 'h' and port '80', and 'h:' falls
        // back to the default port.
        const auto colon = authority.lastIndexOfChar (':');
        origin.host = colon < 0 ? authority : authority.substring (0, colon);
        portText = colon < 0 ? juce::String() : authority.substring (colon + 1);
    }

    if (origin.host.isEmpty())
        return origin;

    if (portText.isEmpty())
        origin.port = origin.scheme == "https" ? 443 : (origin.scheme == "http" ? 80 : 0);
    else if (portText.containsOnly ("0123456789") && portText.length() <= 5)
        origin.port = portText.getIntValue();
    else
        return origin;

    origin.host = origin.host.toLowerCase();
    origin.valid = true;
    return origin;
}
} // namespace

juce::String getUpdateServerBaseAddress()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable (updateServerEnvironmentVariable, {}).trim();
    return withoutTrailingSlashes (configured.isNotEmpty() ? configured : juce::String (MAROVEL_UPDATE_SERVER_DEFAULT));
}

bool isAllowedInstallerAddress (const juce::String& address, const juce::String& serverBaseAddress)
{
    const auto target = originOf (address);

    if (! target.valid)
        return false;

    if (target.scheme == "https")
        return true;

    const auto server = originOf (serverBaseAddress);

    return server.valid
        && target.scheme == server.scheme
        && target.host == server.host
        && target.port == server.port;
}

bool isAllowedRedirect (const juce::String& fromAddress, const juce::String& toAddress, const juce::String& serverBaseAddress)
{
    const auto from = originOf (fromAddress);

    // What an encrypted answer points at must itself come encrypted; otherwise anyone on the
    // plain-http path could answer in the update server's name.
    return from.valid
        && isAllowedInstallerAddress (toAddress, serverBaseAddress)
        && (from.scheme != "https" || originOf (toAddress).scheme == "https");
}

juce::String resolveRedirectAddress (const juce::String& currentAddress, const juce::String& location)
{
    const auto target = location.trim();

    // An absolute target is returned as is, for isAllowedRedirect to judge.
    if (schemeLength (target) > 0)
        return target;

    const auto schemeLen = schemeLength (currentAddress);

    if (schemeLen == 0)
        return target;

    const auto scheme = currentAddress.substring (0, schemeLen);

    // A scheme-relative '//host/path' takes the current scheme.
    if (target.startsWith ("//"))
        return scheme + ":" + target;

    const auto authority = authorityOf (currentAddress, schemeLen);
    const auto origin = scheme + "://" + authority;

    if (target.startsWithChar ('/'))
        return origin + target;

    auto path = currentAddress.substring (origin.length());
    const auto pathEnd = path.indexOfAnyOf ("?#");

    if (pathEnd >= 0)
        path = path.substring (0, pathEnd);

    const auto folder = path.containsChar ('/') ? path.upToLastOccurrenceOf ("/", true, false) : juce::String ("/");

    if (target.startsWithChar ('?'))
        return origin + (path.isEmpty() ? juce::String ("/") : path) + target;

    return origin + folder + target;
}
} // namespace marovel::updater
