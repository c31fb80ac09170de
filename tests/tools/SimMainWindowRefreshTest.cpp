// The simulated web server keeps the browsers' main window true: a change
// the executive tells of asks for the main window again, one request at a
// time, and while a browser is open at least once a period. Answers heard
// from anywhere close an alert; the page labels come from the catalogue.
#include "corvane-sim/SimHtml.h"
#include "corvane-sim/SimLabels.h"
#include "corvane-sim/SimMainWindowRefresh.h"

#include "protocol/PageElements.h"
#include "protocol/PageRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sim::CMainWindowRefresh;

// Builds a page reply for the given page and sounder, carrying one LOG button. An empty page name
// gives a command reply with no page.
std::string reply(const char *page, int type, int serial)
{
    return protocol::buildPageReply(-1, page, type, serial,
                                    protocol::encodeButton("MAIN_W_BUTT_LOG", "Logging ON", "1", "1", "4", "", true));
}

// The single request every due() that fires here must return for sounder 2040/1187.
const std::string MainWindowRequest
    = "$ORHYX,400,COMMAND=REQUEST,PAGE_DESCRIPTOR=MAIN_WINDOW,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187";

TEST(MainWindowRefresh, ChangesTheExecutiveTellsOfAskForTheMainWindowOnce)
{
    struct tagCase
    {
        const char *what;
        std::string datagram;
        bool asks;
    };
    // Status sentences 451 and 616, and replies for other pages or with no page, count as changes.
    // A main-window reply or an alert does not.
    const tagCase cases[] = {
        {"status sentence", "$ORHYX,451,451,DEMO-VESSEL:XJ2040_1187,123,1\n\r", true},
        {"logging status", "$ORHYX,451,454,DEMO-VESSEL:XJ2040_1187,7,1\n\r", true},
        {"unit status", "$ORHYX,616,2040_1187:1\n\r", true},
        {"survey page reply", reply("SURVEY", 2040, 1187), true},
        {"command reply without page", reply("", 2040, 1187), true},
        {"main-window reply", reply("MAIN_WINDOW", 2040, 1187), false},
        {"alert", "$ORHYX,470,1,Title,Text,0,abc\n\r", false},
    };
    for (const tagCase &c : cases) {
        // A fresh object per case, so pending changes or an outstanding request cannot leak
        // between rows.
        CMainWindowRefresh refresh;
        // The first period's request, answered: only what follows counts.
        ASSERT_TRUE(refresh.due(0, true, "2040", "1187"));
        // Answers the t=0 request, so it is no longer outstanding and only the case's datagram at
        // t=20 can cause a request.
        refresh.onDatagram(reply("MAIN_WINDOW", 2040, 1187), 10);
        refresh.onDatagram(c.datagram, 20);
        const auto request = refresh.due(30, true, "2040", "1187");
        EXPECT_EQ(request.has_value(), c.asks) << c.what;
        if (request) {
            EXPECT_EQ(*request, MainWindowRequest) << c.what;
        }
        // A change is used up by one request, and that request is now outstanding, so the next
        // call stays quiet.
        EXPECT_FALSE(refresh.due(40, true, "2040", "1187")) << c.what << ": asked twice";
    }
}

TEST(MainWindowRefresh, OneRequestAtATimeAndChangesMeanwhileAskOnceMore)
{
    CMainWindowRefresh refresh;
    ASSERT_TRUE(refresh.due(0, true, "2040", "1187"));
    // Both changes arrive while the t=0 request is still unanswered. They are remembered, not
    // sent.
    refresh.onDatagram("$ORHYX,451,451,V:A,123,1\n\r", 100);
    refresh.onDatagram("$ORHYX,451,454,V:A,7,1\n\r", 150);
    // Out already: nothing more until it is answered, even past the period.
    EXPECT_FALSE(refresh.due(200, true, "2040", "1187"));
    EXPECT_FALSE(refresh.due(1500, true, "2040", "1187"));
    // Another sounder's reply is not the answer.
    refresh.onDatagram(reply("MAIN_WINDOW", 2040, 9), 1600);
    // The 2040/9 reply does not answer the request for 2040/1187, so it stays outstanding.
    EXPECT_FALSE(refresh.due(1700, true, "2040", "1187"));
    refresh.onDatagram(reply("MAIN_WINDOW", 2040, 1187), 1800);
    // Once the matching reply arrives, the two changes heard meanwhile produce one request, and
    // only one.
    EXPECT_TRUE(refresh.due(1810, true, "2040", "1187")) << "the changes heard meanwhile";
    EXPECT_FALSE(refresh.due(1820, true, "2040", "1187"));
}

TEST(MainWindowRefresh, AsksEveryPeriodWhileABrowserIsOpenAndGivesUpOnALostAnswer)
{
    CMainWindowRefresh refresh;
    // With no browser open, or no main window shown (empty type and serial), nothing is ever
    // asked.
    EXPECT_FALSE(refresh.due(0, false, "2040", "1187")) << "no browser";
    EXPECT_FALSE(refresh.due(0, true, "", "")) << "no main window shown";
    ASSERT_TRUE(refresh.due(0, true, "2040", "1187"));
    refresh.onDatagram(reply("MAIN_WINDOW", 2040, 1187), 50);
    EXPECT_FALSE(refresh.due(500, true, "2040", "1187"));
    // Due at exactly PeriodMs, so the period counts from the request at 0, not from the answer at
    // 50.
    EXPECT_TRUE(refresh.due(CMainWindowRefresh::PeriodMs, true, "2040", "1187"));
    // Never answered: asked again once given up.
    EXPECT_FALSE(refresh.due(CMainWindowRefresh::PeriodMs + CMainWindowRefresh::GiveUpMs - 1, true, "2040", "1187"));
    // The request at PeriodMs stays unanswered. It is given up exactly GiveUpMs later, one
    // millisecond after the previous check, and asked again.
    EXPECT_TRUE(refresh.due(CMainWindowRefresh::PeriodMs + CMainWindowRefresh::GiveUpMs, true, "2040", "1187"));
}

