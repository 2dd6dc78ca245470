/*
 * Performs one GET with its address, time and size limited, and returns either the whole body as
 * text or a reason for failure. fetch checks the address and fetchAllowed does the transfer,
 * publishing its stream in current so that cancel and the deadline thread can end it from outside.
 * The lock guards that pointer and the cancelled flag. The flag is not cleared again, so an object
 * once cancelled refuses later requests.
 */
#include "update/HttpGet.h"

#include "foundation/DebugLog.h"
#include "foundation/OpenRules.h"

#include <condition_variable>
#include <cstring>
#include <thread>

namespace
{
// Drops the body but keeps the status and headers gathered so far.
HttpResponse failed (HttpResponse response, const juce::String& why)
{
    response.body.clear();
    response.failure = why;
    return response;
}

/** Ends the request (through the given function) when its time is up, unless it ended first. */
class RequestDeadline
{
public:
    RequestDeadline (int milliseconds, std::function<void()> onTimeUp)
        : thread (
              [this, milliseconds, onTimeUp = std::move (onTimeUp)]
              {
                  std::unique_lock<std::mutex> held (lock);
                  // wait_for returns the predicate's value, so false means the time ran out with
                  // done still unset. The predicate also covers spurious wake-ups and a request
                  // that ended before this wait began.
                  if (! ended.wait_for (held, std::chrono::milliseconds (milliseconds),
                                        [this] { return done; }))
                      onTimeUp();
              })
    {
    }

    // Joins the thread, so onTimeUp is no longer running once this returns and whatever it refers
    // to may then be destroyed.
    ~RequestDeadline()
    {
        {
            // Held only for the flag: the thread needs this lock to leave its wait, so joining
            // while holding it would deadlock.
            const std::lock_guard<std::mutex> held (lock);
            done = true;
        }
        ended.notify_all();
        thread.join();
    }

private:
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread thread; // last: it starts with the members above in place

    JUCE_DECLARE_NON_COPYABLE (RequestDeadline)
};
} // namespace

HttpGet::HttpGet()
    : HttpGet (Limits())
{
}

HttpGet::HttpGet (Limits limitsToUse)
    : limits (limitsToUse)
{
}

HttpGet::~HttpGet() = default;

bool HttpGet::isAllowedAddress (const juce::String& address)
{
    // The opener's reading of a web address: URL characters only, no user part, a numeric port.
    const auto host = OpenRules::hostOf (address);
    if (host.isEmpty())
        return false;
    // With https any host passes; otherwise the host must be exactly one of these two.
    return address.startsWithIgnoreCase ("https://") || host == "127.0.0.1" || host == "localhost";
}

HttpResponse HttpGet::fetch (const juce::String& address)
{
    if (! isAllowedAddress (address))
    {
        DebugLog::getInstance().logInfo ("Web request refused, not https (nor http of this computer): " +
                                         address);
        return failed ({}, "address not allowed");
    }
    return fetchAllowed (address);
}

void HttpGet::cancel()
{
    const std::lock_guard<std::mutex> held (lock);
    cancelled = true;
    // While the lock is held the stream cannot be destroyed, because fetchAllowed must take the
    // same lock to withdraw it first.
    if (current != nullptr)
        current->cancel();
}

bool HttpGet::publish (juce::WebInputStream* stream)
{
    const std::lock_guard<std::mutex> held (lock);
    // After a cancel a new stream is refused, but null is still accepted so that the pointer can
    // be cleared.
    if (cancelled && stream != nullptr)
        return false;
    current = stream;
    return true;
}

HttpResponse HttpGet::fetchAllowed (const juce::String& address)
{
    HttpResponse response;
    juce::WebInputStream stream (juce::URL::createWithoutParsing (address), false);
    stream.withConnectionTimeout (limits.connectionTimeoutMs).withNumRedirectsToFollow (0);

    struct Unpublish
    {
        HttpGet& owner;
        ~Unpublish() { owner.publish (nullptr); }
    };
    if (! publish (&stream))
        return failed (response, "cancelled");
    // Declared after the stream and so destroyed before it: each return from here on clears
    // current while the stream still exists.
    const Unpublish unpublish { *this };

    std::atomic<bool> timedOut { false };
    // Declared after timedOut, unpublish and the stream, so it is destroyed first, and its join
    // keeps the callback from touching a local that is gone.
    const RequestDeadline deadline (limits.requestTimeMs,
                                    [this, &timedOut]
                                    {
                                        const std::lock_guard<std::mutex> held (lock);
                                        // Set before the cancel, so that the connect or read it
                                        // breaks off is reported as a time limit.
                                        timedOut = true;
                                        if (current != nullptr)
                                            current->cancel();
                                    });

    const bool connected = stream.connect (nullptr);
    response.statusCode = stream.getStatusCode();
    response.responseHeaders = stream.getResponseHeaders();
    if (! connected || stream.isError())
        return failed (response, timedOut ? "time limit" : "no answer");
    // The status says nothing more about the answer, apart from these two: a refused port still
    // "connects" with status 0, and a redirect is not followed, so its body is no answer.
    if (response.statusCode == 0)
        return failed (response, "no answer");
    if (response.statusCode >= 300 && response.statusCode <= 399)
        return failed (response, "redirect " + juce::String (response.statusCode) + " not followed");
    // Only the announced length, which is -1 when unknown, so the loop below counts the bytes that
    // really arrive.
    if (stream.getTotalLength() > limits.maximumBodyBytes)
        return failed (response, "too large");

    juce::MemoryBlock data;
    char buffer[16384];
    while (! stream.isExhausted())
    {
        const int got = stream.read (buffer, (int) sizeof (buffer));
        if (got <= 0)
            break;
        // Tested before appending: with the default limit of 1048576, 1040000 bytes held and 16384
        // more make 1056384 and are refused. A body of exactly the limit passes.
        if ((juce::int64) data.getSize() + got > limits.maximumBodyBytes)
            return failed (response, "too large");
        data.append (buffer, (size_t) got);
    }
    // The loop also ends when the stream breaks, so a partial body is turned into a failure here.
    if (stream.isError())
        return failed (response, timedOut ? "time limit" : "cut short");

    const auto* text = static_cast<const char*> (data.getData());
    // A zero byte would end the text early, so it is refused. The size test keeps memchr away from
    // the null pointer of an empty block; an empty body succeeds with empty text.
    const bool hasZero = data.getSize() > 0 && std::memchr (text, 0, data.getSize()) != nullptr;
    if (hasZero ||
        (data.getSize() > 0 && ! juce::CharPointer_UTF8::isValidString (text, (int) data.getSize())))
        return failed (response, "not UTF-8 text");
    response.body = juce::String::fromUTF8 (text, (int) data.getSize());
    return response;
}
