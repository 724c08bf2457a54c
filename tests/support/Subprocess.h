#pragma once

// Starting a process for a test and waiting for it by its PID: the pieces that the test
// servers and the child test processes share.

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace marovel::testing
{
/** Starts `arguments` (the first an absolute path) with this process's environment plus
    `extraEnvironment` ("NAME=value"); its stdout and stderr go to `outputFile` when one is
    given. Gives the PID, or 0 when it could not be started. */
inline pid_t spawnProcess (const juce::StringArray& arguments, const juce::StringArray& extraEnvironment = {},
                           const juce::File& outputFile = {})
{
    juce::StringArray environment;
    for (auto** variable = environ; *variable != nullptr; ++variable)
        environment.add (*variable);
    environment.addArray (extraEnvironment);

    std::vector<char*> argv, envp;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.toRawUTF8()));
    argv.push_back (nullptr);
    for (const auto& e : environment)
        envp.push_back (const_cast<char*> (e.toRawUTF8()));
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

/** Waits at most `timeoutMs` for the process to end; true once it has, with its waitpid()
    status in `status`. */
inline bool waitForExit (pid_t pid, int timeoutMs, int& status)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        if (waitpid (pid, &status, WNOHANG) == pid)
            return true;

        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        juce::Thread::sleep (5);
    }
}
} // namespace marovel::testing
