#pragma once

// Shared pieces of the update checker's tests: a scratch folder, scoped environment
// changes, a recording launcher and listener, and a fixture that points a fresh checker
// at its own HTTP server on 127.0.0.1.

#include "MessagePump.h"
#include "TestHttpServer.h"

#include "updater/InstallerFile.h"
#include "updater/MarovelUpdateChecker.h"
#include "updater/UpdateServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace marovel::testing
{
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("marovel-updater-test-" + juce::String (getpid()), {}, false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};

class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToUse, const juce::String& value) : name (nameToUse)
    {
        if (const auto* old = std::getenv (name))
            previous = juce::String (old);

        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous.has_value())
            setenv (name, previous->toRawUTF8(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<juce::String> previous;
};

class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory (const juce::File& folder)
        : previous (juce::File::getCurrentWorkingDirectory())
    {
        folder.setAsCurrentWorkingDirectory();
    }

    ~ScopedWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

private:
    juce::File previous;
};

/** Records the files it is asked to start instead of starting them. */
class RecordingLauncher final : public updater::InstallerLauncher
{
public:
    explicit RecordingLauncher (std::shared_ptr<juce::Array<juce::File>> launchedFiles)
        : launched (std::move (launchedFiles)) {}

    bool launch (const juce::File& installer) override
    {
        launched->add (installer);
        return true;
    }

private:
    std::shared_ptr<juce::Array<juce::File>> launched;
};

/** Writes every notification into a shared log ("<name>:started" and so on) and keeps the results. */
class RecordingListener : public updater::MarovelUpdateChecker::Listener
{
public:
    RecordingListener (juce::String nameToUse, std::shared_ptr<juce::StringArray> sharedLog)
        : name (std::move (nameToUse)), log (std::move (sharedLog)) {}

    void updateCheckStarted() override
    {
        log->add (name + ":started");
        ++started;
    }

    void updateCheckFinished (const updater::UpdateInfo& info) override
    {
        log->add (name + ":finished");
        ++finished;
        lastInfo = info;
    }

    void downloadProgressChanged (float fraction) override { progress.push_back (fraction); }

    void downloadFinished (bool success, const juce::String& message) override
    {
        log->add (name + ":download-finished");
        ++downloadsFinished;
        lastDownloadSuccess = success;
        lastDownloadMessage = message;
    }

    juce::String name;
    std::shared_ptr<juce::StringArray> log;
    int started = 0, finished = 0, downloadsFinished = 0;
    updater::UpdateInfo lastInfo;
    std::vector<float> progress;
    bool lastDownloadSuccess = false;
    juce::String lastDownloadMessage;
};

/** A checker of the test's own, apart from the application's single instance. */
class TestChecker final : public updater::MarovelUpdateChecker
{
public:
    TestChecker() = default;

    // The base class's destructor stops the thread the same way, but only after this part of
    // the object is gone: its type would change while the thread that started by calling
    // run() on it still runs, which ThreadSanitizer rightly reports as a race on the vptr.
    ~TestChecker() override { stopThread (4000); }
};

/** A fresh checker pointed at a fresh server; downloads go to a private folder under the
    scratch folder's "tmp" and launches are recorded. */
class UpdaterFixture : public ::testing::Test
{
protected:
    UpdaterFixture()
        : server (scratch.get()),
          serverVariable (updater::updateServerEnvironmentVariable, server.getBaseAddress()),
          temporaryFolder (makeTemporaryFolder (scratch.get())),
          temporaryVariable ("TMPDIR", temporaryFolder.getFullPathName()),
          workingDirectory (scratch.get()),
          launched (std::make_shared<juce::Array<juce::File>>()),
          log (std::make_shared<juce::StringArray>()),
          listener ("L", log)
    {
        checker = std::make_unique<TestChecker>();
        checker->setInstallerLauncher (std::make_unique<RecordingLauncher> (launched));
        checker->addListener (&listener);
    }

    ~UpdaterFixture() override
    {
        if (checker != nullptr)
            checker->removeListener (&listener);
        checker.reset();
    }

    void SetUp() override { ASSERT_TRUE (server.isRunning()); }

    juce::String base() const { return server.getBaseAddress(); }

    void serveVersionDocument (const juce::String& json, int status = 200)
    {
        HttpRoute route;
        route.status = status;
        route.body = json;
        server.setRoute ("/marovel-version.json", route);
    }

    void waitForThreadEnd()
    {
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! checker->isThreadRunning(); }));
    }

    /** Runs one check to its end and returns what the listener heard. */
    updater::UpdateInfo runCheck()
    {
        const auto before = listener.finished;
        checker->checkForUpdates (true);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return listener.finished > before; }));
        waitForThreadEnd();
        return listener.lastInfo;
    }

    /** Starts a download and waits for its end; false if it never finished. */
    bool runDownload()
    {
        const auto before = listener.downloadsFinished;
        checker->startDownload();
        const auto finished = pumpMessagesUntil ([&] { return listener.downloadsFinished > before; });
        waitForThreadEnd();
        return finished;
    }

    juce::File privateFolder() const { return updater::getPrivateInstallerFolder(); }

    static juce::File makeTemporaryFolder (const juce::File& scratchFolder)
    {
        auto folder = scratchFolder.getChildFile ("tmp");
        folder.createDirectory();
        return folder;
    }

    ScratchFolder scratch;
    TestHttpServer server;
    ScopedEnvironmentVariable serverVariable;
    juce::File temporaryFolder;
    ScopedEnvironmentVariable temporaryVariable;
    ScopedWorkingDirectory workingDirectory;
    std::shared_ptr<juce::Array<juce::File>> launched;
    std::shared_ptr<juce::StringArray> log;
    RecordingListener listener;
    std::unique_ptr<TestChecker> checker;
};
} // namespace marovel::testing
