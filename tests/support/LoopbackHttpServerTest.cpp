#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct Fetched
{
    bool connected = false;
    bool failed = true;
    int status = 0;
    juce::int64 length = -1;
    juce::StringPairArray headers;
    juce::String body;
};

juce::WebInputStream::Listener* noListener = nullptr;

// A GET the way the program's requests go: the framework's web stream, no extra headers.
Fetched fetch (const juce::URL& url, int timeoutMs = 10000, int redirects = 0)
{
    juce::WebInputStream stream (url, false);
    stream.withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (redirects);
    Fetched result;
    result.connected = stream.connect (noListener);
    result.status = stream.getStatusCode();
    result.headers = stream.getResponseHeaders();
    result.length = stream.getTotalLength();
    if (result.connected)
        result.body = stream.readEntireStreamAsString();
    result.failed = stream.isError();
    return result;
}

juce::URL at (const LoopbackHttpServer& server, const juce::String& pathAndQuery)
{
    return juce::URL::createWithoutParsing (server.address() + pathAndQuery);
}
} // namespace

TEST (LoopbackHttpServer, AnswersAsScriptedAndLogsEachRequest)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());
    EXPECT_TRUE (server.requests().empty());

    server.answerJson (R"({"code":200,"data":[]})");
    auto got = fetch (at (server, "/a?b=c"));
    EXPECT_TRUE (got.connected);
    EXPECT_EQ (got.status, 200);
    EXPECT_EQ (got.body, R"({"code":200,"data":[]})");
    EXPECT_EQ (got.headers["Content-Type"], "application/json");

    server.answer (500, R"({"code":500})");
    got = fetch (at (server, "/b"));
    EXPECT_EQ (got.status, 500);
    EXPECT_EQ (got.body, R"({"code":500})");

    server.answerNotJson();
    got = fetch (at (server, "/c"));
    EXPECT_EQ (got.status, 200);
    EXPECT_TRUE (got.body.startsWith ("<html>"));
    EXPECT_TRUE (juce::JSON::parse (got.body).isVoid());

    server.answerEmpty();
    got = fetch (at (server, "/d"));
    EXPECT_TRUE (got.connected);
    EXPECT_EQ (got.status, 200);
    EXPECT_TRUE (got.body.isEmpty());

    server.closeWithoutAnswer();
    got = fetch (at (server, "/e"));
    EXPECT_TRUE (got.failed);
    EXPECT_EQ (got.status, 0);
    EXPECT_TRUE (got.body.isEmpty());

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 5u);
    EXPECT_EQ (requests[0].line, "GET /a?b=c HTTP/1.1");
    EXPECT_EQ (requests[4].line, "GET /e HTTP/1.1");
    // What the framework's GET sends, and nothing else.
    // What the framework's GET sends: curl's own three headers and nothing else.
    const auto& headers = requests[0].headerLines;
    ASSERT_EQ (headers.size(), 3) << headers.joinIntoString ("|");
    EXPECT_EQ (headers[0], "Host: 127.0.0.1:" + juce::String (server.port()));
    EXPECT_TRUE (headers[1].startsWith ("User-Agent: curl/")) << headers[1];
    EXPECT_EQ (headers[2], "Accept: */*");

    server.clearLog();
    EXPECT_TRUE (server.requests().empty());
}

TEST (LoopbackHttpServer, AClosedPortAnswersNothing)
{
    const auto port = LoopbackHttpServer::unusedPort();
    ASSERT_GT (port, 0);
    const auto got =
        fetch (juce::URL::createWithoutParsing ("http://127.0.0.1:" + juce::String (port) + "/x"));
    // The framework's connect reports a finished transfer, not success: the status and the error tell.
    EXPECT_TRUE (got.connected);
    EXPECT_TRUE (got.failed);
    EXPECT_EQ (got.status, 0);
    EXPECT_TRUE (got.body.isEmpty());
}

TEST (LoopbackHttpServer, TheWholeAddressParsedEscapesTheQuerysSlashesWrittenAsItIsItArrivesExactly)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());
    const juce::String pathAndQuery ("/software_info/tp5/public/index.php?s=/getAppInfo/8");

    const juce::URL parsed (server.address() + pathAndQuery);
    EXPECT_EQ (parsed.toString (true),
               server.address() + "/software_info/tp5/public/index.php?s=%2FgetAppInfo%2F8");
    fetch (parsed);
    fetch (at (server, pathAndQuery));

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].line, "GET /software_info/tp5/public/index.php?s=%2FgetAppInfo%2F8 HTTP/1.1");
    EXPECT_EQ (requests[1].line, "GET /software_info/tp5/public/index.php?s=/getAppInfo/8 HTTP/1.1");
}

