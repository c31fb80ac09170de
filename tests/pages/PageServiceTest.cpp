// The parameter-page service of the real page interface: page requests and
// operator GUI commands decoded onto the queue, the trigger that wakes it,
// what each command does when the queue runs, and the sonar controller's
// numbered sentences. On a database made by scripts/make-suite-folder.sh,
// every datagram into recording senders.
#include "PageInterfaceFixture.h"
#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"

#include "db/CGetToken.h"
#include "logging/CFxLogTrace.h"
#include "logging/CaptureAppender.h"
#include "logging/TraceCategories.h"
#include "messages/MessageSystem.h"
#include "pages/CGuiCommandDecoder.h"
#include "pages/CPageDispatch.h"

#include <QThread>

#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <sqlite3.h>

#include <algorithm>

namespace {

const std::string Trigger = "$ORHYX,418,\n\r";
constexpr std::uint16_t OwnPort = 14814;
constexpr std::uint16_t WebPort = 4817;
constexpr std::uint16_t CcuPort = 4001;

class PageService : public PageInterfaceFixture
{
protected:
    int decode(const std::string &text) { return m_page->decodeDatagram(QByteArray::fromStdString(text), 0); }

    // Sounders registered in the database, as the suite's set-up leaves them.
    static void registerSounders(const char *values)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(dbFile().c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("INSERT INTO dds_parameters(id, soundertype, serialnumber) VALUES ") + values;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Decodes and runs the queue as the hub does when the trigger comes back.
    int run(const std::string &text)
    {
        const int code = decode(text);
        EXPECT_EQ(code, 0) << text;
        return m_page->onProcessCmd();
    }
};

TEST_F(PageService, DecodingQueuesAndTriggersOnlyOnSuccess)
{
    // A failing request queues nothing and sends no trigger; the error text is the table's.
    EXPECT_EQ(decode("$ORHYX,400,COMMAND=newval,PAGE_DESCRIPTOR=SURVEY"), 10);
    EXPECT_EQ(m_page->getErrorText(10).toStdString(), "Command unknown.");
    EXPECT_TRUE(m_page->commandQueue().empty());
    EXPECT_TRUE(m_sender.sentTo(OwnPort).empty());

    EXPECT_EQ(decode("$ORHYX,400,COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY[A=1&B=x+y%2Cz]"), 0);
    EXPECT_EQ(m_page->commandQueue().size(), 2u);
    EXPECT_EQ(m_sender.sentTo(OwnPort), std::vector<std::string>{Trigger});

    // Without the talker word, and for 41 and 350, only the trigger.
    m_sender.clear();
    EXPECT_EQ(decode("garbage"), 0);
    EXPECT_EQ(m_page->decodeDatagram("$ORHYX,41,x\n\r", 13), 0);
    static const char withNul[] = "$ORHYX,350,\n\r\0COMMAND=OK";
    EXPECT_EQ(m_page->decodeDatagram(QByteArray(withNul, int(sizeof withNul) - 1), 0), 0);
    EXPECT_EQ(m_page->commandQueue().size(), 2u);
    EXPECT_EQ(m_sender.sentTo(OwnPort), std::vector<std::string>(3, Trigger));

    // Records decoded by several datagrams run in one go; later triggers find nothing.
    EXPECT_EQ(m_page->onProcessCmd(), 30);
    EXPECT_TRUE(m_page->commandQueue().empty());
    EXPECT_EQ(m_page->onProcessCmd(), 0);
}

TEST_F(PageService, PageCommands)
{
    addSounder(1810, 5);

    // REQUEST for the survey page: the survey page, then the main window, both for SURVEY.
    EXPECT_EQ(run("$ORHYX,400,COMMAND=REQUEST,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5"), 0);
    const std::vector<std::string> replies = m_web.sentTo(WebPort);
    ASSERT_EQ(replies.size(), 2u);
    for (const std::string &reply : replies) {
        EXPECT_EQ(reply.rfind("$ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=1810,"
                              "SOUNDER_SERIAL=5[{",
                              0),
                  0u)
            << reply;
        EXPECT_EQ(reply.substr(reply.size() - 4), "}]\n\r");
    }
    EXPECT_NE(replies[0].find("SURVEY_CONTINUE_SURVEY"), std::string::npos);
    EXPECT_NE(replies[1].find("MAIN_W_BUTT_START"), std::string::npos);
    EXPECT_EQ(m_page->dispatch().currentPageDescriptor(), "SURVEY");

    // Any other page still gets the main window, and becomes current.
    m_web.clear();
    EXPECT_EQ(run("$ORHYX,400,COMMAND=REQUEST,PAGE_DESCRIPTOR=NO_SUCH_PAGE,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5"), 0);
    ASSERT_EQ(m_web.sentTo(WebPort).size(), 1u);
    EXPECT_NE(m_web.sentTo(WebPort)[0].find("PAGE_DESCRIPTOR=NO_SUCH_PAGE,"), std::string::npos);
    EXPECT_EQ(m_page->dispatch().currentPageDescriptor(), "NO_SUCH_PAGE");

    // A failing sounder check leaves the current page; each command has its code.
    struct Failing
    {
        const char *request;
        int code;
    };
    for (const Failing &f : {Failing{"COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=0,SOUNDER_SERIAL=5[A=1]", 30},
                             Failing{"COMMAND=REQUEST,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=1810,SOUNDER_SERIAL=6", 31},
                             Failing{"COMMAND=OK,PAGE_DESCRIPTOR=SURVEY", 32},
                             Failing{"COMMAND=DOSTART,SOUNDER_TYPE=3020,SOUNDER_SERIAL=5", 36},
                             Failing{"COMMAND=DOLOG", 37},
                             Failing{"COMMAND=DOPING,SOUNDER_TYPE=1810,SOUNDER_SERIAL=9", 51},
                             Failing{"COMMAND=DORESCAN", 34}}) {
        m_web.clear();
        EXPECT_EQ(run(std::string("$ORHYX,400,") + f.request), f.code) << f.request;
        EXPECT_TRUE(m_web.sentTo(WebPort).empty()) << f.request;
    }
    EXPECT_EQ(m_page->dispatch().currentPageDescriptor(), "NO_SUCH_PAGE");

    // Unknown pages of NEWVAL and OK are warned about, the real-time cleaning
    // page is accepted silently; none of them fails the run.
    {
        CMessageCapture messages;
        EXPECT_EQ(run("$ORHYX,400,COMMAND=NEWVAL,PAGE_DESCRIPTOR=ODD,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5[A=1]"), 0);
        EXPECT_EQ(run("$ORHYX,400,COMMAND=OK,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5"), 0);
        EXPECT_EQ(messages.messages().filter("Unknown page descriptor received: ").size(), 2);
        EXPECT_TRUE(messages.contains("Unknown page descriptor received: ODD"));
        EXPECT_TRUE(messages.contains("Unknown page descriptor received: SURVEY"));
    }
    {
        CMessageCapture messages;
        EXPECT_EQ(run("$ORHYX,400,COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY_REAL_TIME_CLEANING,SOUNDER_TYPE=1810,"
                      "SOUNDER_SERIAL=5[A=1]"),
                  0);
        EXPECT_FALSE(messages.contains("Unknown page descriptor"));
    }

    // Accepted without a reply.
    for (const char *quiet : {"COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY_REAL_TIME_CLEANING,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5",
                              "COMMAND=CANCEL,PAGE_DESCRIPTOR=SURVEY", "COMMAND=ALERTVAL,PAGE_DESCRIPTOR=P[A=1]",
                              "COMMAND=CONFIRVAL,PAGE_DESCRIPTOR=P[A=1]", "COMMAND=PROMTVAL,PAGE_DESCRIPTOR=P[A=1]"}) {
        m_web.clear();
        EXPECT_EQ(run(std::string("$ORHYX,400,") + quiet), 0) << quiet;
        EXPECT_TRUE(m_web.sentTo(WebPort).empty()) << quiet;
    }
}

TEST_F(PageService, TwoFailuresThenAPingSucceedAndReachTheCcu)
{
    addSounder(1810, 5);
    EXPECT_EQ(decode("$ORHYX,400,COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY[A=1]"), 0);
    EXPECT_EQ(decode("$ORHYX,400,COMMAND=DOLOG"), 0);
    EXPECT_EQ(decode("$ORHYX,400,COMMAND=DOPING,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5"), 0);
    EXPECT_EQ(m_page->onProcessCmd(), 0);
    EXPECT_EQ(m_sender.sentTo(CcuPort), std::vector<std::string>{"$ORHYX,21,1810_5:9999,0\n\r"});
    EXPECT_EQ(m_page->currentCommand().command, 8);
    EXPECT_TRUE(m_page->statusMap().record(tagSEchosounderId{1810, 5})->pinging);
}

TEST_F(PageService, InitialListsTheSounders)
{
    EXPECT_EQ(run("$ORHYX,400,COMMAND=INITIAL"), 0);
    EXPECT_EQ(m_web.sentTo(WebPort), std::vector<std::string>{
                                         "$ORHYX,403,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=,SOUNDER_TYPE=0,"
                                         "SOUNDER_SERIAL=0[]\n\r"});
}

TEST_F(PageService, PageAnswersAreTracedAsSentDatagrams)
{
    static log4cplus::Initializer initializer;
    auto *capture = new CaptureAppender;
    const log4cplus::SharedAppenderPtr appender(capture);
    log4cplus::Logger logger = log4cplus::Logger::getInstance("LogTrace");
    logger.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
    logger.addAppender(appender);

    struct Row
    {
        const char *legend;
        std::uint8_t mask;
        bool traced;
    };
    for (const Row &row : {Row{"Html signals", TraceHtml, true}, Row{"all", TraceAll, true},
                           Row{"external signals only", TraceExternal, false}}) {
        SCOPED_TRACE(row.legend);
        // INITIAL reloads the map from the database, where this sounder is not.
        addSounder(1810, 5);
        const std::size_t before = capture->events().size();
        CFxLogTrace trace("ignored.txt", row.mask, 1000000);
        trace.setEnabled(true);
        setTraceLog(&trace);
        EXPECT_EQ(run("$ORHYX,400,COMMAND=REQUEST,PAGE_DESCRIPTOR=MAIN,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5"), 0);
        EXPECT_EQ(run("$ORHYX,400,COMMAND=INITIAL"), 0);
        setTraceLog(nullptr);

        std::vector<std::string> lines;
        for (std::size_t i = before; i < capture->events().size(); ++i)
            lines.push_back(capture->events()[i].message);
        const auto traced = [&lines](const std::string &start) {
            return std::any_of(lines.begin(), lines.end(),
                               [&start](const std::string &line) { return line.rfind(start, 0) == 0; });
        };
        EXPECT_EQ(traced("Datagram sent $ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=MAIN,"), row.traced);
        EXPECT_EQ(traced("Datagram sent $ORHYX,403,SOCKET_DESCRIPTOR=-1,"), row.traced);
    }
    logger.removeAppender(appender);
}

TEST_F(PageService, StartIsPendingOncePerModel)
{
    addSounder(1810, 5, false);
    EXPECT_EQ(run("$ORHYX,400,COMMAND=DOSTART,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5"), 0);
    EXPECT_TRUE(m_page->dispatch().startPending());
    EXPECT_EQ(m_page->dispatch().pendingStartType(), 1810);
    const std::int64_t since = m_page->dispatch().pendingStartTimeMs();
    EXPECT_GT(since, 0);
    EXPECT_EQ(m_page->currentCommand().command, 7);

    // The operator GUI's start: logging-only mode off, the start relayed, then as DOSTART.
    m_sender.clear();
    m_web.clear();
    EXPECT_EQ(run("$ORHYX,450,default,452,XJ1810_5,0"), 0);
    EXPECT_TRUE(m_page->mainApp().startRequested());
    EXPECT_EQ(m_page->dispatch().pendingStartTimeMs(), since);
    ASSERT_EQ(m_web.sentTo(WebPort).size(), 1u);
    EXPECT_EQ(m_web.sentTo(WebPort)[0].rfind("$ORHYX,451,451,", 0), 0u) << m_web.sentTo(WebPort)[0];
    bool relayedStart = false;
    for (const auto &s : m_sender.sent())
        relayedStart = relayedStart || s.bytes.find("$ORHYX,13,XJ1810_5,0") != std::string::npos;
    EXPECT_TRUE(relayedStart);
}

TEST_F(PageService, AStartIsPendingOnlyWhileItsPingStatusDelayRuns)
{
    // No delay: the first update after the start ends it.
    CEnvironmentGuard environment;
    environment.set("DELAYPINGING", "0");
    m_page.reset();
    m_page = std::make_unique<CHtmlInterfForParam>(nullptr, 0, nullptr, 0, m_sender, *m_db, &m_web);
    addSounder(1810, 5, false);

    EXPECT_EQ(run("$ORHYX,400,COMMAND=DOSTART,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5"), 0);
    ASSERT_TRUE(m_page->dispatch().startPending());
    const std::int64_t first = m_page->dispatch().pendingStartTimeMs();
    QThread::msleep(5);
    EXPECT_EQ(run("$ORHYX,450,default,450"), 0);
    EXPECT_FALSE(m_page->dispatch().startPending());

    // The next start of the same model is a start again, with its own time.
    EXPECT_EQ(run("$ORHYX,400,COMMAND=DOSTART,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5"), 0);
    EXPECT_TRUE(m_page->dispatch().startPending());
    EXPECT_GT(m_page->dispatch().pendingStartTimeMs(), first);
}

TEST_F(PageService, OperatorGuiSentences)
{
    addSounder(1810, 5);
    // Another vessel's command and an unknown sounder queue nothing and send no trigger.
    EXPECT_EQ(decode("$ORHYX,450,other,450,XJ1810_5"), 1);
    EXPECT_EQ(decode("$ORHYX,450,default,453,XJ1810_6"), 11);
    EXPECT_EQ(decode("$ORHYX,450,default,454"), 11);
    EXPECT_TRUE(m_page->commandQueue().empty());
    EXPECT_TRUE(m_sender.sentTo(OwnPort).empty());

    // 496 without its value queues nothing but wakes the queue.
    EXPECT_EQ(decode("$ORHYX,450,default,496"), 0);
    EXPECT_TRUE(m_page->commandQueue().empty());
    EXPECT_EQ(m_sender.sentTo(OwnPort), std::vector<std::string>{Trigger});

    // A ping without the vessel id is rebuilt; it does not go to the PU side.
    m_sender.clear();
    EXPECT_EQ(decode("$ORHYX,450,1453,XJ1810_5"), 0);
    ASSERT_EQ(m_page->commandQueue().size(), 1u);
    EXPECT_EQ(m_page->onProcessCmd(), 0);
    EXPECT_EQ(m_sender.sentTo(CcuPort), std::vector<std::string>{"$ORHYX,21,1810_5:9999,0\n\r"});
    EXPECT_EQ(m_page->currentCommand().command, 1453);

    // Logging on through the operator GUI: sentence 20 with the padded line.
    m_sender.clear();
    EXPECT_EQ(run("$ORHYX,450,default,454,XJ1810_5"), 0);
    EXPECT_EQ(m_sender.sentTo(CcuPort), std::vector<std::string>{"$ORHYX,20,1810_5:0007,0\n\r"});

    // A line number for the logging sounder: its next line is that number.
    m_sender.clear();
    EXPECT_EQ(run("$ORHYX,450,default,458,XJ1810_5,12*\n\r"), 0);
    EXPECT_EQ(m_sender.sentTo(CcuPort), std::vector<std::string>{"$ORHYX,20,1810_5:0012,0\n\r"});

    // Settings and PU parameters.
    m_sender.clear();
    EXPECT_EQ(run("$ORHYX,450,default,481,XJ1810_5,1"), 0);
    EXPECT_TRUE(m_page->control().staveLogging());
    // The value's end mark stays behind: the unit gets the bare number.
    EXPECT_EQ(run("$ORHYX,450,default,467,XJ1810_5,35.5*\n\r"), 0);
    bool relayed = false;
    for (const auto &s : m_sender.sent())
        relayed = relayed || s.bytes == "$ORHYX,262,XJ1810_5,RUNT_PARAM_PU_FORCE_DEPTH=35.5\n\r";
    EXPECT_TRUE(relayed);

    // The farewell goes to the own port and the shutdown peer.
    m_sender.clear();
    EXPECT_EQ(run("$ORHYX,450,default,462,XJ1810_5"), 0);
    EXPECT_EQ(m_sender.sentTo(5076), std::vector<std::string>{"$ORHYX,24,\n\r"});

    // Unknown codes are queued and refused by the dispatch.
    EXPECT_EQ(run("$ORHYX,450,default,999,x"), 34);
}

TEST_F(PageService, OperatorGuiCommandsOfTheQueue)
{
    tagSESounderStat &r = addSounder(1810, 5);
    addSounder(3020, 7);
    ASSERT_TRUE(m_page->statusMap().selectActiveSounder(3020, 7));
    const auto ccuGot = [this](const std::string &sentence) {
        const std::vector<std::string> sent = m_sender.sentTo(CcuPort);
        return std::find(sent.begin(), sent.end(), sentence) != sent.end();
    };

    // Activation names the sounder in any case; the check makes it current.
    EXPECT_EQ(run("$ORHYX,450,default,451,XJ1810_5"), 0);
    EXPECT_EQ(m_page->currentSounder(), (tagSEchosounderId{1810, 5}));
    ASSERT_EQ(m_web.sentTo(WebPort).size(), 1u);
    EXPECT_EQ(m_web.sentTo(WebPort)[0].rfind("$ORHYX,451,451,", 0), 0u) << m_web.sentTo(WebPort)[0];

    // Settings of the current sounder, each its sentence to the CCU.
    struct Setting
    {
        const char *command;
        const char *sentence;
    };
    for (const Setting &c : {Setting{"465,XJ1810_5,1", "$ORHYX,61,1810_5:1\n\r"},
                             Setting{"466,XJ1810_5,0", "$ORHYX,62,1810_5:0\n\r"},
                             Setting{"481,XJ1810_5,2", "$ORHYX,762,1810_5:1\n\r"}}) {
        m_sender.clear();
        EXPECT_EQ(run(std::string("$ORHYX,450,default,") + c.command), 0) << c.command;
        EXPECT_TRUE(ccuGot(c.sentence)) << c.command;
    }

    // Water-column logging toggles for a sounder that passes the check.
    const bool wcol = r.wcol_logging;
    EXPECT_EQ(run("$ORHYX,450,default,469,XJ1810_5"), 0);
    EXPECT_NE(r.wcol_logging, wcol);

    // A rescan asks the CCU for a new list.
    m_sender.clear();
    EXPECT_EQ(run("$ORHYX,450,default,455,XJ1810_5"), 0);
    EXPECT_TRUE(ccuGot("$ORHYX,23,\n\r"));
    EXPECT_TRUE(m_page->detection().rescanPending());

    // A refresh tells the operator GUI the main window again.
    m_sender.clear();
    EXPECT_EQ(run("$ORHYX,450,default,450"), 0);
    EXPECT_FALSE(m_sender.sentTo(25035).empty());
}

TEST_F(PageService, AlertAnswersGoThroughTheQueue)
{
    std::vector<QStringList> answers;
    const QMetaObject::Connection connection = QObject::connect(
        &MessageSystem::instance(), &MessageSystem::alertRespons,
        [&answers](const QStringList &fields) { answers.push_back(fields); });
    EXPECT_EQ(decode("$ORHYX,450,default,463,ID=17,ANSWER=1,DISABLE=0"), 0);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(m_page->onProcessCmd(), 0);
    QObject::disconnect(connection);
    EXPECT_EQ(answers, (std::vector<QStringList>{{"ID=17", "ANSWER=1", "DISABLE=0"}}));
}

TEST_F(PageService, StatusSentencesOfTheGui)
{
    addSounder(1810, 5);
    EXPECT_EQ(decode("$ORHYX,451,470,XJ1810_5,x\n\r"), 0);
    EXPECT_EQ(decode("$ORHYX,495,\n\r"), 0);
    EXPECT_EQ(decode("$ORHYX,450,default,483"), 0);
    EXPECT_TRUE(m_page->commandQueue().empty());
    std::vector<std::string> gui;
    for (const auto &s : m_sender.sent())
        if (s.port != OwnPort)
            gui.push_back(s.bytes);
    ASSERT_GE(gui.size(), 3u);
    EXPECT_EQ(gui[0], "$ORHYX,451,470,XJ1810_5,x\n\r");
    EXPECT_EQ(gui[1].rfind("$ORHYX,451,486,", 0), 0u) << gui[1];
    EXPECT_EQ(gui[2].rfind("$ORHYX,451,483,", 0), 0u) << gui[2];
}

TEST_F(PageService, OperatorGuiCommandsThatActAtOnce)
{
    tagSESounderStat &started = addSounder(1810, 5);
    tagSESounderStat &idle = addSounder(3020, 7, false);
    ASSERT_TRUE(m_page->statusMap().selectActiveSounder(1810, 5));
    const auto sentTo = [this](std::uint16_t port, const std::string &start) {
        for (const auto &s : m_sender.sent())
            if (s.port == port && s.bytes.rfind(start, 0) == 0)
                return true;
        return false;
    };

    // The selectable sounders, in the database's order: the started and the
    // current one are left out, one the map does not hold is named by its numbers.
    EXPECT_EQ(m_page->guiCommands().selectableSounders().toStdString(), "empty");
    registerSounders("(901, 1810, 5), (902, 2040, 9), (903, 3020, 7)");
    EXPECT_EQ(m_page->guiCommands().selectableSounders().toStdString(), "2040_9:XJ3020_7");
    EXPECT_EQ(decode("$ORHYX,450,default,483"), 0);
    EXPECT_TRUE(sentTo(25035, "$ORHYX,451,483,")) << "the list goes to the operator GUI";

    // A start in logging-only mode: no processing unit starts it, so the
    // executive tells itself (39) instead of relaying the start (13).
    EXPECT_EQ(decode("$ORHYX,450,default,452,XJ3020_7,1"), 0);
    EXPECT_TRUE(idle.logging_only_mode);
    EXPECT_TRUE(sentTo(OwnPort, "$ORHYX,39,XJ3020_7,Sounder started,"));
    EXPECT_TRUE(sentTo(14002, "$ORHYX,456,XJ3020_7,"));
    EXPECT_FALSE(sentTo(14002, "$ORHYX,13,"));

    // The modular model's variants name its type.
    EXPECT_EQ(CGuiCommandDecoder::startTypeOf("2042M"), 2042);
    EXPECT_EQ(CGuiCommandDecoder::startTypeOf("2042"), 2042);
    EXPECT_EQ(CGuiCommandDecoder::startTypeOf("20421"), 2042);
    EXPECT_EQ(CGuiCommandDecoder::startTypeOf("1810x"), 1810);

    // Partitioned logging from the datagram's 16th character on.
    EXPECT_EQ(decode("$ORHYX,450,default,487,ON"), 0);
    EXPECT_EQ(CGetToken::instance().getTokValueInt("LOG_PARTITIONED"), 1);
    EXPECT_EQ(decode("$ORHYX,450,default,487,OFF"), 0);
    EXPECT_EQ(CGetToken::instance().getTokValueInt("LOG_PARTITIONED"), 0);

    // Removal of a sounder: the database answers, the map forgets it and the
    // operator GUI and the PU side hear of it; a zero serial removes nothing.
    // Nothing of it is queued.
    m_sender.clear();
    const std::size_t queued = m_page->commandQueue().size();
    {
        CMessageCapture messages;
        CStderrCapture quiet;
        EXPECT_EQ(decode("$ORHYX,450,default,484,XJ3020_0"), 0);
        EXPECT_EQ(m_page->statusMap().size(), 2u);
        EXPECT_EQ(decode("$ORHYX,450,default,484,XJ3020_7"), 0);
        // The sounder was never registered with its processes: its removal fails.
        EXPECT_TRUE(messages.contains("284")) << messages.messages().join('\n').toStdString();
        EXPECT_FALSE(messages.contains("283"));
    }
    EXPECT_EQ(m_page->statusMap().size(), 1u);
    EXPECT_EQ(m_page->statusMap().findSounderIndex(3020, 7), -1);
    EXPECT_EQ(m_page->commandQueue().size(), queued);
    EXPECT_TRUE(sentTo(14002, "$ORHYX,23,XJ3020_7"));
    EXPECT_TRUE(sentTo(25035, "$ORHYX,19,3020_7:"));
    EXPECT_TRUE(started.started);
}

TEST_F(PageService, AutoStartIsHandledAsTheOperatorGuisStart)
{
    ASSERT_EQ(CGetToken::instance().setToken("AUTOSTART_SOUNDERS", 1), 0);
    {
        CStderrCapture quiet;
        m_page->onDetectedSounders(
            "$ORHYX,12,IP=192.168.10.31~~PU_MODE=SINGLE~~NAME=XJ1830_305~~TYPE=1830~~SYSTEM_ID=305~~STARTED=0"
            "~~DATA_MACST_IP=239.192.10.31~~DATA_MACST_PORT=0~~SYSTEM_DESC=CPU: 1.9.4, Atr: RS_422, System: Dual "
            "TX+RX, SONARHEAD: SH_cnt: 2, SH: sn_2201 Deep water, SH: sn_2202 Deep water, MULTIPORT:OFF$$$\n\r",
            true);
    }
    ASSERT_GE(m_page->statusMap().findSounderIndex(1830, 305), 0);
    // Decoded at once: the start goes to the processing-unit side, and the
    // queued start makes it pending when the queue runs.
    bool relayed = false;
    for (const auto &s : m_sender.sent())
        relayed = relayed || (s.port == 14002 && s.bytes.rfind("$ORHYX,13,XJ1830_305,0", 0) == 0);
    EXPECT_TRUE(relayed);
    EXPECT_FALSE(m_page->dispatch().startPending());
    EXPECT_EQ(m_page->onProcessCmd(), 0);
    EXPECT_TRUE(m_page->dispatch().startPending());
    EXPECT_EQ(m_page->dispatch().pendingStartType(), 1830);
    EXPECT_TRUE(m_page->mainApp().startRequested());
    // The token cache outlives the case.
    CGetToken::instance().setToken("AUTOSTART_SOUNDERS", 0);
}

TEST_F(PageService, ControllerSentences)
{
    tagSESounderStat &r = addSounder(1810, 5);
    // Unknown type: nothing at all.
    m_page->onControllerR10("$PXR10,XJX=3020,");
    EXPECT_TRUE(m_sender.sent().empty());

    // R10: pinging on.
    m_page->onControllerR10("$PXR10,XJX=1810,");
    EXPECT_TRUE(r.pinging);
    EXPECT_EQ(m_page->currentCommand().command, 453);

    // R12 sets the line and starts logging on it; the comment names the vessel.
    m_sender.clear();
    m_page->onControllerR12("$PXR12,XJX=1810,PLL= 3,COM=PAR1 :Alpha;PAR2 :Beta;*");
    EXPECT_TRUE(r.logging);
    EXPECT_EQ(m_sender.sentTo(CcuPort),
              (std::vector<std::string>{"$ORHYX,21,1810_5:9999,0\n\r", "$ORHYX,20,1810_5:0003,0\n\r"}));
    EXPECT_EQ(m_page->survey().getVesselName().toStdString(), "Alpha_Beta");

    // A line number holding a letter advances the counter by one instead;
    // a comment without its parts leaves the vessel name.
    m_sender.clear();
    m_page->onControllerR12("$PXR12,XJX=1810,PLL=12A,COM=a note*");
    EXPECT_EQ(m_sender.sentTo(CcuPort), std::vector<std::string>{"$ORHYX,20,1810_5:0004,0\n\r"});
    EXPECT_EQ(m_page->survey().getVesselName().toStdString(), "Alpha_Beta");

    // R14: a new line.
    m_sender.clear();
    m_page->onControllerR14("$PXR14,XJX=1810,");
    EXPECT_EQ(m_sender.sentTo(CcuPort), std::vector<std::string>{"$ORHYX,20,1810_5:0005,0\n\r"});

    // R00: pinging off; R20 goes to the communication process only for a known type.
    m_sender.clear();
    m_page->onControllerR00("$PXR00,XJX=1810,");
    EXPECT_FALSE(r.pinging);
    m_sender.clear();
    m_page->onControllerR20("$PXR20,XJX=3020,");
    m_page->onControllerR20("$PXR20,XJX=1810,A");
    EXPECT_EQ(m_sender.sentTo(CcuPort), std::vector<std::string>{"$PXR20,XJX=1810,A"});
}

} // namespace

namespace {

// The keys of one group of SurveyInfo.ini as the file has them.
QStringList groupKeys(const QString &group)
{
    QSettings file(CSurveyData::defaultFilePath(), QSettings::IniFormat);
    file.beginGroup(group);
    return file.childKeys();
}

TEST_F(PageService, VesselNameOfTheControllerKeepsTheStoresGroups)
{
    addSounder(1810, 5);
    const QString survey = CSurveyData::defaultFilePath();

    // No current sounder and a store never loaded: the vessel name is
    // stored, and no nameless group appears beside the sounders' groups.
    m_page->onControllerR12("$PXR12,XJX=3020,COM=PAR1 :Alpha;PAR2 :Beta;*");
    EXPECT_EQ(QSettings(survey, QSettings::IniFormat).value("Common/VesselName").toString().toStdString(),
              "Alpha_Beta");
    EXPECT_TRUE(groupKeys(QString()).isEmpty()) << groupKeys(QString()).join(',').toStdString();

    // A change of another writer (the JSON settings) to the current
    // sounder's group after the page's store was loaded survives the next R12.
    m_page->onControllerR10("$PXR10,XJX=1810,");
    ASSERT_EQ(m_page->currentSounderName().toStdString(), "XJ1810_5");
    m_page->onControllerR12("$PXR12,XJX=1810,PLL=3,COM=PAR1 :Alpha;*");
    {
        CSurveyData json;
        json.loadSounderSettings(QStringLiteral("XJ1810_5"));
        json.setComment(QStringLiteral("from the JSON settings"));
        json.save();
    }
    m_page->onControllerR12("$PXR12,XJX=1810,PLL=4,COM=PAR2 :Gamma;*");
    const QSettings file(survey, QSettings::IniFormat);
    EXPECT_EQ(file.value("Common/VesselName").toString().toStdString(), "Gamma");
    EXPECT_EQ(file.value("XJ1810_5/Comment").toString().toStdString(), "from the JSON settings");
    EXPECT_TRUE(groupKeys(QString()).isEmpty()) << groupKeys(QString()).join(',').toStdString();
}

TEST_F(PageService, ABarePingReachesAVesselOfAnEightBitId)
{
    addSounder(1810, 5);
    m_page->relays().setVesselId(QString::fromLatin1("Bj\xF8rn"));
    EXPECT_EQ(decode("$ORHYX,450,1453,XJ1810_5"), 0);
    ASSERT_EQ(m_page->commandQueue().size(), 1u);
    EXPECT_EQ(m_page->commandQueue().front()->command, 1453);
    EXPECT_EQ(decode("$ORHYX,450,Bj\xF8rn,450"), 0);
    EXPECT_EQ(decode("$ORHYX,450,default,450"), 1);
}

} // namespace
