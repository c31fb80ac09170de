// The HDDS and grid engine restart with real processes: it ends programs by
// name, so it runs inside a process namespace of its own (netns-run.sh), where
// this test is process 1 and sees only the processes it started.
#include "SupervisionRecords.h"

#include "db/CatalogueFixture.h"

#include "db/CGetToken.h"
#include "platform/ProcessTable.h"
#include "sounders/supervision/CProcessSupervisor.h"

#include "support/OwnNamespaces.h"
#include "support/ChildProcess.h"
#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"
#include "support/RecordingSender.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <log4cplus/initializer.h>

#include <csignal>
#include <list>
#include <memory>
#include <unistd.h>

namespace {


// One alert as the supervisor's raiseAlert hook reports it. The equality compares severity, title
// and text, so EXPECT_EQ on a vector of alerts checks both their content and their order.
struct tagAlert
{
    int severity;
    QString title;
    QString text;
    bool operator==(const tagAlert &o) const { return severity == o.severity && title == o.title && text == o.text; }
};

class SupervisionHdds : public CatalogueTest
{
protected:
    void SetUp() override
    {
        // Checked before this fixture copies or starts anything, because the supervisor ends every
        // process whose name marks a suite program.
        CORVANE_REQUIRE_OWN_NAMESPACES("ends processes by name");
        // Static, so logging is set up once for the whole test binary rather than again in every
        // case.
        static log4cplus::Initializer initializer;
        CatalogueTest::SetUp();
        // Without a catalogue there is no db() for the supervisor, so the rest of the set-up is
        // skipped.
        if (HasFatalFailure())
            return;
        // m_records receives what the restarted programs write about themselves. m_running holds
        // the copies this test starts directly, outside the bin folder.
        ASSERT_TRUE(m_records.isValid() && m_running.isValid());
        m_environment.set("CORVANE_CHILD_RECORD", m_records.path().toLocal8Bit());
        m_environment.set("CORVANE_CHILD_LINGER", "600");

        m_bin = QString::fromStdString(suite().root()) + "/bin";
        // Emptied first, so that the only programs the restart can find are the two installed
        // below.
        QDir(m_bin).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_bin));
        install("HDDS.exe");
        install("DudaDarodu.exe");

        // Token cache files from an earlier case are removed before CGetToken reads the standard
        // files.
        const QFileInfo cache(QString::fromStdString(CGetToken::Files::standard().cache));
        for (const QString &name : cache.dir().entryList({"HYXTokens.json*"}, QDir::Files | QDir::Hidden))
            cache.dir().remove(name);
        m_tokens = std::make_unique<CGetToken>(CGetToken::Files::standard());
        // Built last, because the supervisor is given the database, the tokens and the sender.
        m_supervisor = makeSupervisor();
    }

    void TearDown() override
    {
        // The supervisor is dropped first. Then every process that recorded itself, which can only
        // be one the restart started, is killed, but only while its pid still names the recorded
        // program.
        m_supervisor.reset();
        m_processes.clear();
        for (const tagChildRecord &record : allChildRecords(m_records.path()))
            endChild(record);
        CatalogueTest::TearDown();
    }

    // The sleep hook stands in for the HDDS: when the pause number reaches m_hddsEndsAtSleep, it
    // kills the HDDS that the case started. This is how the tests simulate the HDDS obeying the
    // shutdown sentence.
    std::unique_ptr<CProcessSupervisor> makeSupervisor()
    {
        CProcessSupervisor::tagHooks hooks;
        hooks.raiseMessage = [](int) {};
        hooks.raiseAlert = [this](int severity, const QString &title, const QString &text) {
            m_alerts.push_back({severity, title, text});
        };
        hooks.sleep = [this](int ms) {
            EXPECT_EQ(ms, 1000);
            ++m_sleeps;
            // m_sleeps is raised before the comparison, so its lowest value here is 1. A target of
            // 0 therefore never matches and the HDDS is never ended by a pause.
            if (m_sleeps == m_hddsEndsAtSleep && m_hdds)
                m_hdds->kill();
        };
        // The value is read at each call, so a case may change m_gridEngineType after the
        // supervisor is built.
        hooks.gridEngineType = [this] { return m_gridEngineType; };
        return std::make_unique<CProcessSupervisor>(db(), *m_tokens, m_sender, hooks);
    }

    void install(const QString &name)
    {
        ASSERT_FALSE(copyProgramAs(testProgram(ChildProgram), m_bin, name).isEmpty()) << name.toStdString();
    }

    // A suite process already running under that name, not started by the supervisor.
    CChildProcess *running(const QString &name)
    {
        // The copy sits in m_running, not in m_bin, so the supervisor can only tell it is a suite
        // program by its name.
        const QString program = copyProgramAs(testProgram(ChildProgram), m_running.path(), name);
        // A std::list keeps its elements in place, so the pointers handed out stay valid as more
        // processes are added.
        m_processes.emplace_back();
        CChildProcess &process = m_processes.back();
        // Only what the supervisor starts records itself.
        m_environment.unset("CORVANE_CHILD_RECORD");
        EXPECT_TRUE(process.start(program)) << name.toStdString();
        m_environment.set("CORVANE_CHILD_RECORD", m_records.path().toLocal8Bit());
        return &process;
    }

    // Ends what earlier restarts started, so that each case begins with
    // nothing of the suite running.
    void endRestarted()
    {
        for (const tagChildRecord &record : allChildRecords(m_records.path())) {
            endChild(record);
            QFile::remove(m_records.path() + "/" + QFileInfo(record.program).fileName() + "."
                          + QString::number(record.pid));
        }
    }

    QTemporaryDir m_records;
    QTemporaryDir m_running;
    CEnvironmentGuard m_environment;
    QString m_bin;
    std::unique_ptr<CGetToken> m_tokens;
    RecordingSender m_sender;
    std::vector<tagAlert> m_alerts;
    // Counts the pauses the supervisor asked for. The HDDS case checks it after each restart.
    int m_sleeps = 0;
    // The pause number at which m_hdds is killed; 0 means never.
    int m_hddsEndsAtSleep = 0;
    CChildProcess *m_hdds = nullptr;
    int m_gridEngineType = 1;
    std::list<CChildProcess> m_processes;
    std::unique_ptr<CProcessSupervisor> m_supervisor;
};

