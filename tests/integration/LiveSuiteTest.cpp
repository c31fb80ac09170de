// The executive against a suite folder whose start parameters name the suite
// simulator, installed under the suite's program names: the executive starts
// its CCU, web server and sound-speed process itself, the CCU's lists bring
// the demo sounders in, and the suite ends with the executive.
#include "integration/ExecutiveFixture.h"
#include "integration/LiveProcesses.h"

#include <QRegularExpression>
#include <QThread>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

namespace {

using tagRunning = tagLiveProcess;

// The live processes whose executable is this file.
QList<tagRunning> runningFrom(const QString &file)
{
    QList<tagRunning> found;
    const QString wanted = QFileInfo(file).canonicalFilePath();
    for (const tagLiveProcess &process : liveProcesses())
        if (process.exe == wanted)
            found.push_back(process);
    return found;
}

QList<qint64> pidsOf(const QList<tagRunning> &running)
{
    QList<qint64> pids;
    for (const tagRunning &process : running)
        pids.push_back(process.pid);
    return pids;
}

bool hasLine(const QByteArray &output, const QByteArray &line)
{
    return output.split('\n').contains(line);
}

bool hasLineStarting(const QByteArray &output, const QByteArray &start)
{
    for (const QByteArray &line : output.split('\n'))
        if (line.startsWith(start))
            return true;
    return false;
}

class LiveSuite : public ExecutiveFixture
{
protected:
    QStringList suiteFolderOptions() const override { return {"--install-sim", testProgram("corvane-sim")}; }

    QString installed(const char *name) const { return m_root + "/bin/" + name; }
};

const char *const CcuExe = "CCU.exe";
const char *const WebServerExe = "OHYXhtml_server.exe";
const char *const SsvExe = "SSV.exe";

TEST_F(LiveSuite, TheSuiteFromTheDatabaseBringsItsSoundersInAndEndsWithTheExecutive)
{
    auto listener = listen({"25035", "14002"}, "gui-and-pu-side");
    auto corvane = startExecutive();
    EXPECT_TRUE(corvane->err().contains("CCU spawned OK.")) << corvane->err().toStdString();
    EXPECT_TRUE(corvane->err().contains("HTTP spawned OK.")) << corvane->err().toStdString();

    // Each started once, by the executive, with the command line its start
    // parameters give.
    const struct
    {
        const char *file;
        const char *arguments;
    } children[] = {
        {CcuExe, "-name CCU -v"},
        {WebServerExe, "-webroot:../webroot"},
        {SsvExe, "-com 1 -name SSV -v -baud 9600 -databits 8 -parity N -stopbits 1"},
    };
    qint64 ssvPid = 0;
    for (const auto &child : children) {
        const QList<tagRunning> running = runningFrom(installed(child.file));
        ASSERT_EQ(running.size(), 1) << child.file;
        EXPECT_EQ(running[0].parent, corvane->pid()) << child.file;
        const QByteArray started = QByteArray("corvane-sim as ") + child.file + ": started as pid "
                                   + QByteArray::number(running[0].pid) + " with the arguments " + child.arguments
                                   + "\n";
        EXPECT_TRUE(corvane->waitForErr(started.constData())) << started.toStdString();
        if (qstrcmp(child.file, SsvExe) == 0)
            ssvPid = running[0].pid;
    }
    EXPECT_EQ(sqliteColumn(databaseFile(), "SELECT pid || ' ' || proc_name FROM pid_list"),
              QStringList{QString::number(ssvPid) + " SSV"});

    // The simulated CCU's list: both demo sounders registered and announced,
    // their multicast addresses told back to the CCU, the list and the GUI
    // configuration naming both shown to the operator GUI.
    ASSERT_TRUE(waitUntil(
        [&] {
            return hasLine(listener->out(), "14002 $ORHYX,456,XJ2040_1187,\\n\\r")
                   && hasLine(listener->out(), "14002 $ORHYX,456,XJ1830_305,\\n\\r");
        },
        CProgramRun::generousMs))
        << listener->out().toStdString() << corvane->err().toStdString();
    EXPECT_TRUE(waitUntil([&] { return hasLine(corvane->out(), "4001 $ORHYX,473,2040,1187,239.192.10.21,6021,1,\\n\\r"); },
                          CProgramRun::generousMs))
        << corvane->out().toStdString();
    EXPECT_TRUE(waitUntil([&] { return hasLineStarting(corvane->out(), "4001 $ORHYX,473,1830,305,239.192.10.31,"); },
                          CProgramRun::generousMs))
        << corvane->out().toStdString();
    EXPECT_TRUE(waitUntil([&] { return hasLineStarting(listener->out(), "25035 $ORHYX,12,IP=192.168.10.21~~"); },
                          CProgramRun::generousMs))
        << listener->out().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const QByteArray &line : listener->out().split('\n'))
                if (line.startsWith("25035 $GUICONF,") && line.contains("XJ2040_1187") && line.contains("XJ1830_305"))
                    return true;
            return false;
        },
        CProgramRun::generousMs))
        << listener->out().toStdString();
    // The main window's page for the current sounder reports its water-column state.
    EXPECT_TRUE(waitUntil([&] { return hasLineStarting(listener->out(), "25035 $ORHYX,451,470,"); },
                          CProgramRun::generousMs))
        << listener->out().toStdString();
    EXPECT_EQ(sqliteColumn(databaseFile(),
                           "SELECT soundertype || '_' || serialnumber FROM detected_echosounders ORDER BY 1"),
              (QStringList{"1830_305", "2040_1187"}));

    // The farewell ends the CCU and the web server; the sound-speed process is
    // left for the next start to clear.
    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    EXPECT_TRUE(waitUntil(
        [&] { return runningFrom(installed(CcuExe)).isEmpty() && runningFrom(installed(WebServerExe)).isEmpty(); },
        CProgramRun::generousMs));
    EXPECT_TRUE(hasLine(corvane->out(), "4001 $ORHYX,24,\\n\\r")) << corvane->out().toStdString();
    EXPECT_TRUE(hasLine(corvane->out(), "4817 $ORHYX,24,\\n\\r")) << corvane->out().toStdString();
    EXPECT_EQ(pidsOf(runningFrom(installed(SsvExe))), QList<qint64>{ssvPid});
}

