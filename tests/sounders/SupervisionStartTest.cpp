// Starting the CCU, the web server and the SSV process from a real system
// database, as real child processes: the stand-in program records how it was
// started. And the shutdown wait with a child that ends and one that does not.
#include "SupervisionRecords.h"

#include "db/CatalogueFixture.h"

#include "db/CGetToken.h"
#include "platform/ProcessTable.h"
#include "sounders/supervision/CProcessSupervisor.h"

#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"
#include "support/RecordingSender.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <log4cplus/initializer.h>

#include <algorithm>

namespace {


// Each case gets a catalogue database and an empty suite bin folder. The supervisor's messages are
// recorded by number and its alerts are dropped.
class SupervisionStart : public CatalogueTest
{
protected:
    void SetUp() override
    {
        static log4cplus::Initializer initializer;
        CatalogueTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_records.isValid());
        m_environment.set("CORVANE_CHILD_RECORD", m_records.path().toLocal8Bit());
        m_environment.set("CORVANE_CHILD_LINGER", "600");

        // The installation folder the database names holds only what a case installs.
        m_bin = QString::fromStdString(suite().root()) + "/bin";
        QDir(m_bin).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_bin));

        // A token cache left by an earlier case would outlive its database.
        const QFileInfo cache(QString::fromStdString(CGetToken::Files::standard().cache));
        for (const QString &name : cache.dir().entryList({"HYXTokens.json*"}, QDir::Files | QDir::Hidden))
            cache.dir().remove(name);
        m_tokens = std::make_unique<CGetToken>(CGetToken::Files::standard());

        CProcessSupervisor::tagHooks hooks;
        hooks.raiseMessage = [this](int number) { m_messageNumbers.push_back(number); };
        hooks.raiseAlert = [](int, const QString &, const QString &) {};
        m_supervisor = std::make_unique<CProcessSupervisor>(db(), *m_tokens, m_sender, hooks);
    }

    void TearDown() override
    {
        // Supervised children are killed by pid, since they are ours. Recorded ones, which include
        // detached starts, are killed only while their pid still names their program.
        if (m_supervisor) {
            for (const qint64 pid : m_supervisor->supervisedChildren())
                endChild(pid);
        }
        for (const tagChildRecord &record : allChildRecords(m_records.path()))
            endChild(record);
        m_supervisor.reset();
        CatalogueTest::TearDown();
    }

    void install(const QString &name)
    {
        ASSERT_FALSE(copyProgramAs(testProgram(ChildProgram), m_bin, name).isEmpty()) << name.toStdString();
    }

    // Expects exactly one record. If none appears, value(0) gives a record with pid 0, which
    // endChild ignores.
    tagChildRecord startedOnce(const QString &programName)
    {
        EXPECT_TRUE(waitForChildRecords(m_records.path(), programName)) << programName.toStdString();
        const QList<tagChildRecord> records = childRecords(m_records.path(), programName);
        EXPECT_EQ(records.size(), 1) << programName.toStdString();
        return records.value(0);
    }

    bool supervised(qint64 pid) const
    {
        const std::vector<qint64> children = m_supervisor->supervisedChildren();
        return std::find(children.begin(), children.end(), pid) != children.end();
    }

    // Each row as "pid name", sorted by name and then pid, so comparisons do not depend on row
    // order.
    std::vector<std::string> pidList()
    {
        return columnOnFile(dbFile(), "SELECT pid || ' ' || proc_name FROM pid_list ORDER BY proc_name, pid");
    }

    QTemporaryDir m_records;
    CEnvironmentGuard m_environment;
    QString m_bin;
    std::unique_ptr<CGetToken> m_tokens;
    RecordingSender m_sender;
    std::vector<int> m_messageNumbers;
    std::unique_ptr<CProcessSupervisor> m_supervisor;
};

TEST_F(SupervisionStart, TheCcuRunsSupervisedWithItsNameAndArgumentsUntouchedByAShell)
{
    install("CCU.exe");
    // The quoted part keeps its blank and loses its quotes, and "%s;$(id)" is passed as written.
    // "-name CCU" comes before the stored arguments.
    sqlOnFile(dbFile(), "UPDATE ccu_parameters SET ccu_argument_str = "
                        "'-v -logfile \"C:/hyx data/ccu.log\" %s;$(id)'");
    CMessageCapture messages;

    EXPECT_TRUE(m_supervisor->startCCU(true));

    const tagChildRecord ccu = startedOnce("CCU.exe");
    EXPECT_EQ(ccu.program, m_bin + "/CCU.exe");
    EXPECT_EQ(ccu.arguments, QStringList({"-name", "CCU", "-v", "-logfile", "C:/hyx data/ccu.log", "%s;$(id)"}));
    EXPECT_TRUE(supervised(ccu.pid));
    EXPECT_TRUE(messages.contains("CCU spawned OK."));
    // No message number is raised when the start succeeds.
    EXPECT_TRUE(m_messageNumbers.empty());
}

