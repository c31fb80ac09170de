// The real executive against a suite folder of its own, with the suite
// simulator as its peers, over real UDP on the fixed ports. Runs inside its
// own network and process namespaces (netns-run.sh), where it is process 1.
#include "support/ProgramRun.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

class Executive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::getpid() != 1)
            GTEST_SKIP() << "binds the executive's fixed ports: run it through netns-run.sh";
        ASSERT_TRUE(m_folder.isValid());
        m_root = m_folder.path() + "/root";
        QProcess script;
        script.start("bash", {QString(CORVANE_SOURCE_DIR) + "/scripts/make-suite-folder.sh", m_root});
        ASSERT_TRUE(script.waitForFinished(CProgramRun::generousMs));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        m_environment = readEnvironment(m_root + "/env");
        ASSERT_TRUE(m_environment.contains("ODBCINI"));
        // The per-user settings (remote mode) stay inside the test.
        m_environment.insert("XDG_CONFIG_HOME", m_folder.path() + "/config");
        m_environment.insert("CORVANE_ERRORMSG", m_folder.path() + "/no-error-program");
    }

    static QProcessEnvironment readEnvironment(const QString &envFile)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QFile file(envFile);
        if (!file.open(QIODevice::ReadOnly))
            return environment;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.startsWith("export "))
                continue;
            const int equals = line.indexOf('=');
            QByteArray value = line.mid(equals + 1).trimmed();
            if (value.startsWith('\'') && value.endsWith('\''))
                value = value.mid(1, value.size() - 2);
            environment.insert(QString::fromLocal8Bit(line.mid(7, equals - 7)), QString::fromLocal8Bit(value));
        }
        return environment;
    }

    std::unique_ptr<CProgramRun> program(const char *program, const char *name,
                                         const QProcessEnvironment *environment = nullptr)
    {
        auto run = std::make_unique<CProgramRun>(program, m_folder.path(), name);
        run->setEnvironment(environment ? *environment : m_environment);
        return run;
    }

    std::unique_ptr<CProgramRun> startExecutive(const QStringList &arguments = {}, const char *name = "corvane")
    {
        auto corvane = program("corvane", name);
        EXPECT_TRUE(corvane->start(arguments));
        EXPECT_TRUE(corvane->waitForErr("CorvaneGUI running")) << corvane->err().toStdString();
        return corvane;
    }

    std::unique_ptr<CProgramRun> listen(const QStringList &ports)
    {
        auto listener = program("corvane-sim", "listener");
        EXPECT_TRUE(listener->start(QStringList{"listen"} + ports));
        EXPECT_TRUE(listener->waitForErr("listening on"));
        return listener;
    }

    void send(const QString &port, const QString &text)
    {
        EXPECT_EQ(program("corvane-sim", "send")->run({"send", port, text}), 0);
    }

    QString databaseFile() const { return m_root + "/Orvalen Marine/ohyx/ohyx.db"; }

    QTemporaryDir m_folder;
    QString m_root;
    QProcessEnvironment m_environment;
};

TEST_F(Executive, RelaysToTheCcuUnchangedAndSaysFarewellOnSentence24)
{
    auto listener = listen({"4001", "4817"});
    auto corvane = startExecutive();

    send("14814", "$ORHYX,71,1,2,\\n\\r");
    send("4002", "$ORHYX,150,abc,\\n\\r");
    ASSERT_TRUE(listener->waitForLines(2));

    send("4002", "$ORHYX,24,\\n\\r");
    EXPECT_EQ(corvane->finish(), 0);
    ASSERT_TRUE(listener->waitForLines(4));
    EXPECT_EQ(listener->lines(), (QList<QByteArray>{"4001 $ORHYX,71,1,2,\\n\\r", "4001 $ORHYX,150,abc,\\n\\r",
                                                    "4001 $ORHYX,24,\\n\\r", "4817 $ORHYX,24,\\n\\r"}));
}

TEST_F(Executive, EndsOnSigtermWithTheFarewellSentences)
{
    auto listener = listen({"4001", "4817"});
    auto corvane = startExecutive();
    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    ASSERT_TRUE(listener->waitForLines(2));
    EXPECT_EQ(listener->lines(), (QList<QByteArray>{"4001 $ORHYX,24,\\n\\r", "4817 $ORHYX,24,\\n\\r"}));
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
