// A sounder's start and what its processing unit reports afterwards: the
// start confirmation to the CCU, the start-up phase, the ping state the unit
// reports and the button locks it releases.
#include "sounders/control/CSounderControl.h"

#include "db/CDBoperations.h"
#include "messages/MessageNumbers.h"
#include "protocol/ControlSentences.h"
#include "protocol/PageElements.h"
#include "sounders/control/CMainWindowPage.h"
#include "sounders/control/ControlText.h"
#include "sounders/model/ModelTable.h"
#include "sounders/relays/CMainAppUpdate.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/status/CSounderStatusMap.h"
#include "sounders/status/StatusSentence.h"

#include <QDebug>

#include <tuple>

using control::bytesOf;
using control::latin1;

namespace {

// What onPUStatus answers when the unit keeps contradicting the executive.
constexpr int PingExpectedCode = 39;
constexpr int PingUnexpectedCode = 40;
// Marks a start-up phase whose first two reports disagreed.
constexpr int StartupDisagreed = 99;

} // namespace

bool CSounderControl::onSounderStarted(const QByteArray &datagram)
{
    const std::string name = protocol::startedSounderName(bytesOf(datagram));
    const int key = name.empty() ? -1 : m_links.map.findSounderByName(name);
    if (tagSESounderStat *r = m_links.map.record(key)) {
        // The unit repeats "started" with every list; only the first counts.
        if (!r->started) {
            r->started = true;
            r->initSounderStart = true;
            r->trans = 0;
            m_restoreTimer.stop();
            sendToCcu(protocol::startConfirmationSentence({r->soundertype, r->serialnumber}, r->name.str()), true);
            // The CCU's answer reloads the map from the database: the start
            // must be there by then.
            saveMap();
            if (current()) {
                // The hub's multicast update takes the name and the group.
                const QString update = QStringLiteral("$ORHYX,455,") + QString::fromLatin1(r->name.c_str())
                                     + QLatin1Char(',') + QString::fromLatin1(r->mcast_log.c_str());
                if (m_hooks.multicastUpdate)
                    m_hooks.multicastUpdate(update.toLatin1());
            }
        }
        return false;
    }

    sendMainWindowUpdate(pageFor(m_links.map.currentKey()));
    const tagSEchosounderId id = m_links.map.currentSounder();
    sendNotice(471, id, QStringLiteral("0"), QStringLiteral("1"));
    const tagSESounderStat *cur = current();
    if (cur && isWaterColumnCapable(cur->soundertype)) {
        const protocol::tagControlSounder address{cur->soundertype, cur->serialnumber};
        if (cur->wcol_logging)
            sendToCcu(protocol::sounderFlagSentence(60, address, true), false);
        sendToCcu(protocol::sounderFlagSentence(62, address, false), false);
        sendToCcu(protocol::sounderFlagSentence(762, address, cur->stave_logging), false);
        sendToCcu(protocol::loggingOnlyModeSentence(cur->logging_only_mode, address), false);
    }
    return false;
}

int CSounderControl::onStartedSounders(const QByteArray &datagram)
{
    m_links.map.reloadESStatusMap();
    const int key = m_links.map.currentKey();
    const tagSESounderStat *cur = m_links.map.record(key);
    if (!cur)
        return 1;
    for (const protocol::tagControlSounder &item : protocol::startedSounders(bytesOf(datagram))) {
        if (item.soundertype != cur->soundertype || item.serialnumber != cur->serialnumber)
            continue;
        const std::string start = protocol::encodeButton("MAIN_W_BUTT_START", m_links.db.getDescription("MAIN_W_PU_STARTUP"),
                                                         "1", "1", cur->started ? "4" : "13", "", true);
        const QString status = QString::fromStdString(m_links.map.buildSounderListText());
        const QString page = pageFor(key);
        if (m_hooks.sendPageResponse)
            m_hooks.sendPageResponse(latin1(start) + status + QLatin1Char(',') + page);
        sendMainWindowUpdate(page);
        break;
    }
    return 1;
}

