#include "support/ChildTestProcess.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TestConnectProxy.h"
#include "support/UpdaterTestSupport.h"

#include <juce_cryptography/juce_cryptography.h>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
using namespace marovel::testing;

const juce::String incomplete = juce::String::fromUTF8 ("Download cancelado ou incompleto.");
const juce::String cannotWrite = juce::String::fromUTF8 ("Não foi possível gravar o instalador em disco.");

juce::String httpFailure (int status)
{
    return juce::String::fromUTF8 ("Falha ao baixar instalador (HTTP ") + juce::String (status) + ").";
}

juce::MemoryBlock makeBytes (int count, juce::int64 seed)
{
    juce::MemoryBlock bytes ((size_t) count);
    juce::Random random (seed);
    for (int i = 0; i < count; ++i)
        static_cast<juce::uint8*> (bytes.getData())[i] = (juce::uint8) random.nextInt (256);
    return bytes;
}

juce::String sha256Of (const juce::MemoryBlock& bytes)
{
    return juce::SHA256 (bytes).toHexString();
}

/** The file holds exactly these bytes. */
void expectFileHolds (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock written;
    EXPECT_TRUE (file.loadFileAsData (written) && written == bytes) << file.getFullPathName();
}

int permissionsOf (const juce::File& file)
{
    struct stat info {};
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

class InstallerDownload : public UpdaterFixture
{
protected:
    /** Serves `bytes` at `path` and returns the route for further changes. */
    HttpRoute serveInstaller (const juce::String& path, const juce::MemoryBlock& bytes)
    {
        HttpRoute route;

        if (bytes.getSize() > 0)
        {
            route.bodyFile = scratch.get().getNonexistentChildFile ("body", ".bin", false);
            route.bodyFile.replaceWithData (bytes.getData(), bytes.getSize());
        }

        server.setRoute (path, route);
        return route;
    }

    /** Runs a check of a document announcing version 2.0 plus `extraKeys` (JSON members). */
    void checkNewerVersion (const juce::String& extraKeys)
    {
        serveVersionDocument ("{\"version\":\"2.0\"" + (extraKeys.isEmpty() ? juce::String() : "," + extraKeys) + "}");
        const auto info = runCheck();
        ASSERT_TRUE (info.updateAvailable) << info.errorMessage;
    }

    juce::File savedInstaller (const juce::String& name) const { return privateFolder().getChildFile (name); }
};

TEST_F (InstallerDownload, CompleteDownloadIsSavedPrivatelyReportedWithProgressAndStartedOnce)
{
    const auto bytes = makeBytes (200000, 1);
    serveInstaller ("/Setup-2.0.exe", bytes);
    checkNewerVersion ("\"win_installer\":\"Setup-2.0.exe\",\"size\":200000,\"sha256\":\"" + sha256Of (bytes) + "\"");

    ASSERT_TRUE (runDownload());
    EXPECT_TRUE (listener.lastDownloadSuccess);
    EXPECT_EQ (listener.lastDownloadMessage, "");

    const auto saved = savedInstaller ("Setup-2.0.exe");
    ASSERT_EQ (launched->size(), 1);
    EXPECT_EQ (launched->getFirst(), saved);
    EXPECT_EQ (saved.getParentDirectory(), privateFolder());
    EXPECT_TRUE (saved.isAChildOf (temporaryFolder));
    EXPECT_EQ (permissionsOf (privateFolder()), 0700);

    expectFileHolds (saved, bytes);

    // One fraction per chunk of at most 65536 bytes, in order, ending at exactly 1.
    ASSERT_GE (listener.progress.size(), 4u);
    for (size_t i = 1; i < listener.progress.size(); ++i)
    {
        EXPECT_GT (listener.progress[i], listener.progress[i - 1]);
        EXPECT_LE ((listener.progress[i] - listener.progress[i - 1]) * 200000.0f, 65536.5f);
    }
    EXPECT_EQ (listener.progress.back(), 1.0f);

    // The installer request carries none of the version check's extra header lines.
    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[1]["path"].toString(), "/Setup-2.0.exe");
    EXPECT_NE (requests[1]["headers"]["User-Agent"].toString(), "MarovelReverb-Plugin");
    EXPECT_EQ (requests[1]["headers"]["Accept"].toString(), "*/*");
}

TEST_F (InstallerDownload, WithoutAnnouncedSizeNoProgressIsSentAndTheInstallerStillStarts)
{
    const auto bytes = makeBytes (70000, 2);
    serveInstaller ("/MarovelReverb-Windows-Installer.exe", bytes);
    checkNewerVersion ({});

    ASSERT_TRUE (runDownload());
    EXPECT_TRUE (listener.lastDownloadSuccess);
    EXPECT_TRUE (listener.progress.empty());
    ASSERT_EQ (launched->size(), 1);
    EXPECT_EQ (launched->getFirst(), savedInstaller ("MarovelReverb-Windows-Installer.exe"));
    EXPECT_EQ (launched->getFirst().getSize(), 70000);
}

struct FailureCase
{
    const char* name;
    int status;
    int bodyBytes;
    juce::int64 contentLength;   // -2: the body's own length
    juce::int64 announcedSize;   // -1: no "size" key
    bool wrongChecksum;
    const char* message;         // empty: the HTTP failure text of `status`
    bool fractionAboveOne;
    rlim_t fileSizeLimit = 0;    // bytes a file may grow to during the download, as on a disk that fills up; 0: none
};

