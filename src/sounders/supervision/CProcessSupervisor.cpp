/*
 * Starts the suite's helper processes and ends them at shutdown. Each start reads its parameters
 * from the database and token store and turns them into a spawn request. The request then goes
 * either to a detached start or, when supervised, to the process manager once the program file is
 * found in the install path's standard folders. Failures go out through the hooks, which fall back
 * to the log or the alert dispatcher when empty. The manager is shared state: after shutdown
 * resets it, spawnSupervised returns -1 and endPreviousSsv and supervisedChildren do nothing, so
 * shutdown must come last.
 */
#include "sounders/supervision/CProcessSupervisor.h"

#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "messages/MessageNumbers.h"
#include "messages/MessageSystem.h"
#include "protocol/DatagramSender.h"
#include "sounders/supervision/CProcessSupervisorChildren.h"
#include "sounders/supervision/CProcessSupervisorCommands.h"
#include "sounders/supervision/CProcessSupervisorProgram.h"

#include <QDebug>

#include <algorithm>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

constexpr int MessageCreateFailed = msgno::ProcessCreateFailed;
constexpr int MessageSsvSpawnFailed = msgno::SsvSpawnFailed;
constexpr int MessageSsvParamsUnread = msgno::SsvParamsUnread;

// The names the reports give the children, as the start messages do.
const QString CcuName = QStringLiteral("CCU");
const QString WebServerName = QStringLiteral("HTTP");
const QString SsvName = QStringLiteral("SSV");

// Looked up on every call, so every message of this file goes to the one named logger.
log4cplus::Logger logger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CCorvaneHTMLIF"));
}

} // namespace

CProcessSupervisor::CProcessSupervisor(CDBoperations &db, CGetToken &tokens, IDatagramSender &sender,
                                       tagHooks hooks)
    : m_db(db)
    , m_tokens(tokens)
    , m_sender(sender)
    , m_hooks(std::move(hooks))
    , m_children(std::make_unique<CSupervisedChildren>())
{
}

CProcessSupervisor::~CProcessSupervisor() = default;

// Asked of the token store on every call rather than kept.
QString CProcessSupervisor::installPath()
{
    return QString::fromStdString(m_tokens.getTokValueStr("INSTALL_PATH"));
}

// A set hook takes the number instead of the log; the early return keeps it from being logged as
// well.
void CProcessSupervisor::raiseMessage(int number)
{
    if (m_hooks.raiseMessage) {
        m_hooks.raiseMessage(number);
        return;
    }
    LOG4CPLUS_WARN(logger(), "Operator message " << number);
}

void CProcessSupervisor::raiseAlert(int severity, const QString &title, const QString &text)
{
    if (m_hooks.raiseAlert)
        m_hooks.raiseAlert(severity, title, text);
    else
        MessageSystem::instance().raiseAlert(severity, title, text);
}

// The request is logged before any check, so a refused start is logged too. The result is -1 when
// the manager is gone after shutdown or when no file for request.program is found under install;
// otherwise it is whatever the manager's spawn returns, -1 included.
qint64 CProcessSupervisor::spawnSupervised(const tagSpawnRequest &request, const QString &install,
                                           const QString &name)
{
    LOG4CPLUS_DEBUG(logger(), "Spawning " << request.commandLine().toStdString() << " (creation flags 0x"
                                          << std::hex << request.creationFlags << std::dec << ")");
    if (!m_children)
        return -1;
    const QString file = supervision::findProgram(request.program, supervision::standardSearchFolders(install));
    if (file.isEmpty()) {
        qDebug().noquote() << "No program file for" << request.program;
        return -1;
    }
    return m_children->spawn(file, request.arguments, name);
}

bool CProcessSupervisor::startCCU(bool supervised)
{
    LOG4CPLUS_DEBUG(logger(), "startCCU");
    CcuStartParameters params;
    // A nonzero result means the parameters were not read; true is returned in both modes here,
    // before any start is tried.
    if (m_db.readCcuStartParams(params) != 0) {
        qCritical("StartCCU - ERROR: Not able to read CCU start parameters and other parameters from HYXDB, "
                  "Try to restart.");
        return true;
    }
    const QString install = installPath();

    // Detached: ccu_argument_str is split at blanks, and the result is the start's own success.
    if (!supervised) {
        const tagSpawnRequest request = ccuDetachedRequest(install, params);
        return supervision::startDetached(request.program, request.arguments, QString(),
                                          supervision::standardSearchFolders(install));
    }

    LOG4CPLUS_DEBUG(logger(), "CCU path is " << install.toStdString());
    // Any nonzero token value counts as set; only the supervised request carries the flag.
    const bool removeConsole = m_tokens.getTokValueInt("WIN32_REMOVE_CONSOLE") != 0;
    // Named CcuName so that shutdown waits for it and reports it by that name.
    if (spawnSupervised(ccuSupervisedRequest(install, params, removeConsole), install, CcuName) == -1) {
        const char *const text = "ERROR: Not able to create CCU process, Try to restart.";
        qCritical("%s", text);
        LOG4CPLUS_ERROR(logger(), text);
        raiseMessage(MessageCreateFailed);
    } else {
        qDebug("CCU spawned OK.");
        LOG4CPLUS_DEBUG(logger(), "CCU spawned OK.");
    }
    return true;
}

