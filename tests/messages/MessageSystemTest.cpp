// The alert system against a real database: alerts to the operator GUI and
// the web server, messages of the processing units, answers with their
// callbacks and disabling, the database check run by sentence 32, another
// process holding the database's write lock, and the copy to the edge.
#include "MessagesFixture.h"

#include "messages/MessageNumbers.h"
#include "messages/MessageSystem.h"
#include "protocol/Sentence.h"
#include "remote/CHYXProxy.h"
#include "support/ChildProcess.h"
#include "support/MessageCapture.h"
#include "support/RecordingCollector.h"
#include "support/TestPrograms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QThread>
#include <sqlite3.h>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

constexpr std::uint16_t Gui = MessageSystem::OperatorGuiPort;
constexpr std::uint16_t Web = MessageSystem::WebServerPort;

class MessageSystemTest : public MessagesTest
{
protected:
    void SetUp() override
    {
        MessagesTest::SetUp();
        // If the fixture's own SetUp failed fatally there is no database to build on, so the
        // system is not made.
        if (HasFatalFailure())
            return;
        makeSystem();
    }

    // Builds a system on the fixture's database, recording sender and clock. Assigning a new
    // unique_ptr destroys the previous system after the new one exists. makeSystem can be called
    // again to give a restart, a proxy or the remote flag.
    void makeSystem(CHYXProxy *proxy = nullptr, bool remote = false)
    {
        MessageSystem::tagLinks links;
        links.db = m_ops.get();
        links.sender = &m_sender;
        // The clock is read at each call, so a test moves time only by changing m_nowMs.
        links.wallClock = [this] { return m_nowMs; };
        links.guiIniPath = m_guiDir.path() + "/gui.ini";
        links.proxy = proxy;
        links.remoteEnabled = [remote] { return remote; };
        // After construction the clock moves one millisecond forward, because the system's checks
        // read arrivals from the millisecond after its start. Arrivals the database refuses are
        // then routed to this new system.
        m_system = std::make_unique<MessageSystem>(links);
        // Its checks read from the millisecond after its start.
        m_nowMs += 1;
        // An arrival the database refuses goes straight to this system.
        m_messages->setUnstoredArrival(CMessages::showThrough(*m_system));
    }

    void receive(const std::string &datagram)
    {
        // Emitting the signal runs the system's handler directly, as if the datagram had arrived
        // on its socket.
        emit m_system->socketMessage(QByteArray(datagram.data(), int(datagram.size())));
    }
    // The answer is split on commas into the field list the GUI would pass.
    void answer(const QString &value) { emit m_system->alertRespons(value.split(QLatin1Char(','))); }

    // The alerts the operator GUI got; the web server must have got the same.
    std::vector<std::string> alerts() const
    {
        // Every alert must go identically to both ports.
        EXPECT_EQ(m_sender.sentTo(Gui), m_sender.sentTo(Web));
        return m_sender.sentTo(Gui);
    }

    // Another process holds the database's write lock until released.
    void holdWriteLock(CChildProcess &holder)
    {
        // A marker left by an earlier run is removed first, so that only the new holder's marker
        // can satisfy the wait.
        const std::string marker = temp() + "/locked";
        std::remove(marker.c_str());
        ASSERT_TRUE(holder.start(testProgram(QStringLiteral("corvane_db_lockholder")),
                                 {QString::fromStdString(dbFile()), QString::fromStdString(marker)}));
        // The wait also ends if the holder exits, so that a failed start does not cost the full 30
        // seconds. The marker is then checked on its own.
        ASSERT_TRUE(waitUntil([&] { return fileExists(marker) || !holder.running(); }, 30000));
        ASSERT_TRUE(fileExists(marker));
    }
    static void releaseWriteLock(CChildProcess &holder)
    {
        ::kill(pid_t(holder.pid()), SIGUSR1);
        ASSERT_TRUE(holder.waitForExit(30000));
    }

    QTemporaryDir m_guiDir;
    std::unique_ptr<MessageSystem> m_system;
};

