#include "updater/HttpGet.h"

#include <curl/curl.h>

#include <mutex>

namespace marovel::updater
{
namespace
{
constexpr long transferBufferBytes = 65536;
constexpr long slowestBytesPerSecond = 100;

// The longest wait inside libcurl before the receiver is asked again whether to stop. This
// loop is the only place that asks: curl's own progress callback can go a whole second
// without a call while a connection, a TLS handshake or an answer hangs, and quitting should
// not wait that long.
constexpr int stopPollIntervalMs = 50;

struct Transfer
{
    HttpGet::Receiver& receiver;
    HttpGet::Response response;
    int status = 0;
    juce::StringPairArray headers;
    bool stoppedByReceiver = false;
};

// One call per header line, status lines and the empty line that ends each answer included.
size_t onHeaderLine (char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*> (user);
    const auto numBytes = size * count;
    const auto line = juce::String::fromUTF8 (data, (int) numBytes).trimEnd();

    if (line.startsWithIgnoreCase ("HTTP/"))
    {
        transfer.status = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
        transfer.headers.clear();
    }
    else if (line.isEmpty())
    {
        // An interim answer (100 Continue) is followed by the real one.
        if (transfer.status >= 100 && transfer.status < 200)
            return numBytes;

        transfer.response.status = transfer.status;
        transfer.response.headers = transfer.headers;

        if (! transfer.receiver.responseStarted (transfer.status))
        {
            transfer.stoppedByReceiver = true;
            return 0;
        }
    }
    else if (line.containsChar (':'))
    {
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        const auto previous = transfer.headers[name];
        transfer.headers.set (name, previous.isEmpty() ? value : previous + "," + value);
    }

    return numBytes;
}

size_t onBody (char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*> (user);
    const auto numBytes = size * count;

    if (! transfer.receiver.bodyReceived (data, numBytes))
    {
        transfer.stoppedByReceiver = true;
        return 0;
    }

    return numBytes;
}

/** What curl_easy_perform does, but on a multi handle of its own, so that the receiver is
    asked whether to stop between short waits whatever state the transfer is in. */
CURLcode performStoppable (CURL* curl, Transfer& transfer)
{
    auto* multi = curl_multi_init();

    if (multi == nullptr)
        return CURLE_OUT_OF_MEMORY;

    if (curl_multi_add_handle (multi, curl) != CURLM_OK)
    {
        curl_multi_cleanup (multi);
        return CURLE_FAILED_INIT;
    }

    auto result = CURLE_OK;

    for (bool done = false; ! done;)
    {
        if (transfer.receiver.shouldStop())
        {
            transfer.stoppedByReceiver = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }

        int running = 0;

        if (curl_multi_perform (multi, &running) != CURLM_OK)
        {
            result = CURLE_FAILED_INIT;
            break;
        }

        int waiting = 0;

        while (auto* message = curl_multi_info_read (multi, &waiting))
        {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
            {
                result = message->data.result;
                done = true;
            }
        }

        if (! done && running == 0)
        {
            // Ended without saying how; nothing more will come.
            result = CURLE_FAILED_INIT;
            break;
        }

        if (! done && curl_multi_poll (multi, nullptr, 0, stopPollIntervalMs, nullptr) != CURLM_OK)
        {
            result = CURLE_FAILED_INIT;
            break;
        }
    }

    curl_multi_remove_handle (multi, curl);
    curl_multi_cleanup (multi);
    return result;
}

/** A curl list of the header lines, or null when there are none or it could not be made. */
curl_slist* makeHeaderList (const juce::StringArray& lines, bool& failed)
{
    curl_slist* list = nullptr;

    for (const auto& line : lines)
    {
        auto* longer = curl_slist_append (list, line.toRawUTF8());

        if (longer == nullptr)
        {
            failed = true;
            break;
        }

        list = longer;
    }

    return list;
}
} // namespace

void HttpGet::prepareLibrary()
{
    static std::once_flag prepared;
    std::call_once (prepared, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

HttpGet::Response HttpGet::perform (const juce::String& address, int connectTimeoutMs, Receiver& receiver,
                                    const juce::StringArray& extraHeaderLines)
{
    Transfer transfer { receiver, {}, 0, {}, false };

    // Asked to stop before it began: no connection is opened at all.
    if (receiver.shouldStop())
        return transfer.response;

    auto* curl = curl_easy_init();

    if (curl == nullptr)
        return transfer.response;

    bool headerListFailed = false;
    auto* headerList = makeHeaderList (extraHeaderLines, headerListFailed);

    const auto stallSeconds = (long) (connectTimeoutMs + 999) / 1000;

    const auto configured = curl_easy_setopt (curl, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_HTTPGET, 1L) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        // Name lookups run on a thread of libcurl's own. Letting go of a handle whose lookup
        // still waits on a name server would otherwise wait for that thread, for as long as
        // the resolver's time-out: neither the stop loop nor the connection time-out could
        // end the transfer then. The thread is left to finish on its own instead.
        && curl_easy_setopt (curl, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK
        // A proxy's answer to CONNECT is not the server's: it must start no response.
        && curl_easy_setopt (curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_CONNECTTIMEOUT_MS, (long) connectTimeoutMs) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_LOW_SPEED_LIMIT, slowestBytesPerSecond) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_BUFFERSIZE, transferBufferBytes) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_HEADERFUNCTION, onHeaderLine) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_HEADERDATA, &transfer) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, onBody) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_WRITEDATA, &transfer) == CURLE_OK
        && ! headerListFailed
        && (headerList == nullptr || curl_easy_setopt (curl, CURLOPT_HTTPHEADER, headerList) == CURLE_OK);

    if (configured)
    {
        const auto result = performStoppable (curl, transfer);

        curl_off_t length = -1;
        if (curl_easy_getinfo (curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
            transfer.response.announcedLength = length;

        transfer.response.transferFailed = result != CURLE_OK && ! transfer.stoppedByReceiver
                                        && transfer.response.status != 0;
    }

    curl_easy_cleanup (curl);
    curl_slist_free_all (headerList);
    return transfer.response;
}
} // namespace marovel::updater
