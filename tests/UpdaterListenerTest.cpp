/*
 * Checks how MarovelUpdateChecker notifies its listeners. A table of cases has one listener add or
 * remove a listener while a pass is running, then compares which names each pass reached. The
 * started pass runs inside checkForUpdates(). The finished pass arrives as a posted message that
 * only dispatchPendingMessages() delivers after the check thread ends. Other tests check a removal
 * between posting and delivery, a check started from inside the started pass, the lock held during
 * notifications, and the single shared instance.
 */
#include "support/UpdaterTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
using namespace marovel::testing;
using Listener = marovel::updater::MarovelUpdateChecker::Listener;

/** A recording listener that may act on the checker from inside a notification. */
class ActingListener : public RecordingListener
{
public:
    using RecordingListener::RecordingListener;

    void updateCheckStarted() override
    {
        // The base records the call before the hook acts, so an actor always appears in the log of
        // the pass in which it acts.
        RecordingListener::updateCheckStarted();
        if (onStarted)
            onStarted();
    }

    void updateCheckFinished (const marovel::updater::UpdateInfo& info) override
    {
        RecordingListener::updateCheckFinished (info);
        if (onFinished)
            onFinished();
    }

    std::function<void()> onStarted, onFinished;
};

enum class Action { none, removeSelf, removeOther, addOther };

// One table row: which listener acts, in which pass, what it does, and the names each pass must
// reach.
struct PassCase
{
    const char* name;
    int actor;              // 0..2 for A..C
    bool duringFinished;    // act in the finished pass instead of the started pass
    Action action;
    int other;              // 0..3 for A..D
    const char* started;    // expected log of the started pass
    const char* finished;   // expected log of the finished pass
};

// Lets GoogleTest print a failing case by its name instead of its bytes.
void PrintTo (const PassCase& c, std::ostream* os) { *os << c.name; }

// The rows trace the rules. In removes_the_next, A removes B during started, so B is skipped in
// that same pass ("A C"). In removes_an_earlier_one, B removes A after A has already run, so only
// the finished pass lacks A. In adds_a_new_one, D is added during started and is first reached in
// the finished pass.
const PassCase passCases[] = {
    { "in_order", 0, false, Action::none, 0, "A B C", "A B C" },
    { "removes_itself", 1, false, Action::removeSelf, 1, "A B C", "A C" },
    { "removes_the_next", 0, false, Action::removeOther, 1, "A C", "A C" },
    { "removes_an_earlier_one", 1, false, Action::removeOther, 0, "A B C", "B C" },
    { "removes_the_last_while_finishing", 0, true, Action::removeOther, 2, "A B C", "A B" },
    { "removes_itself_while_finishing", 1, true, Action::removeSelf, 1, "A B C", "A B C" },
    { "adds_a_new_one", 1, false, Action::addOther, 3, "A B C", "A B C D" },
};

class ListenerPasses : public UpdaterFixture,
                       public ::testing::WithParamInterface<PassCase> {};

// Entries look like "B:finished"; for event "finished" this gives "B", and names are joined in log
// order.
juce::String namesOf (const juce::StringArray& log, const juce::String& event)
{
    juce::StringArray names;
    for (const auto& entry : log)
        if (entry.endsWith (":" + event))
            names.add (entry.upToFirstOccurrenceOf (":", false, false));
    return names.joinIntoString (" ");
}

TEST_P (ListenerPasses, CallEveryListenerOnceInOrderAndNoRemovedOne)
{
    const auto& c = GetParam();
    // The fixture's own listener is removed, leaving only A to D registered for these passes.
    checker->removeListener (&listener);
    serveVersionDocument ("{\"version\":\"2.0\"}");

    auto passLog = std::make_shared<juce::StringArray>();
    ActingListener all[] = { { "A", passLog }, { "B", passLog }, { "C", passLog }, { "D", passLog } };

    for (int i = 0; i < 3; ++i)
        checker->addListener (&all[i]);
    // Each expected log names B once, so a repeated add and a null add must both be ignored.
    checker->addListener (&all[1]);   // already there: no second entry
    checker->addListener (nullptr);

    auto& actor = all[c.actor];
    // The case is captured by value, while actor and all are used by reference inside the
    // notification.
    auto act = [&, c]
    {
        if (c.action == Action::removeSelf)
            checker->removeListener (&actor);
        else if (c.action == Action::removeOther)
            checker->removeListener (&all[c.other]);
        else if (c.action == Action::addOther)
            checker->addListener (&all[c.other]);
    };
    (c.duringFinished ? actor.onFinished : actor.onStarted) = act;

    checker->checkForUpdates (false);

    // The started pass ran synchronously; nothing of the finished pass can have arrived yet.
    EXPECT_EQ (namesOf (*passLog, "started"), juce::String (c.started));
    // Any finished entry at this point would mean a finished notification was delivered during
    // checkForUpdates() itself.
    EXPECT_EQ (namesOf (*passLog, "finished"), "");

    waitForThreadEnd();
    // Only once the thread has ended and the posted result is dispatched does the finished pass
    // run.
    dispatchPendingMessages();

    EXPECT_EQ (namesOf (*passLog, "started"), juce::String (c.started));
    EXPECT_EQ (namesOf (*passLog, "finished"), juce::String (c.finished));

    // The listeners live on the stack, so none may stay registered once the test returns.
    for (auto& l : all)
        checker->removeListener (&l);
}

