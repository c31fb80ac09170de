// The browser side of the simulated web server over real loopback sockets:
// browsers as WebSocket clients, the executive's datagrams published to them.
#include "corvane-sim/SimMainWindowRefresh.h"
#include "corvane-sim/SimWebServer.h"

#include "protocol/AlertSentences.h"
#include "protocol/PageElements.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

// Every wait below ends as soon as its answer comes; the bound only keeps a
// broken build from hanging the run, and is wide enough for a loaded machine
// running the sanitizer build.
constexpr std::chrono::seconds AnswerBound{60};
using tcp = asio::ip::tcp;

class CBrowser
{
public:
    explicit CBrowser(std::uint16_t port)
    {
        beast::get_lowest_layer(m_ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        beast::get_lowest_layer(m_ws).expires_after(AnswerBound);
        m_ws.handshake("127.0.0.1", "/ws");
    }

    // The next message, or empty when none comes within ten seconds (the
    // browser is then closed): a missing message fails a case, never hangs it.
    std::string next()
    {
        beast::flat_buffer buffer;
        beast::error_code result;
        bool done = false;
        m_ws.async_read(buffer, [&](beast::error_code error, std::size_t) {
            result = error;
            done = true;
        });
        m_ioc.restart();
        m_ioc.run_for(AnswerBound);
        if (!done) {
            beast::error_code ignored;
            beast::get_lowest_layer(m_ws).socket().close(ignored);
            m_ioc.restart();
            m_ioc.run();
            return {};
        }
        return result ? std::string() : beast::buffers_to_string(buffer.data());
    }

    void say(const std::string &text) { m_ws.write(asio::buffer(text)); }

private:
    asio::io_context m_ioc;
    websocket::stream<beast::tcp_stream> m_ws {m_ioc};
};

http::response<http::string_body> get(std::uint16_t port, const std::string &target)
{
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    stream.expires_after(AnswerBound);
    http::request<http::empty_body> request(http::verb::get, target, 11);
    request.set(http::field::host, "127.0.0.1");
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response;
}

// A web server whose sentences are recorded as the executive would get
// them. The main window is asked for again by itself while browsers are
// open: those requests are counted apart from the browsers' actions.
struct CRecordingServer
{
    static constexpr const char *MainWindowRequest
        = "$ORHYX,400,COMMAND=REQUEST,PAGE_DESCRIPTOR=MAIN_WINDOW,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187";

    explicit CRecordingServer(long long refreshPeriodMs = sim::CMainWindowRefresh::PeriodMs)
    {
        server.setOnSentence([this](const std::string &sentence) { record(sentence); });
        server.setOnSettingsRequest([this](const std::string &request) { record("4827 " + request); });
        server.setRefreshPeriod(refreshPeriodMs);
        std::string error;
        started = server.start(0, error);
        EXPECT_TRUE(started) << error;
    }

    void record(const std::string &sentence)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (sentence == MainWindowRequest)
            ++mainWindowRequestCount;
        else
            sentences.push_back(sentence);
        changed.notify_all();
    }

    // The next sentence for the executive; those for its settings port
    // start with "4827 ".
    std::string nextSentence()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, AnswerBound, [this] { return !sentences.empty(); });
        if (sentences.empty())
            return {};
        std::string first = sentences.front();
        sentences.erase(sentences.begin());
        return first;
    }

    // Waits for a main-window request after the first `seen`.
    bool mainWindowAskedAgain(int seen)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, AnswerBound, [&] { return mainWindowRequestCount > seen; });
    }
    int mainWindowRequests()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return mainWindowRequestCount;
    }

    sim::CSimWebServer server;
    bool started = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> sentences;
    int mainWindowRequestCount = 0;
};

class SimWebServer : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_recording.started); }

    std::string nextSentence() { return m_recording.nextSentence(); }
    bool mainWindowAskedAgain(int seen) { return m_recording.mainWindowAskedAgain(seen); }
    int mainWindowRequests() { return m_recording.mainWindowRequests(); }

    CRecordingServer m_recording;
    sim::CSimWebServer &m_server = m_recording.server;
    std::vector<std::string> &m_sentences = m_recording.sentences;
};

TEST_F(SimWebServer, ServesThePageAndNothingElse)
{
    const auto page = get(m_server.port(), "/");
    EXPECT_EQ(page.result(), http::status::ok);
    EXPECT_EQ(page[http::field::content_type], "text/html; charset=utf-8");
    EXPECT_EQ(page.body(), sim::kWebPage);
    EXPECT_NE(page.body().find("new WebSocket"), std::string::npos);
    EXPECT_EQ(get(m_server.port(), "/../etc/passwd").result(), http::status::not_found);
}