TEST_F(SupervisionHdds, RestartEndsTheSuitesProgramsAndStartsHddsAndTheGridEngineAgain)
{
    // The stored argument string follows "-name" and the process name on the HDDS command line,
    // and its blanks split it: "-v -logfile C:/..." becomes three arguments.
    sqlOnFile(dbFile(), "UPDATE hdds_parameters SET hdds_argument_str = '-v -logfile C:/hyxdata/log/1830_hdds.log' "
                        "WHERE id = 21;");
    m_hdds = running("HDDS.exe");
    CChildProcess *gridEngine = running("DudaDarodu.exe");
    CChildProcess *geServer = running("geserver.exe");
    CChildProcess *converter = running("Orvalen.Vistra.Converter.exe");
    CChildProcess *bystander = running("notepad.exe");
    m_hddsEndsAtSleep = 1; // the HDDS obeys the shutdown sentence during the first pause

    // HDDS gets the shutdown sentence and the pause loop stops once it is gone. Grid engine,
    // GEServer and converter are killed by name, then HDDS and the grid engine start again from
    // m_bin.
    m_supervisor->restartHDDS("hdds_generic_xj", 1, 0);

    // Told on the port where the HDDS reads what the CCU sends.
    EXPECT_EQ(m_sender.sent(), (std::vector<RecordingSender::Sent>{{"$ORHYX,24,\n\r", "127.0.0.1", 5211}}));
    // The HDDS was killed at the first pause, so the wait ended after exactly one pause.
    EXPECT_EQ(m_sleeps, 1);
    EXPECT_EQ(m_alerts, (std::vector<tagAlert>{{1, "Restart HDDS", "Restarting HDDS and Gridengine"}}));
    // Each suite process the restart ended was killed, not asked to end. notepad.exe is not a
    // suite name, so it must survive.
    for (CChildProcess *ended : {gridEngine, geServer, converter}) {
        ASSERT_TRUE(ended->waitForExit(60000));
        EXPECT_EQ(ended->termSignal(), SIGKILL);
    }
    EXPECT_TRUE(platform::isProcessAlive(bystander->pid()));

    // The new HDDS is the copy in m_bin, and only it records itself, because the running copies
    // were started without a record folder.
    ASSERT_TRUE(waitForChildRecords(m_records.path(), "HDDS.exe"));
    const tagChildRecord hdds = childRecords(m_records.path(), "HDDS.exe").value(0);
    EXPECT_EQ(hdds.arguments, QStringList({"-name", "hdds_generic_xj", "-v", "-logfile",
                                           "C:/hyxdata/log/1830_hdds.log"}));
    ASSERT_TRUE(waitForChildRecords(m_records.path(), "DudaDarodu.exe"));
    const tagChildRecord grid = childRecords(m_records.path(), "DudaDarodu.exe").value(0);
    EXPECT_TRUE(grid.arguments.isEmpty());
    EXPECT_EQ(QDir(grid.cwd).canonicalPath(), QDir::current().canonicalPath());
    // Both programs are started detached, so the supervisor keeps no child to wait for.
    EXPECT_EQ(m_supervisor->supervisedChildren().size(), 0u) << "both are started on their own";
}

