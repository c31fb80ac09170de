// The real executive against a suite folder of its own, with the suite
// simulator as its peers, over real UDP on the fixed ports. Runs inside its
// own network and process namespaces (netns-run.sh), where it is process 1.
#include "integration/ExecutiveFixture.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

using Executive = ExecutiveFixture;

// No suite program is installed here, so the executive's start-up reports
// its failures to start them as alerts at the web server; these cases look
// at everything else.
QList<QByteArray> withoutAlerts(const CProgramRun &listener)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : listener.lines())
        if (!line.contains("$ORHYX,470,") && !line.contains(" alert level "))
            lines << line;
    return lines;
}

// Sentences to different ports travel on different sockets, so only the order
// within one port is defined.
QMap<QByteArray, QList<QByteArray>> perPort(const QList<QByteArray> &lines)
{
    QMap<QByteArray, QList<QByteArray>> ports;
    for (const QByteArray &line : lines) {
        const int space = line.indexOf(' ');
        ports[line.left(space)] << line.mid(space + 1);
    }
    return ports;
}

bool waitForOtherLines(const CProgramRun &listener, int count)
{
    return waitUntil([&] { return withoutAlerts(listener).size() >= count; }, CProgramRun::generousMs);
}

TEST_F(Executive, RelaysToTheCcuUnchangedAndSaysFarewellOnSentence24)
{
    auto listener = listen({"4001", "4817"});
    auto corvane = startExecutive();

    // The two inputs are two sockets: the second datagram is sent once the
    // first was relayed, so the order at the CCU is the order of sending.
    send("14814", "$ORHYX,71,1,2,\\n\\r");
    ASSERT_TRUE(waitForOtherLines(*listener, 1));
    send("4002", "$ORHYX,150,abc,\\n\\r");
    ASSERT_TRUE(waitForOtherLines(*listener, 2));

    send("4002", "$ORHYX,24,\\n\\r");
    EXPECT_EQ(corvane->finish(), 0);
    ASSERT_TRUE(waitForOtherLines(*listener, 4));
    const QMap<QByteArray, QList<QByteArray>> expected{
        {"4001", {"$ORHYX,71,1,2,\\n\\r", "$ORHYX,150,abc,\\n\\r", "$ORHYX,24,\\n\\r"}},
        {"4817", {"$ORHYX,24,\\n\\r"}}};
    EXPECT_EQ(perPort(withoutAlerts(*listener)), expected);
}

TEST_F(Executive, EndsOnSigtermWithTheFarewellSentences)
{
    auto listener = listen({"4001", "4817"});
    auto corvane = startExecutive();
    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    ASSERT_TRUE(waitForOtherLines(*listener, 2));
    const QMap<QByteArray, QList<QByteArray>> expected{{"4001", {"$ORHYX,24,\\n\\r"}}, {"4817", {"$ORHYX,24,\\n\\r"}}};
    EXPECT_EQ(perPort(withoutAlerts(*listener)), expected);
}

TEST_F(Executive, AStartedUnitIsAnnouncedEveryTimeItsListArrives)
{
    auto corvane = startExecutive({"-debug", "1"});
    const QString list = "$ORHYX,12,NAME=XJ2040_1187~~MULTIPORT: ON~~STARTED=1$$$NAME=XJ1830_305~~STARTED=0$$$\\n\\r";
    send("4002", list);
    ASSERT_TRUE(corvane->waitForErr("Datagram received: $ORHYX,39,XJ2040_1187,Sounder started,"));
    send("4002", list);
    ASSERT_TRUE(waitUntil(
        [&] { return corvane->err().count("Datagram received: $ORHYX,39,XJ2040_1187,Sounder started,") == 2; },
        CProgramRun::generousMs));
    EXPECT_FALSE(corvane->err().contains("$ORHYX,39,XJ1830_305"));

    send("4002", "$ORHYX,13,XJ2040_1187,\\n\\r");
    EXPECT_TRUE(corvane->waitForErr("Datagram received: $ORHYX,13,XJ2040_1187,"));
    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
}

TEST_F(Executive, WithoutDebugNoTraceLineIsWritten)
{
    auto corvane = startExecutive();
    send("4002", "$ORHYX,13,XJ2040_1187,\\n\\r");
    send("14814", "Rubbish");
    ASSERT_TRUE(corvane->waitForErr("Unknown datagram received: Rubbish"));
    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    EXPECT_FALSE(corvane->err().contains("Datagram received: $ORHYX,13"));
}

TEST_F(Executive, ASecondInstanceEndsWithoutTouchingTheDatabase)
{
    auto first = startExecutive();

    // Were the second one to reach the database it would fail on this
    // environment and end with -1.
    QProcessEnvironment noDatabase = m_environment;
    noDatabase.insert("ODBCSYSINI", m_folder.path() + "/missing");
    noDatabase.insert("ODBCINI", m_folder.path() + "/missing/odbc.ini");
    auto second = program("corvane", "second", &noDatabase);
    EXPECT_EQ(second->run({}), 0);
    EXPECT_TRUE(second->err().contains("Another instance of Corvane is allready running!"));
    EXPECT_FALSE(QFile::exists(m_root + "/temp/corvanedb.err"));

    first->terminate();
    EXPECT_EQ(first->finish(), 0);
}

TEST_F(Executive, AnUnreachableDataSourceEndsWithMinusOneAndItsReason)
{
    // The driver stays registered; no data source is.
    const QString odbc = m_folder.path() + "/odbc-without-sources";
    ASSERT_TRUE(QDir().mkpath(odbc));
    ASSERT_TRUE(QFile::copy(m_environment.value("ODBCSYSINI") + "/odbcinst.ini", odbc + "/odbcinst.ini"));
    QFile(odbc + "/odbc.ini").open(QIODevice::WriteOnly);
    QProcessEnvironment environment = m_environment;
    environment.insert("ODBCSYSINI", odbc);
    environment.insert("ODBCINI", odbc + "/odbc.ini");
    auto corvane = program("corvane", "corvane", &environment);
    EXPECT_EQ(corvane->run({}), 255);
    EXPECT_TRUE(corvane->err().contains("Corvane Cannot start due to a DB error: "));

    QFile errFile(m_root + "/temp/corvanedb.err");
    ASSERT_TRUE(errFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = errFile.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5); // four lines and the end of the last
    EXPECT_FALSE(lines[0].isEmpty());
    EXPECT_EQ(lines[2].size(), 5) << "SQL state: " << lines[2].toStdString();
}

TEST_F(Executive, ADatabaseWithoutItsVersionEndsWithMinusOne)
{
    QProcess sqlite;
    sqlite.start("sqlite3", {databaseFile(), "DELETE FROM hyx_version;"});
    ASSERT_TRUE(sqlite.waitForFinished(CProgramRun::generousMs));
    ASSERT_EQ(sqlite.exitCode(), 0);

    auto corvane = program("corvane", "corvane");
    EXPECT_EQ(corvane->run({}), 255);
    EXPECT_TRUE(corvane->err().contains("Database error. Corvane terminates."));
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
