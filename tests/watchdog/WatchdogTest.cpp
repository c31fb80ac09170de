// The watchdog heartbeat client over real loopback UDP, at a port the kernel
// picks for the test's listener.
#include "watchdog/CWatchDogInterface.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

class WatchdogTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_listener.bind(QHostAddress(QHostAddress::LocalHost), 0)); }

    std::uint16_t port() const { return m_listener.localPort(); }

    // The next datagram at the listener, or "" after a generous while.
    QByteArray next(int waitMs = 10000)
    {
        const QDeadlineTimer deadline(waitMs);
        while (!m_listener.hasPendingDatagrams() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return m_listener.hasPendingDatagrams() ? m_listener.receiveDatagram().data() : QByteArray();
    }

    // A watchdog initialised with the name and pointed at the listener.
    std::unique_ptr<CWatchDogInterface> watchdog(const QString &name = "Tester")
    {
        auto made = std::make_unique<CWatchDogInterface>();
        made->init(name);
        made->setPort(port());
        made->setCommandLine("/opt/corvane/bin/corvane~-debug~3");
        return made;
    }

    int m_argc = 1;
    char m_name[8] = "tests";
    char *m_argv[2] = {m_name, nullptr};
    QCoreApplication m_application{m_argc, m_argv};
    QUdpSocket m_listener;
};

QByteArray id(const CWatchDogInterface &watchdog)
{
    return QByteArray::number(watchdog.instanceId());
}

} // namespace

TEST_F(WatchdogTest, HeartbeatsRepeatTheJoinUnderOneIdEveryTenSeconds)
{
    auto dog = watchdog();
    dog->joined() = 0;
    ASSERT_NE(dog->heartbeatTimer(), nullptr);
    EXPECT_TRUE(dog->heartbeatTimer()->isActive());
    EXPECT_EQ(dog->heartbeatTimer()->interval(), 10000);
    EXPECT_FALSE(dog->heartbeatTimer()->isSingleShot());

    const QByteArray join = "$OMWDG,1," + id(*dog) + ",20,Tester,/opt/corvane/bin/corvane~-debug~3,0,Running*aa\n";
    dog->wd_join();
    EXPECT_EQ(next(), join);
    // What the timer runs each time it expires.
    dog->timerTimeout();
    dog->timerTimeout();
    EXPECT_EQ(next(), join);
    EXPECT_EQ(next(), join);
}

TEST_F(WatchdogTest, ReportsCarryTheirKindAndNoLineEnd)
{
    auto dog = watchdog();
    const struct
    {
        void (CWatchDogInterface::*slot)(const QString &);
        const char *kind;
    } cases[] = {
        {&CWatchDogInterface::wd_info, "3"},
        {&CWatchDogInterface::wd_warning, "4"},
        {&CWatchDogInterface::wd_error, "5"},
        {&CWatchDogInterface::wd_allSensors, "6"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.kind);
        ((*dog).*row.slot)("disk, 93 % full");
        EXPECT_EQ(next(), "$OMWDG," + QByteArray(row.kind) + "," + id(*dog) + ",disk, 93 % full");
    }
}

// After the leave no heartbeat follows, but reports are still sent; deleting
// the object says goodbye once more.
TEST_F(WatchdogTest, AfterTheLeaveNoHeartbeatButReportsAndTheFinalLeave)
{
    auto dog = watchdog();
    const QByteArray leave = "$OMWDG,2," + id(*dog) + "\n";
    dog->wd_leave();
    EXPECT_EQ(next(), leave);
    EXPECT_EQ(dog->heartbeatTimer(), nullptr) << "nothing left to repeat the join";

    dog->wd_info("still here");
    EXPECT_EQ(next(), "$OMWDG,3," + id(*dog) + ",still here");
    dog.reset();
    EXPECT_EQ(next(), leave);
}

