#pragma once

// Starting a process for a test and waiting, in wall time, for it or for what it does: the
// pieces that the test servers and the child test processes share.

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace marovel::testing
{
/** This process's environment with each of `changes` ("NAME=value") in place of the variable of
    that name (of two changes to one name, the later one holds), less the variables whose names
    `leaveOut` is true for. */
inline std::vector<std::string> environmentWith (const juce::StringArray& changes,
                                                 const std::function<bool (const std::string& name)>& leaveOut = {})
{
    const auto nameOf = [] (const std::string& entry) { return entry.substr (0, entry.find ('=')); };

    std::vector<std::string> changed;
    std::set<std::string> changedNames;
    for (int i = changes.size(); --i >= 0;)
    {
        const auto entry = changes[i].toStdString();
        if (changedNames.insert (nameOf (entry)).second)
            changed.insert (changed.begin(), entry);
    }

    std::vector<std::string> environment;
    for (auto** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry (*variable);
        const auto name = nameOf (entry);
        if (changedNames.count (name) == 0 && ! (leaveOut && leaveOut (name)))
            environment.push_back (entry);
    }
    environment.insert (environment.end(), changed.begin(), changed.end());
    return environment;
}

/** Starts `arguments` (the first an absolute path) with this process's environment changed as
    environmentWith (`environmentChanges`, `leaveOut`) makes it; its stdout and stderr go to
    `outputFile` when one is given. Gives the PID, or 0 when it could not be started. */
inline pid_t spawnProcess (const juce::StringArray& arguments, const juce::StringArray& environmentChanges = {},
                           const juce::File& outputFile = {},
                           const std::function<bool (const std::string& name)>& leaveOut = {})
{
    auto environment = environmentWith (environmentChanges, leaveOut);

    std::vector<char*> argv, envp;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.toRawUTF8()));
    argv.push_back (nullptr);
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    if (outputFile != juce::File())
    {
        posix_spawn_file_actions_addopen (&actions, 1, outputFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    }

    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return spawned == 0 ? pid : 0;
}

/** Asks `done` every few milliseconds until it is true; false once `timeoutMs` of wall time
    have passed without that. Dispatches no messages. */
inline bool waitUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

/** Waits at most `timeoutMs` for the process to end; true once it has, with its waitpid()
    status in `status`. */
inline bool waitForExit (pid_t pid, int timeoutMs, int& status)
{
    return waitUntil ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, timeoutMs);
}
} // namespace marovel::testing
