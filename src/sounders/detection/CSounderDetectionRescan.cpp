// The operator's rescan: sounders whose start failed are given up and the CCU
// is asked for a fresh processing-unit list.
#include "sounders/detection/CSounderDetection.h"

#include "messages/MessageNumbers.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/status/CSounderStatusMap.h"

#include <QDebug>

namespace {

constexpr int kMessageRescan = msgno::Rescan;
constexpr int kAlertRescan = 11;
constexpr char kRescanTimeoutCommandName[] = "CMD_RESCAN_TIMEOUT";

} // namespace

QString CSounderDetection::rescanSounders()
{
    const bool diskSwitch = m_hooks.pendingDiskSwitch && m_hooks.pendingDiskSwitch();
    bool anyPinging = false;
    for (const auto &entry : m_map.records()) {
        tagSESounderStat *r = m_map.record(entry.first);
        if (r->error > 0) {
            r->started = false;
            r->initSounderStart = false;
            if (r->pinging) {
                r->pinging = false;
                r->ping_error = 0;
                r->logging = false;
                // Addressed to the sounder whose pinging is given up, which
                // need not be the current one.
                sendToCcu(QStringLiteral("$ORHYX,22,") + QString::fromStdString(sounderIdText(r->id()))
                          + QLatin1Char(':') + (diskSwitch ? QLatin1Char('1') : QLatin1Char('0'))
                          + QStringLiteral("\n\r"));
            }
        }
        anyPinging = anyPinging || r->pinging;
    }
    if (!anyPinging && m_hooks.stopLineCounter)
        m_hooks.stopLineCounter();

    const QString page = m_hooks.buildMainWindowPage ? m_hooks.buildMainWindowPage(m_map.currentSounder()) : QString();
    if (m_hooks.raiseAlert)
        m_hooks.raiseAlert(kAlertRescan, messageText(kMessageRescan));
    m_rescanTimer.start(RescanTimeoutMs);
    m_rescanPending = true;
    sendToCcu(QStringLiteral("$ORHYX,23,\n\r"));
    return page;
}

void CSounderDetection::onTimoutRescan()
{
    // The hub runs the queued command when sentence 422 comes back on the
    // executive's own port; command 103 ends the pending rescan.
    const QString name = QLatin1String(kRescanTimeoutCommandName);
    if (m_hooks.queueCommand)
        m_hooks.queueCommand(RescanTimeoutCommand, name);
    m_relays.sendDatagramToHost(QStringLiteral("$ORHYX,422,") + name + QStringLiteral(",\n\r"), OwnInputPort);
}