TEST_F(MessageSystemTest, AnAlertGoesToTheOperatorGuiAndTheWebServer)
{
    // Without a given id the returned id is a digest. The same text, "Depth lost", gives the same
    // id in the 499 test below.
    EXPECT_EQ(m_system->raiseAlert(2, QString(), QStringLiteral("Depth lost")), "62496133779fd49c41700fc285eb62d1");
    m_system->raiseAlert(11, QStringLiteral("Disk"), QStringLiteral("Disk full \u00f8"), {}, QStringLiteral("d1"));
    const std::string now = std::to_string(m_nowMs);
    EXPECT_EQ(alerts(), (std::vector<std::string>{
                            "$ORHYX,470,62496133779fd49c41700fc285eb62d1," + now + ",2,HYX Message,Depth lost\n\r",
                            "$ORHYX,470,d1," + now + ",11,Disk,Disk full \xf8\n\r"}));
    for (const auto &sent : m_sender.sent())
        EXPECT_EQ(sent.host, "127.0.0.1");
    // A level 2 alert waits for no answer, while a level 11 alert does.
    EXPECT_FALSE(m_system->awaitsAnswer("62496133779fd49c41700fc285eb62d1"));
    EXPECT_TRUE(m_system->awaitsAnswer("d1"));

    // A text that would not fit a datagram is cut.
    m_sender.clear();
    // A text of 100000 characters is cut, so the whole datagram stays under AlertTextMax plus 100
    // bytes.
    m_system->raiseAlert(2, QString(), QString(100000, QLatin1Char('x')));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_LT(alerts()[0].size(), std::size_t(MessageSystem::AlertTextMax + 100));
}

TEST_F(MessageSystemTest, MessagesOfTheProcessingUnitsBecomeAlerts)
{
    const struct
    {
        const char *legend;
        std::string datagram;
        std::string alert; // empty: none
    } cases[] = {
        {"positional, 6 fields: the digest is the id", "$ORHYX,499,1700000000123,3,Depth lost,PU 1\n\r",
         "$ORHYX,470,62496133779fd49c41700fc285eb62d1,1700000000123,3,PU 1,Depth lost\n\r"},
        {"positional with its id", "$ORHYX,499,17,12,Depth lost,PU 1,pu-9",
         "$ORHYX,470,pu-9,17,12,PU 1,Depth lost\n\r"},
        {"tagged LEVEL=1 gives level 2", "$ORHYX,499,XJ2040_101,TIME=17,LEVEL=1,MSG=Depth lost",
         "$ORHYX,470,806d79c3d4f7b3fb75a4793cee0a783a,17,2,HYX Message,(O-Controller) Depth lost\n\r"},
        {"tagged LEVEL=5 keeps 5", "$ORHYX,499,XJ2040_101,TIME=17,LEVEL=5,TEXT=Depth lost",
         "$ORHYX,470,62496133779fd49c41700fc285eb62d1,17,5,HYX Message,Depth lost\n\r"},
        {"positional naming an XJ sounder", "$ORHYX,499,17,3,XJ2040 lost the bottom,PU 1,pu-10",
         "$ORHYX,470,pu-10,17,3,PU 1,XJ2040 lost the bottom\n\r"},
        {"tagged with two values", "$ORHYX,499,XJ2040_101,TIME=17,LEVEL=5", ""},
        {"truncated", "$ORHYX,499,17", ""},
        {"level no number", "$ORHYX,499,17,x,Depth lost", ""},
        {"not a sentence", "ORHYX,499,17,2,Depth lost", ""},
        {"a 470 is not answered", "$ORHYX,470,a,17,2,t,x", ""},
    };
    // Each case starts with an empty sender and a fresh log capture, so that only this datagram's
    // output is seen.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        m_sender.clear();
        CMessageCapture log;
        receive(c.datagram);
        EXPECT_EQ(alerts(), c.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.alert});
        // Only refused sentences that start with '$' and carry 499 log the format error. A plain
        // 470 or a datagram without '$' is ignored silently.
        if (c.alert.empty() && c.datagram.find(",499,") != std::string::npos && c.datagram[0] == '$') {
            EXPECT_TRUE(log.contains("PU Message format not correct. Msg is:"));
        }
    }
}

