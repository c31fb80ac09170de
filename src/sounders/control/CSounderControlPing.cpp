// Ping, logging and water-column toggles of the current sounder, the
// per-sounder settings, and the raw-data disk switch they all consume.
#include "sounders/control/CSounderControl.h"

#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "messages/MessageNumbers.h"
#include "protocol/ControlSentences.h"
#include "protocol/DatagramSender.h"
#include "sounders/control/CMainWindowPage.h"
#include "sounders/control/ControlText.h"
#include "sounders/model/ModelTable.h"
#include "sounders/relays/CMainAppUpdate.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/status/CSounderStatusMap.h"
#include "survey/CSurveyData.h"

#include <QDebug>

#include <algorithm>

using control::latin1;

namespace {

// Builds the CCU address of a record from its type and serial number, the pair every sentence
// below addresses the sounder by.
protocol::tagControlSounder addressOf(const tagSESounderStat &record)
{
    return {record.soundertype, record.serialnumber};
}

} // namespace

void CSounderControl::alertIfInError(const tagSESounderStat &record)
{
    // An error does not block a toggle; the operator is only told.
    constexpr int SounderErrorAlertLevel = 12;
    // Raised only when the record counts an error and the alert hook is set; without the hook the
    // toggle goes on silently.
    if (record.error > 0 && m_hooks.raiseMessageAlert)
        m_hooks.raiseMessageAlert(SounderErrorAlertLevel, msgno::SounderInError);
}

// Returns whether a raw-data disk switch was pending, and the caller puts that flag into its CCU
// sentence. With a next location, the pending flag clears and the disk changes. Without one, the
// flag stays set so the next toggle or line tries again, a message for the step is raised, and a
// disk notice goes out by datagram. In both cases the result is true.
bool CSounderControl::consumeDiskSwitch(EDiskStep step)
{
    const bool pending = m_pendingDiskSwitch;
    if (!pending)
        return false;
    const std::optional<QString> location = m_hooks.nextRawDataLocation ? m_hooks.nextRawDataLocation() : std::nullopt;
    if (location) {
        m_pendingDiskSwitch = false;
        if (m_hooks.changeRawDataDisk)
            m_hooks.changeRawDataDisk(*location);
        return pending;
    }
    // The switch covers every step. This initial value only holds when step has no listed
    // enumerator.
    int number = msgno::DiskSwitchFailedPingOff;
    switch (step) {
    case EDiskStep::PingOff: number = msgno::DiskSwitchFailedPingOff; break;
    case EDiskStep::PingOn: number = msgno::DiskSwitchFailedPingOn; break;
    case EDiskStep::LoggingOff: number = msgno::DiskSwitchFailedLoggingOff; break;
    case EDiskStep::LoggingOn: number = msgno::DiskSwitchFailedLoggingOn; break;
    case EDiskStep::LineLogging: number = msgno::DiskSwitchFailedLineLogging; break;
    case EDiskStep::LinePinging: number = msgno::DiskSwitchFailedLinePinging; break;
    }
    raiseMessage(number);
    const QString text = m_hooks.messageText ? m_hooks.messageText(number) : QString::number(number);
    const std::string notice = protocol::diskNoticeSentence(text.toLatin1().toStdString());
    // The disk report address is "host:port"; the suite writes the local host by name.
    const std::string address = m_links.tokens.getTokValueStr("DISK_STATUS_REPORT_ADDR");
    const QString addressText = QString::fromStdString(address.empty() ? "localhost:4817" : address);
    QString host = addressText.section(QLatin1Char(':'), 0, 0);
    bool portOk = false;
    const uint port = addressText.section(QLatin1Char(':'), 1, 1).toUInt(&portOk);
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    if (portOk && port > 0 && port <= 65535)
        m_links.sender.sendDatagram(notice, host.toStdString(), std::uint16_t(port));
    else
        qWarning().noquote() << "Disk report address is not host:port: " + addressText;
    return pending;
}

// A sounder with no HDDS record (the read fails or the id is 0) passes. Only a configured one
// needs its grid parameters readable. False stops ping-on and logging-on without any message.
bool CSounderControl::hddsParametersReadable(const tagSESounderStat &record)
{
    tagHddsOfSounder hdds;
    if (m_links.db.readHddsOfSounder(hdds, record.soundertype, record.serialnumber) != 0 || hdds.id == 0)
        return true;
    tagHddsGridParams params;
    return m_links.db.readHddsParams(params, hdds.processname) == 0;
}

void CSounderControl::advanceLine()
{
    // Loads the settings of the current sounder's name, not of any record passed around, so the
    // line that advances is the current sounder's.
    m_links.survey.loadSounderSettings(sounderName());
    m_links.survey.incrementLine();
}