TEST_F(SupervisionStart, AProgramInstalledWithoutItsExeEndingIsFound)
{
    install("OHYXhtml_server");
    CMessageCapture messages;

    EXPECT_TRUE(m_supervisor->startWebServer(true));

    // Found as OHYXhtml_server, since "OHYXhtml_server.exe" does not exist.
    const tagChildRecord web = startedOnce("OHYXhtml_server");
    EXPECT_EQ(web.arguments, QStringList({"-webroot:../webroot"}));
    EXPECT_TRUE(supervised(web.pid));
    EXPECT_TRUE(messages.contains("HTTP spawned OK."));
}

TEST_F(SupervisionStart, UnsupervisedStartsAreDetachedAndSayWhetherTheyStarted)
{
    // Without a supervisor to report to, a detached start returns false when its program is
    // missing.
    EXPECT_FALSE(m_supervisor->startCCU(false)) << "nothing installed";
    EXPECT_FALSE(m_supervisor->startWebServer(false));

    install("CCU.exe");
    install("OHYXhtml_server.exe");
    // The double blank yields an empty argument: '-v  -x' becomes "-v", "", "-x".
    sqlOnFile(dbFile(), "UPDATE ccu_parameters SET ccu_argument_str = '-v  -x'");
    EXPECT_TRUE(m_supervisor->startCCU(false));
    EXPECT_TRUE(m_supervisor->startWebServer(false));

    const tagChildRecord ccu = startedOnce("CCU.exe");
    EXPECT_EQ(ccu.arguments, QStringList({"-name", "CCU", "-v", "", "-x"}));
    const tagChildRecord web = startedOnce("OHYXhtml_server.exe");
    // The detached web server gets no arguments, unlike the supervised one's
    // "-webroot:../webroot".
    EXPECT_TRUE(web.arguments.isEmpty());
    EXPECT_TRUE(m_supervisor->supervisedChildren().empty());
}

TEST_F(SupervisionStart, MissingProgramsAreReportedAndStartUpGoesOn)
{
    CMessageCapture messages;
    // startCCU(true) returns true even though nothing started: the failure is reported and
    // start-up goes on.
    EXPECT_TRUE(m_supervisor->startCCU(true));
    EXPECT_TRUE(m_supervisor->startWebServer(true));
    m_supervisor->startSsvProcess();

    EXPECT_TRUE(messages.contains("ERROR: Not able to create CCU process, Try to restart."));
    EXPECT_TRUE(messages.contains("ERROR: Not able to create HTTP process, Try to restart."));
    // 404 is raised for each program that could not be started, and 441 for the SSV.
    EXPECT_EQ(m_messageNumbers, std::vector<int>({404, 404, 441}));
    EXPECT_EQ(m_supervisor->ssvPid(), -1);
    EXPECT_TRUE(pidList().empty());
    EXPECT_TRUE(m_supervisor->supervisedChildren().empty());
}

TEST_F(SupervisionStart, UnreadableStartParametersAreReported)
{
    install("CCU.exe");
    install("SSV.exe");
    sqlOnFile(dbFile(), "DELETE FROM ccu_parameters; DELETE FROM ssv_parameters;");
    CMessageCapture messages;

    EXPECT_TRUE(m_supervisor->startCCU(true));
    m_supervisor->startSsvProcess();

    EXPECT_TRUE(messages.contains("StartCCU - ERROR: Not able to read CCU start parameters and other parameters "
                                  "from HYXDB, Try to restart."));
    EXPECT_TRUE(messages.contains("\n\tERROR: Not able to read SSV process parameters from HYXDB. Try to restart."));
    // The CCU's unreadable parameters are reported only as text. The SSV also raises 442.
    EXPECT_EQ(m_messageNumbers, std::vector<int>({442}));
    EXPECT_EQ(m_supervisor->ssvPid(), 0);
    EXPECT_TRUE(m_supervisor->supervisedChildren().empty());
}

