/*
 * Runs the update check against a scripted loopback HTTP server and looks at what comes out: the
 * reported status, the catalogue in memory and in the settings, the offer box and the page opened.
 * ProgramStart writes the settings first, then Reports is hooked to the check before start(), and
 * the message loop is pumped by hand so that boxes and reports can arrive. The tests share stored
 * settings and the VersionsManager singleton, so ProgramStart resets both before and after a run.
 * One test covers outcomes in a table; the others cover the wait for the player, early destruction
 * and the real box.
 */
#include "update/CheckUpdate.h"

#include "controls/DesktopModalSeam.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "support/ApplicationLook.h"
#include "support/InputDriver.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessageLoop.h"
#include "support/RecordingModalSeam.h"
#include "support/RecordingOpener.h"
#include "support/TestHostWindow.h"
#include "update/VersionsManager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

namespace
{
// The table below shows how the two bad outcomes differ. An answer with code 500 or a top-level
// array is refused; no answer, a broken one or wrong types inside the data is failed.
constexpr int failed = CheckUpdateThread::CHECK_UPDATE_FAILED;
constexpr int refused = CheckUpdateThread::CHECK_UPDATE_REFUSED;
constexpr int finished = CheckUpdateThread::CHECK_UPDATE_FINISHED;

// Compared with the whole first line of the request, so the method, path, query and protocol
// version are all pinned.
const juce::String requestLine ("GET /software_info/tp5/public/index.php?s=/getAppInfo/8 HTTP/1.1");
const juce::String download120 ("https://www.strovane.invalid/download/1.2.0");

juce::String storedData()
{
    return openSettings()->getUserSettings()->getValue (SharedKeys::data);
}

// An empty value removes the key instead of storing an empty string, so passing {} puts a setting
// back to absent.
void setSetting (const juce::String& key, const juce::String& value)
{
    // Kept in a local because store is a pointer obtained from it and is used until the end of the
    // function.
    const auto settings = openSettings();
    auto* store = settings->getUserSettings();
    if (value.isEmpty())
        store->removeValue (key);
    else
        store->setValue (key, value);
    // Writes the change out at once instead of leaving it to a later save.
    store->saveIfNeeded();
}

// Keeps the order of the records, so comparisons with an expected list check order as well as
// content.
juce::StringArray versionsInMemory()
{
    juce::StringArray versions;
    for (auto* record : VersionsManager::getInstance()->getRecords())
        versions.add (record->version);
    return versions;
}

// Reads the catalogue back from the settings text, independently of VersionsManager. Text that
// does not parse gives an empty list, just as a catalogue without children does, so a caller that
// must tell them apart has to compare storedData() too.
juce::StringArray versionsStored()
{
    juce::StringArray versions;
    if (const auto root = juce::parseXML (storedData()))
        for (auto* child : root->getChildIterator())
            versions.add (child->getStringAttribute (SharedKeys::version));
    return versions;
}

/** A program start with a catalogue stored by an earlier good answer (one release, 1.0.9), a fresh
    in-memory catalogue and the update service at the given host. */
struct ProgramStart
{
    explicit ProgramStart (const juce::String& serviceHost, bool doNotShowTips = false)
    {
        // Drops whatever instance an earlier test left, so that the catalogue saved below starts
        // from a new one.
        VersionsManager::deleteInstance();
        auto earlier = std::make_unique<SoftwareInfo> ("https://www.strovane.invalid/");
        earlier->version = "1.0.9";
        VersionsManager::getInstance()->addSoftware (std::move (earlier));
        VersionsManager::getInstance()->save();
        // The instance that did the saving is dropped too. A later getInstance() makes a new one,
        // so finding 1.0.9 in memory afterwards means it came from the stored text.
        VersionsManager::deleteInstance();
        // Taken after save() and before the check runs; a check that does not finish must leave
        // exactly this text.
        storedBefore = storedData();
        setSetting (SharedKeys::updateServiceHost, serviceHost);
        setSetting (SharedKeys::doNotShowUpdateTips, doNotShowTips ? "1" : "");
    }