TEST(MainWindowRefresh, AnAnswerRelayedToTheWebServerNamesItsAlert)
{
    // Only a 450 relay with code 463 and a non-empty id= field names an alert. Other 450 codes, an
    // empty id and a raw 470 alert all yield nothing.
    EXPECT_EQ(sim::answeredAlertId("$ORHYX,450,DEMO-VESSEL,463,id=5e1f,answer=1,disable=0\n\r"), "5e1f");
    EXPECT_FALSE(sim::answeredAlertId("$ORHYX,450,DEMO-VESSEL,458,XJ2040_1187\n\r"));
    EXPECT_FALSE(sim::answeredAlertId("$ORHYX,450,DEMO-VESSEL,463,id=,answer=1\n\r"));
    EXPECT_FALSE(sim::answeredAlertId("$ORHYX,470,1,T,X,0,5e1f\n\r"));
}

TEST(PageLabels, TitlesAndLabelsAreWordsNotIdentifiers)
{
    // Installs catalogue descriptions. They are cleared at the end so they do not carry into other
    // tests.
    sim::useTokenDescriptions({{"MAIN_W_BUTT_LINE_CNT", "New line"}, {"SURVEY", "Start a survey"}});
    const std::string html = *sim::pageReplyHtml(protocol::buildPageReply(-1, "MAIN_WINDOW", 2040, 1187,
        protocol::encodeButton("MAIN_W_BUTT_LINE_CNT", "", "1", "1", "", "", true)
            + protocol::encodeText("MAIN_W_VALUE_LINE_CNT", "", "0", "1", "0007", "1", "", true)
            + protocol::encodeText("SURVEY_NAME_TEXT", "SURVEY_NAME_TEXT", "0", "1", "Demo_1", "1", "", true)
            + protocol::encodeButton("MAIN_W_BUTT_LOG", "Logging ON", "1", "1", "4", "", true)));
    // Labels come from several sources. The title comes from the page token. An empty button label
    // takes the catalogue description. The line-counter value gets "Survey line" and the unit
    // "no.". A label that only repeats its token is replaced, and the executive's own label is
    // kept.
    EXPECT_NE(html.find("data-title=\"Main window\""), std::string::npos) << html;
    EXPECT_NE(html.find(">New line</button>"), std::string::npos) << "the description of an unlabelled button";
    EXPECT_NE(html.find("<label>Survey line <input"), std::string::npos) << "the line counter";
    EXPECT_NE(html.find("<span class=\"unit\">no.</span>"), std::string::npos);
    EXPECT_NE(html.find("<label>Survey <input"), std::string::npos) << "a label that was only its token name";
    EXPECT_NE(html.find(">Logging ON</button>"), std::string::npos) << "the executive's own label stays";
    // pageTitle uses the catalogue where a description exists.
    EXPECT_EQ(sim::pageTitle("SURVEY"), "Start a survey");
    const std::string survey = *sim::pageReplyHtml(protocol::buildPageReply(-1, "SURVEY", 2040, 1187,
        protocol::encodeCaption("SURVEY_TEMPLATE_PREVIEW_CELLSIZE", "10.00", "1", "1", false)));
    // A cell-size caption gains the title "Cell size" before it and the unit "m" after its value.
    EXPECT_NE(survey.find("<span class=\"title\">Cell size</span><span class=\"caption\""), std::string::npos)
        << survey;
    EXPECT_NE(survey.find(">10.00</span> <span class=\"unit\">m</span>"), std::string::npos) << survey;
    // A token missing from the catalogue becomes its words in sentence case.
    EXPECT_EQ(sim::pageTitle("SOME_OTHER_PAGE"), "Some other page");
    sim::useTokenDescriptions({});
}

} // namespace

namespace {

TEST(SounderList, EachSounderShowsTheStateItsMainWindowShows)
{
    const auto button = [](const char *id, const char *status) {
        // Builds a bare button element with only id, status and type, which is all
        // sounderStateText is given here.
        return sim::ElementPairs{{"id", id}, {"status", status}, {"type", "button"}};
    };
    struct tagCase
    {
        const char *start;
        const char *ping;
        const char *log;
        const char *state;
    } const cases[] = {
        {"13", "3", "3", "not started"},
        {"4", "3", "1", "started"},
        {"4", "4", "3", "started, pinging"},
        {"4", "4", "4", "started, pinging, logging"},
    };
    // In these rows a status of "4" turns a part on. START "4" gives "started", PING "4" adds
    // "pinging" and LOG "4" adds "logging", while statuses 13, 3 and 1 leave them off.
    for (const tagCase &c : cases)
        EXPECT_EQ(sim::sounderStateText({button("MAIN_W_BUTT_START", c.start), button("MAIN_W_BUTT_PING", c.ping),
                                         button("MAIN_W_BUTT_LOG", c.log)}),
                  c.state);
    const std::string list = protocol::buildSounderListReply(-1, "", 2040, 1187, {{2040, 1187, "A"}, {1830, 305, "B"}});
    // The states are keyed by "type_serial". The matching sounder gains a data-state attribute,
    // and the unmatched 1830/305 gets none.
    const std::string html = sim::sounderListHtml(list, {{"2040_1187", "started, pinging"}});
    EXPECT_NE(html.find("data-serial=\"1187\" data-state=\"started, pinging\">A</button>"), std::string::npos) << html;
    EXPECT_NE(html.find("data-serial=\"305\">B</button>"), std::string::npos) << html;
}

} // namespace