TEST_F(SimWebServer, BrowsersSeeTheSameStateAndTheirActionsBecomeSentences)
{
    CBrowser first(m_server.port());
    // A browser that goes away half-way through its request harms nobody.
    {
        asio::io_context ioc;
        tcp::socket cut(ioc);
        cut.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), m_server.port()));
        asio::write(cut, asio::buffer(std::string("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgr")));
    }
    const std::string list = protocol::buildSounderListReply(-1, "", 2040, 1187, {{2040, 1187, "<b>XJ</b>"}});
    const std::string page = protocol::buildPageReply(
        -1, "MAIN_WINDOW", 2040, 1187, protocol::encodeButton("MAIN_W_BUTT_START", "Start", "1", "1", "3", "", true));
    m_server.publish(list);
    m_server.publish(page);
    m_server.publish(protocol::buildAlertSentence(12, "Disk", "full", 1000, "a1"));
    m_server.publish("$ORHYX,999,ignored");
    m_server.publish("$ORHYX,451,XJ2040_1187,<ok>\n\r");
    const std::string sounders = "sounders\t<div class=\"sounders\"><button type=\"button\" class=\"sounder active\" "
                                 "data-type=\"2040\" data-serial=\"1187\">&lt;b&gt;XJ&lt;/b&gt;</button></div>";
    EXPECT_EQ(first.next(), sounders);
    const std::string shownPage = first.next();
    EXPECT_EQ(shownPage.rfind("main\t<div class=\"page\" data-page=\"MAIN_WINDOW\"", 0), 0u);
    // The list then says how the sounder of the main window is doing.
    const std::string soundersWithState
        = "sounders\t<div class=\"sounders\"><button type=\"button\" class=\"sounder active\" "
          "data-type=\"2040\" data-serial=\"1187\" data-state=\"not started\">&lt;b&gt;XJ&lt;/b&gt;</button></div>";
    EXPECT_EQ(first.next(), soundersWithState);
    const std::string alert = first.next();
    EXPECT_EQ(alert.rfind("alert\t<div class=\"alert\" data-id=\"a1\"", 0), 0u);
    EXPECT_EQ(first.next(), "status\t$ORHYX,451,XJ2040_1187,&lt;ok&gt;");

    // One that comes later is shown the same.
    CBrowser second(m_server.port());
    EXPECT_EQ(second.next(), soundersWithState);
    EXPECT_EQ(second.next(), shownPage);
    EXPECT_EQ(second.next(), alert);

    second.say("click\tMAIN_WINDOW\t2040\t1187\tMAIN_W_BUTT_START");
    EXPECT_EQ(
        nextSentence(), "$ORHYX,400,COMMAND=DOSTART,PAGE_DESCRIPTOR=MAIN_WINDOW,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187");
    // After LOG, the main window again, whose outcome the executive tells
    // only the operator GUI.
    const int asked = mainWindowRequests();
    second.say("click\tMAIN_WINDOW\t2040\t1187\tMAIN_W_BUTT_LOG");
    EXPECT_EQ(
        nextSentence(), "$ORHYX,400,COMMAND=DOLOG,PAGE_DESCRIPTOR=MAIN_WINDOW,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187");
    EXPECT_TRUE(mainWindowAskedAgain(asked));
    second.say("open\tMAIN<WINDOW\t1\t1");
    EXPECT_EQ(second.next(), "refused\topen\tMAIN&lt;WINDOW\t1\t1");

    // An answer closes the pop-up for every browser, and a browser opened
    // afterwards no longer sees it.
    first.say("answer\ta1\t1\t0");
    EXPECT_EQ(nextSentence(), "$ORHYX,450,default,463,id=a1,answer=1,disable=0\n\r");
    EXPECT_EQ(first.next(), "closed\ta1");
    EXPECT_EQ(second.next(), "closed\ta1");
    CBrowser third(m_server.port());
    EXPECT_EQ(third.next(), soundersWithState);
    EXPECT_EQ(third.next(), shownPage);
    m_server.publish(page);
    EXPECT_EQ(third.next(), shownPage);
}

// Its own server, whose period never comes: what asks again is the change.
TEST(SimWebServerRefresh, AStateChangeAsksForTheMainWindowAgainAndAnAnswerFromElsewhereClosesTheAlert)
{
    CRecordingServer recording(3600 * 1000);
    sim::CSimWebServer &m_server = recording.server;
    CBrowser browser(m_server.port());
    m_server.publish(protocol::buildPageReply(
        -1, "MAIN_WINDOW", 2040, 1187, protocol::encodeButton("MAIN_W_BUTT_LOG", "Logging OFF", "1", "1", "3", "", true)));
    m_server.publish(protocol::buildAlertSentence(12, "Disk", "full", 1000, "a1"));
    EXPECT_EQ(browser.next().rfind("main\t", 0), 0u);
    EXPECT_EQ(browser.next().rfind("alert\t", 0), 0u);
    // The browser's arrival asked once; answered, nothing more is asked
    // until the executive tells of a change.
    ASSERT_TRUE(recording.mainWindowAskedAgain(0));
    m_server.publish(protocol::buildPageReply(
        -1, "MAIN_WINDOW", 2040, 1187, protocol::encodeButton("MAIN_W_BUTT_LOG", "Logging ON", "1", "1", "4", "", true)));
    EXPECT_NE(browser.next().find("Logging ON"), std::string::npos);
    EXPECT_EQ(recording.mainWindowRequests(), 1);
    m_server.publish("$ORHYX,451,451,DEMO-VESSEL:XJ2040_1187,123,1\n\r");
    EXPECT_TRUE(recording.mainWindowAskedAgain(1));
    EXPECT_EQ(browser.next().rfind("status\t", 0), 0u);
    m_server.publish("$ORHYX,450,DEMO-VESSEL,463,id=a1,answer=1,disable=0\n\r");
    EXPECT_EQ(browser.next(), "closed\ta1");
}