TEST_F(LiveSuite, AfterACrashTheStaleProcessesEndAndTheRunningCcuIsKept)
{
    auto first = startExecutive({}, "first");
    ASSERT_TRUE(first->waitForErr("corvane-sim as SSV.exe: started"));
    const QList<qint64> ccu = pidsOf(runningFrom(installed(CcuExe)));
    const QList<qint64> webServer = pidsOf(runningFrom(installed(WebServerExe)));
    const QList<qint64> oldSsv = pidsOf(runningFrom(installed(SsvExe)));
    ASSERT_EQ(ccu.size(), 1);
    ASSERT_EQ(webServer.size(), 1);
    ASSERT_EQ(oldSsv.size(), 1);

    // A crash leaves every child running, the CCU with its role held.
    ASSERT_EQ(::kill(pid_t(first->pid()), SIGKILL), 0);
    EXPECT_EQ(first->finish(), -1);
    EXPECT_EQ(pidsOf(runningFrom(installed(CcuExe))), ccu);
    EXPECT_EQ(pidsOf(runningFrom(installed(SsvExe))), oldSsv);
    // And a converter of an earlier session that nobody recorded.
    const QString converterFile =
        copyProgramAs(testProgram("corvane-sim"), m_folder.path(), "Orvalen.Vistra.Converter.exe");
    ASSERT_FALSE(converterFile.isEmpty());
    CProgramRun converter(converterFile, m_folder.path(), "converter");
    converter.setEnvironment(m_environment);
    ASSERT_TRUE(converter.start({"listen", "5999"}));
    ASSERT_TRUE(converter.waitForErr("listening on"));

    auto second = startExecutive({}, "second");
    EXPECT_TRUE(second->err().contains("CCU is already running, no new CCU is started!")) << second->err().toStdString();
    EXPECT_TRUE(second->err().contains("HTTP is already running, no new HTTP is started!"))
        << second->err().toStdString();
    EXPECT_EQ(pidsOf(runningFrom(installed(CcuExe))), ccu);
    EXPECT_EQ(pidsOf(runningFrom(installed(WebServerExe))), webServer);

    // The recorded sound-speed process and the converter are ended; a new
    // sound-speed process takes the record.
    EXPECT_TRUE(waitUntil([&] { return runningFrom(converterFile).isEmpty(); }, CProgramRun::generousMs));
    QList<tagRunning> ssv;
    EXPECT_TRUE(waitUntil(
        [&] {
            ssv = runningFrom(installed(SsvExe));
            return ssv.size() == 1 && ssv[0].pid != oldSsv[0];
        },
        CProgramRun::generousMs));
    ASSERT_EQ(ssv.size(), 1);
    EXPECT_EQ(ssv[0].parent, second->pid());
    EXPECT_EQ(sqliteColumn(databaseFile(), "SELECT pid FROM pid_list"), QStringList{QString::number(ssv[0].pid)});

    // The kept CCU sends its lists every second: three seconds give it time
    // for two at least, under any load this runs beside.
    ASSERT_TRUE(second->waitForErr("Waiting for data on CCU UDP port"));
    QThread::msleep(3000);
    // The CCU and web server it found running are its own to say farewell to.
    second->terminate();
    EXPECT_EQ(second->finish(), 0);
    // And the CCU it kept was heard: its lists arrived at the CCU port.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Traffic in the last [0-9]+ s .*ports [^;]*4002=[1-9]"))
                    .match(QString::fromLocal8Bit(second->err()))
                    .hasMatch())
        << second->err().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return runningFrom(installed(CcuExe)).isEmpty() && runningFrom(installed(WebServerExe)).isEmpty(); },
        CProgramRun::generousMs));
    EXPECT_TRUE(hasLine(first->out(), "4001 $ORHYX,24,\\n\\r")) << first->out().toStdString();
}

} // namespace
