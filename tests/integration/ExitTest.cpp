// The ways the real executive ends, and what each must leave behind: the line
// of a logging sounder closed in the survey store, the children told to end
// reported by name, one sound-speed process however often it was restarted,
// and the watchdog's leave also when the window is closed on a desktop
// without a tray.
#include "integration/ExecutiveFixture.h"
#include "integration/StartedUnit.h"

#include "platform/ProcessTable.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using Exit = ExecutiveFixture;

// The simulated CCU with its started unit and the unit's ping reports; false
// when the executive did not confirm the unit to it.
bool startCcu(CProgramRun &ccu, const QString &units)
{
    return writeStartedUnit(units) && ccu.start({"ccu", "--sounders", units, "--interval", "500", "--pu-status", "300"})
        && ccu.waitForErr("holding the CCU role")
        && waitUntil([&] { return countLines(ccu, "4001 $ORHYX,13,2040_1187;XJ2040_1187:") > 0; },
                     CProgramRun::generousMs);
}

bool gotLine(const CProgramRun &run, const QByteArray &start)
{
    const bool ok = waitUntil([&] { return countLines(run, start) > 0; }, CProgramRun::generousMs);
    EXPECT_TRUE(ok) << start.toStdString() << "\n" << run.out().toStdString();
    return ok;
}

// A service stop while the sounder logs closes its line: the next start
// logs on the next line, not again on the same one.
TEST_F(Exit, ASigtermWhileLoggingClosesTheLineAndTheNextRunLogsOnTheNextOne)
{
    const QString units = m_folder.path() + "/units.txt";
    const QString survey = m_root + "/Orvalen Marine/ohyx/SurveyInfo.ini";
    {
        QSettings store(survey, QSettings::IniFormat);
        store.setValue("XJ2040_1187/CurrentSurvey", "S1");
        store.setValue("XJ2040_1187/CurrLine", 41);
    }
    const QStringList logOn{"page", "COMMAND=DOLOG,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"};

    auto corvane = startExecutive();
    auto ccu = program("corvane-sim", "ccu");
    ASSERT_TRUE(startCcu(*ccu, units)) << ccu->err().toStdString();
    EXPECT_EQ(program("corvane-sim", "page")->run(logOn), 0);
    ASSERT_TRUE(gotLine(*ccu, "4001 $ORHYX,20,2040_1187:0041,0"));

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    ccu->terminate();
    ccu->finish();
    EXPECT_EQ(QSettings(survey, QSettings::IniFormat).value("XJ2040_1187/CurrLine").toInt(), 42);

    auto again = startExecutive({}, "again");
    auto ccuAgain = program("corvane-sim", "ccu-again");
    ASSERT_TRUE(startCcu(*ccuAgain, units)) << ccuAgain->err().toStdString();
    EXPECT_EQ(program("corvane-sim", "page-again")->run(logOn), 0);
    EXPECT_TRUE(gotLine(*ccuAgain, "4001 $ORHYX,20,2040_1187:0042,0"));

    again->terminate();
    EXPECT_EQ(again->finish(), 0);
    ccuAgain->terminate();
    ccuAgain->finish();
}

// The executive starts the suite simulator as its CCU, web server and
// sound-speed process.
class ExitWithChildren : public ExecutiveFixture
{
protected:
    QStringList suiteFolderOptions() const override { return {"--install-sim", testProgram("corvane-sim")}; }

    static QList<qint64> ssvProcesses() { return platform::processesNamed("SSV.exe", Qt::CaseSensitive); }

    QStringList pidList() const { return sqliteColumn(databaseFile(), "SELECT pid || ' ' || proc_name FROM pid_list"); }
};

// Each sentence 47 replaces the sound-speed process; at the end the farewell
// ends the CCU and the web server, each reported by its name, and the one
// sound-speed process is left for the next start-up to clear.
TEST_F(ExitWithChildren, EverySsvRestartReplacesTheProcessAndTheExitReportsEachChildByName)
{
    auto corvane = startExecutive();
    ASSERT_TRUE(corvane->waitForErr("corvane-sim as SSV.exe: started"));
    QList<qint64> ssv = ssvProcesses();
    ASSERT_EQ(ssv.size(), 1);

    for (int restart = 0; restart < 2; ++restart) {
        const qint64 previous = ssv.value(0);
        send("14814", "$ORHYX,47,\\n\\r");
        ASSERT_TRUE(waitUntil(
            [&] {
                ssv = ssvProcesses();
                return ssv.size() == 1 && ssv[0] != previous && pidList().size() == 1
                       && pidList()[0] == QString::number(ssv[0]) + " SSV";
            },
            CProgramRun::generousMs))
            << "running: " << ssv.size() << "\n" << corvane->err().toStdString();
    }

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    const QByteArray err = corvane->err();
    EXPECT_TRUE(err.contains("CCU process terminated.")) << err.toStdString();
    EXPECT_TRUE(err.contains("HTTP process terminated.")) << err.toStdString();
    EXPECT_FALSE(err.contains("not terminated correctly")) << err.toStdString();
    EXPECT_EQ(ssvProcesses(), ssv);
    for (const qint64 pid : ssvProcesses())
        platform::killProcess(pid);
}

// An X server without a tray: closing the shown debug window by its frame
// ends the program, and the watchdog hears it leave.
class ExitOnADesktop : public ExecutiveFixture
{
protected:
    void SetUp() override
    {
        ExecutiveFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "no display could be started: Xvfb is missing (scripts/install-deps.sh installs it)";
        if (!QFileInfo(testProgram("corvane_closewindow")).isExecutable())
            GTEST_SKIP() << "corvane_closewindow was not built (no X11 development files)";
        const QString numberFile = m_folder.path() + "/display";
        m_server.start("bash", {"-c", "exec Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>\"$0\"",
                                numberFile});
        ASSERT_TRUE(waitUntil([&] { return readFile(numberFile).endsWith('\n'); }, CProgramRun::generousMs))
            << "Xvfb did not start: " << m_server.readAllStandardError().toStdString();
        m_environment.insert("DISPLAY", ":" + QString::fromUtf8(readFile(numberFile)).trimmed());
        m_environment.remove("QT_QPA_PLATFORM");
        m_environment.remove("WAYLAND_DISPLAY");
    }

    void TearDown() override
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QProcess m_server;
};

TEST_F(ExitOnADesktop, ClosingTheWindowWithoutATrayEndsTheProgramWithTheWatchdogsLeave)
{
    auto watchdog = listen({"33455"}, "watchdog");
    // Tracing shows the window at start-up.
    auto corvane = startExecutive({"-debug", "1"});
    ASSERT_TRUE(watchdog->waitForLines(1)) << corvane->err().toStdString();
    const QRegularExpressionMatch join =
        QRegularExpression("^33455 \\$OMWDG,1,(\\d+),").match(QString::fromUtf8(watchdog->lines()[0]));
    ASSERT_TRUE(join.hasMatch()) << watchdog->lines()[0].toStdString();

    auto close = program("corvane_closewindow", "close");
    ASSERT_TRUE(waitUntil([&] { return close->run({"Corvane"}) == 0; }, CProgramRun::generousMs))
        << close->err().toStdString();
    EXPECT_EQ(corvane->finish(), 0) << corvane->err().toStdString();

    const QByteArray leave = "33455 $OMWDG,2," + join.captured(1).toUtf8() + "\\n";
    EXPECT_TRUE(waitUntil([&] { return watchdog->lines().contains(leave); }, CProgramRun::generousMs))
        << watchdog->out().toStdString();
}

} // namespace