TEST_F(MessageSystemTest, AnswersRunTheCallbacksOfAnswerableAlertsOnly)
{
    std::vector<int> called;
    // Both raises use the id a1. Both callbacks then run once on the answer, in the order they
    // were raised, giving 1 and then 11.
    m_system->raiseAlert(11, QStringLiteral("Q"), QStringLiteral("Go on?"), [&](int a) { called.push_back(a); },
                         QStringLiteral("a1"));
    m_system->raiseAlert(11, QStringLiteral("Q"), QStringLiteral("Go on?"), [&](int a) { called.push_back(10 + a); },
                         QStringLiteral("a1"));
    // A level 2 alert waits for no answer, so its callback never runs.
    m_system->raiseAlert(2, QStringLiteral("W"), QStringLiteral("Note"), [&](int a) { called.push_back(100 + a); },
                         QStringLiteral("w1"));
    m_sender.clear();

    answer("id=a1,answer=1,disable=0");
    EXPECT_EQ(called, (std::vector<int>{1, 11}));
    EXPECT_TRUE(m_system->wasAnswered("a1"));
    EXPECT_FALSE(m_system->awaitsAnswer("a1"));
    // No new alert; the notice that closes it on every screen.
    EXPECT_EQ(alerts(), std::vector<std::string>{"$ORHYX,463,a1,1\n\r"});

    // A second answer, an answer to a level 2 alert, an unknown id and a
    // truncated answer: the level 2 alert of the Part, nothing else.
    for (const char *late : {"id=a1,answer=1,disable=0", "id=w1,answer=1,disable=0", "id=zz,answer=1", ""}) {
        SCOPED_TRACE(late);
        m_sender.clear();
        answer(QString::fromLatin1(late));
        EXPECT_EQ(alerts(), (std::vector<std::string>{
                                "$ORHYX,470,c5c61013e961d534481c9c3664992eab," + std::to_string(m_nowMs)
                                + ",2,Corvane,Message does not exist inn gate hash. Callback not registered.\n\r"}));
    }
    EXPECT_EQ(called, (std::vector<int>{1, 11}));
    // None of these answers carried disable=1, so no pop-up was disabled.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM disabled_popup_mess"), std::vector<std::string>{"0"});
}

TEST_F(MessageSystemTest, AnAnswerIsToldToTheOperatorGuiAndTheWebServerInOneNoticeEach)
{
    // These answers use upper-case keys, which must be read the same way as lower-case ones.
    m_system->raiseAlert(12, QStringLiteral("Disk"), QStringLiteral("Swap the disk?"), {}, QStringLiteral("d9"));
    m_system->raiseAlert(11, QString(), QStringLiteral("Go on?"), {}, QStringLiteral("4711"));
    const struct
    {
        const char *legend;
        QString answer;
        std::vector<std::string> fields; // talker, id, alert id, answer
    } cases[] = {
        {"answer 2", QStringLiteral("ID=d9,ANSWER=2,DISABLE=0"), {"$ORHYX", "463", "d9", "2"}},
        {"database message, disabled", QStringLiteral("ID=4711,ANSWER=0,DISABLE=1"), {"$ORHYX", "463", "4711", "0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        m_sender.clear();
        answer(c.answer);
        // There must be exactly one notice to each port, first the GUI's and then the web
        // server's.
        const std::vector<RecordingSender::Sent> sent = m_sender.sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].port, Gui);
        EXPECT_EQ(sent[1].port, Web);
        for (const auto &one : sent) {
            EXPECT_EQ(one.host, "127.0.0.1");
            ASSERT_GE(one.bytes.size(), 2u);
            EXPECT_EQ(one.bytes.substr(one.bytes.size() - 2), "\n\r");
            // The datagram is trimmed and split, so that the fields are compared without the
            // trailing "\n\r".
            EXPECT_EQ(protocol::splitFields(protocol::trimBlanks(one.bytes)), c.fields);
        }
    }
}

