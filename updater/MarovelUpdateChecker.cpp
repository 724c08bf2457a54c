#include "updater/MarovelUpdateChecker.h"

#include "updater/HttpGet.h"
#include "updater/InstallerFile.h"
#include "updater/UpdateServer.h"
#include "updater/VersionDocument.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <mutex>

namespace marovel::updater
{
namespace
{
constexpr int checkConnectionTimeoutMs = 8000;
constexpr int downloadConnectionTimeoutMs = 15000;
constexpr int maxRedirects = 5;
constexpr int fileWriteBufferBytes = 32768;
constexpr juce::int64 maxInstallerBytes = juce::int64 (512) * 1024 * 1024;
constexpr int stopTimeoutMs = 4000;

juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

juce::String connectionFailedText() { return text ("Não foi possível conectar ao servidor de atualizações."); }
juce::String checkHttpFailureText (int status) { return text ("Erro ao verificar atualizações (HTTP ") + juce::String (status) + ")."; }
juce::String invalidAnswerText() { return text ("Resposta de atualização inválida."); }
juce::String noDownloadAddressText() { return text ("URL de download não encontrada."); }
juce::String downloadHttpFailureText (int status) { return text ("Falha ao baixar instalador (HTTP ") + juce::String (status) + ")."; }
juce::String cannotWriteText() { return text ("Não foi possível gravar o instalador em disco."); }
juce::String incompleteText() { return text ("Download cancelado ou incompleto."); }

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/** Fetches `address` and follows at most maxRedirects redirects itself rather than leaving
    that to the network layer, so that every hop is held to isAllowedRedirect(). Gives the last
    answer: the final one, the redirect that was not followed (its body unread), or status 0
    when no server answered. */
HttpGet::Response getFollowingAllowedRedirects (juce::String address, const juce::String& serverBaseAddress,
                                                int connectTimeoutMs, const juce::StringArray& headerLines,
                                                HttpGet::Receiver& receiver)
{
    for (int redirects = 0;; ++redirects)
    {
        auto response = HttpGet::perform (address, connectTimeoutMs, receiver, headerLines);

        if (! isRedirect (response.status))
            return response;

        const auto location = response.headers["Location"];
        const auto next = resolveRedirectAddress (address, location);

        if (redirects >= maxRedirects || location.isEmpty() || ! isAllowedRedirect (address, next, serverBaseAddress))
            return response;

        address = next;
    }
}

/** Keeps the body of the version document's answer, at most one byte more than the limit, which
    tells an oversized document from one of exactly the limit. A redirect's body is not read. */
class DocumentReceiver final : public HttpGet::Receiver
{
public:
    explicit DocumentReceiver (juce::Thread& threadToUse) : thread (threadToUse) {}

    bool responseStarted (int status) override
    {
        body.reset();
        return status == 200;
    }

    bool bodyReceived (const char* data, size_t numBytes) override
    {
        const auto room = (size_t) maxVersionDocumentBytes + 1 - body.getSize();
        body.append (data, juce::jmin (room, numBytes));
        return ! isOverLimit();
    }

    bool shouldStop() override { return thread.threadShouldExit(); }

    bool isOverLimit() const { return body.getSize() > (size_t) maxVersionDocumentBytes; }
    juce::String getText() const { return body.toString(); }

private:
    juce::Thread& thread;
    juce::MemoryBlock body;
};
} // namespace

//==============================================================================
/** The position of one running listener pass, kept up to date by removeListener(). */
struct MarovelUpdateChecker::NotificationPass
{
    int index = 0;
    int end = 0;
};

//==============================================================================
/** Owns the application's checker. As a DeletedAtShutdown object it is deleted by JUCE's own
    shutdown, while the message manager and its queue still exist, so the checker's thread is
    stopped and joined before anything it posts to is gone. */
class MarovelUpdateChecker::ApplicationInstance final : private juce::DeletedAtShutdown
{
public:
    ApplicationInstance() : checker (new MarovelUpdateChecker (true)) {}