    // Removes the three settings and the singleton so the next start does not inherit them. The
    // check must be gone by then, which the tests ensure by declaring it later or ending it
    // explicitly.
    ~ProgramStart()
    {
        setSetting (SharedKeys::updateServiceHost, {});
        setSetting (SharedKeys::doNotShowUpdateTips, {});
        setSetting (SharedKeys::data, {});
        VersionsManager::deleteInstance();
    }

    juce::String storedBefore;
};

/** The owner's side: the statuses it got, from whichever thread. */
struct Reports
{
    // The callback captures this, so the Reports object must outlive the check. Call it before
    // start(), or an early status could be missed.
    void install (CheckUpdate& check)
    {
        check.onStatus = [this] (int status)
        {
            const std::lock_guard<std::mutex> held (lock);
            statuses.push_back (status);
        };
    }

    // Returns a copy made under the lock, so the caller can compare it while another thread may
    // still be adding.
    std::vector<int> get() const
    {
        const std::lock_guard<std::mutex> held (lock);
        return statuses;
    }

    mutable std::mutex lock;
    std::vector<int> statuses;
};

/** Runs the message loop until the condition holds or the generous bound has passed. */
bool dispatchUntil (const std::function<bool()>& condition, double boundMs = 30000.0)
{
    // The condition is tested before the deadline, so one that already holds succeeds whatever the
    // bound is.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + boundMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        MessageLoop::dispatchPending();
        juce::Thread::sleep (2);
    }
    // One more round after success, so that messages posted just as the condition came true are
    // handled before the caller looks at the results.
    MessageLoop::dispatchPending();
    return true;
}

// Builds one release as JSON by joining strings without escaping, so arguments must not contain
// quotes or backslashes. For example, ("1.2.0", 1, "a") gives
// "version":"1.2.0","debug":1,"site_page":"a". The fixed down_url differs from the site pages
// used, so the opened address shows which field was taken.
juce::String release (const juce::String& version, int debug, const juce::String& sitePage)
{
    return R"({"version":")" + version + R"(","debug":)" + juce::String (debug) + R"(,"site_page":")" +
           sitePage + R"(","down_url":"https://www.strovane.invalid/pages/editor","fmwr_ver":"1.3,1.4"})";
}

// Wraps the releases in an answer with code 200. Two releases become "data":[{...},{...}], and
// their order is the order expected in the catalogue.
juce::String goodAnswer (const juce::StringArray& releases)
{
    return R"({"code":200,"data":[)" + releases.joinIntoString (",") + "]}";
}

juce::String offerText (const juce::String& version)
{
    return "Strovane has new version, would you want to download the latest Version(" + version + ")?";
}

// Short limits keep the rows that run into a timeout brief: at most 2 s to connect and 3 s for the
// request.
HttpGet::Limits quickLimits()
{
    HttpGet::Limits limits;
    limits.connectionTimeoutMs = 2000;
    limits.requestTimeMs = 3000;
    return limits;
}
} // namespace