TEST_F(SupervisionStart, ANewSsvStartEndsThePreviousProcessAndTakesItsRowInThePidList)
{
    install("SSV.exe");
    // The existing SSV row must be replaced by the new pid, while the unrelated OTHER row stays.
    sqlOnFile(dbFile(), "INSERT INTO pid_list(pid, proc_name) VALUES (111, 'SSV'), (222, 'OTHER');");
    CMessageCapture messages;

    m_supervisor->startSsvProcess();
    ASSERT_TRUE(waitForChildRecords(m_records.path(), "SSV.exe"));
    const qint64 first = m_supervisor->ssvPid();
    EXPECT_EQ(childRecords(m_records.path(), "SSV.exe").value(0).arguments,
              QStringList({"-com", "1", "-name", "SSV", "-v", "-baud", "9600", "-databits", "8", "-parity", "N",
                           "-stopbits", "1"}));
    EXPECT_TRUE(messages.contains(QString("\n\tInfo: SSV process started with pid = %1").arg(first)));

    // Sentence 47: the changed parameters start a new process in place of the
    // first, which would otherwise keep the serial port.
    sqlOnFile(dbFile(), "UPDATE ssv_parameters SET ComParams = '', rs232_port = 4;");
    m_supervisor->startSsvProcess();
    ASSERT_TRUE(waitForChildRecords(m_records.path(), "SSV.exe", 2));
    const qint64 second = m_supervisor->ssvPid();
    ASSERT_NE(second, first);
    for (const tagChildRecord &record : childRecords(m_records.path(), "SSV.exe")) {
        if (record.pid == second) {
            EXPECT_EQ(record.arguments, QStringList({"-com", "4", "-name", "SSV", "-v"}));
        }
    }
    EXPECT_FALSE(supervised(first));
    // The first process is already gone and reaped when the second start returns.
    EXPECT_FALSE(platform::isProcessAlive(first)) << "ended and reaped before the new start";
    EXPECT_TRUE(supervised(second));
    EXPECT_TRUE(platform::isProcessAlive(second));
    // Exactly one SSV row remains, holding the new pid.
    EXPECT_EQ(pidList(), std::vector<std::string>({"222 OTHER", std::to_string(second) + " SSV"}));
    EXPECT_TRUE(m_messageNumbers.empty());
}

// Each child the farewell ends is reported by its own name; the SSV gets no
// farewell, so the wait is not spent on it and it stays for the next start-up.
TEST_F(SupervisionStart, TheShutdownWaitsForTheCcuAndTheWebServerAndReportsEachByName)
{
    install("CCU.exe");
    install("OHYXhtml_server.exe");
    install("SSV.exe");

    // With no linger, the CCU and the web server exit as soon as they start, so shutdown finds
    // them ended. The SSV then starts lingering.
    m_environment.set("CORVANE_CHILD_LINGER", "0");
    m_supervisor->startCCU(true);
    m_supervisor->startWebServer(true);
    m_environment.set("CORVANE_CHILD_LINGER", "600");
    m_supervisor->startSsvProcess();
    const qint64 ssv = m_supervisor->ssvPid();
    ASSERT_GT(ssv, 0);
    ASSERT_EQ(m_supervisor->supervisedChildren().size(), 3u);
    // Cleared, so only the sentence sent by shutdown is checked.
    m_sender.clear();

    CMessageCapture messages;
    EXPECT_TRUE(m_supervisor->shutdown(60000));
    EXPECT_TRUE(messages.contains("CCU process terminated."));
    EXPECT_TRUE(messages.contains("HTTP process terminated."));
    for (const QString &message : messages.messages())
        EXPECT_FALSE(message.startsWith("Error:")) << message.toStdString();
    EXPECT_TRUE(platform::isProcessAlive(ssv));
    // The farewell is sent once, to port 5055 on the local host.
    EXPECT_EQ(m_sender.sent(), (std::vector<RecordingSender::Sent>{{"$ORHYX,24,\n\r", "127.0.0.1", 5055}}));
    EXPECT_TRUE(m_supervisor->supervisedChildren().empty());
    endChild(ssv);
}

TEST_F(SupervisionStart, AShutdownWhoseChildDoesNotEndReportsItAndSaysSoAgainWhenRepeated)
{
    install("OHYXhtml_server.exe");
    m_supervisor->startWebServer(true);
    const std::vector<qint64> lingering = m_supervisor->supervisedChildren();
    ASSERT_EQ(lingering.size(), 1u);
    m_sender.clear();
    CMessageCapture messages;
    // 200 ms is too short for a lingering web server, so shutdown returns false and logs it by
    // name.
    EXPECT_FALSE(m_supervisor->shutdown(200));
    EXPECT_TRUE(messages.contains("Error: HTTP process not terminated correctly."));
    EXPECT_EQ(m_sender.sent(), (std::vector<RecordingSender::Sent>{{"$ORHYX,24,\n\r", "127.0.0.1", 5055}}));

    // No second farewell is sent.
    EXPECT_FALSE(m_supervisor->shutdown(200)) << "a second shutdown does nothing and gives the first one's result";
    EXPECT_EQ(m_sender.sent().size(), 1u);
    // Shutdown did not end the web server, so the test does.
    endChild(lingering.front());
}

} // namespace