void PrintTo (const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase failureCases[] = {
    { "not_found", 404, 100, -2, 100, false, "", false },
    { "empty_body", 200, 0, -2, -1, false, "Download cancelado ou incompleto.", false },
    { "shorter_than_announced", 200, 500, -2, 1000, false, "Download cancelado ou incompleto.", false },
    { "larger_than_announced", 200, 200000, -2, 100000, false, "Download cancelado ou incompleto.", true },
    { "far_larger_than_announced", 200, 2000000, -2, 100000, false, "Download cancelado ou incompleto.", true },
    { "transfer_cut_short", 200, 1000, 5000, -1, false, "Download cancelado ou incompleto.", false },
    { "checksum_mismatch", 200, 1000, -2, 1000, true, "Download cancelado ou incompleto.", false },
    // An announced size never lifts the 512 MiB cap: such an installer is not even asked for.
    { "announced_one_byte_above_cap", 200, 1000, -2, 536870913LL, false, "Download cancelado ou incompleto.", false },
    { "announced_a_terabyte", 200, 1000, -2, 1000000000000LL, false, "Download cancelado ou incompleto.", false },
    // The disk fills up while a chunk is written, or only when the write buffer goes out at the end.
    { "disk_full_during_the_transfer", 200, 200000, -2, 200000, false, "Não foi possível gravar o instalador em disco.", false, 100000 },
    { "disk_full_at_the_last_flush", 200, 1000, -2, 1000, false, "Não foi possível gravar o instalador em disco.", false, 500 },
};

class FailedDownloads : public InstallerDownload,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P (FailedDownloads, EndWithTheirMessageStartNothingAndKeepNoFile)
{
    const auto& c = GetParam();
    const auto bytes = makeBytes (c.bodyBytes, 3);
    auto route = serveInstaller ("/Setup.exe", bytes);
    route.status = c.status;
    route.contentLength = c.contentLength;
    server.setRoute ("/Setup.exe", route);

    juce::String keys = "\"win_installer\":\"Setup.exe\"";
    if (c.announcedSize >= 0)
        keys << ",\"size\":" << juce::String (c.announcedSize);
    keys << ",\"sha256\":\"" << sha256Of (c.wrongChecksum ? makeBytes (c.bodyBytes, 4) : bytes) << "\"";
    checkNewerVersion (keys);

    {
        std::optional<ScopedFileSizeLimit> diskSpace;
        if (c.fileSizeLimit > 0)
            diskSpace.emplace (c.fileSizeLimit);
        ASSERT_TRUE (runDownload());
    }
    EXPECT_FALSE (listener.lastDownloadSuccess);
    EXPECT_EQ (listener.lastDownloadMessage,
               juce::String (c.message).isEmpty() ? httpFailure (c.status) : juce::String::fromUTF8 (c.message));
    EXPECT_EQ (listener.downloadsFinished, 1);
    EXPECT_TRUE (launched->isEmpty());
    EXPECT_FALSE (savedInstaller ("Setup.exe").exists());

    const auto above = std::any_of (listener.progress.begin(), listener.progress.end(), [] (float f) { return f > 1.0f; });
    EXPECT_EQ (above, c.fractionAboveOne);

    // A body longer than announced is read no further than one chunk past the announced size.
    if (c.announcedSize > 0 && ! listener.progress.empty())
        EXPECT_LE ((double) listener.progress.back() * (double) c.announcedSize, (double) (c.announcedSize + 65536) + 1.0);
    if (c.announcedSize > 536870912LL)
        EXPECT_EQ (server.countRequestsFor ("/Setup.exe"), 0);

    // The user may try again: the result of the check is untouched.
    EXPECT_TRUE (checker->getUpdateInfo().updateAvailable);
}

INSTANTIATE_TEST_SUITE_P (Table, FailedDownloads, ::testing::ValuesIn (failureCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (InstallerDownload, NoServerGivesTheHttpTextWithZero)
{
    checkNewerVersion ("\"win_installer\":\"Setup.exe\"");
    server.stop();

    ASSERT_TRUE (runDownload());
    EXPECT_FALSE (listener.lastDownloadSuccess);
    EXPECT_EQ (listener.lastDownloadMessage, httpFailure (0));
    EXPECT_TRUE (launched->isEmpty());
}

TEST_F (InstallerDownload, StaleInstallerIsDeletedEvenWhenTheRequestFails)
{
    checkNewerVersion ("\"win_installer\":\"Setup.exe\"");
    ASSERT_TRUE (savedInstaller ("Setup.exe").replaceWithText ("old installer"));

    ASSERT_TRUE (runDownload());
    EXPECT_EQ (listener.lastDownloadMessage, httpFailure (404));
    EXPECT_FALSE (savedInstaller ("Setup.exe").exists());
}

TEST_F (InstallerDownload, UnwritableTargetIsReportedAfterTheRequest)
{
    serveInstaller ("/Setup.exe", makeBytes (1000, 5));
    checkNewerVersion ("\"win_installer\":\"Setup.exe\"");

    // A folder in the installer's place can be neither deleted nor opened for writing.
    ASSERT_TRUE (savedInstaller ("Setup.exe").getChildFile ("inside").create());

    ASSERT_TRUE (runDownload());
    EXPECT_FALSE (listener.lastDownloadSuccess);
    EXPECT_EQ (listener.lastDownloadMessage, cannotWrite);
    EXPECT_EQ (server.countRequestsFor ("/Setup.exe"), 1);
    EXPECT_TRUE (launched->isEmpty());
}

TEST_F (InstallerDownload, PrivateFolderThatIsALinkIsRefusedAndOneOpenToOthersIsClosed)
{
    serveInstaller ("/Setup.exe", makeBytes (1000, 6));
    checkNewerVersion ("\"win_installer\":\"Setup.exe\"");

    const auto folderName = privateFolder().getFileName();
    ASSERT_TRUE (privateFolder().deleteRecursively());
    const auto elsewhere = scratch.get().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.createSymbolicLink (temporaryFolder.getChildFile (folderName), true));

    ASSERT_TRUE (runDownload());
    EXPECT_EQ (listener.lastDownloadMessage, cannotWrite);
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (launched->isEmpty());

    ASSERT_TRUE (temporaryFolder.getChildFile (folderName).deleteFile());
    ASSERT_TRUE (temporaryFolder.getChildFile (folderName).createDirectory());
    ASSERT_EQ (chmod (temporaryFolder.getChildFile (folderName).getFullPathName().toRawUTF8(), 0777), 0);

    ASSERT_TRUE (runDownload());
    EXPECT_TRUE (listener.lastDownloadSuccess);
    EXPECT_EQ (permissionsOf (temporaryFolder.getChildFile (folderName)), 0700);
}

TEST_F (InstallerDownload, StartsOnlyAfterACheckFoundANewerVersionAndOnlyOnceAtATime)
{
    HttpRoute slow;
    slow.body = "installer";
    slow.stallAfterBytes = 4;
    slow.stallSeconds = 1;
    server.setRoute ("/MarovelReverb-Windows-Installer.exe", slow);

    checker->startDownload();
    EXPECT_FALSE (checker->isThreadRunning());

    serveVersionDocument ("{\"version\":\"1.0.0\"}");
    ASSERT_FALSE (runCheck().updateAvailable);
    checker->startDownload();
    EXPECT_FALSE (checker->isThreadRunning());

    checkNewerVersion ({});
    checker->startDownload();
    checker->startDownload();
    checker->checkForUpdates (true);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.downloadsFinished == 1; }));
    waitForThreadEnd();
    pumpMessagesFor (100);

    EXPECT_TRUE (listener.lastDownloadSuccess);
    EXPECT_EQ (listener.downloadsFinished, 1);
    EXPECT_EQ (listener.started, 2);   // the two checks that ran; the one asked for during the download was dropped
    EXPECT_EQ (server.countRequestsFor ("/MarovelReverb-Windows-Installer.exe"), 1);
    EXPECT_EQ (launched->size(), 1);
}