    ~ApplicationInstance() override
    {
        retire (this);
        checker.reset();
    }

    MarovelUpdateChecker& get() const { return *checker; }

    /** The application's checker, made on first use while JUCE runs; null when JUCE is not
        running or its shutdown has already deleted the checker. It is made once per process:
        one made again during or after that shutdown would never be deleted by it, and would
        run on without the JUCE it needs. */
    static MarovelUpdateChecker* find()
    {
        const std::lock_guard<std::mutex> sl (instanceLock);

        if (current == nullptr)
        {
            if (retired || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
                return nullptr;

            current = new ApplicationInstance();

            // Should the process end without JUCE's shutdown, the checker is deleted with the
            // other statics instead. Made after the instance, so it goes before whatever the
            // instance's construction made.
            static ExitGuard exitGuard;
        }

        return &current->get();
    }

private:
    /** Deletes at exit an instance that JUCE's shutdown did not delete. */
    struct ExitGuard
    {
        ~ExitGuard()
        {
            ApplicationInstance* left = nullptr;

            {
                const std::lock_guard<std::mutex> sl (instanceLock);
                left = current;
            }

            delete left;
        }
    };

    static void retire (ApplicationInstance* instance)
    {
        const std::lock_guard<std::mutex> sl (instanceLock);

        if (current == instance)
        {
            current = nullptr;
            retired = true;
        }
    }

    static inline std::mutex instanceLock;
    static inline ApplicationInstance* current = nullptr;
    static inline bool retired = false;

    std::unique_ptr<MarovelUpdateChecker> checker;
};

MarovelUpdateChecker& MarovelUpdateChecker::getInstance()
{
    // Every juce::Thread looks up a process-wide holder of JUCE's when it starts, made on first
    // use and destroyed with the other statics; libcurl and its TLS library register their own
    // clean-up at exit when first set up. Set up here first, they outlive a checker that is
    // only deleted at exit and whose thread may still be starting or on the network then.
    juce::Thread::getCurrentThread();
    HttpGet::prepareLibrary();

    if (auto* checker = ApplicationInstance::find())
        return *checker;

    static MarovelUpdateChecker inert (false);
    return inert;
}

MarovelUpdateChecker::MarovelUpdateChecker() : MarovelUpdateChecker (true) {}

MarovelUpdateChecker::MarovelUpdateChecker (bool acceptsJobsToUse)
    : juce::Thread ("MarovelUpdateCheckerThread", 0),
      launcher (createPlatformInstallerLauncher()),
      acceptsJobs (acceptsJobsToUse)
{
    updateInfo.currentVersion = getVersionString();
}

MarovelUpdateChecker::~MarovelUpdateChecker()
{
    // Every network wait of a job asks threadShouldExit() at short intervals, so the thread
    // ends by itself well within the time-out; ending it by force is only the last resort.
    stopThread (stopTimeoutMs);
    masterReference.clear();
}

//==============================================================================
void MarovelUpdateChecker::addListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);

    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void MarovelUpdateChecker::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    const auto removedIndex = listeners.indexOf (listener);

    if (removedIndex < 0)
        return;

    listeners.remove (removedIndex);

    for (auto* pass : activePasses)
    {
        if (removedIndex < pass->end)
        {
            --pass->end;

            if (removedIndex <= pass->index)
                --pass->index;
        }
    }
}

void MarovelUpdateChecker::callListeners (const std::function<void (Listener&)>& notification)
{
    const juce::ScopedLock sl (lock);

    NotificationPass pass;
    pass.end = listeners.size();
    activePasses.add (&pass);

    for (; pass.index < pass.end; ++pass.index)
        notification (*listeners.getUnchecked (pass.index));

    activePasses.removeFirstMatchingValue (&pass);
}

void MarovelUpdateChecker::postToListeners (std::function<void (Listener&)> notification)
{
    juce::MessageManager::callAsync ([checker = juce::WeakReference<MarovelUpdateChecker> (this),
                                      notification = std::move (notification)]
                                     {
                                         if (auto* owner = checker.get())
                                             owner->callListeners (notification);
                                     });
}

