// Sounder control: construction, the timers and the helpers every operation
// shares. The operations live beside this file by concern.
#include "sounders/control/CSounderControl.h"

#include "db/CGetToken.h"
#include "platform/Clock.h"
#include "protocol/ControlSentences.h"
#include "sounders/control/CMainWindowPage.h"
#include "sounders/model/ModelTable.h"
#include "sounders/relays/CMainAppUpdate.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/status/CSounderStatusMap.h"
#include "sounders/status/StatusSentence.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// These names travel in both the queued command and the timer-expiry sentence.
constexpr char RestoreTimerName[] = "CMD_RESTORE_BUTTON_ACCESS_TIMER";
constexpr char LineTimerName[] = "CMD_INCR_LINE_CNT_TIMEOUT";
constexpr char RemainingTimerName[] = "CMD_GET_REMAIN_LINE_TIMEOUT";
// Where the model table does not know a type's depth, the deepest any sounds.
constexpr double UnknownModelDepth = 12000.0;

} // namespace

// A depth of 12000 m traces as 12000 / 0.26 × 2.5 / 1600 + 2 = 74.1, truncated to 74 s, plus 2000
// ms, giving 76000 ms.
int restoreButtonIntervalMs(double maxDepthMetres, bool switchOn)
{
    if (switchOn)
        return CSounderControl::SwitchOnRestoreMs;
    // The two-way travel of the deepest echo, with a margin, in whole seconds.
    const double seconds = std::trunc(maxDepthMetres / 0.26 * 2.5 / 1600.0 + 2.0);
    // The clamp keeps the value inside int before the cast: a depth of −1000 m gives −2000 ms,
    // clamped to 0, and a huge depth gives INT_MAX.
    const double ms = std::clamp(seconds * 1000.0 + 2000.0, 0.0, double(std::numeric_limits<int>::max()));
    return int(ms);
}

QString remainingLineText(qint64 timeLeftMs)
{
    // The division truncates before one is added: 59999 ms gives 1, 60000 ms gives 2, and 0 or
    // less gives 0.
    const qint64 minutes = timeLeftMs > 0 ? timeLeftMs / 60000 + 1 : 0;
    // Capped at the unsigned maximum before the cast, so a huge time cannot wrap.
    return QString::asprintf("%3u", unsigned(std::min<qint64>(minutes, std::numeric_limits<unsigned>::max())));
}

CSounderControl::CSounderControl(tagControlLinks links, tagControlHooks hooks, QObject *parent)
    : QObject(parent)
    , m_links(links)
    , m_hooks(std::move(hooks))
{
    // A token value below MinimumPingErrors is raised to it.
    m_maxPingErrors = std::max(MinimumPingErrors, m_links.tokens.getTokValueInt("NUMDISP_MAX_PING_ERRORS"));
    // Only a warning here; lineCountIntervalMs falls back to DefaultLineCountMs whenever the line
    // timer is armed.
    if (m_links.tokens.getTokValueInt("MAIN_W_LINE_CNT_TIMEOUT") <= 0)
        qWarning().noquote() << "HtmlInterfForParam constructor - WARNING: Not able to read line cnt interval from HYXDB.";

    // Restore and line timers fire once per start; the remaining-time timer repeats every 2500 ms
    // from construction on.
    m_restoreTimer.setSingleShot(true);
    m_lineTimer.setSingleShot(true);
    connect(&m_restoreTimer, &QTimer::timeout, this, &CSounderControl::onTimoutRestoreButtonAccess);
    connect(&m_lineTimer, &QTimer::timeout, this, &CSounderControl::onTimoutIncrLineCnt);
    connect(&m_remainingTimer, &QTimer::timeout, this, &CSounderControl::onTimoutGetRemaining);
    m_remainingTimer.start(RemainingTimeIntervalMs);
}

CSounderControl::~CSounderControl() = default;

// Null when the map has no record for its current key.
tagSESounderStat *CSounderControl::current()
{
    return m_links.map.record(m_links.map.currentKey());
}

QString CSounderControl::pageFor(int key)
{
    return m_links.page.buildMainWindowPage(key);
}

QString CSounderControl::sounderName() const
{
    // The operator GUI's record learns the current sounder only with its next
    // update; a sounder made current before that (by detection or a page's
    // sounder check) would have its line kept in the previous sounder's group,
    // or in a nameless one at the top of the settings file.
    if (const tagSESounderStat *r = m_links.map.record(m_links.map.currentKey()); r && !r->name.empty())
        return QString::fromLatin1(r->name.c_str());
    // Used when the current key has no record, or one without a name.
    return m_links.mainApp.config().currentSounderName;
}

// Latin-1 keeps each byte of the sentence as one character; the datagram goes to the host's CCU
// port.
void CSounderControl::sendToCcu(const std::string &sentence, bool logged)
{
    const QString text = QString::fromLatin1(sentence.data(), int(sentence.size()));
    m_links.relays.sendDatagramToHost(text, CcuPort);
    if (logged)
        qDebug().noquote() << "Datagram sent to CCU: " + text;
}

// buildStatusSentence gives an empty text when there is nothing to send, and then nothing goes
// out.
void CSounderControl::sendNotice(int kind, const tagSEchosounderId &id, const QString &s1, const QString &s2)
{
    const std::string text =
        buildStatusSentence(kind, id, tagNoticeTexts{s1.toStdString(), s2.toStdString()},
                            m_links.relays.vesselId().toStdString(), m_detectionGateOpen, m_links.map.records());
    if (!text.empty())
        m_links.relays.sendQaMainappRT(QString::fromLatin1(text.data(), int(text.size())));
}

