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
    bool ranItsTest = false; // its test started and was not skipped; a child that ran nothing tested nothing
    bool ended = false;      // false: it was still running at the time limit and was killed
    int status = 0;          // as waitpid() gives it
    double endedAtMs = 0.0;  // juce::Time::getMillisecondCounterHiRes() once it was seen to end
    juce::String output;     // what it wrote to stdout and stderr

    bool ranItsTestAndExitedCleanly() const { return ranItsTest && ended && WIFEXITED (status) && WEXITSTATUS (status) == 0; }

    std::string describe() const
    {
        std::string text = ! ended ? "did not end in time"
                         : WIFSIGNALED (status) ? "ended by signal " + std::to_string (WTERMSIG (status))
                                                : "exit status " + std::to_string (WEXITSTATUS (status));
        if (! ranItsTest)
            text = "its test was not run, or was skipped; " + text;
        return text + "\n--- its output:\n" + output.getLastCharacters (6000).toStdString();
    }
};

/** The variables through which a caller's test runner would steer a child as it steers this
    process: sharding would leave the child's one test out, and an output file named there would
    be overwritten by the child's report. */
inline bool isTestRunnerVariable (const std::string& name)
{
    return name.rfind ("GTEST_", 0) == 0 || name.rfind ("TESTBRIDGE_", 0) == 0
        || name == "XML_OUTPUT_FILE" || name == "TEST_PREMATURE_EXIT_FILE";
}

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

        // Its few lines of output fit the pipe, so it can finish before they are read.
        if (! probe.waitForProcessToFinish (10000))
        {
            probe.kill();
            return "unshare did not finish within 10 s";
        }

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

/** Runs this binary with only `testName` selected, and waits at most `timeoutMs` for it to end.
    The child gets this process's environment less the test runner's variables, with a
    temporary folder (TMPDIR) of its own that is deleted with all it holds once the child has
    ended (a child that quits by exit() skips its own clean-up), and `extraEnvironment`
    ("NAME=value") in place of the variables of those names. */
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

    const auto childFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getNonexistentChildFile ("marovel-child-test", {}, false);
    const auto childTemporary = childFolder.getChildFile ("tmp");
    const auto outputFile = childFolder.getChildFile ("output");
    ChildOutcome outcome;

    if (! childTemporary.createDirectory())
    {
        outcome.output = "its temporary folder could not be made";
        childFolder.deleteRecursively();
        return outcome;
    }

    juce::StringArray environment { "TMPDIR=" + childTemporary.getFullPathName() };
    environment.addArray (extraEnvironment);
    const auto child = spawnProcess (arguments, environment, outputFile, isTestRunnerVariable);

    if (child == 0)
    {
        outcome.output = "could not be started";
        childFolder.deleteRecursively();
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
    childFolder.deleteRecursively();
    // GoogleTest writes each line as it comes, so the start shows even when the child quits by exit().
    outcome.ranItsTest = outcome.output.contains ("[ RUN      ] " + testName + "\n")
                      && ! outcome.output.contains ("[  SKIPPED ] " + testName);
    return outcome;
}
} // namespace marovel::testing
