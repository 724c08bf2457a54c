#pragma once

#include <juce_core/juce_core.h>

namespace marovel::updater
{
/**
    One GET request that follows no redirect, made with libcurl directly. JUCE 7's curl layer
    takes the first real header line of an answer for the status line and drops it, so a
    redirect whose Location comes first would look like one without a Location; here every
    header line is kept, wherever it stands.
*/
class HttpGet
{
public:
    /** Told about the answer as it arrives, on the thread that called perform(). */
    class Receiver
    {
    public:
        virtual ~Receiver() = default;
        /** The status and all header lines are in. False ends the transfer before the body. */
        virtual bool responseStarted (int status) = 0;
        /** A piece of the body, at most 65536 bytes. False ends the transfer. */
        virtual bool bodyReceived (const char* data, size_t numBytes) = 0;
        /** Asked while the transfer runs, at least every 50 ms or so even while nothing
            arrives (a connection or TLS handshake that hangs included). True ends the transfer. */
        virtual bool shouldStop() = 0;
    };

    struct Response
    {
        /** 0 when no server answered. */
        int status = 0;
        /** Header names compare without regard to case; repeated headers are joined with ','. */
        juce::StringPairArray headers;
        /** The length the server announced, -1 when it announced none. */
        juce::int64 announcedLength = -1;
        /** The transfer broke off (connection lost, too slow) after the answer began. */
        bool transferFailed = false;
    };

    /** Sets up libcurl and its TLS library for the whole process, once; later calls do nothing.
        Whoever stops the threads that use HttpGet at process exit calls this before starting
        them: the libraries' own exit-time clean-up is then registered first and so runs last,
        after those threads have ended. */
    static void prepareLibrary();

    /** Fetches an http or https address. `connectTimeoutMs` also bounds how long the transfer
        may stall. `extraHeaderLines` ("Name: value", without line ends) are sent in that order,
        in place of any default of the same name. */
    static Response perform (const juce::String& address, int connectTimeoutMs, Receiver& receiver,
                             const juce::StringArray& extraHeaderLines = {});
};
} // namespace marovel::updater
