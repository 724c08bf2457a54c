/*
 * Runs the update checker against a local test server and compares the update information it
 * reports with what each answer should give. It covers how a version document becomes version,
 * download address, installer name, size and checksum, which answers are rejected, how a failed
 * check replaces an earlier result, and how redirects are followed. It also tests the pure rules
 * for allowed redirects, allowed installer addresses and the server setting. The shared fixture
 * supplies the server, the checker, a recording listener and helpers that serve a document and run
 * a check. Table rows hold placeholders that are expanded against the running server before
 * serving and comparing.
 */
#include "support/UpdaterTestSupport.h"

#include "updater/UpdateServer.h"

#include <limits>

namespace
{
using namespace marovel::testing;
using marovel::updater::UpdateInfo;

const juce::String defaultName = "MarovelReverb-Windows-Installer.exe";
// Expected texts for an unreachable server and for a rejected answer, built from UTF-8 because
// they hold non-ASCII letters.
const juce::String connectionFailed = juce::String::fromUTF8 ("Não foi possível conectar ao servidor de atualizações.");
const juce::String invalidAnswer = juce::String::fromUTF8 ("Resposta de atualização inválida.");

// "{base}" stands for the test server's base address, "{other}" for an address on another port.
struct DocumentCase
{
    const char* name;
    // HTTP status the test server answers with; for a status other than 200 the expected error
    // text carries that number.
    int status;
    // Raw document body, still holding placeholders that expand() fills in.
    const char* body;
    // Expected latestVersion; empty wherever the whole answer is rejected.
    const char* latestVersion;
    bool updateAvailable;
    // Expected download address after expansion; empty when no address may be kept.
    const char* downloadUrl;
    const char* installerFileName;
    // Expected size in bytes, 0 when the document gives none or is rejected.
    juce::int64 size;
    // Expected error text, empty for an accepted answer.
    const char* errorMessage;
    // Expected checksum, defaulted so that most rows can omit it; the checksum row shows the value
    // trimmed and lower-cased.
    const char* sha256 = "";
};

// Lets gtest print a failing row by its name rather than as raw bytes.
void PrintTo (const DocumentCase& c, std::ostream* os) { *os << c.name; }

// For an accepted answer the download address is the server base plus the installer name:
// installer_bare_name turns Setup-2.0.exe into {base}/Setup-2.0.exe. An allowed absolute installer
// address serves as both address and name. updateAvailable compares against the running 1.0.0, so
// 0.9 and 1.0.0 give false while 2 and v1.2.0 give true.
const DocumentCase documentCases[] = {
    { "not_found", 404, "{\"version\":\"9.0\"}", "", false, "", "", 0,
      "Erro ao verificar atualizações (HTTP 404)." },
    { "server_error", 500, "", "", false, "", "", 0, "Erro ao verificar atualizações (HTTP 500)." },
    { "invalid_json", 200, "{\"version\": \"2.0\"", "", false, "", "", 0, "Resposta de atualização inválida." },
    { "json_array", 200, "[{\"version\":\"2.0\"}]", "", false, "", "", 0, "Resposta de atualização inválida." },
    { "json_text", 200, "\"2.0\"", "", false, "", "", 0, "Resposta de atualização inválida." },
    { "version_only", 200, "{\"version\":\"1.0.0\"}", "1.0.0", false,
      "{base}/MarovelReverb-Windows-Installer.exe", "MarovelReverb-Windows-Installer.exe", 0, "" },
    { "no_version_key", 200, "{\"other\":1}", "", false,
      "{base}/MarovelReverb-Windows-Installer.exe", "MarovelReverb-Windows-Installer.exe", 0, "" },
    { "version_as_number", 200, "{\"version\":2}", "2", true,
      "{base}/MarovelReverb-Windows-Installer.exe", "MarovelReverb-Windows-Installer.exe", 0, "" },
    { "tag_name_when_version_empty", 200, "{\"version\":\"\",\"tag_name\":\"v1.2.0\"}", "v1.2.0", true,
      "{base}/MarovelReverb-Windows-Installer.exe", "MarovelReverb-Windows-Installer.exe", 0, "" },
    { "tag_name_only", 200, "{\"tag_name\":\"v1.2.0\"}", "v1.2.0", true,
      "{base}/MarovelReverb-Windows-Installer.exe", "MarovelReverb-Windows-Installer.exe", 0, "" },
    { "version_wins_over_tag_name", 200, "{\"version\":\"1.0.0\",\"tag_name\":\"v3.0\"}", "1.0.0", false,
      "{base}/MarovelReverb-Windows-Installer.exe", "MarovelReverb-Windows-Installer.exe", 0, "" },
    { "url_and_installer", 200, "{\"version\":\"2.0\",\"win_url\":\"{base}/dl/a.exe\",\"win_installer\":\"b.exe\"}",
      "2.0", true, "{base}/dl/a.exe", "b.exe", 0, "" },
    { "https_url_only", 200, "{\"version\":\"2.0\",\"win_url\":\"https://cdn.example.org/a.exe\"}",
      "2.0", true, "https://cdn.example.org/a.exe", "MarovelReverb-Windows-Installer.exe", 0, "" },
    { "installer_is_https_address_in_capitals", 200,
      "{\"version\":\"2.0\",\"win_installer\":\"HTTPS://cdn.example.org/x/Setup.exe\"}",
      "2.0", true, "HTTPS://cdn.example.org/x/Setup.exe", "HTTPS://cdn.example.org/x/Setup.exe", 0, "" },
    { "installer_is_address_on_own_server", 200, "{\"version\":\"2.0\",\"win_installer\":\"{base}/x/Setup.exe\"}",
      "2.0", true, "{base}/x/Setup.exe", "{base}/x/Setup.exe", 0, "" },
    { "installer_bare_name", 200, "{\"version\":\"2.0\",\"win_installer\":\"Setup-2.0.exe\"}",
      "2.0", true, "{base}/Setup-2.0.exe", "Setup-2.0.exe", 0, "" },
    { "no_newer_version_still_gives_address", 200, "{\"version\":\"0.9\",\"win_installer\":\"Old.exe\"}",
      "0.9", false, "{base}/Old.exe", "Old.exe", 0, "" },
    // Installer addresses that may not be fetched make the whole answer untrusted.
    { "plain_http_elsewhere", 200, "{\"version\":\"2.0\",\"win_url\":\"http://cdn.example.org/a.exe\"}",
      "", false, "", "", 0, "Resposta de atualização inválida." },
    { "http_installer_elsewhere", 200, "{\"version\":\"2.0\",\"win_installer\":\"http://cdn.example.org/a.exe\"}",
      "", false, "", "", 0, "Resposta de atualização inválida." },
    { "own_host_other_port", 200, "{\"version\":\"2.0\",\"win_url\":\"{other}/a.exe\"}",
      "", false, "", "", 0, "Resposta de atualização inválida." },
    { "credentials_in_address", 200, "{\"version\":\"2.0\",\"win_url\":\"http://user@{hostport}/a.exe\"}",
      "", false, "", "", 0, "Resposta de atualização inválida." },
    { "file_address", 200, "{\"version\":\"2.0\",\"win_url\":\"file:///etc/passwd\"}",
      "", false, "", "", 0, "Resposta de atualização inválida." },
    { "size_as_number", 200, "{\"version\":\"2.0\",\"size\":1048576}", "2.0", true,
      "{base}/MarovelReverb-Windows-Installer.exe", "MarovelReverb-Windows-Installer.exe", 1048576, "" },
    { "size_as_text", 200, "{\"version\":\"2.0\",\"size\":\"1048576\"}", "2.0", true,
      "{base}/MarovelReverb-Windows-Installer.exe", "MarovelReverb-Windows-Installer.exe", 1048576, "" },
    { "size_above_32_bits", 200, "{\"version\":\"2.0\",\"size\":5000000000}", "2.0", true,
      "{base}/MarovelReverb-Windows-Installer.exe", "MarovelReverb-Windows-Installer.exe", 5000000000LL, "" },
    { "size_as_endless_digits_saturates", 200, "{\"version\":\"2.0\",\"size\":\"{digits}\"}", "2.0", true,
      "{base}/MarovelReverb-Windows-Installer.exe", "MarovelReverb-Windows-Installer.exe",
      std::numeric_limits<juce::int64>::max(), "" },
    { "installer_name_with_spaces", 200, "{\"version\":\"2.0\",\"win_installer\":\"Marovel Reverb Setup.exe\"}",
      "2.0", true, "{base}/Marovel%20Reverb%20Setup.exe", "Marovel Reverb Setup.exe", 0, "" },
    // Still under the size cap, but deep enough to overflow the update thread's stack in the parser.
    { "nested_sixty_thousand_deep", 200, "{deep}", "", false, "", "", 0, "Resposta de atualização inválida." },
    { "checksum", 200, "{\"version\":\"2.0\",\"sha256\":\" ABCDEF01 \"}", "2.0", true,
      "{base}/MarovelReverb-Windows-Installer.exe", "MarovelReverb-Windows-Installer.exe", 0, "", "abcdef01" },
};

// Parameterised fixture whose expand() turns the placeholders of a row into addresses and long
// texts of the running test server.
class VersionDocuments : public UpdaterFixture,
                         public ::testing::WithParamInterface<DocumentCase>
{
protected:
    juce::String expand (const char* text) const
    {
        // {other} takes the next port, with 65535 mapped to 1 so that it stays a valid port unlike
        // the server's own. {deep} is 60000 opening brackets and {digits} is 300 nines, both too
        // long to write in the table.
        return juce::String::fromUTF8 (text)
            .replace ("{base}", base())
            .replace ("{other}", "http://127.0.0.1:" + juce::String (server.getPort() == 65535 ? 1 : server.getPort() + 1))
            .replace ("{hostport}", "127.0.0.1:" + juce::String (server.getPort()))
            .replace ("{deep}", juce::String::repeatedString ("[", 60000))
            .replace ("{digits}", juce::String::repeatedString ("9", 300));
    }
};

// The value passed to the listener and the one read back through getUpdateInfo must both match the
// row, so the stored record agrees with what was reported.
TEST_P (VersionDocuments, GiveTheirUpdateInfoToListenersAndTheStoredRecord)
{
    const auto& c = GetParam();
    serveVersionDocument (expand (c.body), c.status);

    const auto heard = runCheck();
    const auto stored = checker->getUpdateInfo();

    // The same expectations run on both copies through pointers instead of being written twice.
    for (const auto* info : { &heard, &stored })
    {
        // currentVersion is the running version whatever the answer, including errors.
        EXPECT_EQ (info->currentVersion, "1.0.0");
        EXPECT_EQ (info->latestVersion, expand (c.latestVersion));
        EXPECT_EQ (info->updateAvailable, c.updateAvailable);
        EXPECT_EQ (info->downloadUrl, expand (c.downloadUrl));
        EXPECT_EQ (info->installerFileName, expand (c.installerFileName));
        EXPECT_EQ (info->size, c.size);
        EXPECT_EQ (info->errorMessage, juce::String::fromUTF8 (c.errorMessage));
        EXPECT_EQ (info->sha256, juce::String (c.sha256));
    }

    // Exactly one start and one finish notification per check, accepted or rejected.
    EXPECT_EQ (listener.started, 1);
    EXPECT_EQ (listener.finished, 1);
}

// Row names become test names, so each must be a valid gtest identifier, hence the underscores.
INSTANTIATE_TEST_SUITE_P (Table, VersionDocuments, ::testing::ValuesIn (documentCases),
                          [] (const auto& info) { return std::string (info.param.name); });

class VersionCheck : public UpdaterFixture {};

TEST_F (VersionCheck, NoServerGivesTheConnectionText)
{
    // With the server stopped nothing can connect, and the result must be the connection text
    // rather than an HTTP error text.
    server.stop();
    const auto info = runCheck();
    EXPECT_EQ (info.errorMessage, connectionFailed);
    EXPECT_EQ (info.currentVersion, "1.0.0");
    EXPECT_FALSE (info.updateAvailable);
    EXPECT_TRUE (info.downloadUrl.isEmpty());
}

TEST_F (VersionCheck, AsksForTheDocumentWithItsHeadersAndAcceptsATrailingSlashInTheSetting)
{
    // A trailing slash in the environment setting must not leave a double slash in the download
    // address.
    ScopedEnvironmentVariable withSlash (marovel::updater::updateServerEnvironmentVariable, base() + "/");
    serveVersionDocument ("{\"version\":\"1.0.0\"}");
    const auto info = runCheck();

    EXPECT_EQ (info.downloadUrl, base() + "/MarovelReverb-Windows-Installer.exe");

    // Only the document request itself is expected, with the check's User-Agent and Accept
    // headers.
    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0]["method"].toString(), "GET");
    EXPECT_EQ (requests[0]["path"].toString(), "/marovel-version.json");
    EXPECT_EQ (requests[0]["headers"]["User-Agent"].toString(), "MarovelReverb-Plugin");
    EXPECT_EQ (requests[0]["headers"]["Accept"].toString(), "application/json");
}