TEST_F(MessageSystemTest, AnAlertItsCallbackRaisesAgainWaitsForItsOwnAnswer)
{
    int asked = 0;
    // The first answer raises the alert again under the same id. The second answer makes asked 2,
    // so nothing is raised again.
    std::function<void(int)> askAgain = [&](int) {
        if (++asked < 2)
            m_system->raiseAlert(11, QString(), QStringLiteral("Still full?"), askAgain, QStringLiteral("r1"));
    };
    m_system->raiseAlert(11, QString(), QStringLiteral("Still full?"), askAgain, QStringLiteral("r1"));
    m_sender.clear();

    answer("id=r1,answer=1,disable=0");
    // The re-raised alert is waiting again even though a1-style answered state would close it,
    // because the new registration comes after the answer is handled.
    EXPECT_TRUE(m_system->awaitsAnswer("r1"));
    // Closed first, then opened again: a screen that follows them in order shows it.
    const std::vector<std::string> told = alerts();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "$ORHYX,463,r1,1\n\r");
    // The 470 is only checked by its prefix, because its time comes from the clock.
    EXPECT_EQ(told[1].rfind("$ORHYX,470,r1,", 0), 0u);

    m_sender.clear();
    answer("id=r1,answer=0,disable=0");
    EXPECT_EQ(asked, 2);
    // After the second answer only the notice is sent, since the callback did not raise again.
    EXPECT_EQ(alerts(), std::vector<std::string>{"$ORHYX,463,r1,0\n\r"});
}

TEST_F(MessageSystemTest, Sentence32DuringACheckMakesItReadAgainInsteadOfStartingAnother)
{
    m_messages->raiseMessage(msgno::AutoStartOn);
    m_nowMs += 5;
    // The first alert of the first pass: another process announces its
    // arrival, as if its 32 came in while the check runs.
    bool announced = false;
    // The handler acts once only, on the first alert. It stores 414 three milliseconds later and
    // feeds a 32 while the check is still running.
    QObject::connect(m_system.get(), &MessageSystem::sendAlert, [&] {
        if (announced)
            return;
        announced = true;
        m_nowMs += 3;
        m_messages->raiseMessage(msgno::AutoStartOff);
        receive("$ORHYX,32\n\r");
    });
    const qint64 checkedAt = m_nowMs;
    // That inner 32 makes the running check read a second time instead of starting a new one. The
    // result is one check of two passes, with 414 shown after 413.
    receive("$ORHYX,32\n\r");
    EXPECT_EQ(m_system->databaseChecks(), 1);
    EXPECT_EQ(m_system->databasePasses(), 2);
    const std::vector<std::string> shown = alerts();
    ASSERT_EQ(shown.size(), 2u);
    // A catalogue arrival is sent with its number as the id, the default title, and its number in
    // brackets after the text.
    EXPECT_EQ(shown[0], "$ORHYX,470,413," + std::to_string(checkedAt) + ",1,HYX Message,Automatic start of echo sounders "
                                                                      "is on. (413)\n\r");
    EXPECT_NE(shown[1].find(",414,"), std::string::npos);

    // After the check ended a trigger starts a new check; nothing new is shown.
    receive("$ORHYX,32\n\r");
    EXPECT_EQ(m_system->databaseChecks(), 2);
    EXPECT_EQ(alerts().size(), 2u);
}

TEST_F(MessageSystemTest, AnAnswerWithTheDisableFlagSuppressesTheNextArrivalOfThatNumber)
{
    // Making 441 answerable, type 11, is what lets the disable flag apply to it.
    sqlOnFile(dbFile(), "UPDATE messages SET type = 11, typeLogging = 11 WHERE number = 441");
    m_messages->raiseMessage(msgno::SsvSpawnFailed);
    m_nowMs += 1;
    receive("$ORHYX,32\n\r");
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0], "$ORHYX,470,441," + std::to_string(m_nowMs)
                               + ",11,HYX Message,Not able to start the sound speed process. (441)\n\r");
    EXPECT_TRUE(m_system->awaitsAnswer("441"));

    answer("id=441,answer=0,disable=1");
    // The disable flag stores the user's id, the type, the number and the text as shown.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT id || ' ' || type || ' ' || number || ' ' || message FROM disabled_popup_mess"),
              std::vector<std::string>{"1 11 441 Not able to start the sound speed process. (441)"});

    m_sender.clear();
    // Twenty seconds lies past the 10-second repetition window, so 441 is stored again. Only the
    // disabling keeps it from being shown, while 413 still shows.
    m_nowMs += 20000;
    m_messages->raiseMessage(msgno::SsvSpawnFailed);
    m_messages->raiseMessage(msgno::AutoStartOn);
    m_nowMs += 1;
    receive("$ORHYX,32\n\r");
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_NE(alerts()[0].find("(413)"), std::string::npos);

    // Disabling lasts until the next start.
    makeSystem();
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM disabled_popup_mess"), std::vector<std::string>{"0"});
}

