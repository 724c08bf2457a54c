#pragma once

// A real HTTP server process on 127.0.0.1 for the update checker's tests
// (update_test_server.py next to this file), started on a free port and stopped by its PID.

#include <juce_core/juce_core.h>

#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace marovel::testing
{
struct HttpRoute
{
    int status = 200;
    juce::String body;
    juce::File bodyFile;                 // used instead of `body` when set
    juce::StringPairArray headers;
    juce::int64 contentLength = -2;      // -2: the body's own length; -1: none sent
    int stallAfterBytes = -1;            // -1: no stall
    int stallSeconds = 60;
    bool bareHeaders = false;            // no Server and Date lines: `headers` come right after the status
};

class TestHttpServer
{
public:
    explicit TestHttpServer (const juce::File& scratchFolder)
        : folder (scratchFolder.getNonexistentChildFile ("http-server", {}, false))
    {
        folder.createDirectory();
        routesFile = folder.getChildFile ("routes.json");
        logFile = folder.getChildFile ("requests.log");
        writeRoutes();

        // __FILE__ may be relative to the test binary's build folder, and tests change the
        // working directory.
        const auto script = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory()
                                .getChildFile (__FILE__).getSiblingFile ("update_test_server.py").getFullPathName();
        const auto portFile = folder.getChildFile ("port");
        const juce::StringArray args { "/usr/bin/python3", script,
                                       "--routes", routesFile.getFullPathName(),
                                       "--log", logFile.getFullPathName(),
                                       "--port-file", portFile.getFullPathName() };

        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back (const_cast<char*> (a.toRawUTF8()));
        argv.push_back (nullptr);

        if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        {
            pid = 0;
            return;
        }

        for (int waited = 0; waited < 15000 && ! portFile.existsAsFile(); waited += 10)
            juce::Thread::sleep (10);

        port = portFile.loadFileAsString().getIntValue();
    }

    ~TestHttpServer() { stop(); }

    bool isRunning() const { return pid > 0 && port > 0; }
    int getPort() const { return port; }
    juce::String getBaseAddress() const { return "http://127.0.0.1:" + juce::String (port); }

    void stop()
    {
        if (pid <= 0)
            return;

        kill (pid, SIGTERM);

        for (int waited = 0; waited < 5000; waited += 10)
        {
            if (waitpid (pid, nullptr, WNOHANG) == pid)
            {
                pid = 0;
                return;
            }

            juce::Thread::sleep (10);
        }

        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = 0;
    }

    void setRoute (const juce::String& path, const HttpRoute& route)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("status", route.status);

        if (route.bodyFile != juce::File())
            entry->setProperty ("body_file", route.bodyFile.getFullPathName());
        else
            entry->setProperty ("body", route.body);

        auto* headers = new juce::DynamicObject();
        for (const auto& name : route.headers.getAllKeys())
            headers->setProperty (name, route.headers[name]);
        entry->setProperty ("headers", juce::var (headers));

        if (route.contentLength != -2)
            entry->setProperty ("content_length", route.contentLength);

        if (route.bareHeaders)
            entry->setProperty ("bare_headers", true);

        if (route.stallAfterBytes >= 0)
        {
            entry->setProperty ("stall_after", route.stallAfterBytes);
            entry->setProperty ("stall_seconds", route.stallSeconds);
        }

        routes->setProperty (path, juce::var (entry));
        writeRoutes();
    }

    /** Every request so far, oldest first: objects with "method", "path" and "headers". */
    juce::Array<juce::var> getRequests() const
    {
        juce::Array<juce::var> requests;
        juce::StringArray lines;
        lines.addLines (logFile.loadFileAsString());

        for (const auto& line : lines)
            if (line.isNotEmpty())
                requests.add (juce::JSON::parse (line));

        return requests;
    }

    int countRequestsFor (const juce::String& path) const
    {
        int count = 0;
        for (const auto& request : getRequests())
            if (request["path"].toString() == path)
                ++count;
        return count;
    }

private:
    void writeRoutes()
    {
        // Replaced in one step, so the server never reads a half-written file.
        const auto partial = folder.getChildFile ("routes.partial");
        partial.replaceWithText (juce::JSON::toString (juce::var (routes.get())));
        partial.moveFileTo (routesFile);
    }

    juce::File folder, routesFile, logFile;
    juce::DynamicObject::Ptr routes { new juce::DynamicObject() };
    pid_t pid = 0;
    int port = 0;

    JUCE_DECLARE_NON_COPYABLE (TestHttpServer)
};
/**
    A server that takes connections and never says a word. Nobody accepts on the listening
    socket, but the system completes each client's TCP handshake all the same, so the client
    is connected and then waits for ever: for an HTTP answer, or for the server's half of a TLS
    handshake when it asked for https.
*/
class SilentServer
{
public:
    SilentServer() : listening (socket.createListener (0, "127.0.0.1")) {}

    bool isRunning() const { return listening && socket.getBoundPort() > 0; }

    /** "<scheme>://127.0.0.1:<port>" */
    juce::String getBaseAddress (const juce::String& scheme) const
    {
        return scheme + "://127.0.0.1:" + juce::String (socket.getBoundPort());
    }

    /** True once a client has connected, false if none did within `timeoutMs`. */
    bool waitForClient (int timeoutMs) { return socket.waitUntilReady (true, timeoutMs) == 1; }

private:
    juce::StreamingSocket socket;
    const bool listening;

    JUCE_DECLARE_NON_COPYABLE (SilentServer)
};

/**
    A name server on 127.0.0.1, port 53, that takes every query and never answers, as a dead or
    captive network's resolver does: a name lookup then waits for the resolver's whole time-out.
    Port 53 needs root; meant for a process in a network namespace of its own, where the port is
    surely free.
*/
class SilentNameServer
{
public:
    SilentNameServer() : fd (socket (AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons (53);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        bound = fd >= 0 && bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    }

    ~SilentNameServer()
    {
        if (fd >= 0)
            close (fd);
    }

    bool isRunning() const { return bound; }

    /** True once a query has arrived (it stays unread and unanswered), false if none did within `timeoutMs`. */
    bool waitForQuery (int timeoutMs) const
    {
        pollfd waiting { fd, POLLIN, 0 };
        return bound && poll (&waiting, 1, timeoutMs) == 1;
    }

private:
    const int fd;
    bool bound = false;

    JUCE_DECLARE_NON_COPYABLE (SilentNameServer)
};
} // namespace marovel::testing