TEST_F (VersionCheck, DocumentOverTheSizeLimitIsInvalid)
{
    // The wrapper around the padding adds 30 characters, so this body is 65566 bytes and must be
    // rejected as invalid.
    const auto padding = juce::String::repeatedString ("x", 64 * 1024);
    serveVersionDocument ("{\"version\":\"2.0\",\"padding\":\"" + padding + "\"}");
    EXPECT_EQ (runCheck().errorMessage, invalidAnswer);

    // Just under the limit is read whole.
    const auto fits = juce::String::repeatedString ("x", 64 * 1024 - 40);
    // With 40 fewer characters the body is 65526 bytes, which must be read whole and accepted.
    serveVersionDocument ("{\"version\":\"2.0\",\"padding\":\"" + fits + "\"}");
    const auto info = runCheck();
    EXPECT_EQ (info.errorMessage, "");
    EXPECT_TRUE (info.updateAvailable);
}

TEST_F (VersionCheck, FailedCheckReplacesAnEarlierSuccessSoNoDownloadCanStart)
{
    // A first check announces a newer version with a size, leaving a record that a download could
    // use.
    serveVersionDocument ("{\"version\":\"2.0\",\"size\":10}");
    ASSERT_TRUE (runCheck().updateAvailable);

    // The second check fails with 404, and its empty result must overwrite the stored record.
    serveVersionDocument ("gone", 404);
    runCheck();

    const auto stored = checker->getUpdateInfo();
    EXPECT_FALSE (stored.updateAvailable);
    EXPECT_TRUE (stored.downloadUrl.isEmpty());
    EXPECT_TRUE (stored.latestVersion.isEmpty());
    EXPECT_EQ (stored.size, 0);

    // startDownload must start no thread, because the stored record now offers no update. The 200
    // ms pump gives any wrongly started download time to report or to reach the server.
    checker->startDownload();
    EXPECT_FALSE (checker->isThreadRunning());
    pumpMessagesFor (200);
    EXPECT_EQ (listener.downloadsFinished, 0);
    EXPECT_EQ (server.countRequestsFor ("/MarovelReverb-Windows-Installer.exe"), 0);
}