// The executive tells the web server of every answer, the operator GUI's too.
TEST(SimWebServerRefresh, TheNoticeOfAnAnswerClosesTheAlertForEveryBrowserOnce)
{
    CRecordingServer recording(3600 * 1000);
    sim::CSimWebServer &m_server = recording.server;
    CBrowser first(m_server.port());
    CBrowser second(m_server.port());
    m_server.publish(protocol::buildAlertSentence(12, "Disk", "full", 1000, "a1"));
    m_server.publish(protocol::buildAlertSentence(11, "Sync", "lost", 1000, "b2"));
    for (CBrowser *browser : {&first, &second}) {
        EXPECT_EQ(browser->next().rfind("alert\t<div class=\"alert\" data-id=\"a1\"", 0), 0u);
        EXPECT_EQ(browser->next().rfind("alert\t<div class=\"alert\" data-id=\"b2\"", 0), 0u);
    }
    m_server.publish("$ORHYX,463,a1,1\n\r");
    EXPECT_EQ(first.next(), "closed\ta1");
    EXPECT_EQ(second.next(), "closed\ta1");
    // Told twice, or of an alert nobody shows: nothing more to close.
    m_server.publish("$ORHYX,463,a1,1\n\r");
    m_server.publish("$ORHYX,463,zz,0\n\r");
    m_server.publish("$ORHYX,451,XJ2040_1187,ok\n\r");
    EXPECT_EQ(first.next(), "status\t$ORHYX,451,XJ2040_1187,ok");
    // One that comes later sees only the alert still open.
    CBrowser third(m_server.port());
    EXPECT_EQ(third.next().rfind("alert\t<div class=\"alert\" data-id=\"b2\"", 0), 0u);
    m_server.publish("$ORHYX,463,b2,0\n\r");
    EXPECT_EQ(third.next(), "closed\tb2");
}

TEST_F(SimWebServer, SurveySettingsAreReadSavedAndReadBackForEveryBrowser)
{
    CBrowser first(m_server.port());
    first.say("settings\t2040\t1187");
    EXPECT_EQ(nextSentence(), "$ORHYX,1,2040_1187\n\r");
    EXPECT_EQ(nextSentence(), "4827 $ORHYX,0,GET,survey_settings");

    const std::string settings = R"($ORHYX,401,GET,survey_settings,{"respons":[{"name":"Bay","projection":"UTM32",)"
                                 R"("projections":["UTM32"],"currentsounder":"XJ2040_1187"}],"status":"200"})";
    m_server.publishSettings(settings);
    const std::string form = first.next();
    EXPECT_EQ(form.rfind("settings\t<form class=\"settings\">", 0), 0u) << form;
    EXPECT_NE(form.find("value=\"Bay\""), std::string::npos) << form;
    // Page replies are not settings, and the settings no page.
    m_server.publishSettings(protocol::buildPageReply(-1, "MAIN_WINDOW", 1, 1, ""));
    m_server.publish(settings);

    first.say(R"(save	{"name":"Bay 2"})");
    EXPECT_EQ(nextSentence(), R"(4827 $ORHYX,0,POST,survey_settings,{"name":"Bay 2"})");
    first.say(R"(save	{"name":"Bay 2","vessel":"x"})");
    EXPECT_EQ(first.next(), "refused\tsave\t{&quot;name&quot;:&quot;Bay 2&quot;,&quot;vessel&quot;:&quot;x&quot;}");

    // The save's outcome, then the settings asked for again.
    m_server.publishSettings(R"($ORHYX,401,GET,survey_settings,{"description":"Removable disk are not allowed to be used",)"
                             R"("respons":[{"name":"Bay 2"}],"status":"500"})");
    EXPECT_EQ(first.next(), "status\tsurvey settings not saved: Removable disk are not allowed to be used");
    EXPECT_EQ(nextSentence(), "4827 $ORHYX,0,GET,survey_settings");
    // An outcome nobody's save awaits asks for nothing.
    m_server.publishSettings(R"($ORHYX,401,GET,survey_settings,{"respons":[{}],"status":"200"})");
    EXPECT_EQ(first.next(), "status\tsurvey settings saved");

    CBrowser second(m_server.port());
    EXPECT_EQ(second.next(), form);
    const std::lock_guard<std::mutex> lock(m_recording.mutex);
    EXPECT_TRUE(m_sentences.empty()) << m_sentences.front();
}

} // namespace