// A slot called before initialisation sends nothing and makes the object a
// heartbeating "Unknown".
TEST_F(WatchdogTest, AWarningBeforeInitialisationSendsNothingAndTheObjectBecomesUnknown)
{
    CWatchDogInterface dog;
    dog.setPort(port());
    ASSERT_FALSE(dog.isInitialised());
    dog.wd_warning("too early");
    EXPECT_TRUE(dog.isInitialised());
    EXPECT_EQ(dog.name(), "Unknown");
    ASSERT_NE(dog.heartbeatTimer(), nullptr);
    EXPECT_TRUE(dog.heartbeatTimer()->isActive());

    dog.wd_join();
    EXPECT_EQ(next(), "$OMWDG,1," + id(dog) + ",20,Unknown,,0,Running*aa\n")
        << "the warning was dropped: the join is the first datagram";
}

TEST_F(WatchdogTest, EveryInitialisationDrawsItsOwnId)
{
    auto first = watchdog();
    auto second = watchdog();
    EXPECT_NE(first->instanceId(), second->instanceId());
    const int before = first->instanceId();
    first->init("Again");
    EXPECT_NE(first->instanceId(), before);
    for (const auto *dog : {first.get(), second.get()}) {
        EXPECT_GE(dog->instanceId(), 0);
        EXPECT_LT(dog->instanceId(), 2147483647);
    }
}

// Texts go out as they are: commas and "%1" in a name or command line do not
// change the rest of the sentence. A port where nobody listens (the kernel
// answers with ICMP unreachable) does not stop the heartbeat.
TEST_F(WatchdogTest, OddTextsAndARefusingPortLeaveTheHeartbeatGoing)
{
    QUdpSocket closed;
    ASSERT_TRUE(closed.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const std::uint16_t refusing = closed.localPort();
    closed.close();

    auto dog = watchdog("Sounder, port %1");
    dog->setCommandLine("/opt/a,b/corvane~-name~%2");
    dog->setPort(refusing);
    for (int i = 0; i < 20; ++i) {
        dog->timerTimeout();
        QCoreApplication::processEvents();
    }
    dog->setPort(port());
    dog->timerTimeout();
    EXPECT_EQ(next(), "$OMWDG,1," + id(*dog) + ",20,Sounder, port %1,/opt/a,b/corvane~-name~%2,0,Running*aa\n");
    EXPECT_TRUE(dog->heartbeatTimer()->isActive());
}

// The executive's watchdog: the first join half a second after it is set up,
// as "VUZovavurir" with the program path made absolute.
TEST_F(WatchdogTest, TheExecutivesFirstJoinComesAfterHalfASecond)
{
    QObject owner;
    QElapsedTimer clock;
    clock.start();
    CWatchDogInterface *dog = startExecutiveWatchdog(&owner, {"corvane", "-debug", "3"}, "/opt/corvane/bin", port());
    EXPECT_EQ(dog->parent(), &owner);
    EXPECT_EQ(dog->groupAddress(), "234.234.1.1");
    const QByteArray first = next();
    EXPECT_GE(clock.elapsed(), FirstJoinDelayMs - 50);
    EXPECT_EQ(first, "$OMWDG,1," + id(*dog) + ",20,VUZovavurir,/opt/corvane/bin/corvane~-debug~3,0,Running*aa\n");
    EXPECT_EQ(dog->heartbeatTimer()->interval(), 10000);
}

TEST(WatchdogCommandLine, ARelativeProgramPathIsMadeAbsoluteAndAnAbsoluteOneIsKept)
{
    const struct
    {
        const char *legend;
        QStringList arguments;
        const char *expected;
    } cases[] = {
        {"found on PATH", {"corvane"}, "/opt/c/bin/corvane"},
        {"started from its folder", {"./corvane", "-debug", "3"}, "/opt/c/bin/corvane~-debug~3"},
        {"a relative folder", {"bin/corvane", "-noconsole"}, "/opt/c/bin/corvane~-noconsole"},
        {"absolute, with a drive path argument", {"/usr/bin/corvane", "-logfile", "C:/temp/c.log"},
         "/usr/bin/corvane~-logfile~C:/temp/c.log"},
        {"absolute with a colon in it", {"/srv/a:b/corvane"}, "/srv/a:b/corvane"},
        {"blanks around are trimmed", {"/usr/bin/corvane", "-name", "x "}, "/usr/bin/corvane~-name~x"},
        {"no arguments at all", {}, ""},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(watchdogCommandLine(row.arguments, "/opt/c/bin"), row.expected);
    }
}