//==============================================================================
struct RedirectCase
{
    const char* name;
    int hops;              // redirects before the installer
    bool toOtherOrigin;    // the last hop points at another server
    bool succeeds;
    bool locationFirst = false;   // the Location line right after the status line
};

void PrintTo (const RedirectCase& c, std::ostream* os) { *os << c.name; }

const RedirectCase redirectCases[] = {
    { "two_hops_same_origin", 2, false, true },
    { "five_hops_same_origin", 5, false, true },
    { "six_hops", 6, false, false },
    { "to_another_origin", 1, true, false },
    { "location_as_first_header", 2, false, true, true },
};

class RedirectedDownloads : public InstallerDownload,
                            public ::testing::WithParamInterface<RedirectCase> {};

TEST_P (RedirectedDownloads, AreFollowedOnlyWithinTheLimitAndTheAddressRule)
{
    const auto& c = GetParam();
    TestHttpServer otherServer (scratch.get());
    ASSERT_TRUE (otherServer.isRunning());

    const auto bytes = makeBytes (5000, 7);
    serveInstaller ("/final.exe", bytes);
    otherServer.setRoute ("/final.exe", HttpRoute());

    // hop i answers with a redirect to hop i + 1; alternately relative and absolute.
    for (int i = 0; i < c.hops; ++i)
    {
        HttpRoute redirect;
        redirect.status = i % 2 == 0 ? 302 : 307;
        redirect.bareHeaders = c.locationFirst;
        const auto isLast = i == c.hops - 1;
        const auto nextPath = isLast ? juce::String ("/final.exe") : "/hop" + juce::String (i + 1);
        redirect.headers.set ("Location", isLast && c.toOtherOrigin ? otherServer.getBaseAddress() + nextPath
                                          : (i % 2 == 0 ? nextPath : base() + nextPath));
        server.setRoute ("/hop" + juce::String (i), redirect);
    }

    checkNewerVersion ("\"win_url\":\"" + base() + "/hop0\",\"win_installer\":\"Redirected.exe\"");

    ASSERT_TRUE (runDownload());
    EXPECT_EQ (listener.lastDownloadSuccess, c.succeeds) << listener.lastDownloadMessage;
    EXPECT_TRUE (otherServer.getRequests().isEmpty());

    if (c.succeeds)
    {
        ASSERT_EQ (launched->size(), 1);
        expectFileHolds (launched->getFirst(), bytes);
    }
    else
    {
        EXPECT_TRUE (launched->isEmpty());
        EXPECT_TRUE (listener.lastDownloadMessage == httpFailure (302) || listener.lastDownloadMessage == httpFailure (307))
            << listener.lastDownloadMessage;
        EXPECT_LE (server.getRequests().size(), 1 + 6);
        EXPECT_EQ (server.countRequestsFor ("/final.exe"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, RedirectedDownloads, ::testing::ValuesIn (redirectCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace

namespace
{
//==============================================================================
struct HostileNameCase
{
    const char* name;
    const char* documentName;   // "{base}" stands for the test server's address
    bool nameIsTheAddress;      // no "win_url": the name itself is where the installer comes from
    const char* savedName;
};

void PrintTo (const HostileNameCase& c, std::ostream* os) { *os << c.name; }

// Over the length limit (128 characters): the end, which carries the extension, is kept.
const std::string longInstallerName = std::string (200, 'a') + ".exe";
const std::string longInstallerNameKept = std::string (124, 'a') + ".exe";

const HostileNameCase hostileNameCases[] = {
    { "parent_step", "../x", false, "x" },
    { "absolute_path", "/abs/x", false, "x" },
    { "home_dot_file", "~/.bashrc", false, "bashrc" },
    { "sub_folder", "a/b.exe", false, "b.exe" },
    { "shell_substitution", "x$(touch P).exe", false, "xtouchP.exe" },
    { "backslashes", "..\\..\\evil.exe", false, "evil.exe" },
    { "only_dots", "..", false, "MarovelReverb-Windows-Installer.exe" },
    { "full_address", "{base}/dl/Full.exe?next=../../x#y", true, "Full.exe" },
    { "backslash_folder", "dl\\Setup.exe", false, "Setup.exe" },
    { "long_name_keeps_extension", longInstallerName.c_str(), false, longInstallerNameKept.c_str() },
};

class HostileInstallerNames : public InstallerDownload,
                              public ::testing::WithParamInterface<HostileNameCase> {};

TEST_P (HostileInstallerNames, StayInsideThePrivateFolderAndTouchNothingElse)
{
    const auto& c = GetParam();
    const auto documentName = juce::String (c.documentName).replace ("{base}", base());
    const auto bytes = makeBytes (3000, 8);

    serveInstaller (c.nameIsTheAddress ? "/dl/Full.exe" : "/installer.bin", bytes);

    // Files where a name taken literally would land.
    const juce::File sentinels[] = { temporaryFolder.getChildFile ("x"), temporaryFolder.getChildFile ("b.exe"),
                                     temporaryFolder.getChildFile ("evil.exe"), scratch.get().getChildFile ("evil.exe"),
                                     scratch.get().getChildFile ("x") };
    for (const auto& sentinel : sentinels)
        ASSERT_TRUE (sentinel.replaceWithText ("keep"));

    const auto quoted = juce::JSON::toString (juce::var (documentName));
    checkNewerVersion (c.nameIsTheAddress ? "\"win_installer\":" + quoted
                                          : "\"win_url\":\"" + base() + "/installer.bin\",\"win_installer\":" + quoted);
    ASSERT_TRUE (runDownload());
    EXPECT_TRUE (listener.lastDownloadSuccess) << listener.lastDownloadMessage;

    ASSERT_EQ (launched->size(), 1);
    EXPECT_EQ (launched->getFirst(), privateFolder().getChildFile (c.savedName));
    EXPECT_EQ (privateFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    expectFileHolds (launched->getFirst(), bytes);

    for (const auto& sentinel : sentinels)
        EXPECT_EQ (sentinel.loadFileAsString(), "keep") << sentinel.getFullPathName();

    // The temporary folder holds the sentinels and the private folder, nothing more.
    EXPECT_EQ (temporaryFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
    EXPECT_FALSE (scratch.get().getChildFile ("P").exists());
    EXPECT_FALSE (temporaryFolder.getChildFile ("P").exists());
    EXPECT_FALSE (juce::File ("/abs").exists());
}

INSTANTIATE_TEST_SUITE_P (Table, HostileInstallerNames, ::testing::ValuesIn (hostileNameCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
class CheckerShutdown : public InstallerDownload
{
protected:
    double destroyCheckerAndMeasureMs()
    {
        checker->removeListener (&listener);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        checker.reset();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }
};

TEST_F (CheckerShutdown, CancelsAStalledDownloadAtOnceAndStartsNothing)
{
    auto route = serveInstaller ("/Setup.exe", makeBytes (200000, 9));
    route.stallAfterBytes = 65536;
    route.stallSeconds = 60;
    server.setRoute ("/Setup.exe", route);
    checkNewerVersion ("\"win_installer\":\"Setup.exe\",\"size\":200000");

    checker->startDownload();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! listener.progress.empty(); }));

    EXPECT_LT (destroyCheckerAndMeasureMs(), 3000.0);
    EXPECT_TRUE (launched->isEmpty());
    EXPECT_FALSE (savedInstaller ("Setup.exe").exists());
}

TEST_F (CheckerShutdown, CancelsAStalledVersionCheck)
{
    HttpRoute stalled;
    stalled.body = "{\"version\":\"2.0\"}";
    stalled.stallAfterBytes = 0;
    stalled.stallSeconds = 60;
    server.setRoute ("/marovel-version.json", stalled);

    checker->checkForUpdates (false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.countRequestsFor ("/marovel-version.json") == 1; }));
    juce::Thread::sleep (100);

    EXPECT_LT (destroyCheckerAndMeasureMs(), 3000.0);
    dispatchPendingMessages();
    EXPECT_EQ (listener.finished, 0);
}

//==============================================================================
// A check waiting on a server that never answers, stopped part way: the thread must end by
// itself, long before the 4000 ms after which it would be ended by force.
struct SilentServerCase
{
    const char* name;
    const char* scheme;   // "https": the wait is for the server's half of the TLS handshake
    bool byDestruction;   // true: the checker is destroyed; false: its thread is stopped
};

void PrintTo (const SilentServerCase& c, std::ostream* os) { *os << c.name; }

const SilentServerCase silentServerCases[] = {
    { "http_answer_never_comes_stopped", "http", false },
    { "tls_handshake_never_completes_stopped", "https", false },
    { "http_answer_never_comes_destroyed", "http", true },
    { "tls_handshake_never_completes_destroyed", "https", true },
};

class CheckOnASilentServer : public CheckerShutdown,
                             public ::testing::WithParamInterface<SilentServerCase> {};

TEST_P (CheckOnASilentServer, EndsByItselfPromptlyWhenQuitting)
{
    const auto& c = GetParam();
    SilentServer silent;
    ASSERT_TRUE (silent.isRunning());
    ScopedEnvironmentVariable serverAddress (marovel::updater::updateServerEnvironmentVariable,
                                             silent.getBaseAddress (c.scheme));

    checker->checkForUpdates (false);
    ASSERT_TRUE (silent.waitForClient (5000));
    juce::Thread::sleep (200);
    ASSERT_TRUE (checker->isThreadRunning());

    // Ended by force, the thread would take the whole 4000 ms time-out first.
    constexpr double boundMs = 1000.0;

    if (c.byDestruction)
    {
        EXPECT_LT (destroyCheckerAndMeasureMs(), boundMs);
    }
    else
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (checker->stopThread (4000)) << "the thread had to be ended by force";
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, boundMs);
        EXPECT_FALSE (checker->isThreadRunning());
    }
}

INSTANTIATE_TEST_SUITE_P (Table, CheckOnASilentServer, ::testing::ValuesIn (silentServerCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace

namespace
{
//==============================================================================
// Leaving the program while the application's own checker runs a job: either
// main returns and JUCE's shutdown deletes the checker before the message
// manager goes, or the process ends at once through exit(), without JUCE's
// shutdown, and the checker is deleted with the other statics. Only a separate
// process shows whether that ends cleanly.
constexpr const char* exitJobVariable = "MAROVEL_EXIT_DURING_JOB";

class NoLauncher final : public marovel::updater::InstallerLauncher
{
public:
    bool launch (const juce::File&) override { return true; }
};

// The child: runs only when the parent below starts this binary for it.
TEST (CheckerExit, ChildStartsAJobAndReturnsAtOnce)
{
    const auto* setting = std::getenv (exitJobVariable);
    if (setting == nullptr)
        GTEST_SKIP() << "started by CheckerExit.IsCleanAtAnyPointOfEitherJob in a process of its own";

    const auto job = juce::String (setting).upToFirstOccurrenceOf (":", false, false);
    const auto delayMs = juce::String (setting).fromFirstOccurrenceOf (":", false, false).getIntValue();

    auto& checker = marovel::updater::MarovelUpdateChecker::getInstance();
    checker.setInstallerLauncher (std::make_unique<NoLauncher>());
    checker.checkForUpdates (false);

    if (job == "after-shutdown")
    {
        // JUCE's shutdown, as at the end of main, with the check running; then the checker is
        // asked for again, without JUCE and with JUCE up once more.
        juce::shutdownJuce_GUI();

        for (const auto withJuce : { false, true })
        {
            if (withJuce)
                juce::initialiseJuce_GUI();

            auto& late = marovel::updater::MarovelUpdateChecker::getInstance();
            EXPECT_NE (&late, &checker);
            late.checkForUpdates (false);
            EXPECT_FALSE (late.isThreadRunning());
            EXPECT_EQ (late.getUpdateInfo().currentVersion, "1.0.0");
        }

        return;
    }

    if (job == "download")
    {
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! checker.isThreadRunning(); }));
        ASSERT_TRUE (checker.getUpdateInfo().updateAvailable);
        checker.startDownload();
    }

    // At once: the statics of the process are destroyed while the job's
    // thread may still be starting.
    if (delayMs == 0)
        std::exit (0);

    juce::Thread::sleep (delayMs);
}

TEST (CheckerExit, IsCleanAtAnyPointOfEitherJob)
{
    ScratchFolder scratch;
    TestHttpServer server (scratch.get());
    ASSERT_TRUE (server.isRunning());

    HttpRoute document;
    document.body = "{\"version\":\"2.0\",\"win_installer\":\"Setup.exe\",\"size\":300000}";
    server.setRoute ("/marovel-version.json", document);
    HttpRoute installer;
    installer.bodyFile = scratch.get().getChildFile ("installer.bin");
    const auto bytes = makeBytes (300000, 11);
    ASSERT_TRUE (installer.bodyFile.replaceWithData (bytes.getData(), bytes.getSize()));
    installer.stallAfterBytes = 100000;
    installer.stallSeconds = 30;
    server.setRoute ("/Setup.exe", installer);

    // A caller of its own: a test runner that shards, a temporary folder and an update server
    // of the caller's. The children must still run their test, on this test's settings alone.
    const auto callersTemporary = scratch.get().getChildFile ("callers-tmp");
    ASSERT_TRUE (callersTemporary.createDirectory());
    ScopedEnvironmentVariable shards ("GTEST_TOTAL_SHARDS", "2");
    ScopedEnvironmentVariable shardIndex ("GTEST_SHARD_INDEX", "1");
    ScopedEnvironmentVariable callersTemporaryVariable ("TMPDIR", callersTemporary.getFullPathName());
    ScopedEnvironmentVariable callersServer (marovel::updater::updateServerEnvironmentVariable, "http://127.0.0.1:9");

    // The third job is a check that waits on a server which never answers a TLS handshake.
    SilentServer silent;
    ASSERT_TRUE (silent.isRunning());

    // The fourth asks for the checker again once JUCE's shutdown has deleted it: no second
    // checker is made, which that shutdown would never delete.
    for (const auto* job : { "check", "download", "silent-check", "after-shutdown" })
    {
        const auto serverAddress = juce::String (job) == "silent-check" ? silent.getBaseAddress ("https")
                                                                       : server.getBaseAddress();
        const auto delays = juce::String (job) == "after-shutdown" ? std::vector<int> { 100 }
                                                                   : std::vector<int> { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 100, 300 };

        for (const int delayMs : delays)
        {
            const auto setting = juce::String (job) + ":" + juce::String (delayMs);
            SCOPED_TRACE (setting);

            const auto outcome = runTestInChild ("CheckerExit.ChildStartsAJobAndReturnsAtOnce",
                                                 { juce::String (exitJobVariable) + "=" + setting,
                                                   juce::String (marovel::updater::updateServerEnvironmentVariable) + "=" + serverAddress },
                                                 20000);
            EXPECT_TRUE (outcome.ranItsTestAndExitedCleanly()) << outcome.describe();
        }
    }

    EXPECT_EQ (callersTemporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}
} // namespace

namespace
{
//==============================================================================
// Quitting while a name lookup waits on a name server that never answers (a dead or captive
// network). The lookup runs on a thread of the network library's own; the checker's thread
// must not wait for it, or the quit takes the resolver's whole time-out and the thread is
// ended by force. The child runs in namespaces of its own: only loopback, and a resolver
// configuration that names the silent server with a 30 s time-out.
constexpr const char* lookupQuitVariable = "MAROVEL_QUIT_DURING_LOOKUP";
constexpr const char* quitMarkVariable = "MAROVEL_QUIT_MARK";

struct LookupQuitCase
{
    const char* name;
    const char* job;    // "check": the version document's host; "download": the installer's host
    bool byExit;        // true: exit() without JUCE's shutdown; false: JUCE's shutdown, as on closing the window
    int quitAfterMs;    // after the first query reached the name server; -1: once the job has ended by itself
};

void PrintTo (const LookupQuitCase& c, std::ostream* os) { *os << c.name; }

const LookupQuitCase lookupQuitCases[] = {
    { "check_then_shutdown", "check", false, 300 },
    { "check_then_exit", "check", true, 300 },
    { "download_then_shutdown", "download", false, 300 },
    // The check's 8000 ms connection time-out ends while the lookup still waits: the check
    // must end by itself then, not when the lookup does.
    { "check_past_its_connection_time_out_then_shutdown", "check", false, -1 },
};

class QuitDuringANameLookup : public ::testing::TestWithParam<LookupQuitCase> {};

// The child's exit handler notes the time once the checker is gone, whichever way the process
// quits: JUCE's shutdown runs before exit handlers, and the checker that exit() deletes is made
// after the handler is registered, so it goes first. Plain storage: the handler runs while the
// process's other statics are being destroyed.
char stopMarkPath[4096] = {};

void writeStopMark()
{
    if (auto* file = std::fopen (stopMarkPath, "w"))
    {
        std::fprintf (file, "%.3f", juce::Time::getMillisecondCounterHiRes());
        std::fclose (file);
    }
}

juce::File stopMarkFor (const juce::File& quitMark) { return quitMark.getSiblingFile (quitMark.getFileName() + "-stopped"); }

TEST (QuitDuringANameLookupChild, StartsAJobAndQuitsWhileItsLookupHangs)
{
    const auto* found = caseForChild (lookupQuitVariable, lookupQuitCases);
    if (found == nullptr)
        GTEST_SKIP() << "started by Table/QuitDuringANameLookup.IsPromptAndClean in namespaces of its own";
    const auto& c = *found;
    const bool download = juce::String (c.job) == "download";

    SilentNameServer nameServer;
    ASSERT_TRUE (nameServer.isRunning());

    // A download needs a check that found a newer version; its document comes by address.
    ScratchFolder scratch;
    std::optional<TestHttpServer> server;
    if (download)
    {
        server.emplace (scratch.get());
        ASSERT_TRUE (server->isRunning());
        HttpRoute document;
        document.body = "{\"version\":\"2.0\",\"win_url\":\"https://installer.marovel.test/Setup.exe\"}";
        server->setRoute ("/marovel-version.json", document);
    }
    ScopedEnvironmentVariable serverAddress (marovel::updater::updateServerEnvironmentVariable,
                                             download ? server->getBaseAddress() : "https://updates.marovel.test");

    const juce::File quitMark (std::getenv (quitMarkVariable));
    stopMarkFor (quitMark).getFullPathName().copyToUTF8 (stopMarkPath, sizeof (stopMarkPath));
    ASSERT_EQ (std::atexit (writeStopMark), 0);

    auto& checker = marovel::updater::MarovelUpdateChecker::getInstance();
    checker.setInstallerLauncher (std::make_unique<NoLauncher>());
    RecordingListener listener ("L", std::make_shared<juce::StringArray>());
    checker.addListener (&listener);
    checker.checkForUpdates (false);

    if (download)
    {
        ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.finished == 1 && ! checker.isThreadRunning(); }));
        ASSERT_TRUE (listener.lastInfo.updateAvailable) << listener.lastInfo.errorMessage;
        checker.startDownload();
    }

    ASSERT_TRUE (nameServer.waitForQuery (5000)) << "no lookup reached the name server";

    if (c.quitAfterMs < 0)
    {
        // Ends by itself at the connection time-out, long before the 30 s lookup would.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return listener.finished == 1 && ! checker.isThreadRunning(); }, 15000))
            << "the check outlived its connection time-out";
        EXPECT_EQ (listener.lastInfo.errorMessage,
                   juce::String::fromUTF8 ("Não foi possível conectar ao servidor de atualizações."));
    }
    else
    {
        pumpMessagesFor (c.quitAfterMs);
        EXPECT_TRUE (checker.isThreadRunning()) << "the job ended before the quit it is meant to meet";
    }

    checker.removeListener (&listener);
    quitMark.replaceWithText (juce::String (juce::Time::getMillisecondCounterHiRes(), 3));

    if (c.byExit)
        std::exit (0);
}

TEST_P (QuitDuringANameLookup, IsPromptAndClean)
{
    MAROVEL_REQUIRE_PRIVATE_NAMESPACES();
    const auto& c = GetParam();

    ScratchFolder scratch;
    const auto resolverConfiguration = scratch.get().getChildFile ("resolv.conf");
    ASSERT_TRUE (resolverConfiguration.replaceWithText ("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n"));
    const auto quitMark = scratch.get().getChildFile ("quit-mark");

    PrivateNamespaces namespaces;
    namespaces.network = true;
    namespaces.fileOverlays.emplace_back (resolverConfiguration, "/etc/resolv.conf");

    const auto outcome = runTestInChild ("QuitDuringANameLookupChild.StartsAJobAndQuitsWhileItsLookupHangs",
                                         { juce::String (lookupQuitVariable) + "=" + c.name,
                                           juce::String (quitMarkVariable) + "=" + quitMark.getFullPathName() },
                                         60000, &namespaces);

    // Ended by force, the checker's thread would abort the process after waiting 4000 ms.
    EXPECT_TRUE (outcome.ranItsTestAndExitedCleanly()) << outcome.describe();
    const auto quitAtMs = quitMark.loadFileAsString().getDoubleValue();
    const auto stoppedAtMs = stopMarkFor (quitMark).loadFileAsString().getDoubleValue();
    ASSERT_GT (quitAtMs, 0.0) << "the child never quit";
    ASSERT_GT (stoppedAtMs, 0.0) << "the child never reached its exit handler";
    EXPECT_LT (stoppedAtMs - quitAtMs, 1000.0) << "stopping the checker took too long";
    // What comes after is the process's own exit, which a sanitizer may lengthen (ThreadSanitizer
    // waits a second there); still far below the forced end.
    EXPECT_LT (outcome.endedAtMs - quitAtMs, 3000.0);
}

INSTANTIATE_TEST_SUITE_P (Table, QuitDuringANameLookup, ::testing::ValuesIn (lookupQuitCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace

namespace
{
//==============================================================================
// Behind an https proxy, the proxy's own "200 Connection established" is no answer of the
// update server: a tunnel that the proxy drops right after it is a connection that failed,
// and only what comes through a working tunnel counts. Through a working tunnel the server is
// reached over TLS, so those cases run in a child process whose certificate bundle holds only
// the test server's certificate; a dropped tunnel never gets to TLS and runs here.
constexpr const char* proxyCaseVariable = "MAROVEL_PROXY_CASE";
constexpr const char* proxyAddressVariable = "MAROVEL_PROXY_ADDRESS";
constexpr const char* proxiedServerVariable = "MAROVEL_PROXIED_SERVER";

struct ProxyCase
{
    const char* name;
    TestConnectProxy::Mode mode;
    const char* job;       // "check": the version document comes through the proxy; "download": the installer does
    int status;            // the update server's answer, for a tunnel that reaches it
    const char* message;   // empty: the job succeeds
};

void PrintTo (const ProxyCase& c, std::ostream* os) { *os << c.name; }

constexpr auto tunnel = TestConnectProxy::Mode::tunnel;
constexpr auto drop = TestConnectProxy::Mode::drop;

const ProxyCase proxyCases[] = {
    { "tunnel_check", tunnel, "check", 200, "" },
    { "tunnel_check_not_found", tunnel, "check", 404, "Erro ao verificar atualizações (HTTP 404)." },
    { "tunnel_download", tunnel, "download", 200, "" },
    { "tunnel_download_not_found", tunnel, "download", 404, "Falha ao baixar instalador (HTTP 404)." },
    { "dropped_tunnel_check", drop, "check", 200, "Não foi possível conectar ao servidor de atualizações." },
    { "dropped_tunnel_download", drop, "download", 200, "Falha ao baixar instalador (HTTP 0)." },
};

juce::MemoryBlock proxiedInstaller() { return makeBytes (100000, 12); }

/** The certificate bundle that libcurl trusts when told nothing else. */
juce::String defaultCertificateBundle()
{
    juce::String bundle;

    if (auto* curl = curl_easy_init())
    {
        char* path = nullptr;
        if (curl_easy_getinfo (curl, CURLINFO_CAINFO, &path) == CURLE_OK && path != nullptr)
            bundle = path;
        curl_easy_cleanup (curl);
    }

    return bundle;
}

class ThroughAnHttpsProxy : public InstallerDownload
{
protected:
    /** Runs the job of `c` with https_proxy set to `proxyAddress`, in front of the https update
        server at `serverBase`, which already serves the case's answer. */
    void runThroughProxy (const ProxyCase& c, const juce::String& proxyAddress, const juce::String& serverBase)
    {
        // The machine's own settings may exclude 127.0.0.1 from proxying.
        ScopedEnvironmentVariable proxy ("https_proxy", proxyAddress);
        ScopedEnvironmentVariable noProxy ("no_proxy", {});
        ScopedEnvironmentVariable noProxyInCapitals ("NO_PROXY", {});
        const auto expected = juce::String::fromUTF8 (c.message);

        if (juce::String (c.job) == "check")
        {
            ScopedEnvironmentVariable serverAddress (marovel::updater::updateServerEnvironmentVariable, serverBase);
            const auto info = runCheck();
            EXPECT_EQ (info.updateAvailable, expected.isEmpty());
            EXPECT_EQ (info.errorMessage, expected);
            return;
        }

        // The version document comes over plain http, which https_proxy does not carry.
        const auto bytes = proxiedInstaller();
        checkNewerVersion ("\"win_url\":\"" + serverBase + "/Setup.exe\",\"size\":" + juce::String ((int) bytes.getSize()));

        ASSERT_TRUE (runDownload());
        EXPECT_EQ (listener.lastDownloadSuccess, expected.isEmpty());
        EXPECT_EQ (listener.lastDownloadMessage, expected);

        if (expected.isEmpty())
        {
            ASSERT_EQ (launched->size(), 1);
            expectFileHolds (launched->getFirst(), bytes);
        }
        else
        {
            EXPECT_TRUE (launched->isEmpty());
            EXPECT_TRUE (listener.progress.empty());
            EXPECT_EQ (privateFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        }
    }
};

class HttpsProxy : public ThroughAnHttpsProxy,
                   public ::testing::WithParamInterface<ProxyCase> {};

class HttpsProxyChild : public ThroughAnHttpsProxy {};

TEST_F (HttpsProxyChild, RunsTheCaseItWasStartedFor)
{
    const auto* found = caseForChild (proxyCaseVariable, proxyCases);
    if (found == nullptr)
        GTEST_SKIP() << "started by Table/HttpsProxy.CountsOnlyTheUpdateServersAnswer in a process of its own";

    runThroughProxy (*found, std::getenv (proxyAddressVariable), std::getenv (proxiedServerVariable));
}

TEST_P (HttpsProxy, CountsOnlyTheUpdateServersAnswer)
{
    const auto& c = GetParam();
    const auto throughTunnel = c.mode == tunnel;

    if (throughTunnel)
    {
        MAROVEL_REQUIRE_PRIVATE_NAMESPACES();
    }

    const auto certificate = makeTestCertificate (scratch.get());
    ASSERT_TRUE (certificate.isValid());
    TestHttpServer httpsServer (scratch.get(), certificate);
    ASSERT_TRUE (httpsServer.isRunning());
    TestConnectProxy proxy (scratch.get(), c.mode);
    ASSERT_TRUE (proxy.isRunning());

    const auto isCheck = juce::String (c.job) == "check";
    const juce::String path = isCheck ? "/marovel-version.json" : "/Setup.exe";
    HttpRoute route;
    route.status = c.status;

    if (isCheck)
    {
        route.body = "{\"version\":\"2.0\"}";
    }
    else
    {
        const auto bytes = proxiedInstaller();
        route.bodyFile = scratch.get().getChildFile ("proxied-installer.bin");
        ASSERT_TRUE (route.bodyFile.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    httpsServer.setRoute (path, route);

    if (throughTunnel)
    {
        const auto bundle = defaultCertificateBundle();
        ASSERT_TRUE (juce::File (bundle).existsAsFile()) << bundle;

        PrivateNamespaces namespaces;
        namespaces.fileOverlays.emplace_back (certificate.certificate, bundle);

        const auto outcome = runTestInChild ("HttpsProxyChild.RunsTheCaseItWasStartedFor",
                                             { juce::String (proxyCaseVariable) + "=" + c.name,
                                               juce::String (proxyAddressVariable) + "=" + proxy.getAddress(),
                                               juce::String (proxiedServerVariable) + "=" + httpsServer.getBaseAddress() },
                                             60000, &namespaces);
        EXPECT_TRUE (outcome.ranItsTestAndExitedCleanly()) << outcome.describe();
    }
    else
    {
        runThroughProxy (c, proxy.getAddress(), httpsServer.getBaseAddress());
    }

    EXPECT_EQ (proxy.getConnectTargets(), juce::StringArray { "127.0.0.1:" + juce::String (httpsServer.getPort()) });
    EXPECT_EQ (httpsServer.countRequestsFor (path), throughTunnel ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (Table, HttpsProxy, ::testing::ValuesIn (proxyCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
