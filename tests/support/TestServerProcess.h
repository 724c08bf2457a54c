#pragma once

// A Python 3 server script of this folder run as a process of its own on 127.0.0.1: started
// with "--port-file", which the script writes once it listens, and stopped by its PID.

#include "Subprocess.h"

#include <juce_core/juce_core.h>

#include <csignal>

namespace marovel::testing
{
class TestServerProcess
{
public:
    /** Runs `scriptName` (a file next to this header) with `arguments`, keeping its port file in
        `folder`, and waits for the port. */
    TestServerProcess (const juce::String& scriptName, const juce::StringArray& arguments, const juce::File& folder)
    {
        // __FILE__ may be relative to the test binary's build folder, and tests change the
        // working directory.
        const auto script = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory()
                                .getChildFile (__FILE__).getSiblingFile (scriptName).getFullPathName();
        const auto portFile = folder.getChildFile ("port");

        // -B: the scripts share a module, and the source tree gets no bytecode cache.
        juce::StringArray args { "/usr/bin/python3", "-B", script };
        args.addArray (arguments);
        args.addArray ({ "--port-file", portFile.getFullPathName() });

        pid = spawnProcess (args);
        if (pid == 0)
            return;

        // A script that cannot start (no python3, a broken import) ends without writing it.
        int status = 0;
        bool ended = false;
        waitUntil ([&] { return portFile.existsAsFile() || (ended = waitpid (pid, &status, WNOHANG) == pid); }, 15000);
        if (ended)
        {
            pid = 0;
            return;
        }

        port = portFile.loadFileAsString().getIntValue();
    }

    ~TestServerProcess() { stop(); }

    bool isRunning() const { return pid > 0 && port > 0; }
    int getPort() const { return port; }

    void stop()
    {
        if (pid <= 0)
            return;

        kill (pid, SIGTERM);
        int status = 0;

        if (waitForExit (pid, 5000, status))
        {
            pid = 0;
            return;
        }

        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = 0;
    }

private:
    pid_t pid = 0;
    int port = 0;

    JUCE_DECLARE_NON_COPYABLE (TestServerProcess)
};

/** The JSON lines that a test server appended to its log, oldest first. */
inline juce::Array<juce::var> readJsonLines (const juce::File& logFile)
{
    juce::Array<juce::var> entries;
    juce::StringArray lines;
    lines.addLines (logFile.loadFileAsString());

    for (const auto& line : lines)
        if (line.isNotEmpty())
            entries.add (juce::JSON::parse (line));

    return entries;
}
} // namespace marovel::testing