// Toggles pinging of the current sounder. offOnly and onOnly turn the toggle into a set: for
// example, onOnly on a sounder that already pings returns its page unchanged. relay also tells the
// processing-unit side.
QString CSounderControl::onPing(bool relay, bool offOnly, bool onOnly)
{
    const int key = m_links.map.currentKey();
    tagSESounderStat *r = current();
    if (!r)
        return pageFor(CMainWindowPage::NoSounder);
    if ((offOnly && !r->pinging) || (onOnly && r->pinging))
        return pageFor(key);

    alertIfInError(*r);
    const bool handshake = hasPingHandshake(r->soundertype);

    if (r->pinging) {
        r->pinging = false;
        // Pinging off also ends logging, and the logged line is closed by moving to the next
        // number.
        if (r->logging) {
            r->logging = false;
            setLoggingStatusToken();
            advanceLine();
        }
        // With a handshake, trans 1 or 2 locks the buttons until the unit reports the new state or
        // the restore timer runs out.
        if (handshake)
            r->trans = 2;
        const bool disk = consumeDiskSwitch(EDiskStep::PingOff);
        if (relay)
            m_links.relays.fnRelayToPUSide(latin1(protocol::puPingSentence(false, r->name.str())));
        sendToCcu(protocol::pingStopSentence(addressOf(*r), disk), true);
        const auto &records = m_links.map.records();
        // The line counter stops only when no sounder of the map still pings.
        if (std::none_of(records.begin(), records.end(), [](const auto &e) { return e.second->pinging; }))
            stopLineCounter();
    } else {
        if (!hddsParametersReadable(*r))
            return pageFor(key);
        r->pinging = true;
        r->logging = false;
        setLoggingStatusToken();
        if (handshake)
            r->trans = 1;
        const bool disk = consumeDiskSwitch(EDiskStep::PingOn);
        if (relay)
            m_links.relays.fnRelayToPUSide(latin1(protocol::puPingSentence(true, r->name.str())));
        sendToCcu(protocol::pingOnlySentence(addressOf(*r), disk), true);
        restartLineTimer(lineCountIntervalMs("onPing - WARNING: Not able to read line cnt interval from HYXDB."));
        sendNotice(471, r->id(), QStringLiteral("10000"), QStringLiteral("1"));
    }

    // In logging-only mode the unit's answer is supplied at once from the record's own ping state,
    // releasing the lock just set.
    if (r->trans != 0) {
        startRestoreTimer(key, restoreIntervalMs(r->soundertype, r->pinging));
        if (r->logging_only_mode)
            fnPassivemodeResp(key);
    }
    return pageFor(key);
}

// Logging off leaves the sounder pinging and advances the line. Logging on forces pinging on and
// relays a ping-on to the unit side every time.
QString CSounderControl::onLog(bool offOnly, bool onOnly)
{
    const int key = m_links.map.currentKey();
    tagSESounderStat *r = current();
    if (!r)
        return pageFor(CMainWindowPage::NoSounder);
    if ((offOnly && !r->logging) || (onOnly && r->logging))
        return pageFor(key);

    alertIfInError(*r);

    if (r->logging) {
        r->logging = false;
        r->pinging = true;
        setLoggingStatusToken();
        const bool disk = consumeDiskSwitch(EDiskStep::LoggingOff);
        sendToCcu(protocol::pingOnlySentence(addressOf(*r), disk), true);
        advanceLine();
    } else if (hddsParametersReadable(*r)) {
        m_links.survey.loadSounderSettings(sounderName());
        // The line is read before logging starts and goes into the log sentence unchanged.
        const int line = m_links.survey.getCurrentLine();
        r->logging = true;
        // A lock is set only when logging also switches pinging on for a handshake sounder.
        if (!r->pinging && hasPingHandshake(r->soundertype)) {
            r->trans = 1;
            startRestoreTimer(key, SwitchOnRestoreMs);
        }
        r->pinging = true;
        m_links.tokens.setToken("MAIN_W_LOGGING_STATUS_ON_OFF", 1);
        const bool disk = consumeDiskSwitch(EDiskStep::LoggingOn);
        m_links.relays.fnRelayToPUSide(latin1(protocol::puPingSentence(true, r->name.str())));
        sendToCcu(protocol::pingLogSentence(addressOf(*r), line, disk), true);
        if (r->logging_only_mode)
            fnPassivemodeResp(key);
    }

    const QString page = pageFor(key);
    // The token is read only for the warning. The line timer restarts after either branch, so
    // logging off also restarts the line's time.
    const int seconds = m_links.tokens.getTokValueInt("MAIN_W_LINE_CNT_TIMEOUT");
    if (seconds <= 0)
        qWarning().noquote() << "onLog - Not able to read line cnt interval from HYXDB.";
    restartLineTimer(lineCountIntervalMs(nullptr));
    return page;
}

QString CSounderControl::toggleWcolLogging()
{
    tagSESounderStat *r = current();
    // An empty string means nothing was toggled: there is no current sounder, or it cannot log the
    // water column.
    if (!r || !isWaterColumnCapable(r->soundertype))
        return QString();
    alertIfInError(*r);
    r->wcol_logging = !r->wcol_logging;
    sendToCcu(protocol::sounderFlagSentence(60, addressOf(*r), r->wcol_logging), false);
    return pageFor(m_links.map.currentKey());
}

// Sent to the current sounder without the water-column check that toggleWcolLogging makes.
void CSounderControl::setSetting465(bool on)
{
    const tagSEchosounderId id = m_links.map.currentSounder();
    sendToCcu(protocol::sounderFlagSentence(61, {id.soundertype, id.serialnumber}, on), false);
}

void CSounderControl::setSetting466(bool on)
{
    const tagSEchosounderId id = m_links.map.currentSounder();
    sendToCcu(protocol::sounderFlagSentence(62, {id.soundertype, id.serialnumber}, on), false);
}

void CSounderControl::setStaveLogging(bool on)
{
    // Kept in m_staveLogging, while the resend after a start in onSounderStarted takes the
    // record's stave_logging instead.
    m_staveLogging = on;
    const tagSEchosounderId id = m_links.map.currentSounder();
    sendToCcu(protocol::sounderFlagSentence(762, {id.soundertype, id.serialnumber}, on), false);
}
