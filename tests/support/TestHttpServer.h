#pragma once

// A real HTTP server process on 127.0.0.1 for the update checker's tests
// (update_test_server.py next to this file), started on a free port and stopped by its PID;
// it serves https instead when given a certificate.

#include "TestServerProcess.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

/** A certificate for the address 127.0.0.1 and its key, made with the openssl tool. It is its own
    CA, so a bundle that holds only this certificate makes a client trust a server that uses it. */
struct TestCertificate
{
    juce::File certificate, key;

    bool isValid() const { return certificate.existsAsFile() && key.existsAsFile(); }
};

/** Makes a fresh certificate, valid for one day, in `folder`. */
inline TestCertificate makeTestCertificate (const juce::File& folder)
{
    TestCertificate made { folder.getChildFile ("certificate.pem"), folder.getChildFile ("key.pem") };

    juce::ChildProcess openssl;
    if (openssl.start (juce::StringArray { "openssl", "req", "-x509", "-newkey", "ec",
                                           "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                           "-keyout", made.key.getFullPathName(), "-out", made.certificate.getFullPathName(),
                                           "-days", "1", "-subj", "/CN=127.0.0.1",
                                           "-addext", "subjectAltName=IP:127.0.0.1",
                                           "-addext", "basicConstraints=critical,CA:TRUE" }))
    {
        // Its few lines of output fit the pipe, so it can finish before they are read.
        if (! openssl.waitForProcessToFinish (30000))
            openssl.kill();
    }

    return made;
}

class TestHttpServer
{
public:
    /** Serves https with `tls` when it is given, plain http otherwise. */
    explicit TestHttpServer (const juce::File& scratchFolder, const TestCertificate& tls = {})
        : folder (scratchFolder.getNonexistentChildFile ("http-server", {}, false)),
          scheme (tls.certificate == juce::File() ? "http" : "https")
    {
        folder.createDirectory();
        routesFile = folder.getChildFile ("routes.json");
        logFile = folder.getChildFile ("requests.log");
        writeRoutes();

        juce::StringArray arguments { "--routes", routesFile.getFullPathName(), "--log", logFile.getFullPathName() };
        if (scheme == "https")
            arguments.addArray ({ "--certificate", tls.certificate.getFullPathName(), "--key", tls.key.getFullPathName() });

        process = std::make_unique<TestServerProcess> ("update_test_server.py", arguments, folder);
    }

    bool isRunning() const { return process->isRunning(); }
    int getPort() const { return process->getPort(); }
    juce::String getBaseAddress() const { return scheme + "://127.0.0.1:" + juce::String (getPort()); }

    void stop() { process->stop(); }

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
    juce::Array<juce::var> getRequests() const { return readJsonLines (logFile); }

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
    const juce::String scheme;
    juce::DynamicObject::Ptr routes { new juce::DynamicObject() };
    std::unique_ptr<TestServerProcess> process;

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