TEST (CheckUpdateTest, OneRequestOneReportPerBehaviour)
{
    enum class Service
    {
        server,         // the loopback server as scripted
        closedPort,     // nobody listens
        plainElsewhere, // plain http of a host that is not this computer: never asked
        tlsToServer     // https to the plain server: the handshake fails
    };
    // Rows are filled by position, so the order of the fields matters. A row that stops after its
    // script keeps the defaults: failed, no box, nothing opened and no notice.
    struct Row
    {
        const char* what;
        std::function<void (LoopbackHttpServer&)> script;
        Service service = Service::server;
        bool doNotShowTips = false;
        std::optional<bool> download; // the player's answer to the offer, when one is expected
        int status = failed;
        juce::StringArray catalogue;   // in memory and stored afterwards, when finished
        const char* offered = nullptr; // the version the box names; null: no box
        juce::StringArray opened;      // what the opener handed on
        bool refusedNotice = false;    // a notice that the address could not be opened
    };

    // The releases are captured by value because the script runs later, in the loop, when the
    // arguments that built it are gone.
    const auto good = [] (juce::StringArray releases)
    { return [releases] (LoopbackHttpServer& s) { s.answerJson (goodAnswer (releases)); }; };

    // The offer rows pin how versions compare. A release marked debug 1 never leads to an offer,
    // even 1.3.0 beside 1.2.0; 01.2.0 equals 1.2.0, so the first in the list wins; 1.2 gives no
    // offer although 1.2.0 does. Whether an offer is made does not change the catalogue, which
    // takes in test releases as well.
    const Row rows[] = {
        { "a newer release, Download",
          good ({ release ("1.0.9", 0, "a"), release ("1.2.0", 0, download120) }),
          Service::server,
          false,
          true,
          finished,
          { "1.0.9", "1.2.0" },
          "1.2.0",
          { download120 } },
        { "a newer release, Cancel",
          good ({ release ("1.2.0", 0, download120) }),
          Service::server,
          false,
          false,
          finished,
          { "1.2.0" },
          "1.2.0" },
        { "a newer release, the tips turned off",
          good ({ release ("1.2.0", 0, download120) }),
          Service::server,
          true,
          std::nullopt,
          finished,
          { "1.2.0" } },
        { "only a test release is newer: no offer",
          good ({ release ("1.2.0", 1, download120) }),
          Service::server,
          false,
          std::nullopt,
          finished,
          { "1.2.0" } },
        { "a newer test release beside a newer release: the release decides",
          good ({ release ("1.3.0", 1, "https://www.strovane.invalid/download/test"),
                  release ("1.2.0", 0, download120) }),
          Service::server,
          false,
          true,
          finished,
          { "1.3.0", "1.2.0" },
          "1.2.0",
          { download120 } },
        { "equal versions: the earlier one names and opens",
          good ({ release ("1.2.0", 0, download120),
                  release ("01.2.0", 0, "https://www.strovane.invalid/later") }),
          Service::server,
          false,
          true,
          finished,
          { "1.2.0", "01.2.0" },
          "1.2.0",
          { download120 } },
        { "nothing newer",
          good ({ release ("1.1.1", 0, download120), release ("1.2", 0, download120) }),
          Service::server,
          false,
          std::nullopt,
          finished,
          { "1.1.1", "1.2" } },
        { "an address the opener refuses",
          good ({ release ("1.2.0", 0, "https://elsewhere.invalid/x") }),
          Service::server,
          false,
          true,
          finished,
          { "1.2.0" },
          "1.2.0",
          {},
          true },
        { "empty data: an empty catalogue",
          [] (LoopbackHttpServer& s) { s.answerJson (R"({"code":200,"data":[]})"); },
          Service::server,
          false,
          std::nullopt,
          finished,
          {} },
        { "code 500", [] (LoopbackHttpServer& s) { s.answerJson (R"({"code":500,"data":[]})"); },
          Service::server, false, std::nullopt, refused },
        { "an array", [] (LoopbackHttpServer& s) { s.answerJson ("[1,2]"); }, Service::server, false,
          std::nullopt, refused },
        { "HTTP status 500 with a good answer: the answer decides, not the status",
          [] (LoopbackHttpServer& s) { s.answer (500, goodAnswer ({ release ("1.0.9", 0, "a") })); },
          Service::server,
          false,
          std::nullopt,
          finished,
          { "1.0.9" } },
        { "not JSON", [] (LoopbackHttpServer& s) { s.answerNotJson(); } },
        { "empty", [] (LoopbackHttpServer& s) { s.answerEmpty(); } },
        { "closed without an answer", [] (LoopbackHttpServer& s) { s.closeWithoutAnswer(); } },
        { "a redirect", [] (LoopbackHttpServer& s) { s.redirect (302, s.address() + "/elsewhere"); } },
        { "huge", [] (LoopbackHttpServer& s) { s.answerHuge (3 * 1024 * 1024); } },
        { "a trickle past the request time",
          [] (LoopbackHttpServer& s) {
              // The 4000 repeated characters make the body long, so that sending it slowly
              // outlasts the 3000 ms of quickLimits(). The JSON itself is good; time alone makes
              // this row fail.
              s.trickle (goodAnswer ({ release ("1.2.0", 0, juce::String::repeatedString ("y", 4000)) }), 50,
                         50);
          } },
        { "wrong types",
          [] (LoopbackHttpServer& s) { s.answerJson (R"({"code":200,"data":[{"version":[]}]})"); } },
        { "data not an array",
          [] (LoopbackHttpServer& s) { s.answerJson (R"({"code":200,"data":"1.2.0"})"); } },
        { "nested too deeply",
          [] (LoopbackHttpServer& s) {
              // The brackets balance, so the text is well-formed JSON and depth is its sole
              // problem. It must end as failed, unlike the shallow array [1,2], which is refused.
              s.answerJson (juce::String::repeatedString ("[", 200000) +
                            juce::String::repeatedString ("]", 200000));
          } },
        { "a closed port", nullptr, Service::closedPort },
        { "plain http elsewhere", nullptr, Service::plainElsewhere },
        { "https to a plain server", nullptr, Service::tlsToServer },
    };

    // One server serves all rows; its log is cleared per row so that the request count below
    // belongs to that row alone.
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        server.clearLog();
        // Rows that do not use the server have no script, and calling an empty std::function would
        // throw.
        if (row.script)
            row.script (server);
        const auto host =
            row.service == Service::closedPort
                ? "http://127.0.0.1:" + juce::String (LoopbackHttpServer::unusedPort())
            : row.service == Service::plainElsewhere ? juce::String ("http://update.strovane.invalid")
            : row.service == Service::tlsToServer    ? "https://127.0.0.1:" + juce::String (server.port())
                                                     : server.address();
        // Must come before the check is started, since it stores the host and the tips setting the
        // check works with.
        ProgramStart start (host, row.doNotShowTips);
        RecordingModalSeam boxes;
        // The answer is planned ahead, so the box is answered without the test stepping in.
        // Without a plan the question stays pending, which the later tests rely on.
        if (row.download.has_value())
            boxes.planQuestionAnswers ({ *row.download });
        RecordingOpener opener;
        Reports reports;
        {
            // The inner scope destroys the check before the results are examined, so nothing can
            // be added by it during the comparisons.
            CheckUpdate check (quickLimits());
            reports.install (check);
            check.start();
            // Waits for both, because a status can arrive while the check is still running.
            ASSERT_TRUE (dispatchUntil ([&] { return ! reports.get().empty() && ! check.isRunning(); }));
        }
        MessageLoop::dispatchPending();

        // Comparing the whole list also catches a second report, not just a wrong status.
        EXPECT_EQ (reports.get(), std::vector<int> { row.status });
        if (row.service == Service::server)
        {
            const auto requests = server.requests();
            // The redirect row points back to this same server, so following it would show up as a
            // second request.
            ASSERT_EQ (requests.size(), 1u) << "one request, no redirect followed";
            EXPECT_EQ (requests[0].line, requestLine);
            // The number and order of the headers are fixed: an added header fails here, before
            // the indexed lines are read.
            ASSERT_EQ (requests[0].headerLines.size(), 3) << requests[0].headerLines.joinIntoString ("|");
            EXPECT_EQ (requests[0].headerLines[0], "Host: 127.0.0.1:" + juce::String (server.port()));
            EXPECT_TRUE (requests[0].headerLines[1].startsWith ("User-Agent: curl/"));
            EXPECT_EQ (requests[0].headerLines[2], "Accept: */*");
        }
        if (row.service == Service::plainElsewhere)
            EXPECT_TRUE (server.requests().empty());

        // A finished check replaces the catalogue instead of merging into it: after the Cancel row
        // only 1.2.0 is left and the earlier 1.0.9 is gone.
        if (row.status == finished)
        {
            EXPECT_EQ (versionsInMemory(), row.catalogue);
            EXPECT_EQ (versionsStored(), row.catalogue);
            // An empty list alone could also mean unreadable text, so the stored root element is
            // compared as well.
            if (row.catalogue.isEmpty())
                EXPECT_EQ (storedData(), "<Strovane/>");
        }
        else
        {
            EXPECT_EQ (versionsInMemory(), juce::StringArray ("1.0.9")) << "the stored catalogue";
            EXPECT_EQ (storedData(), start.storedBefore) << "kept as it was";
        }

        // Covers three cases without a box: nothing newer, tips turned off and a check that did
        // not finish.
        if (row.offered == nullptr)
            EXPECT_TRUE (boxes.questions.empty());
        else
        {
            ASSERT_EQ (boxes.questions.size(), 1u);
            const auto& box = boxes.questions[0];
            EXPECT_EQ (box.message, offerText (row.offered));
            EXPECT_EQ (box.title, "");
            EXPECT_EQ (box.firstButton, "Download");
            EXPECT_EQ (box.secondButton, "Cancel");
        }
        EXPECT_EQ (opener.opened(), row.opened);
        // The size is asserted, not merely expected, because notices[0] is read next.
        ASSERT_EQ (boxes.notices.size(), row.refusedNotice ? 1u : 0u);
        if (row.refusedNotice)
        {
            EXPECT_EQ (boxes.notices[0].message, "The page could not be opened.");
            EXPECT_EQ (opener.refused(), juce::StringArray ("https://elsewhere.invalid/x"));
        }
    }
}