// The token is 1 when any sounder in the map logs, not just the current one.
void CSounderControl::setLoggingStatusToken()
{
    const auto &records = m_links.map.records();
    const bool logging =
        std::any_of(records.begin(), records.end(), [](const auto &entry) { return entry.second->logging; });
    m_links.tokens.setToken("MAIN_W_LOGGING_STATUS_ON_OFF", logging ? 1 : 0);
}

void CSounderControl::sendMainWindowUpdate(const QString &page, bool withStatus)
{
    const tagSEchosounderId id = m_links.map.currentSounder();
    QString pageText = page;
    // Without withStatus the sounder list text is sent empty; the extra text always is.
    QString status = withStatus ? QString::fromStdString(m_links.map.buildSounderListText()) : QString();
    QString extra;
    m_links.mainApp.fnUpdateQaMainappRT(id.soundertype, id.serialnumber, pageText, status, extra);
}

void CSounderControl::raiseMessage(int number, const QStringList &arguments)
{
    // Without the hook the message number and its arguments, joined by spaces, are only logged at
    // info level.
    if (m_hooks.raiseMessage)
        m_hooks.raiseMessage(number, arguments);
    else
        qInfo().noquote() << "Message" << number << arguments.join(QLatin1Char(' '));
}

void CSounderControl::saveMap()
{
    m_links.map.saveESStausMap();
}

// ---- Timers

int CSounderControl::restoreIntervalMs(int soundertype, bool switchOn) const
{
    const tagSounderModel *model = findSounderModel(soundertype);
    // An unknown type is timed as 12000 m deep, the longest wait: 76000 ms for a switch-off.
    return restoreButtonIntervalMs(model ? model->maxDepth : UnknownModelDepth, switchOn);
}

void CSounderControl::startRestoreTimer(int key, int intervalMs)
{
    // Only one key is kept: a later start replaces it and restarts the timer, so an earlier
    // sounder's expiry never arrives.
    m_restoreKey = key;
    m_restoreTimer.start(intervalMs);
}

int CSounderControl::lineCountIntervalMs(const char *warning)
{
    const int seconds = m_links.tokens.getTokValueInt("MAIN_W_LINE_CNT_TIMEOUT");
    if (seconds <= 0) {
        if (warning)
            qWarning().noquote() << warning;
        return DefaultLineCountMs;
    }
    // Seconds become milliseconds, capped where the product would overflow: 1800 gives 1800000;
    // 2147484 or more gives INT_MAX.
    return seconds > std::numeric_limits<int>::max() / 1000 ? std::numeric_limits<int>::max() : seconds * 1000;
}

void CSounderControl::restartLineTimer(int intervalMs)
{
    m_lineTimer.stop();
    // The deadline is kept so the time left comes from the clock rather than from the timer.
    m_lineDeadlineMs = m_links.clock.nowMs() + intervalMs;
    m_lineTimer.start(intervalMs);
}

void CSounderControl::stopLineCounter()
{
    m_lineTimer.stop();
}

qint64 CSounderControl::lineTimeLeftMs() const
{
    // A stopped line timer reports 0 whatever the stored deadline says.
    if (!m_lineTimer.isActive())
        return 0;
    // Clamped to 0 when the clock has passed the deadline before the expiry was handled.
    return std::max<qint64>(0, m_lineDeadlineMs - m_links.clock.nowMs());
}

void CSounderControl::postTimerCommand(int code, const char *name, const std::string &value)
{
    // The command names the sounder current at expiry, not the one that armed the timer; it is
    // queued before the trigger is sent to the executive's own port.
    const tagSEchosounderId id = m_links.map.currentSounder();
    if (m_hooks.queueCommand)
        m_hooks.queueCommand(tagCmdSpec(id.soundertype, id.serialnumber, -1, std::string(), code, name, value));
    const std::string trigger = protocol::timerExpirySentence(name);
    m_links.relays.sendDatagramToHost(QString::fromLatin1(trigger.data(), int(trigger.size())), OwnInputPort);
}

void CSounderControl::onTimoutRestoreButtonAccess()
{
    // The key is read once, and the same value is used for the check and the posted command.
    const int key = m_restoreKey;
    const tagSESounderStat *record = m_links.map.record(key);
    // The executive follows what the unit last reported when it never
    // confirmed. The toggles act on the current sounder: a lock left from
    // another sounder is only released.
    if (record && record->started && record->error == 0 && key == m_links.map.currentKey()) {
        // The command repeats the reported state: a unit reported pinging is only switched on
        // (onOnly), a silent one only off (offOnly).
        if (record->pingStatus)
            onPing(true, false, true);
        else
            onPing(true, true, false);
    }
    // Posted on every expiry, even for a key no longer in the map, with the key as decimal text.
    postTimerCommand(cmdcode::RestoreButtonAccess, RestoreTimerName, std::to_string(key));
}

void CSounderControl::onTimoutIncrLineCnt()
{
    // "-1": the command carries no key.
    postTimerCommand(cmdcode::IncrLineCount, LineTimerName, "-1");
}

void CSounderControl::onTimoutGetRemaining()
{
    postTimerCommand(cmdcode::RemainingLineTime, RemainingTimerName, "-1");
}

void CSounderControl::timerhandling(int iIndex)
{
    // Only logs; no state changes.
    qDebug().noquote() << "Timeout handling has been triggered";
    qDebug().noquote() << QStringLiteral("Received integer value is: %1").arg(iIndex);
}

void CSounderControl::resetDisplayState()
{
    // Clears the remaining-time text and the remembered pinging state of the previous current
    // sounder.
    m_remainingText.clear();
    m_currentPinging = false;
}