int CSounderControl::onPUStatus(const QByteArray &datagram)
{
    const std::optional<tagPuStatusReport> report =
        parseSounderStatus(bytesOf(datagram), m_links.map.records(), m_detectionGateOpen);
    if (!report)
        return 0;
    const int key = m_links.map.findSounderIndex(report->id.soundertype, report->id.serialnumber);
    tagSESounderStat *r = m_links.map.record(key);
    if (!r)
        return 0;
    const int state = report->pingState;
    const auto stateOf = [](const tagSESounderStat &x) {
        return std::make_tuple(x.pingStatus, x.prev_pinging, x.trans, x.pinging, x.initSounderStart, x.initialPingCnt);
    };
    const auto before = stateOf(*r);
    QString page;

    // An operator who switches pinging while the unit's first reports are
    // still being learned waits for the unit's answer like any other: taken
    // as the start-up phase's change of state, the answer would complete
    // nothing, and the lock running out would switch the ping back.
    if (r->started && r->initSounderStart && r->trans != 0)
        r->initSounderStart = false;
    if (r->started && r->initSounderStart) {
        bool ended = false;
        // The state learned here is the unit's last report like any other:
        // the ping state beside it follows, or a lock running out after the
        // phase would take the unit for passive and switch its ping off.
        if (r->initialPingCnt == 0) {
            r->initialPingCnt = 1;
            r->prev_pinging = std::uint8_t(state);
            r->pingStatus = state != PU_PING_PASSIVE;
        } else if (r->initialPingCnt > 2) {
            ended = true;
        } else {
            ++r->initialPingCnt;
            if (state == r->prev_pinging) {
                ended = true;
            } else {
                r->prev_pinging = std::uint8_t(state);
                r->pingStatus = state != PU_PING_PASSIVE;
                r->initialPingCnt = StartupDisagreed;
            }
        }
        if (ended) {
            r->initSounderStart = false;
            // A unit that already pings when it starts is followed, not
            // fought. The toggle works on the current sounder; any other
            // sounder's record follows its unit directly, or every sixth
            // report would call the unit's pinging unexpected.
            if (state != PU_PING_PASSIVE) {
                if (m_links.map.currentKey() == key)
                    page = onPing(true, false, true);
                else
                    followPingingUnit(*r);
            }
        }
    }

    if (!isPseudoType(r->soundertype)) {
        const QString applied = applyPuPingState(key, state);
        if (!applied.isEmpty())
            page = applied;
    }

    int code = 0;
    if (r->started && r->error == 0) {
        const bool contradicts = (r->pinging && state == PU_PING_PASSIVE) || (!r->pinging && state != PU_PING_PASSIVE);
        if (contradicts) {
            if (++r->ping_error > m_maxPingErrors) {
                const QString released = restoreButtonAccess(key);
                if (!released.isEmpty())
                    page = released;
                const QString text = modelNameForDescr(r->soundertype, int(r->system_descr)) + QLatin1Char('_')
                                   + QString::number(r->serialnumber);
                const bool expected = r->pinging;
                raiseMessage(expected ? msgno::PingExpectedPuPassive : msgno::PuPingsUnexpected, {text});
                r->ping_error = 0;
                code = expected ? PingExpectedCode : PingUnexpectedCode;
            }
        } else {
            r->ping_error = 0;
        }
    }

    if (!page.isEmpty()) {
        if (m_hooks.sendPageResponse)
            m_hooks.sendPageResponse(page);
        sendMainWindowUpdate(page);
    }
    // Reports mostly repeat themselves; a change is kept for the next reload
    // of the map, which would otherwise take the old state back.
    if (stateOf(*r) != before)
        saveMap();
    return code;
}

void CSounderControl::followPingingUnit(tagSESounderStat &record)
{
    if (record.pinging)
        return;
    // The unit pings already: nothing to ask of the CCU or the unit, and no
    // lock to wait on. As after a ping-on, the line counter runs while some
    // sounder pings; a line already running keeps its time.
    record.pinging = true;
    if (!m_lineTimer.isActive())
        restartLineTimer(lineCountIntervalMs("onPing - WARNING: Not able to read line cnt interval from HYXDB."));
}

QString CSounderControl::applyPuPingState(int key, int puState)
{
    tagSESounderStat *r = m_links.map.record(key);
    if (!r || puState == r->prev_pinging)
        return QString();
    const int old = r->prev_pinging;
    const bool wasOn = old != PU_PING_PASSIVE;
    const bool isOn = puState != PU_PING_PASSIVE;
    const bool completed = (r->trans == 1 && !wasOn && isOn) || (r->trans == 2 && wasOn && !isOn)
                        || (r->trans == 0 && wasOn != isOn);
    r->prev_pinging = std::uint8_t(puState);
    r->pingStatus = isOn;
    return completed ? restoreButtonAccess(key) : QString();
}

void CSounderControl::fnPassivemodeResp(int key)
{
    tagSESounderStat *r = m_links.map.record(key);
    if (!r)
        return;
    r->pingStatus = r->pinging;
    if (r->initSounderStart && r->initialPingCnt == 0) {
        r->prev_pinging = 0;
        r->initSounderStart = false;
    }
    const QString page = applyPuPingState(key, r->pinging ? PU_PING_PINGING : PU_PING_PASSIVE);
    if (page.isEmpty())
        return;
    if (m_hooks.sendPageResponse)
        m_hooks.sendPageResponse(page);
    sendMainWindowUpdate(page);
    saveMap();
}

QString CSounderControl::restoreButtonAccess(int key)
{
    if (tagSESounderStat *r = m_links.map.record(key))
        r->trans = 0;
    m_restoreTimer.stop();
    if (key >= 0 && key == m_links.map.currentKey())
        return pageFor(key);
    return QString();
}

void CSounderControl::onRestoreButtonCommand(int key)
{
    const tagSESounderStat *r = m_links.map.record(key);
    const bool wasLocked = r && r->trans != 0;
    const QString page = restoreButtonAccess(key);
    if (!page.isEmpty())
        sendMainWindowUpdate(page);
    // Any sounder's released lock is kept, not only the current one's: the
    // next reload of the map would lock its buttons again.
    if (!page.isEmpty() || wasLocked)
        saveMap();
}