TEST (CheckUpdateTest, TheReportComesOnlyAfterTheOfferIsAnswered)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());
    server.answerJson (goodAnswer ({ release ("1.2.0", 0, download120) }));
    ProgramStart start (server.address());
    RecordingModalSeam boxes;
    RecordingOpener opener;
    Reports reports;
    CheckUpdate check;
    reports.install (check);
    check.start();

    ASSERT_TRUE (dispatchUntil ([&] { return boxes.hasPendingQuestion(); }));
    // Gives a premature report twenty chances to arrive, so that the empty list below means
    // something.
    for (int i = 0; i < 20; ++i)
        MessageLoop::dispatchPending();
    EXPECT_TRUE (reports.get().empty()) << "the check waits for the player";
    EXPECT_TRUE (check.isRunning());
    // Releases the waiting check; its report and the opened page follow from this answer.
    boxes.answerQuestion (true);
    ASSERT_TRUE (dispatchUntil ([&] { return ! check.isRunning(); }));
    EXPECT_EQ (reports.get(), std::vector<int> { finished });
    EXPECT_EQ (opener.opened(), juce::StringArray (download120));
}

TEST (CheckUpdateTest, ShutdownNeverHangsAndReportsNothing)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());
    const double bound = 4000.0; // the thread's stop limit is 5 s; ending takes about one curl step

    {
        SCOPED_TRACE ("the service holds its answer");
        // The answer is held back so that the check is destroyed in the middle of its transfer.
        server.holdThenAnswer (200, goodAnswer ({ release ("1.2.0", 0, download120) }));
        ProgramStart start (server.address());
        RecordingModalSeam boxes;
        Reports reports;
        // Held by pointer so that the moment of destruction can be chosen and timed.
        auto check = std::make_unique<CheckUpdate>(); // the program's own limits: 10 s, 20 s
        reports.install (*check);
        check->start();
        // Makes sure the request has reached the server; otherwise the check could be ended before
        // it began its transfer.
        ASSERT_TRUE (server.waitForRequests (1));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        check = nullptr;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, bound);
        // The answer is let go only after the check has ended. The loop then runs so that any late
        // report or box would be seen.
        server.release();
        for (int i = 0; i < 10; ++i)
            MessageLoop::dispatchPending();
        EXPECT_TRUE (reports.get().empty());
        EXPECT_TRUE (boxes.questions.empty());
    }
    {
        SCOPED_TRACE ("the offer box shows");
        server.clearLog();
        server.answerJson (goodAnswer ({ release ("1.2.0", 0, download120) }));
        ProgramStart start (server.address());
        RecordingModalSeam boxes;
        RecordingOpener opener;
        Reports reports;
        auto check = std::make_unique<CheckUpdate>();
        reports.install (*check);
        check->start();
        // No answer is planned, so the box stays open and the check is still waiting on it when it
        // is destroyed.
        ASSERT_TRUE (dispatchUntil ([&] { return boxes.hasPendingQuestion(); }));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        check = nullptr;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, bound);
        // Ending the check must close its own box, exactly once, instead of leaving it without an
        // owner.
        EXPECT_EQ (boxes.dismissals, 1);
        EXPECT_FALSE (boxes.hasPendingQuestion());
        MessageLoop::dispatchPending();
        EXPECT_TRUE (reports.get().empty());
        EXPECT_TRUE (opener.requests().empty()) << "a dismissed offer opens nothing";
    }
    {
        SCOPED_TRACE ("the offer was asked for but not shown yet");
        // Removes the request of the previous block, so the wait below is for this block's own
        // request.
        server.clearLog();
        server.answerJson (goodAnswer ({ release ("1.2.0", 0, download120) }));
        ProgramStart start (server.address());
        RecordingModalSeam boxes;
        Reports reports;
        auto check = std::make_unique<CheckUpdate>();
        reports.install (*check);
        check->start();
        // Ended without the loop running: whether the box was asked for yet or not, it never shows.
        ASSERT_TRUE (server.waitForRequests (1));
        check = nullptr;
        // Handles whatever the check had posted before it ended; a box request left in the queue
        // must come to nothing.
        MessageLoop::dispatchPending();
        EXPECT_TRUE (boxes.questions.empty()) << "no box after the end";
        EXPECT_TRUE (reports.get().empty());
    }
}

