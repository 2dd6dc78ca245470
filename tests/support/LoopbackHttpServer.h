#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/**
    A scripted HTTP server on a free port of 127.0.0.1 (tests/support/loopback_http_server.py, run
    by python3 as a child process) for tests of the program's web requests. It logs each request
    and answers every request the same way until scripted anew; it starts answering with 200 and an
    empty body. It ends with this object, and by itself when the test process goes away.

        LoopbackHttpServer server;
        ASSERT_TRUE (server.isRunning());
        server.answerJson (R"({"code":200,"data":[]})");
        ... request server.address() + "/path" ...
        EXPECT_EQ (server.requests()[0].line, "GET /path HTTP/1.1");

    The calls that script it, read its log and release held answers wait for its reply (at most a
    few seconds); they fail the running test when it does not reply.
*/
class LoopbackHttpServer
{
public:
    /** Starts the server and waits (at most 20 s) until it listens. */
    LoopbackHttpServer();
    /** Stops it. */
    ~LoopbackHttpServer();

    bool isRunning() const;
    int port() const noexcept { return listeningPort; }
    /** "http://127.0.0.1:" and the port, without a trailing slash. */
    juce::String address() const;

    /** A port of 127.0.0.1 that no one listened on a moment ago (a closed port). */
    static int unusedPort();

    // What it answers from now on.
    void answer (int status, const juce::String& body, const juce::String& contentType = "application/json");
    void answerJson (const juce::String& body) { answer (200, body); }
    /** 200 with an HTML page. */
    void answerNotJson();
    /** 200 with no body. */
    void answerEmpty();
    /** The answer waits until release (or until the server's own limit of the given seconds). */
    void holdThenAnswer (int status, const juce::String& body, int holdLimitSeconds = 60);
    /** Lets every answer held so far go on. */
    void release();
    /** The body a few bytes at a time: the given number every interval. */
    void trickle (const juce::String& body, int bytesPerInterval, int intervalMs);
    /** The status (a redirect code) with a Location header. */
    void redirect (int status, const juce::String& location);
    /** 200 with a JSON body of the given size in all: {"code":200,"data":[],"pad":"xx...x"}. */
    void answerHuge (juce::int64 bytes);
    /** Closes each connection without any answer. */
    void closeWithoutAnswer();

    struct Request
    {
        juce::String line;             // "GET /path?query HTTP/1.1"
        juce::StringArray headerLines; // "Name: value", in the order sent
    };

    /** Every request so far, in order of arrival (the control requests left out). */
    std::vector<Request> requests() const;
    /** Waits (bounded) until at least the count of requests has arrived; false on the time limit. */
    bool waitForRequests (size_t count, int timeoutMs = 10000) const;
    void clearLog();

    /** The server's answer to a control request; empty when it gave none. */
    juce::String control (const juce::String& command, const juce::String& body = {}) const;

private:
    void script (const juce::var& description);

    juce::File scratch;
    std::unique_ptr<juce::ChildProcess> process;
    int listeningPort = 0;

    JUCE_DECLARE_NON_COPYABLE (LoopbackHttpServer)
};
