// The HDDS and grid engine restart that the operator asks for from a page.
#include "sounders/supervision/CProcessSupervisor.h"

#include "db/CDBoperations.h"
#include "platform/SettingsIniFormat.h"
#include "platform/DataFolders.h"
#include "platform/ProcessTable.h"
#include "protocol/DatagramSender.h"
#include "sounders/supervision/CProcessSupervisorCommands.h"
#include "sounders/supervision/CProcessSupervisorProgram.h"

#include <QDebug>
#include <QSettings>
#include <QThread>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <optional>

namespace {

// The shutdown wait polls for these two names, and a grid engine type of 1 starts the second one.
const QString HddsExe = QStringLiteral("HDDS.exe");
const QString GridEngineExe = QStringLiteral("DudaDarodu.exe");

// The programs the restart ends, in this order.
const char *const RestartedPrograms[] = {"DudaDarodu.exe", "geserver.exe", "Orvalen.Vistra.Converter.exe",
                                         "HDDS.exe"};

log4cplus::Logger logger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CCorvaneHTMLIF"));
}

} // namespace

// Reads RUNTIME/GRIDENGINE from the given ini. When the key is absent, it writes 1 there and
// syncs, so the next read and every other reader of the file see the same choice, and it returns
// 1. A stored value that is not a number becomes 0 through toInt, which makes startGridEngine run
// the script.
int readGridEngineType(const QString &guiIniPath)
{
    QSettings gui(guiIniPath, platform::checkedIniFormat());
    const QString key = QStringLiteral("RUNTIME/GRIDENGINE");
    if (!gui.contains(key)) {
        gui.setValue(key, 1);
        gui.sync();
        return 1;
    }
    return gui.value(key).toInt();
}

// Runs one sleep of HddsWaitMs per round, through the sleep hook when one is set, until the HDDS
// is gone, the grid engine is gone or the counter passes HddsWaitLimit. Nothing here resets
// m_hddsWaits, so every restart draws on the same budget of sleeps.
void CProcessSupervisor::waitForHddsShutdown()
{
    if (!platform::isProcessRunning(HddsExe))
        return;
    do {
        // A grid engine that is not running ends the wait at once, even while the HDDS still runs.
        if (!platform::isProcessRunning(GridEngineExe))
            return;
        // The limit holds for the program's whole life: after it the restart
        // no longer waits at all.
        if (m_hddsWaits > HddsWaitLimit)
            return;
        if (++m_hddsWaits > HddsWaitLimit)
            return;
        qDebug().noquote() << QStringLiteral("CHtmlInterfForParam::restartHDDS(): HDDS shutting down(%1)")
                                  .arg(m_hddsWaits);
        if (m_hooks.sleep)
            m_hooks.sleep(HddsWaitMs);
        else
            QThread::msleep(HddsWaitMs);
    } while (platform::isProcessRunning(HddsExe));
}

// Type 1 starts the grid engine executable with "." as its working folder. Type 0 runs
// ../REVA/startGE.cmd inside ../REVA. Any other type starts nothing.
void CProcessSupervisor::startGridEngine()
{
    const int type = m_hooks.gridEngineType ? m_hooks.gridEngineType()
                                            : readGridEngineType(platform::suiteDataFolder() + QStringLiteral("gui.ini"));
    const QStringList folders = supervision::standardSearchFolders(installPath());
    // Starts as true so that a type with no grid engine counts as success and raises no alert.
    bool started = true;
    if (type == 1)
        started = supervision::startDetached(GridEngineExe, {}, QStringLiteral("."), folders);
    else if (type == 0)
        started = supervision::startDetached(QStringLiteral("../REVA/startGE.cmd"), {}, QStringLiteral("../REVA"),
                                             folders);
    else
        LOG4CPLUS_DEBUG(logger(), "Grid engine type " << type << ": no grid engine is started");
    if (!started)
        raiseAlert(2, QStringLiteral("Failed to start application"),
                   QStringLiteral("The GEServer process failed to start"));
}

// Runs in a fixed order: it finds the CCU read port, sends the shutdown sentence to localhost,
// waits, ends the listed programs, starts the grid engine and only then starts the HDDS. The kill
// runs whether or not the wait saw the HDDS exit.
void CProcessSupervisor::restartHDDS(const QString &processName, int soundertype, int serialnumber)
{
    // The HDDS is told to shut down on the port where it reads what the CCU sends.
    std::uint32_t pid = 0;
    // The result code of the pid lookup is not checked. An empty name from the reverse lookup
    // becomes "" for the socket query.
    m_db.readPidOfProcess(pid, processName.toUpper().toStdString());
    const std::optional<std::string> ownName = m_db.readProcessNameOfPid(pid);
    std::vector<tagProcessSocket> sockets;
    std::optional<std::uint32_t> port;
    if (m_db.readProcessSockets(ownName.value_or(std::string()), sockets) != 0) {
        qCritical("CHtmlInterfForParam::restartHDDS(): Error reading db for sockets");
    } else {
        // When several CCU read sockets match, the last one in the list sets the port.
        for (const tagProcessSocket &socket : sockets) {
            if (socket.processname == "CCU" && socket.read_write == 0)
                port = socket.port;
        }
    }
    // The port must be nonzero and fit 16 bits. A stored 70000 is logged and skipped rather than
    // cut down to 4464.
    if (port && *port > 0 && *port <= 0xFFFF)
        m_sender.sendDatagram(ShutdownSentence, "127.0.0.1", std::uint16_t(*port));
    else
        LOG4CPLUS_DEBUG(logger(), "No CCU socket toward " << processName.toStdString() << ": no shutdown sentence");

    waitForHddsShutdown();

    raiseAlert(1, QStringLiteral("Restart HDDS"), QStringLiteral("Restarting HDDS and Gridengine"));
    for (const char *program : RestartedPrograms)
        platform::killProcessesByName(QLatin1String(program));

    startGridEngine();

    // A failed read is only logged: the HDDS still starts with whatever params holds after the
    // read.
    HddsParameters params;
    if (m_db.readHddsStartParams(soundertype, serialnumber, params) != 0)
        LOG4CPLUS_DEBUG(logger(), "No HDDS start parameters for " << soundertype << "_" << serialnumber);
    const tagSpawnRequest request = hddsRequest(processName, params);
    // An empty working folder keeps the current one. A failed start is only warned about and
    // raises no alert, unlike the grid engine.
    if (!supervision::startDetached(request.program, request.arguments, QString(),
                                    supervision::standardSearchFolders(installPath())))
        qWarning("The HDDS process failed to start");
}
