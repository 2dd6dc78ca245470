#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

/** The result of one request. */
struct HttpResponse
{
    /** The answer's HTTP status; 0 when no answer came. */
    int statusCode = 0;
    juce::StringPairArray responseHeaders;
    /** The whole answer as UTF-8 text; empty when none came or the request failed. */
    juce::String body;
    /** Why the request failed; empty when a whole answer arrived within the limits. */
    juce::String failure;

    bool succeeded() const noexcept { return failure.isEmpty(); }
};

/**
    One GET without extra headers, of an address used exactly as written (never parsed and
    re-escaped), within limits an untrusted answer cannot stretch: the connection time, the whole
    request's time and the body's size are capped, and no redirect is followed.

    Only https is asked for, with the certificate checks curl makes by default; plain http only of
    the loopback host (127.0.0.1, localhost), where the tests' server runs.

    fetch runs on the calling thread; cancel may be called from any other thread and ends a fetch in
    progress within about a second, and any later one at once.
*/
class HttpGet
{
public:
    struct Limits
    {
        int connectionTimeoutMs = 10000;
        /** The whole request, from the start to the last byte. */
        int requestTimeMs = 20000;
        juce::int64 maximumBodyBytes = 1024 * 1024;
    };

    HttpGet();
    explicit HttpGet (Limits limits);
    ~HttpGet();

    HttpResponse fetch (const juce::String& address);
    void cancel();

    /** Whether an address may be asked for: https with a host, or http of the loopback host. */
    static bool isAllowedAddress (const juce::String& address);

private:
    HttpResponse fetchAllowed (const juce::String& address);
    bool publish (juce::WebInputStream* stream);

    const Limits limits;
    std::mutex lock;
    juce::WebInputStream* current = nullptr; // guarded by lock
    bool cancelled = false;                  // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (HttpGet)
};