TEST_F(MessageSystemTest, An8BitCatalogueTextReachesTheOperatorAsLatin1)
{
    m_tokens["pelmar_lang"] = 1;
    m_messages->raiseMessage(msgno::ProcessCreateFailed);
    m_nowMs += 1;
    receive("$ORHYX,32\n\r");
    ASSERT_EQ(alerts().size(), 1u);
    // In language 1 the UTF-8 catalogue text reaches the operator as Latin-1 bytes F8 and E5.
    EXPECT_NE(alerts()[0].find(",3,HYX Message,Kan ikke starte en prosess i suiten. Pr\xf8v \xe5 starte p\xe5 nytt. (404)\n\r"),
              std::string::npos)
        << alerts()[0];
}

TEST_F(MessageSystemTest, ALockedDatabaseLosesNoArrival)
{
    // The data source OHYXDB_SHORTWAIT waits only 200 for a lock, so the refused store fails
    // quickly.
    ASSERT_TRUE(suite().addDataSource("OHYXDB_SHORTWAIT", 200));
    connectTo("OHYXDB_SHORTWAIT");
    makeSystem();
    m_messages->raiseMessage(msgno::AutoStartOn);
    m_nowMs += 1;

    CChildProcess holder;
    holdWriteLock(holder);
    if (HasFatalFailure())
        return;

    // The arrival the database cannot take is shown at once; the check still
    // reads what arrived before.
    CMessageCapture log;
    m_messages->raiseMessage(msgno::AutoStartOff);
    // While the holder keeps the write lock, 414 cannot be stored. It is logged and shown at once,
    // ahead of 413, which the check then reads.
    EXPECT_TRUE(log.contains("Message 414 could not be stored in the database; shown directly"));
    receive("$ORHYX,32\n\r");
    std::vector<std::string> shown = alerts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find(",1,HYX Message,Automatic start of echo sounders is off. (414)\n\r"), std::string::npos)
        << shown[0];
    EXPECT_NE(shown[1].find("(413)"), std::string::npos);

    releaseWriteLock(holder);
    // After the lock is released, a later arrival is stored and read normally as the third alert.
    m_nowMs += 20000;
    m_messages->raiseMessage(msgno::Rescan);
    m_nowMs += 1;
    receive("$ORHYX,32\n\r");
    shown = alerts();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[2].find("(1100)"), std::string::npos);

    // A lock that keeps even readers out: the check gives up after the data
    // source's wait and the next check reads what it could not.
    m_nowMs += 20000;
    m_messages->raiseMessage(msgno::NameMismatch);
    m_nowMs += 1;
    // BEGIN EXCLUSIVE on a second connection keeps even readers out. The check logs that it could
    // not read and shows nothing.
    sqlite3 *exclusive = nullptr;
    ASSERT_EQ(sqlite3_open(dbFile().c_str(), &exclusive), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(exclusive, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        CMessageCapture unread;
        receive("$ORHYX,32\n\r");
        EXPECT_TRUE(unread.contains("the arrived messages could not be read"));
    }
    EXPECT_EQ(alerts().size(), 3u);
    sqlite3_exec(exclusive, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(exclusive);
    // After the rollback, the next check reads 804, the arrival the blocked check could not read.
    m_nowMs += 1;
    receive("$ORHYX,32\n\r");
    shown = alerts();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[3].find("(804)"), std::string::npos);
}