bool CProcessSupervisor::startWebServer(bool supervised)
{
    const QString install = installPath();
    // The short-circuit reads the token only for a supervised start.
    const bool removeConsole = supervised && m_tokens.getTokValueInt("WIN32_REMOVE_CONSOLE") != 0;
    const tagSpawnRequest request = webServerRequest(install, supervised, removeConsole);

    if (!supervised) {
        return supervision::startDetached(request.program, request.arguments, QString(),
                                          supervision::standardSearchFolders(install));
    }

    if (spawnSupervised(request, install, WebServerName) == -1) {
        qCritical("ERROR: Not able to create HTTP process, Try to restart.");
        raiseMessage(MessageCreateFailed);
    } else {
        qDebug("HTTP spawned OK.");
    }
    return true;
}

void CProcessSupervisor::startSsvProcess()
{
    SsvParameters params;
    // Unlike the CCU start, unreadable parameters stop here with nothing spawned and m_ssvPid left
    // as it was.
    if (m_db.readSsvParams(params) != 0) {
        qWarning("\n\tERROR: Not able to read SSV process parameters from HYXDB. Try to restart.");
        raiseMessage(MessageSsvParamsUnread);
        return;
    }

    // Ended before the spawn so the old and new SSV never run together; m_ssvPid still names the
    // old one here.
    endPreviousSsv();
    m_ssvPid = spawnSupervised(ssvRequest(params), installPath(), SsvName);
    // A failed spawn leaves m_ssvPid at -1, which makes a later endPreviousSsv skip it.
    if (m_ssvPid == -1) {
        raiseMessage(MessageSsvSpawnFailed);
        return;
    }
    // The next start-up ends this process should it outlive the executive.
    if (m_db.replacePidListEntry(std::uint32_t(m_ssvPid), params.processname) != 0)
        LOG4CPLUS_ERROR(logger(), "Not able to record the SSV pid " << m_ssvPid << " in HYXDB");
    qInfo().noquote() << QStringLiteral("\n\tInfo: SSV process started with pid = %1").arg(m_ssvPid);
}

void CProcessSupervisor::endPreviousSsv()
{
    // Nothing to end before a first start (0), after a failed one (-1), or once shutdown has
    // released the manager.
    if (m_ssvPid <= 0 || !m_children)
        return;
    const qint64 previous = m_ssvPid;
    const std::vector<qint64> running = m_children->children();
    // A pid no longer in the manager's list has been reaped and may now belong to another process,
    // so it is not signalled.
    if (std::find(running.begin(), running.end(), previous) == running.end())
        return;
    // end sends SIGTERM and waits SsvEndGraceMs (2000 ms) before killing; false means the child
    // had to be killed.
    if (m_children->end(previous, SsvEndGraceMs))
        qDebug().noquote() << QStringLiteral("SSV process with pid = %1 ended for the new start").arg(previous);
    else
        qWarning().noquote() << QStringLiteral("SSV process with pid = %1 did not end in time and was killed")
                                    .arg(previous);
}

bool CProcessSupervisor::shutdown(int waitMs)
{
    // Later calls return the first result without waiting or sending again.
    if (m_shutDown)
        return m_shutdownResult;
    m_shutDown = true;

    bool ended = true;
    if (m_children) {
        // Only the CCU and the web server are told to end; waiting for the
        // SSV as well would hold every exit for the whole wait.
        std::vector<qint64> told;
        QStringList names;
        // Example: CCU 101, HTTP 102 and SSV 103 give told {101, 102} and names {"CCU", "HTTP"}.
        // names stays parallel to told by index.
        for (const qint64 pid : m_children->children()) {
            const QString name = m_children->name(pid);
            if (name == SsvName) {
                qDebug().noquote() << QStringLiteral("SSV process left running with pid = %1").arg(pid);
            } else {
                told.push_back(pid);
                // A child spawned without a name is shown by its pid.
                names << (name.isEmpty() ? QString::number(pid) : name);
            }
        }
        // One deadline of waitMs covers all the told children together, not waitMs for each.
        const std::vector<qint64> running = m_children->waitFor(told, waitMs);
        for (std::size_t i = 0; i < told.size(); ++i) {
            const qint64 pid = told[i];
            const QString &shown = names[int(i)];
            // A pid missing from running ended and was reaped in time; one still present timed out
            // or its wait failed.
            if (std::find(running.begin(), running.end(), pid) == running.end()) {
                qDebug().noquote() << QStringLiteral("%1 process terminated.").arg(shown);
            } else {
                ended = false;
                qWarning().noquote() << QStringLiteral("Error: %1 process not terminated correctly.").arg(shown);
            }
        }
    }
    // With no manager there is nothing to wait for, and the result stays true.
    m_shutdownResult = ended;

    // Sent after the wait, whatever its result.
    m_sender.sendDatagram(ShutdownSentence, "127.0.0.1", ShutdownNoticePort);
    // Releasing the manager does not wait: the SSV and any child that outlived the wait keep
    // running.
    m_children.reset();
    return ended;
}

// Empty once shutdown has released the manager.
std::vector<qint64> CProcessSupervisor::supervisedChildren() const
{
    return m_children ? m_children->children() : std::vector<qint64>();
}
