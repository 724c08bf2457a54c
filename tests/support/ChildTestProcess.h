#pragma once

// Runs one test of this test binary in a process of its own, optionally inside private mount
// and network namespaces, so that a test can see how a whole process ends (its exit status,
// how long it took to quit) and can give it a system file of its own (a resolver that never
// answers, a certificate store that trusts a test server) without touching the machine's.

#include "Subprocess.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace marovel::testing
{
struct ChildOutcome
{
    bool ended = false;      // false: it was still running at the time limit and was killed
    int status = 0;          // as waitpid() gives it
    double endedAtMs = 0.0;  // juce::Time::getMillisecondCounterHiRes() once it was seen to end
    juce::String output;     // what it wrote to stdout and stderr

    bool exitedCleanly() const { return ended && WIFEXITED (status) && WEXITSTATUS (status) == 0; }

    std::string describe() const
    {
        std::string text = ! ended ? "did not end in time"
                         : WIFSIGNALED (status) ? "ended by signal " + std::to_string (WTERMSIG (status))
                                                : "exit status " + std::to_string (WEXITSTATUS (status));
        return text + "\n--- its output:\n" + output.getLastCharacters (6000).toStdString();
    }
};

/** What a child sees of the system instead of the real thing. */
struct PrivateNamespaces
{
    /** A network of its own: only the loopback interface, up. */
    bool network = false;
    /** Each replacement file is mounted over the system path beside it. */
    std::vector<std::pair<juce::File, juce::String>> fileOverlays;
};

/** Empty when children can be run in private namespaces here, else why not. Needs root (or the
    capability to make namespaces) and unshare(8); the answer is found once per process. */
inline juce::String whyNoPrivateNamespaces()
{
    static const juce::String reason = []() -> juce::String
    {
        if (geteuid() != 0)
            return "private mount and network namespaces need root";

        juce::ChildProcess probe;
        if (! probe.start (juce::StringArray { "unshare", "--mount", "--net", "--propagation", "private", "--",
                                               "/bin/sh", "-c", "ip link set lo up && mount --bind /dev/null /dev/null" }))
            return "unshare could not be started";

        const auto output = probe.readAllProcessOutput();
        return probe.getExitCode() == 0 ? juce::String() : "unshare failed: " + output;
    }();

    return reason;
}

/** In a child test: the case of its table that the environment variable names, as its parent
    set it; null when the variable is not set, so the test was not started by its parent. */
template <typename Case, size_t numCases>
const Case* caseForChild (const char* variable, const Case (&cases)[numCases])
{
    const auto* name = std::getenv (variable);
    if (name == nullptr)
        return nullptr;

    for (const auto& c : cases)
        if (juce::String (name) == c.name)
            return &c;

    ADD_FAILURE() << variable << " names no case: " << name;
    return nullptr;
}

/** In a test: skips it where private namespaces cannot be had without root, and fails it where
    root cannot make them, so that a run as root (the CI's) never passes such a test unseen. */
#define MAROVEL_REQUIRE_PRIVATE_NAMESPACES()                                              \
    if (const auto whyNot = marovel::testing::whyNoPrivateNamespaces(); whyNot.isNotEmpty()) \
    {                                                                                      \
        if (geteuid() == 0)                                                                \
            FAIL() << whyNot;                                                              \
        GTEST_SKIP() << whyNot;                                                            \
    }

/** Runs this binary with only `testName` selected and `extraEnvironment` ("NAME=value") added to
    this process's environment, and waits at most `timeoutMs` for it to end. */
inline ChildOutcome runTestInChild (const juce::String& testName, const juce::StringArray& extraEnvironment,
                                    int timeoutMs, const PrivateNamespaces* namespaces = nullptr)
{
    const auto self = juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName();
    juce::StringArray arguments;

    if (namespaces != nullptr)
    {
        // The shell runs inside the new namespaces, before the test binary replaces it.
        arguments.addArray ({ "/usr/bin/unshare", "--mount", "--propagation", "private" });
        if (namespaces->network)
            arguments.add ("--net");
        arguments.addArray ({ "--", "/bin/sh", "-c",
                              "set -e\n"
                              "if [ \"$1\" = net ]; then ip link set lo up; fi\n"
                              "shift\n"
                              "while [ \"$1\" != -- ]; do mount --bind \"$1\" \"$2\"; shift 2; done\n"
                              "shift\n"
                              "exec \"$@\"",
                              "sh", namespaces->network ? "net" : "-" });

        for (const auto& [replacement, systemPath] : namespaces->fileOverlays)
            arguments.addArray ({ replacement.getFullPathName(), systemPath });

        arguments.add ("--");
    }

    arguments.addArray ({ self, "--gtest_filter=" + testName });

    const auto outputFile = juce::File::createTempFile ("child-output");
    const auto child = spawnProcess (arguments, extraEnvironment, outputFile);
    ChildOutcome outcome;

    if (child == 0)
    {
        outcome.output = "could not be started";
        return outcome;
    }

    outcome.ended = waitForExit (child, timeoutMs, outcome.status);
    outcome.endedAtMs = juce::Time::getMillisecondCounterHiRes();

    if (! outcome.ended)
    {
        kill (child, SIGKILL);
        waitpid (child, &outcome.status, 0);
    }

    outcome.output = outputFile.loadFileAsString();
    outputFile.deleteFile();
    return outcome;
}
} // namespace marovel::testing