TEST_F(MessageSystemTest, AnArrivalRefusedOnAnotherThreadIsShownOnTheDispatchersThread)
{
    int argc = 1;
    char name[] = "messages_db_tests";
    char *argv[] = {name, nullptr};
    // The application object is needed so that events posted to this thread can be delivered by
    // sendPostedEvents.
    QCoreApplication application(argc, argv);
    // Answerable, so that the alert is kept in the gate hash.
    sqlOnFile(dbFile(), "UPDATE messages SET type = 11, typeLogging = 11 WHERE number = 841");
    ASSERT_TRUE(suite().addDataSource("OHYXDB_SHORTWAIT", 200));
    connectTo("OHYXDB_SHORTWAIT");
    makeSystem();
    QThread *shownOn = nullptr;
    QObject::connect(m_system.get(), &MessageSystem::sendAlert, [&] { shownOn = QThread::currentThread(); });

    CChildProcess holder;
    holdWriteLock(holder);
    if (HasFatalFailure())
        return;
    // The disk task raises with its own list on its own thread.
    std::thread task([this] {
        CMessageCapture quiet;
        m_messages->raiseMessageFormatted(msgno::RawDiskMoved, {"E:/%1"});
    });
    task.join();
    releaseWriteLock(holder);

    // Nothing of the dispatcher ran on the task's thread: the alert waits
    // for the dispatcher's thread.
    EXPECT_TRUE(alerts().empty());
    EXPECT_FALSE(m_system->awaitsAnswer("841"));
    EXPECT_EQ(shownOn, nullptr);
    // Delivering the posted events shows the alert on the test's thread. Its time is the clock at
    // delivery, which has not moved.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(shownOn, QThread::currentThread());
    EXPECT_EQ(alerts(), (std::vector<std::string>{"$ORHYX,470,841," + std::to_string(m_nowMs)
                                                  + ",11,HYX Message,Raw data logging moved to disk E:/%1. (841)\n\r"}));
    EXPECT_TRUE(m_system->awaitsAnswer("841"));
}

TEST_F(MessageSystemTest, PlaceholdersInAMessageTextReachTheOperatorAsTheyAre)
{
    m_messages->raiseMessageFormatted(msgno::RawDiskMoved, {"E:/a%1b%2"});
    m_nowMs += 1;
    receive("$ORHYX,32\n\r");
    // The %1 and %2 in the argument are sent as they are and not filled a second time.
    EXPECT_EQ(alerts(), (std::vector<std::string>{"$ORHYX,470,841," + std::to_string(m_nowMs)
                                                  + ",1,HYX Message,Raw data logging moved to disk E:/a%1b%2. (841)\n\r"}));
    EXPECT_EQ(m_messages->formatMessage(msgno::RawDiskMoved, {"a%1"}), "Raw data logging moved to disk a%1. (841)");
}

TEST_F(MessageSystemTest, WithRemoteOperationTheAlertGoesToTheEdgeToo)
{
    {
        // QSettings writes the file when it goes out of scope, so the values exist before
        // makeSystem reads the ini.
        QSettings gui(m_guiDir.path() + "/gui.ini", QSettings::IniFormat);
        gui.setValue("RUNTIME/ActiveSounder", "XJ2040_101");
        gui.setValue("REMOTESETTINGS/Vessel_ID", "V7");
    }
    CHYXProxy *proxy = CHYXProxy::instance(0);
    auto connector = std::make_shared<RecordingCollector>();
    proxy->setSkyvaneConnector(connector);

    // With remote operation on, the alert also goes to the edge through the proxy. It is named
    // after the active sounder in the ini and sent with the ini's vessel id.
    makeSystem(proxy, true);
    const qint64 sentAt = m_nowMs;
    m_system->raiseAlert(2, "T", "x", {}, "e1");
    // With remote operation off, the same proxy receives nothing, so the connector holds one entry
    // only.
    makeSystem(proxy, false);
    m_system->raiseAlert(2, "T", "y", {}, "e2");
    // The recording connector is detached before the checks, so that later systems no longer reach
    // it.
    proxy->setSkyvaneConnector(nullptr);
    ASSERT_EQ(connector->sent.size(), 1u);
    EXPECT_EQ(connector->sent[0].name, "edgeMainApp_XJ2040_101.dat");
    EXPECT_EQ(connector->sent[0].vesselId, "V7");
    EXPECT_EQ(connector->sent[0].data, "$ORHYX,470,e1," + QByteArray::number(sentAt) + ",2,T,x\n\r");

    CMessageCapture log;
    // Remote operation without a proxy is logged, yet the alert still goes to both ports, making
    // the third one recorded.
    makeSystem(nullptr, true);
    m_system->raiseAlert(2, "T", "z", {}, "e3");
    EXPECT_TRUE(log.contains("MessageSystem::SocketSendAlert(): No instance for CHYXProxy"));
    EXPECT_EQ(alerts().size(), 3u);
}

} // namespace