TEST (LoopbackHttpServer, ARedirectIsFollowedUnlessTheRequestSaysNone)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());
    server.redirect (302, server.address() + "/elsewhere");

    const auto notFollowed = fetch (at (server, "/first"), 10000, 0);
    EXPECT_EQ (notFollowed.status, 302);
    EXPECT_EQ (notFollowed.headers["Location"], server.address() + "/elsewhere");
    ASSERT_EQ (server.requests().size(), 1u);

    // The framework's default follows it (here into the same redirect, until its limit of 5).
    juce::WebInputStream stream (at (server, "/second"), false);
    stream.withConnectionTimeout (10000);
    stream.connect (nullptr);
    EXPECT_EQ (stream.getStatusCode(), 302);
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 7u);
    EXPECT_EQ (requests[1].line, "GET /second HTTP/1.1");
    // Once it has met the server's HTTP/1.0 curl asks in it.
    EXPECT_TRUE (requests[2].line.startsWith ("GET /elsewhere HTTP/1.")) << requests[2].line;
}

TEST (LoopbackHttpServer, AHugeBodyIsAsLongAsAskedAndCanBeCutShort)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());
    const juce::int64 size = 8 * 1024 * 1024;
    server.answerHuge (size);

    juce::WebInputStream stream (at (server, "/huge"), false);
    stream.withConnectionTimeout (10000).withNumRedirectsToFollow (0);
    ASSERT_TRUE (stream.connect (nullptr));
    EXPECT_EQ (stream.getStatusCode(), 200);
    EXPECT_EQ (stream.getTotalLength(), size);

    // A reader that stops at its cap: the server copes with the closed connection.
    juce::MemoryBlock start;
    const int cap = 1024 * 1024;
    EXPECT_EQ (stream.readIntoMemoryBlock (start, cap), (size_t) cap);
    EXPECT_TRUE (start.toString().startsWith (R"({"code":200,"data":[],"pad":"xxx)"));

    // Read whole it is the JSON it claims to be.
    server.answerHuge (100000);
    const auto whole = fetch (at (server, "/whole"));
    EXPECT_EQ (whole.body.length(), 100000);
    EXPECT_EQ (juce::JSON::parse (whole.body)["code"], juce::var (200));
    EXPECT_TRUE (server.isRunning());
}

TEST (LoopbackHttpServer, AHeldAnswerComesWhenReleased)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());
    server.holdThenAnswer (200, R"({"code":200})");

    Fetched got;
    std::thread request ([&] { got = fetch (at (server, "/held"), 30000); });
    EXPECT_TRUE (server.waitForRequests (1));
    server.release();
    request.join();
    EXPECT_EQ (got.status, 200);
    EXPECT_EQ (got.body, R"({"code":200})");

    // A release lets only the answers held before it go on: the next one is held anew.
    Fetched again;
    std::atomic<bool> answered { false };
    std::thread next (
        [&]
        {
            again = fetch (at (server, "/held-again"), 30000);
            answered = true;
        });
    EXPECT_TRUE (server.waitForRequests (2));
    juce::Thread::sleep (100);
    EXPECT_FALSE (answered);
    server.release();
    next.join();
    EXPECT_EQ (again.body, R"({"code":200})");
}

TEST (LoopbackHttpServer, CurlRoundsTheTimeOutUpToWholeSecondsAndEndsAHeldRequest)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());
    server.holdThenAnswer (200, R"({"code":200})");

    // A 1 ms time-out becomes one second: the held request ends on its own, not at once.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto got = fetch (at (server, "/held"), 1);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_TRUE (got.failed);
    EXPECT_TRUE (got.body.isEmpty());
    EXPECT_GE (elapsed, 950.0);
    EXPECT_EQ (server.requests().size(), 1u);
    server.release();
}

TEST (LoopbackHttpServer, ATrickleFasterThanCurlsLowSpeedLimitOutlastsTheTimeOut)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());
    // 2000 bytes, 50 every 50 ms: about two seconds at 1000 bytes per second, above curl's limit
    // of 100 bytes per second, so a one-second time-out never ends it; only a reader's own cap can.
    const auto body = "{\"code\":200,\"pad\":\"" + juce::String::repeatedString ("y", 2000 - 21) + "\"}";
    ASSERT_EQ (body.length(), 2000);
    server.trickle (body, 50, 50);

    const auto got = fetch (at (server, "/slow"), 1000);
    EXPECT_FALSE (got.failed);
    EXPECT_EQ (got.status, 200);
    EXPECT_EQ (got.body, body);
}