INSTANTIATE_TEST_SUITE_P (Table, ListenerPasses, ::testing::ValuesIn (passCases),
                          [] (const auto& info) { return std::string (info.param.name); });

class ListenerDelivery : public UpdaterFixture {};

TEST_F (ListenerDelivery, ListenerRemovedAfterAResultWasPostedIsNotCalled)
{
    serveVersionDocument ("{\"version\":\"2.0\"}");
    RecordingListener other ("O", log);
    checker->addListener (&other);

    checker->checkForUpdates (false);

    // Let the result be posted without dispatching it.
    ASSERT_TRUE (waitUntil ([&] { return ! checker->isThreadRunning(); }, 20000));

    checker->removeListener (&other);
    dispatchPendingMessages();

    EXPECT_EQ (listener.finished, 1);
    EXPECT_EQ (other.started, 1);
    EXPECT_EQ (other.finished, 0);
    // O started but never finished: removal also covers a result that was posted before it.
    EXPECT_EQ (log->joinIntoString (" "), "L:started O:started L:finished");
}

TEST_F (ListenerDelivery, CheckStartedFromInsideTheStartedPassRunsOnceAndFinishesNormally)
{
    serveVersionDocument ("{\"version\":\"2.0\"}");
    ActingListener starter ("S", log);
    starter.onStarted = [&]
    {
        // The hook clears itself first, so a second started pass from the nested call does not
        // start yet another check.
        starter.onStarted = nullptr;
        checker->checkForUpdates (true);
    };
    checker->addListener (&starter);

    runCheck();
    dispatchPendingMessages();
    checker->removeListener (&starter);

    EXPECT_EQ (starter.finished, 1);
    EXPECT_EQ (listener.finished, 1);
    EXPECT_EQ (listener.lastInfo.errorMessage, "");
    EXPECT_TRUE (listener.lastInfo.updateAvailable);
    // One request and one finished call each: the nested checkForUpdates(true) started no second
    // check.
    EXPECT_EQ (server.countRequestsFor ("/marovel-version.json"), 1);
}

TEST_F (ListenerDelivery, NotificationsRunOnTheMessageThreadHoldingTheCheckersLock)
{
    serveVersionDocument ("{\"version\":\"2.0\"}");

    // While a listener runs, another thread asking for the stored result has to wait for it.
    std::atomic<bool> readerDone { false };
    std::atomic<bool> readerDoneBeforeListenerReturned { false };
    std::atomic<bool> onMessageThread { false };
    std::thread reader;

    ActingListener blocking ("B", log);
    blocking.onFinished = [&]
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        // getUpdateInfo() on another thread should block until this listener returns and the
        // checker's lock is released.
        reader = std::thread ([&] { checker->getUpdateInfo(); readerDone = true; });
        juce::Thread::sleep (300);
        readerDoneBeforeListenerReturned = readerDone.load();
    };
    checker->addListener (&blocking);

    runCheck();
    // The reader exists only if the finished notification was delivered during runCheck().
    ASSERT_TRUE (reader.joinable());
    reader.join();
    checker->removeListener (&blocking);

    EXPECT_TRUE (onMessageThread);
    EXPECT_TRUE (readerDone);
    EXPECT_FALSE (readerDoneBeforeListenerReturned);
}

TEST (UpdateCheckerInstance, IsOneObjectWithItsNamedThread)
{
    auto& first = marovel::updater::MarovelUpdateChecker::getInstance();
    EXPECT_EQ (&first, &marovel::updater::MarovelUpdateChecker::getInstance());
    EXPECT_EQ (first.getThreadName(), "MarovelUpdateCheckerThread");
    // One shared instance, with a fixed thread name, reports "1.0.0" as its current version.
    EXPECT_EQ (first.getUpdateInfo().currentVersion, "1.0.0");
}
} // namespace