//==============================================================================
void MarovelUpdateChecker::checkForUpdates (bool userInitiated)
{
    juce::ignoreUnused (userInitiated);

    if (! acceptsJobs || isThreadRunning())
        return;

    job = 1;
    callListeners ([] (Listener& l) { l.updateCheckStarted(); });

    // A listener may itself have started the check from inside the pass above.
    if (! startThread() && ! isThreadRunning())
    {
        // Without a thread the check can never finish by itself; the listeners would wait forever.
        job = 0;
        UpdateInfo failed;
        failed.currentVersion = getVersionString();
        failed.errorMessage = connectionFailedText();
        reportCheckResult (failed);
    }
}

void MarovelUpdateChecker::startDownload()
{
    if (! acceptsJobs || isThreadRunning() || ! updateInfo.updateAvailable || updateInfo.downloadUrl.isEmpty())
        return;

    job = 2;

    if (! startThread())
        job = 0;
}

UpdateInfo MarovelUpdateChecker::getUpdateInfo() const
{
    const juce::ScopedLock sl (lock);
    return updateInfo;
}

void MarovelUpdateChecker::setInstallerLauncher (std::unique_ptr<InstallerLauncher> newLauncher)
{
    jassert (! isThreadRunning());
    launcher = std::move (newLauncher);
}

void MarovelUpdateChecker::run()
{
    if (job == 1)
        performCheck();
    else if (job == 2)
        performDownload();

    job = 0;
}

void MarovelUpdateChecker::reportCheckResult (const UpdateInfo& info)
{
    {
        const juce::ScopedLock sl (lock);
        updateInfo = info;
    }

    postToListeners ([info] (Listener& l) { l.updateCheckFinished (info); });
}

//==============================================================================
void MarovelUpdateChecker::performCheck()
{
    UpdateInfo info;
    info.currentVersion = getVersionString();

    const auto serverBaseAddress = getUpdateServerBaseAddress();

    DocumentReceiver receiver (*this);
    const auto response = getFollowingAllowedRedirects (serverBaseAddress + "/marovel-version.json", serverBaseAddress,
                                                        checkConnectionTimeoutMs,
                                                        { "User-Agent: MarovelReverb-Plugin", "Accept: application/json" },
                                                        receiver);

    // A redirect that may not be followed ends here with its own status, like any other
    // answer that is not the document; nothing of what it points at is read.
    if (response.status != 200)
        info.errorMessage = response.status == 0 ? connectionFailedText() : checkHttpFailureText (response.status);
    else if (response.transferFailed || receiver.isOverLimit() || threadShouldExit())
        info.errorMessage = invalidAnswerText();
    else
        readVersionDocument (receiver.getText(), serverBaseAddress, info);

    reportCheckResult (info);
}

//==============================================================================
/** Writes the body of the installer's answer into the target and reports progress. */
class MarovelUpdateChecker::InstallerReceiver final : public HttpGet::Receiver
{
public:
    InstallerReceiver (MarovelUpdateChecker& ownerToUse, const juce::File& targetToUse, juce::int64 announcedSizeToUse)
        : owner (ownerToUse), target (targetToUse), announcedSize (announcedSizeToUse),
          byteLimit (announcedSize > 0 ? juce::jmin (announcedSize, maxInstallerBytes) : maxInstallerBytes)
    {
    }

    bool responseStarted (int status) override
    {
        if (status != 200)
            return false;

        // Only this user can create entries in the private folder, but never follow a link out of it.
        if (target.isSymbolicLink())
            return false;

        output = target.createOutputStream (fileWriteBufferBytes);

        if (output == nullptr || ! output->setPosition (0) || output->truncate().failed())
        {
            output.reset();
            return false;
        }

        return true;
    }