TEST_F(SupervisionHdds, TheShutdownWaitLastsWhileBothRunAndTenPausesInTheProgramsLife)
{
    m_gridEngineType = 7; // no grid engine is started: the HDDS still is
    // The wait only continues while both the HDDS and the grid engine run. In the four cases the
    // pause counts are: nothing running 0, HDDS ends at pause 3 gives 3, HDDS never ends gives 10.
    const struct
    {
        const char *legend;
        bool hdds;
        bool gridEngine;
        int hddsEndsAtSleep; // 0: never
        int sleeps;
    } cases[] = {
        {"no HDDS running", false, true, 0, 0},
        {"no grid engine running", true, false, 0, 0},
        {"the HDDS ends during the third pause", true, true, 3, 3},
        {"the HDDS does not end", true, true, 0, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        // Earlier records are ended and deleted, so waitForChildRecords sees only this case's new
        // HDDS.
        endRestarted();
        // A new supervisor per case starts its pause allowance afresh. The last case's supervisor,
        // which used all 10 pauses, is kept for the check after the loop.
        m_supervisor = makeSupervisor();
        m_sleeps = 0;
        m_hddsEndsAtSleep = c.hddsEndsAtSleep;
        // Null when no HDDS runs, so the sleep hook has nothing to kill.
        m_hdds = c.hdds ? running("HDDS.exe") : nullptr;
        if (c.gridEngine)
            running("DudaDarodu.exe");

        m_supervisor->restartHDDS("HDDS_GENERIC_XJ", 1, 0);

        EXPECT_EQ(m_sleeps, c.sleeps);
        ASSERT_TRUE(waitForChildRecords(m_records.path(), "HDDS.exe"));
        EXPECT_TRUE(childRecords(m_records.path(), "DudaDarodu.exe").isEmpty());
    }

    // The same supervisor, HDDS and grid engine running again: the lifetime's
    // pauses are used up, so it ends them at once.
    endRestarted();
    m_sleeps = 0;
    m_hddsEndsAtSleep = 0;
    m_hdds = running("HDDS.exe");
    running("DudaDarodu.exe");
    m_supervisor->restartHDDS("HDDS_GENERIC_XJ", 1, 0);
    EXPECT_EQ(m_sleeps, 0);
    // The lifetime allowance is exhausted, so the count goes one past HddsWaitLimit and no pause
    // is taken.
    EXPECT_EQ(m_supervisor->hddsWaitCount(), CProcessSupervisor::HddsWaitLimit + 1);
    ASSERT_TRUE(m_hdds->waitForExit(60000));
    // With no wait left, the HDDS is killed at once instead of being given time to obey the
    // sentence.
    EXPECT_EQ(m_hdds->termSignal(), SIGKILL);
}

TEST_F(SupervisionHdds, TheOtherGridEngineRunsItsScriptInItsOwnFolder)
{
    QTemporaryDir place;
    // The current folder is place/work and the script lies in place/REVA beside it. The test
    // expects the script to run in REVA with no arguments.
    ASSERT_TRUE(QDir(place.path()).mkpath("work") && QDir(place.path()).mkpath("REVA"));
    ASSERT_FALSE(copyProgramAs(testProgram(ChildProgram), place.path() + "/REVA", "startGE.cmd").isEmpty());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(place.path() + "/work"));
    // Type 0 selects the other grid engine, started through startGE.cmd instead of DudaDarodu.exe.
    m_gridEngineType = 0;

    m_supervisor->restartHDDS("HDDS_GENERIC_XJ", 1, 0);
    // The current folder is restored before any ASSERT below, so a failed assertion cannot leave
    // the process in the temporary folder.
    QDir::setCurrent(before);

    ASSERT_TRUE(waitForChildRecords(m_records.path(), "startGE.cmd"));
    const tagChildRecord script = childRecords(m_records.path(), "startGE.cmd").value(0);
    EXPECT_EQ(QDir(script.cwd).canonicalPath(), QDir(place.path() + "/REVA").canonicalPath());
    EXPECT_TRUE(script.arguments.isEmpty());
    EXPECT_TRUE(m_alerts.size() == 1) << "only the restart's own alert";
}

TEST_F(SupervisionHdds, FailuresAreReportedAndTheRestartGoesOn)
{
    // With both programs gone and an HDDS name that has no parameters row, every step fails. The
    // restart still reaches each later step.
    QFile::remove(m_bin + "/HDDS.exe");
    QFile::remove(m_bin + "/DudaDarodu.exe");
    CMessageCapture messages;

    m_supervisor->restartHDDS("NO_SUCH_PROCESS", 1, 0);

    EXPECT_TRUE(messages.contains("CHtmlInterfForParam::restartHDDS(): Error reading db for sockets"));
    EXPECT_TRUE(m_sender.sent().empty()) << "no port to tell";
    // The GEServer failure is raised as a severity-2 alert. The HDDS failure shows up only as a
    // logged message.
    EXPECT_EQ(m_alerts, (std::vector<tagAlert>{{1, "Restart HDDS", "Restarting HDDS and Gridengine"},
                                               {2, "Failed to start application",
                                                "The GEServer process failed to start"}}));
    EXPECT_TRUE(messages.contains("The HDDS process failed to start"));
}

} // namespace
