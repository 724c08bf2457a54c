#pragma once

#include "updater/AppVersion.h"
#include "updater/InstallerLauncher.h"
#include "updater/UpdateInfo.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace marovel::updater
{
/**
    The process-wide update checker. One background thread runs one job at a time, a version
    check or an installer download; every result reaches the registered listeners on the
    message thread, in registration order, while the checker's lock is held.

    All public operations are meant for the message thread.
*/
class MarovelUpdateChecker : public juce::Thread
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Sent directly from checkForUpdates(), before the check's thread starts. */
        virtual void updateCheckStarted() {}
        /** The outcome of every check, success or failure. */
        virtual void updateCheckFinished (const UpdateInfo& info) { juce::ignoreUnused (info); }
        /** Received bytes as a fraction of the announced size; only sent when a size was announced.
            Not clamped: a body larger than announced gives values above 1. */
        virtual void downloadProgressChanged (float progress) { juce::ignoreUnused (progress); }
        /** Exactly once per download; `message` is empty on success. */
        virtual void downloadFinished (bool success, const juce::String& message) { juce::ignoreUnused (success, message); }
    };

    /** The application's checker, made on first use while JUCE runs, once per process. JUCE's
        shutdown deletes it (its thread stopped and joined) before the message manager goes;
        should the process end without that shutdown, it is deleted at exit instead. Asked for
        when JUCE is not running, or after JUCE's shutdown has deleted it, this gives an inert
        checker that takes listeners but starts no job. */
    static MarovelUpdateChecker& getInstance();

    ~MarovelUpdateChecker() override;

    /** Appends a listener; null and listeners already registered are ignored. */
    void addListener (Listener* listener);
    /** A listener removed during a notification pass is not called again in that pass. */
    void removeListener (Listener* listener);

    /** Starts a version check unless a job is running (then nothing happens, nobody is told).
        Stopping the thread (at exit) ends a check in any state within a fraction of a second. */
    void checkForUpdates (bool userInitiated = false);

    /** Starts the installer download when the last check found a newer version and an address,
        and no job is running; otherwise does nothing. */
    void startDownload();

    /** A copy of the result of the most recent completed check. */
    UpdateInfo getUpdateInfo() const;

    /** Replaces the way a downloaded installer is started. Only while no job runs. */
    void setInstallerLauncher (std::unique_ptr<InstallerLauncher> newLauncher);

    void run() override;

protected:
    /** Only getInstance() makes the application's checker; tests may make their own. */
    MarovelUpdateChecker();

private:
    struct NotificationPass;
    class InstallerReceiver;
    class ApplicationInstance;

    explicit MarovelUpdateChecker (bool acceptsJobs);

    void performCheck();
    void performDownload();

    void reportCheckResult (const UpdateInfo& info);
    void postToListeners (std::function<void (Listener&)> notification);
    void callListeners (const std::function<void (Listener&)>& notification);

    int job = 0;
    UpdateInfo updateInfo;
    juce::Array<Listener*> listeners;
    juce::CriticalSection lock;

    juce::Array<NotificationPass*> activePasses;
    std::unique_ptr<InstallerLauncher> launcher;

    // False only for the inert checker handed out while JUCE is not running, or once its
    // shutdown has deleted the application's checker.
    const bool acceptsJobs;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MarovelUpdateChecker)
    JUCE_DECLARE_NON_COPYABLE (MarovelUpdateChecker)
};
} // namespace marovel::updater
