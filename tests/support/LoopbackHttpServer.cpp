#include "support/LoopbackHttpServer.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
juce::File serverScript()
{
    return juce::File (STROVANE_SOURCE_DIR).getChildFile ("tests/support/loopback_http_server.py");
}

juce::String python()
{
    const juce::File system ("/usr/bin/python3");
    return system.existsAsFile() ? system.getFullPathName() : juce::String ("python3");
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The object is reference counted and the returned var holds it, so nothing here deletes it.
    auto* description = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        description->setProperty (name, value);
    return juce::var (description);
}

// One HTTP/1.0 exchange over a plain socket: the control path must not depend on the client code
// the tests examine.
juce::String exchange (int port, const juce::String& request)
{
    juce::StreamingSocket socket;
    if (! socket.connect ("127.0.0.1", port, 3000))
        return {};
    const auto bytes = request.toStdString();
    // A short write counts as failure: half a request would leave the server waiting for the rest.
    if (socket.write (bytes.data(), (int) bytes.size()) != (int) bytes.size())
        return {};

    juce::MemoryOutputStream reply;
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    char buffer[4096];
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        // Waits in slices of 100 ms so that the 5 s deadline is looked at even while the server
        // stays silent.
        const auto ready = socket.waitUntilReady (true, 100);
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        const auto read = socket.read (buffer, (int) sizeof (buffer), false);
        // The reply's own length is not parsed: it ends when the server closes the connection,
        // which shows up as a read of 0 or less.
        if (read <= 0)
            break;
        reply.write (buffer, (size_t) read);
    }
    const auto text = reply.toString();
    // Any status but 200 gives the same empty string as a failed connection, so callers have one
    // case to test.
    if (! text.startsWith ("HTTP/1.0 200") && ! text.startsWith ("HTTP/1.1 200"))
        return {};
    return text.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer()
    : scratch (TestPaths::makeScratchFolder ("loopback-http"))
    , process (std::make_unique<juce::ChildProcess>())
{
    const auto portFile = scratch.getChildFile ("port");
    const juce::StringArray arguments { python(),      serverScript().getFullPathName(),
                                        "--port-file", portFile.getFullPathName(),
                                        "--parent",    juce::String ((int) getpid()) };
    // The flags of 0 ask for none of the child's output, since nothing here reads it; the port
    // comes through the file instead.
    if (! serverScript().existsAsFile() || ! process->start (arguments, 0))
    {
        ADD_FAILURE() << "the loopback HTTP server could not be started: " << arguments.joinIntoString (" ");
        return;
    }
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    // Ends when the file appears, the child exits or 20 s pass. In the last two cases a missing
    // file loads as an empty string, which turns into port 0 and is reported below.
    while (! portFile.existsAsFile() && process->isRunning() &&
           juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);
    listeningPort = portFile.loadFileAsString().getIntValue();
    if (listeningPort <= 0)
        ADD_FAILURE() << "the loopback HTTP server gave no port";
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    if (process->isRunning())
    {
        // The child is ended before its scratch folder is deleted, and the wait is bounded so that
        // a stuck process cannot hang the test run.
        process->kill();
        process->waitForProcessToFinish (5000);
    }
    scratch.deleteRecursively();
}

bool LoopbackHttpServer::isRunning() const
{
    // The port keeps its value after the child has exited, so the process has to be asked as well.
    return listeningPort > 0 && process->isRunning();
}

juce::String LoopbackHttpServer::address() const
{
    return "http://127.0.0.1:" + juce::String (listeningPort);
}

int LoopbackHttpServer::unusedPort()
{
    juce::StreamingSocket listener;
    // Port 0 lets the system pick a free one, which getBoundPort then reads back. A result of 0
    // means that no listener could be made.
    if (! listener.createListener (0, "127.0.0.1"))
        return 0;
    const auto port = listener.getBoundPort();
    listener.close();
    return port;
}

juce::String LoopbackHttpServer::control (const juce::String& command, const juce::String& body) const
{
    const auto payload = body.toStdString();
    // Content-Length counts UTF-8 bytes, not characters: a body of "é" has length 1 as a string
    // but is announced as 2, matching what exchange writes.
    const auto reply = exchange (
        listeningPort, "POST /__control/" + command + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" +
                           "Content-Length: " + juce::String ((int) payload.size()) + "\r\n\r\n" + body);
    // An empty body counts as no answer, so the server must send some text even for commands whose
    // reply nobody reads.
    if (reply.isEmpty())
        ADD_FAILURE() << "the loopback HTTP server did not answer the control request " << command;
    return reply;
}

void LoopbackHttpServer::script (const juce::var& description)
{
    control ("script", juce::JSON::toString (description, true));
}

void LoopbackHttpServer::answer (int status, const juce::String& body, const juce::String& contentType)
{
    script (object (
        { { "kind", "answer" }, { "status", status }, { "body", body }, { "contentType", contentType } }));
}

void LoopbackHttpServer::answerNotJson()
{
    answer (200, "<html><body><p>Service page</p></body></html>", "text/html");
}

void LoopbackHttpServer::answerEmpty()
{
    answer (200, {});
}

void LoopbackHttpServer::holdThenAnswer (int status, const juce::String& body, int holdLimitSeconds)
{
    script (object ({ { "kind", "hold" },
                      { "status", status },
                      { "body", body },
                      { "holdLimitSeconds", holdLimitSeconds } }));
}

void LoopbackHttpServer::release()
{
    control ("release");
}

void LoopbackHttpServer::trickle (const juce::String& body, int bytesPerInterval, int intervalMs)
{
    script (object ({ { "kind", "trickle" },
                      { "body", body },
                      { "chunk", bytesPerInterval },
                      { "intervalMs", intervalMs } }));
}

void LoopbackHttpServer::redirect (int status, const juce::String& location)
{
    script (object ({ { "kind", "redirect" }, { "status", status }, { "location", location } }));
}

void LoopbackHttpServer::answerHuge (juce::int64 bytes)
{
    script (object ({ { "kind", "huge" }, { "bytes", bytes } }));
}

void LoopbackHttpServer::closeWithoutAnswer()
{
    script (object ({ { "kind", "close" } }));
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    std::vector<Request> result;
    // If the control request fails, the empty text parses to no array and the result is an empty
    // list, with the failure already recorded by control.
    const auto log = juce::JSON::parse (control ("log"));
    if (const auto* entries = log.getArray())
        for (const auto& entry : *entries)
        {
            Request request { entry["line"].toString(), {} };
            if (const auto* headers = entry["headers"].getArray())
                for (const auto& header : *headers)
                    request.headerLines.add (header[0].toString() + ": " + header[1].toString());
            result.push_back (request);
        }
    return result;
}

bool LoopbackHttpServer::waitForRequests (size_t count, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        // The count is checked before the time, so a timeout of 0 still gets one look. Each look
        // is a whole control exchange, which can carry the wait past timeoutMs.
        if (requests().size() >= count)
            return true;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep (20);
    }
}

void LoopbackHttpServer::clearLog()
{
    control ("clear");
}
