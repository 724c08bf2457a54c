#pragma once

// A real CONNECT proxy process on 127.0.0.1 for the update checker's tests
// (connect_test_proxy.py next to this file), started on a free port and stopped by its PID.

#include "TestServerProcess.h"

#include <juce_core/juce_core.h>

namespace marovel::testing
{
class TestConnectProxy
{
public:
    enum class Mode
    {
        tunnel,   // relays to the target on 127.0.0.1, as a working proxy does
        drop      // accepts the tunnel, then hangs up at once
    };

    TestConnectProxy (const juce::File& scratchFolder, Mode mode)
        : folder (scratchFolder.getNonexistentChildFile ("connect-proxy", {}, false)),
          logFile (folder.getChildFile ("requests.log")),
          process ("connect_test_proxy.py",
                   { "--mode", mode == Mode::tunnel ? "tunnel" : "drop", "--log", logFile.getFullPathName() },
                   makeFolder (folder))
    {
    }

    bool isRunning() const { return process.isRunning(); }

    /** What https_proxy is set to for this proxy. */
    juce::String getAddress() const { return "http://127.0.0.1:" + juce::String (process.getPort()); }

    /** The target ("host:port") of every CONNECT so far, oldest first. */
    juce::StringArray getConnectTargets() const
    {
        juce::StringArray targets;
        for (const auto& request : readJsonLines (logFile))
            if (request["method"].toString() == "CONNECT")
                targets.add (request["target"].toString());
        return targets;
    }

private:
    static const juce::File& makeFolder (const juce::File& f)
    {
        f.createDirectory();
        return f;
    }

    const juce::File folder, logFile;
    TestServerProcess process;

    JUCE_DECLARE_NON_COPYABLE (TestConnectProxy)
};
} // namespace marovel::testing
