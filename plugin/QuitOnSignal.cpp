#include "plugin/QuitOnSignal.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX

 #include <atomic>
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <poll.h>
 #include <unistd.h>

namespace marovel
{
namespace
{
// The pipe's write end, for the handler. It is set before any handler is
// installed and never closed, so a signal arriving at any moment, on any
// thread and even during exit, writes to this pipe and nowhere else.
std::atomic<int> signalPipeWriteEnd { -1 };
static_assert (std::atomic<int>::is_always_lock_free, "the signal handler may only use lock-free atomics");

// Async-signal-safe: one write(2), errno kept for the interrupted code. When
// the pipe is full a request is already waiting, and the byte can be dropped.
void onTerminationSignal (int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (signalPipeWriteEnd.load(), &byte, 1);
    errno = savedErrno;
}

// On the message thread: any number of signals since the last call make one request.
void requestQuit (int readEnd)
{
    char bytes[64];
    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
    {
    }

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

bool install()
{
    int ends[2];
    if (::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;

    signalPipeWriteEnd.store (ends[1]);
    juce::LinuxEventLoop::registerFdCallback (ends[0], [] (int readEnd) { requestQuit (readEnd); }, POLLIN);

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset (&action.sa_mask);
    // Other threads' blocking calls (audio, network) resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGINT, &action, nullptr);
    ::sigaction (SIGTERM, &action, nullptr);

    // A closed terminal or a dropped SSH connection. Started under nohup, the
    // app was asked to outlive its terminal, so a hang-up it inherited as
    // ignored stays ignored.
    struct sigaction hangUp {};
    if (::sigaction (SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        ::sigaction (SIGHUP, &action, nullptr);
    return true;
}
} // namespace

void quitOnTerminationSignals()
{
    JUCE_ASSERT_MESSAGE_THREAD
    static const bool installed = install();
    juce::ignoreUnused (installed);
}
} // namespace marovel

#else

namespace marovel
{
void quitOnTerminationSignals() {}
} // namespace marovel

#endif