TEST_F (VersionCheck, CheckAskedForWhileOneRunsIsDroppedSilently)
{
    // This route waits a second before sending any byte, so the first check is still running when
    // the second is asked for.
    HttpRoute slow;
    slow.body = "{\"version\":\"2.0\"}";
    slow.stallAfterBytes = 0;
    slow.stallSeconds = 1;
    server.setRoute ("/marovel-version.json", slow);

    checker->checkForUpdates (false);
    // The second request arrives while the first thread runs; started staying at 1 shows it was
    // dropped, not queued.
    checker->checkForUpdates (true);
    EXPECT_EQ (listener.started, 1);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.finished == 1; }));
    // Waiting for the thread and pumping once more would surface a queued second check if there
    // were one.
    waitForThreadEnd();
    pumpMessagesFor (100);

    EXPECT_EQ (listener.started, 1);
    EXPECT_EQ (listener.finished, 1);
    // One server request confirms the dropped check never fetched anything.
    EXPECT_EQ (server.countRequestsFor ("/marovel-version.json"), 1);
    EXPECT_TRUE (listener.lastInfo.updateAvailable);
}

//==============================================================================
// Redirects of the version check, through the test server (plain http only; the https cases
// are in the hop rule's table below).
struct CheckRedirectCase
{
    const char* name;
    int hops;               // redirects before the document
    bool lastToOtherServer; // the last hop points at another origin, which has a document of its own
    bool withLocation;      // false: the first redirect names no address
    const char* errorMessage;   // empty: the document of the update server is read
};