    bool bodyReceived (const char* data, size_t numBytes) override
    {
        if (owner.threadShouldExit())
            return false;

        if (! output->write (data, numBytes))
        {
            writeFailed = true;
            return false;
        }

        total += (juce::int64) numBytes;

        if (announcedSize > 0)
        {
            const auto fraction = (float) total / (float) announcedSize;
            owner.postToListeners ([fraction] (Listener& l) { l.downloadProgressChanged (fraction); });
        }

        overLimit = total > byteLimit;
        return ! overLimit;
    }

    bool shouldStop() override { return owner.threadShouldExit(); }

    bool opened() const { return output != nullptr; }

    /** Flushes and closes the target; false when any write failed. */
    bool finishWriting()
    {
        output->flush();
        writeFailed = writeFailed || output->getStatus().failed();
        output.reset();

        // The stream's flush drops the result of writing out its buffer, and a short write (a
        // disk that fills up) sets no error status either: the size on disk tells.
        writeFailed = writeFailed || target.getSize() != total;
        return ! writeFailed;
    }

    juce::int64 bytesWritten() const { return total; }
    bool wentOverLimit() const { return overLimit; }

private:
    MarovelUpdateChecker& owner;
    const juce::File& target;
    const juce::int64 announcedSize, byteLimit;
    std::unique_ptr<juce::FileOutputStream> output;
    juce::int64 total = 0;
    bool writeFailed = false, overLimit = false;
};

void MarovelUpdateChecker::performDownload()
{
    juce::String address, requestedName, expectedSha256;
    juce::int64 announcedSize = 0;

    {
        const juce::ScopedLock sl (lock);
        address = updateInfo.downloadUrl;
        requestedName = updateInfo.installerFileName;
        expectedSha256 = updateInfo.sha256;
        announcedSize = updateInfo.size;
    }

    const auto finish = [this] (bool success, const juce::String& message)
    {
        postToListeners ([success, message] (Listener& l) { l.downloadFinished (success, message); });
    };

    const auto serverBaseAddress = getUpdateServerBaseAddress();

    if (address.isEmpty() || ! isAllowedInstallerAddress (address, serverBaseAddress))
        return finish (false, noDownloadAddressText());

    const auto folder = getPrivateInstallerFolder();

    if (folder == juce::File())
        return finish (false, cannotWriteText());

    // A stale installer of the same name goes before the request, so that a failed download
    // never leaves an older file looking like a fresh one.
    const auto target = folder.getChildFile (toPlainInstallerFileName (requestedName));
    jassert (target.getParentDirectory() == folder);

    target.deleteFile();

    // No announced size lifts the cap; an installer announced above it is not fetched at all.
    if (announcedSize > maxInstallerBytes)
        return finish (false, incompleteText());

    // Only the answer with status 200 opens the target.
    InstallerReceiver receiver (*this, target, announcedSize);
    const auto response = getFollowingAllowedRedirects (address, serverBaseAddress, downloadConnectionTimeoutMs, {}, receiver);

    if (response.status != 200)
        return finish (false, downloadHttpFailureText (response.status));

    if (! receiver.opened())
        return finish (false, cannotWriteText());

    const auto writeFailed = ! receiver.finishWriting();
    const auto total = receiver.bytesWritten();

    auto success = ! threadShouldExit() && ! writeFailed && ! receiver.wentOverLimit() && ! response.transferFailed
                && total > 0
                && (announcedSize <= 0 || total == announcedSize)
                && (response.announcedLength < 0 || total == response.announcedLength)
                && target.existsAsFile();

    if (success && expectedSha256.isNotEmpty())
        success = juce::SHA256 (target).toHexString().equalsIgnoreCase (expectedSha256);

    if (! success)
    {
        // Whatever arrived is not the installer that was announced; nobody should start it later.
        target.deleteFile();
        return finish (false, writeFailed ? cannotWriteText() : incompleteText());
    }

    if (launcher != nullptr)
        launcher->launch (target);

    finish (true, {});
}
} // namespace marovel::updater