TEST (CheckUpdateTest, TheRealOfferBoxInBothLanguagesAndDismissedAtTheEnd)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());
    server.answerJson (goodAnswer ({ release ("1.2.0", 0, download120) }));

    struct Shot
    {
        UiLanguage language;
        float scale;
        const char* name;
        const char* firstButton;
    };
    // Each language is shown at two scales. The first button's label is what proves the language,
    // and the name is used for the trace and the screenshot.
    for (const auto& shot : { Shot { UiLanguage::english, 1.0f, "update-offer-en-1.0", "Download" },
                              Shot { UiLanguage::english, 0.8f, "update-offer-en-0.8", "Download" },
                              Shot { UiLanguage::chinese, 1.0f, "update-offer-cn-1.0", "下载" },
                              Shot { UiLanguage::chinese, 0.8f, "update-offer-cn-0.8", "下载" } })
    {
        SCOPED_TRACE (shot.name);
        ScopedApplicationLook look (shot.language);
        TestHostWindow host (shot.scale);
        ASSERT_TRUE (host.isReady());
        InputDriver player;
        ProgramStart start (server.address());
        // The desktop seam replaces the recording one here, so a real JUCE AlertWindow appears and
        // can be searched and captured.
        DesktopModalSeam seam;
        const ModalSeam::ScopedInstall installed (seam);
        Reports reports;
        auto check = std::make_unique<CheckUpdate>();
        reports.install (*check);
        check->start();

        juce::AlertWindow* box = nullptr;
        ASSERT_TRUE (dispatchUntil (
            [&]
            {
                // The cast gives null both when nothing is modal and when the modal component is
                // of another kind, so the wait goes on in either case.
                box = dynamic_cast<juce::AlertWindow*> (InputDriver::currentModalComponent());
                return box != nullptr;
            }));
        player.settle();
        EXPECT_EQ (box->getNumButtons(), 2);
        // The Chinese label is not ASCII, so it has to be converted explicitly from UTF-8 to
        // match.
        EXPECT_NE (InputDriver::findInModal (juce::String::fromUTF8 (shot.firstButton)), nullptr);
        EXPECT_TRUE (host.screenshot (shot.name).existsAsFile());

        // Destroying the check may delete the box, which would leave the raw pointer dangling. The
        // SafePointer turns null instead, so either a deleted or a hidden box can be accepted
        // below.
        juce::Component::SafePointer<juce::Component> shown (box);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        check = nullptr;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 4000.0);
        EXPECT_TRUE (shown == nullptr || ! shown->isVisible()) << "dismissed at once";
        EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);
        MessageLoop::dispatchPending();
        EXPECT_TRUE (reports.get().empty());
    }
}