void PrintTo (const CheckRedirectCase& c, std::ostream* os) { *os << c.name; }

// Five hops succeed, while six end with the status of the sixth redirect, 307, because odd-indexed
// hops answer 307. A plain-http hop to another origin and a redirect without a Location both end
// on the first hop's 302.
const CheckRedirectCase checkRedirectCases[] = {
    { "one_hop_same_origin", 1, false, true, "" },
    { "five_hops_same_origin", 5, false, true, "" },
    { "six_hops", 6, false, true, "Erro ao verificar atualizações (HTTP 307)." },
    { "plain_http_to_another_origin", 1, true, true, "Erro ao verificar atualizações (HTTP 302)." },
    { "no_location", 1, false, false, "Erro ao verificar atualizações (HTTP 302)." },
};

class RedirectedChecks : public UpdaterFixture,
                         public ::testing::WithParamInterface<CheckRedirectCase> {};

TEST_P (RedirectedChecks, FollowOnlyAllowedHopsAndReadNothingBeyondARefusedOne)
{
    const auto& c = GetParam();
    // A second server on its own port serves as another origin, and no row may send it a request.
    TestHttpServer otherServer (scratch.get());
    ASSERT_TRUE (otherServer.isRunning());

    // The other origin's document would pick an installer of its own choosing.
    HttpRoute foreign;
    foreign.body = "{\"version\":\"9.0\",\"win_url\":\"https://attacker.example/x.exe\"}";
    otherServer.setRoute ("/doc.json", foreign);

    HttpRoute own;
    own.body = "{\"version\":\"2.0\",\"win_installer\":\"Own.exe\"}";
    server.setRoute ("/doc.json", own);

    // "/marovel-version.json" redirects to "/hop1", which redirects to "/hop2" and so on;
    // alternately 302 with a relative address and 307 with an absolute one.
    for (int i = 0; i < c.hops; ++i)
    {
        HttpRoute redirect;
        redirect.status = i % 2 == 0 ? 302 : 307;
        const auto isLast = i == c.hops - 1;
        const auto nextPath = isLast ? juce::String ("/doc.json") : "/hop" + juce::String (i + 1);

        if (c.withLocation)
            redirect.headers.set ("Location", isLast && c.lastToOtherServer ? otherServer.getBaseAddress() + nextPath
                                              : (i % 2 == 0 ? nextPath : base() + nextPath));

        // The first redirect takes the version document's own path, and later ones sit at /hop1,
        // /hop2 and so on, so a check walks the whole chain.
        server.setRoute (i == 0 ? juce::String ("/marovel-version.json") : "/hop" + juce::String (i), redirect);
    }

    const auto info = runCheck();
    const auto expectedError = juce::String::fromUTF8 (c.errorMessage);
    EXPECT_EQ (info.errorMessage, expectedError);
    // Even the refused cross-origin row must not reach the other server, so its document is never
    // read.
    EXPECT_TRUE (otherServer.getRequests().isEmpty());

    if (expectedError.isEmpty())
    {
        EXPECT_EQ (info.latestVersion, "2.0");
        EXPECT_EQ (info.downloadUrl, base() + "/Own.exe");
        // The final document is fetched exactly once at the end of the chain.
        EXPECT_EQ (server.countRequestsFor ("/doc.json"), 1);

        // Every hop carries the check's own request headers.
        for (const auto& request : server.getRequests())
            EXPECT_EQ (request["headers"]["Accept"].toString(), "application/json") << request["path"].toString();
    }
    else
    {
        EXPECT_FALSE (info.updateAvailable);
        EXPECT_TRUE (info.downloadUrl.isEmpty());
        EXPECT_TRUE (info.latestVersion.isEmpty());
        EXPECT_EQ (server.countRequestsFor ("/doc.json"), 0);
        // On refusal at most the document request plus five hops reached the server, so nothing
        // beyond the refused hop was requested.
        EXPECT_LE (server.getRequests().size(), 1 + 5);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, RedirectedChecks, ::testing::ValuesIn (checkRedirectCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// isAllowedRedirect decides a single hop from its source address, its target and the configured
// server, without any network.
TEST (RedirectRule, NeverLeavesHttpsForHttpAndKeepsHttpOnTheServersOwnOrigin)
{
    struct Case { const char* server; const char* from; const char* to; bool allowed; };
    // For an https server any https target is allowed but no http one. For an http server, http
    // stays allowed only on the same host and port, and never after a hop has moved to https,
    // whatever the case of the scheme. Other schemes and addresses with credentials are always
    // refused.
    const Case cases[] = {
        // https update server
        { "https://updates.example.org", "https://updates.example.org/marovel-version.json", "https://cdn.example.net/v.json", true },
        { "https://updates.example.org", "https://updates.example.org/marovel-version.json", "https://updates.example.org/v2.json", true },
        { "https://updates.example.org", "https://updates.example.org/marovel-version.json", "http://updates.example.org/v.json", false },
        { "https://updates.example.org", "https://updates.example.org/marovel-version.json", "http://mirror.example.net/v.json", false },
        { "https://updates.example.org", "https://cdn.example.net/a.exe", "http://cdn.example.net/a.exe", false },
        // http update server: its own origin stays reachable over http, but not from an https hop
        { "http://updates.example.org", "http://updates.example.org/a.exe", "http://updates.example.org/b.exe", true },
        { "http://updates.example.org", "http://updates.example.org/a.exe", "https://cdn.example.net/a.exe", true },
        { "http://updates.example.org", "https://cdn.example.net/a.exe", "http://updates.example.org/a.exe", false },
        { "http://updates.example.org", "HTTPS://cdn.example.net/a.exe", "http://updates.example.org/a.exe", false },
        { "http://updates.example.org", "http://updates.example.org/a.exe", "http://updates.example.org:8080/a.exe", false },
        { "http://updates.example.org", "http://updates.example.org/a.exe", "http://cdn.example.net/a.exe", false },
        // never anything but http and https, never credentials in the address
        { "https://updates.example.org", "https://updates.example.org/a.exe", "ftp://updates.example.org/a.exe", false },
        { "https://updates.example.org", "https://updates.example.org/a.exe", "file:///etc/passwd", false },
        { "https://updates.example.org", "https://updates.example.org/a.exe", "https://user@cdn.example.net/a.exe", false },
    };

    // Each failure prints the three addresses, since the rows differ only in them.
    for (const auto& c : cases)
        EXPECT_EQ (marovel::updater::isAllowedRedirect (c.from, c.to, c.server), c.allowed)
            << c.from << " -> " << c.to << " for the server " << c.server;
}

// An empty setting falls back to the built-in default, and trailing slashes are stripped from an
// override, so base plus a path holds no double slash.
TEST (UpdateServerSetting, EnvironmentOverridesTheBuiltInAddress)
{
    {
        // An empty value must behave like no setting at all.
        ScopedEnvironmentVariable unset (marovel::updater::updateServerEnvironmentVariable, "");
        EXPECT_EQ (marovel::updater::getUpdateServerBaseAddress(), juce::String (MAROVEL_UPDATE_SERVER_DEFAULT));
        EXPECT_FALSE (marovel::updater::getUpdateServerBaseAddress().endsWithChar ('/'));
    }

    // Both trailing slashes are removed, not just one.
    ScopedEnvironmentVariable set (marovel::updater::updateServerEnvironmentVariable, "http://127.0.0.1:8123//");
    EXPECT_EQ (marovel::updater::getUpdateServerBaseAddress(), "http://127.0.0.1:8123");
}

// Installer addresses keep a stricter rule than the checker's own document. Plain http is allowed
// only when scheme, host and port match the server's. Hosts compare without regard to case, and an
// omitted http port equals 80.
TEST (InstallerAddressRule, PlainHttpOnlyOnTheServersOwnOriginWhateverTheHostsCaseOrADefaultPort)
{
    struct Case { const char* server; const char* address; bool allowed; };
    // http with port 443 is a different origin from an http server without a port, whose default
    // is 80, so that row is refused. https to any host and port is allowed.
    const Case cases[] = {
        { "http://updates.example.org", "http://updates.example.org/a.exe", true },
        { "http://Updates.Example.ORG", "http://updates.example.org/a.exe", true },
        { "http://updates.example.org", "http://UPDATES.example.Org/a.exe", true },
        { "http://updates.example.org", "http://updates.example.org:80/a.exe", true },
        { "http://updates.example.org:80", "http://updates.example.org/a.exe", true },
        { "http://updates.example.org", "http://updates.example.org:8080/a.exe", false },
        { "http://updates.example.org:8080", "http://updates.example.org/a.exe", false },
        { "http://updates.example.org:8080", "http://updates.example.org:8081/a.exe", false },
        { "http://updates.example.org", "http://updates.example.org:443/a.exe", false },
        { "http://updates.example.org", "http://downloads.example.org/a.exe", false },
        { "https://updates.example.org", "http://updates.example.org/a.exe", false },
        { "https://updates.example.org", "http://updates.example.org:443/a.exe", false },
        { "http://updates.example.org", "https://cdn.example.net:8443/a.exe", true },
    };

    // The failure message names the address and the server of the row.
    for (const auto& c : cases)
        EXPECT_EQ (marovel::updater::isAllowedInstallerAddress (c.address, c.server), c.allowed)
            << c.address << " from the server " << c.server;
}
} // namespace
