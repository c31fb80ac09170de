/*
 * Dispatches operator alerts. Each alert becomes one sentence from buildAlertSentence, emitted
 * through sendAlert; its slot sends the sentence to the operator GUI and web server ports on the
 * local host and, when remote operation is on, to the edge connector. An alert can be raised in
 * process, relayed from a processing-unit sentence, or read from the database's arrived messages.
 * Alerts whose level awaits an answer stay in m_gate under their id until HandleAlertResponse
 * settles them: it moves them to m_answered, tells both peers and runs the callbacks kept in
 * m_callbacks. A sentence 32 starts a database check through a count shared under m_counterMutex,
 * so a burst of them becomes repeated passes of one check. The gate, the callbacks and the arrival
 * stamp are used without a lock, which is why postAlert queues to the dispatcher's thread.
 */
#include "messages/MessageSystem.h"

#include "messages/CMessages.h"
#include "messages/MessageText.h"
#include "messages/MessageUdpSender.h"

#include "db/CDBoperations.h"
#include "platform/DataFolders.h"
#include "platform/SettingsIniFormat.h"
#include "protocol/AlertSentences.h"
#include "protocol/Sentence.h"
#include "remote/CHYXProxy.h"
#include "remote/CSkyvaneConnector.h"
#include "remote/EdgeTypes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>
#include <QSettings>
#include <QThread>

#include <set>
#include <utility>

namespace {

constexpr const char *LocalHost = "127.0.0.1";
// The edge type passed to remote::fileNameFor to name the remote file that takes alerts.
constexpr int EdgeTypeAlerts = 3;
// Bytes of alert text stored in the database with a switched-off pop-up.
constexpr int DisabledTextMax = 300;

// Qt turns characters outside Latin-1 into '?', so the result has exactly one byte per character.
std::string latin1(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromLatin1(const std::string &bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
}

QString md5Of(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

struct tagDayStamp
{
    int date = 0;   // YYYYMMDD
    int timeMs = 0; // since midnight
};

// Splits an epoch time, in UTC, into the YYYYMMDD integer and the milliseconds since midnight that
// readNewArrivals takes; 90 061 000 ms is one day plus 3 661 000 ms, so timeMs is 3 661 000.
tagDayStamp dayStampOf(qint64 epochMs)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC);
    return {at.date().year() * 10000 + at.date().month() * 100 + at.date().day(), at.time().msecsSinceStartOfDay()};
}

// The INI file is opened anew on each call, so a value the operator GUI writes is seen by the next
// alert; an absent or empty key gives fallback.
QString guiSetting(const QString &iniPath, const QString &key, const QString &fallback)
{
    const QSettings settings(iniPath, platform::checkedIniFormat());
    const QString value = settings.value(key).toString();
    return value.isEmpty() ? fallback : value;
}

} // namespace

MessageSystem &MessageSystem::instance()
{
    // Built on the first call under the language's thread-safe static initialisation and never
    // deleted, so it outlives every caller; it takes the database from CMessages and proxy
    // instance 0.
    static MessageSystem *const system = [] {
        tagLinks links;
        links.db = CMessages::instance().database();
        links.proxy = CHYXProxy::instance(0);
        return new MessageSystem(links);
    }();
    return *system;
}

MessageSystem::MessageSystem(tagLinks links, QObject *parent)
    : QObject(parent)
    , m_links(std::move(links))
{
    // Every empty link gets the process default before anything below uses it; without the clock,
    // nowMs() would call an empty function.
    if (!m_links.sender) {
        m_ownSender = std::make_unique<CMessageUdpSender>();
        m_links.sender = m_ownSender.get();
    }
    if (!m_links.wallClock)
        m_links.wallClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (m_links.guiIniPath.isEmpty())
        m_links.guiIniPath = platform::suiteDataFolder() + QStringLiteral("gui.ini");
    if (!m_links.remoteEnabled)
        m_links.remoteEnabled = [] { return CHYXProxy::isEnabled(); };

    // Switching a pop-up off lasts until the next start.
    if (m_links.db && m_links.db->clearDisabledPopups(PopupUser) != 0)
        qWarning().noquote() << "MessageSystem: the disabled pop-ups of the last run could not be cleared";
    // Arrivals stamped before construction are never read: the first window starts 1 ms after this
    // stamp.
    m_lastCheckMs = nowMs();

    // These are auto connections to its own slots: an emit from this object's thread runs the slot
    // at once, and an emit from any other thread is queued to this object's thread.
    connect(this, &MessageSystem::socketMessage, this, &MessageSystem::SocketReceive);
    connect(this, &MessageSystem::sendAlert, this, &MessageSystem::SocketSendAlert);
    connect(this, &MessageSystem::alertRespons, this, &MessageSystem::HandleAlertResponse);
    connect(this, &MessageSystem::ORHYX32checkDB, this, &MessageSystem::onORHYX32CheckDatabase);
}

MessageSystem::~MessageSystem() = default;

void MessageSystem::setSender(IDatagramSender *sender)
{
    // A null sender restores the dispatcher's own socket, creating it first if the constructor was
    // handed a sender from outside.
    if (!sender) {
        if (!m_ownSender)
            m_ownSender = std::make_unique<CMessageUdpSender>();
        sender = m_ownSender.get();
    }
    m_links.sender = sender;
}

qint64 MessageSystem::nowMs() const
{
    return m_links.wallClock();
}

QString MessageSystem::raiseAlert(int level, const QString &title, const QString &text, const AlertCallback &callback,
                                  const QString &id)
{
    // The same text without an id gives the same digest, so repeated raises share one gate entry,
    // and all their callbacks run on the single answer.
    const QString alertId = id.isEmpty() ? md5Of(text) : id;
    if (callback)
        m_callbacks[alertId].push_back(callback);
    emit sendAlert(buildAlertSentence(level, title, text, 0, alertId));
    return alertId;
}

void MessageSystem::postAlert(int level, const QString &title, const QString &text, const QString &id)
{
    // On the dispatcher's thread the alert is raised at once; from any other thread the lambda,
    // holding copies of the texts, runs later through the dispatcher's event loop.
    if (QThread::currentThread() == thread()) {
        raiseAlert(level, title, text, {}, id);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, level, title, text, id] { raiseAlert(level, title, text, {}, id); }, Qt::QueuedConnection);
}

QString MessageSystem::buildAlertSentence(int level, const QString &title, const QString &text, qint64 timeMs,
                                          const QString &id)
{
    QString shown = text;
    // The cut counts characters before the Latin-1 conversion, which gives one byte per character,
    // so the text part of the sentence is at most 2000 bytes.
    if (shown.size() > AlertTextMax) {
        qDebug().noquote() << QStringLiteral("MessageSystem: alert text of %1 characters cut to %2")
                                  .arg(QString::number(shown.size()), QString::number(AlertTextMax));
        shown.truncate(AlertTextMax);
    }
    const QString sentence = fromLatin1(protocol::buildAlertSentence(
        level, latin1(title), latin1(shown), timeMs == 0 ? nowMs() : timeMs, latin1(id)));
    // Inserting under an id that is already waiting replaces the stored sentence.
    if (protocol::alertAwaitsAnswer(level))
        m_gate.insert(id, sentence);
    return sentence;
}

void MessageSystem::SocketReceive(const QByteArray &datagram)
{
    const std::string_view bytes(datagram.constData(), static_cast<std::size_t>(datagram.size()));
    // Datagrams without the sentence prefix are dropped without a log.
    if (bytes.substr(0, protocol::kSentencePrefix.size()) != protocol::kSentencePrefix)
        return;
    const int id = protocol::sentenceId(bytes);
    if (id == 32) {
        bool start = false;
        {
            QMutexLocker lock(&m_counterMutex);
            // Only the increment from 0 starts a check; a sentence 32 arriving while one runs only
            // raises the count, which the check reads after its pass.
            start = m_counter++ == 0;
        }
        // Otherwise the running check sees the count change and reads again.
        if (start)
            emit ORHYX32checkDB();
        return;
    }
    if (id != protocol::kPuAlertSentenceId)
        return;

    std::string why;
    const std::optional<protocol::tagPuAlert> alert = protocol::decodePuAlert(bytes, &why);
    if (!alert) {
        qDebug().noquote() << "PU Message format not correct. Msg is:"
                           << fromLatin1(std::string(protocol::trimBlanks(bytes))) << "(" + QString::fromStdString(why) + ")";
        return;
    }
    const QString text = fromLatin1(alert->text);
    // A PU alert without an id gets the MD5 digest of its text, as raiseAlert would give it.
    const QString alertId = alert->id.empty() ? md5Of(text) : fromLatin1(alert->id);
    emit sendAlert(buildAlertSentence(alert->level, fromLatin1(alert->title), text, alert->timeMs, alertId));
}

QString MessageSystem::buildAnsweredSentence(const QString &id, int answer)
{
    // The three-argument arg fills %1 to %3 in one pass, so an id that contains "%1" is not
    // expanded again.
    return QStringLiteral("$ORHYX,%1,%2,%3\n\r")
        .arg(QString::number(protocol::kAlertAnswerCommand), id, QString::number(answer));
}

void MessageSystem::SocketSendAlert(const QString &sentence)
{
    const QByteArray bytes = sentence.toLatin1();
    sendToAlertPeers(bytes);
    sendToEdge(bytes);
}

void MessageSystem::sendToAlertPeers(const QByteArray &sentence)
{
    const std::string_view view(sentence.constData(), static_cast<std::size_t>(sentence.size()));
    m_links.sender->sendDatagram(view, LocalHost, OperatorGuiPort);
    m_links.sender->sendDatagram(view, LocalHost, WebServerPort);
}

void MessageSystem::sendToEdge(const QByteArray &sentence)
{
    if (!m_links.proxy) {
        qWarning().noquote() << "MessageSystem::SocketSendAlert(): No instance for CHYXProxy";
        return;
    }
    // The proxy is checked before remoteEnabled, so a missing proxy is warned about even while
    // remote operation is off.
    if (!m_links.remoteEnabled())
        return;
    const QString sounder = guiSetting(m_links.guiIniPath, QStringLiteral("RUNTIME/ActiveSounder"),
                                       QStringLiteral("UNKNOWN"));
    const QString fileName = remote::fileNameFor(EdgeTypeAlerts, sounder);
    // An empty file name for the active sounder means its alerts are not sent remotely.
    if (fileName.isEmpty())
        return;
    const std::shared_ptr<CSkyvaneConnector> connector = m_links.proxy->getSkyvaneConnectorInstance();
    if (!connector) {
        qWarning().noquote() << "MessageSystem::SocketSendAlert(): No connector instance";
        return;
    }
    connector->sendData(fileName,
                        guiSetting(m_links.guiIniPath, QStringLiteral("REMOTESETTINGS/Vessel_ID"),
                                   QStringLiteral("default")),
                        sentence);
}

void MessageSystem::HandleAlertResponse(const QStringList &fields)
{
    std::vector<std::string> parts;
    for (const QString &field : fields)
        parts.push_back(latin1(field));
    const protocol::tagAlertResponse response = protocol::decodeAlertResponse(parts);
    const QString id = fromLatin1(response.id);

    const auto stored = m_gate.constFind(id);
    // An answer for an id that is not waiting, whether unknown or already answered, is reported by
    // a new level-2 alert and changes nothing else.
    if (stored == m_gate.constEnd()) {
        static const QString text = QStringLiteral("Message does not exist inn gate hash. Callback not registered.");
        qDebug().noquote() << "MessageSystem::HandleAlertResponse(): Warning: " + text;
        raiseAlert(2, QStringLiteral("Corvane"), text);
        return;
    }
    const QString sentence = stored.value();

    if (response.disable == 1) {
        const std::optional<protocol::tagAlertFields> alert = protocol::alertFieldsOf(latin1(sentence));
        // Level and text come from the stored sentence; if it does not parse, level 0 and an empty
        // text are stored. id.toInt() is the catalogue number for alerts from checkPass, whose id
        // is that number, and 0 for an id that is not a number.
        const int level = alert ? alert->level : 0;
        const std::string text = alert ? alert->text.substr(0, DisabledTextMax) : std::string();
        if (!m_links.db || m_links.db->disablePopup(PopupUser, level, id.toInt(), text) != 0)
            qWarning().noquote() << QStringLiteral("MessageSystem: pop-up %1 could not be switched off").arg(id);
    }

    // The alert is settled before its callbacks run: one that raises the same
    // alert again opens it anew, in the gate and on every screen, after the
    // notice that closed the old one.
    m_answered.insert(id, sentence);
    m_gate.remove(id);
    sendToAlertPeers(buildAnsweredSentence(id, response.answer).toLatin1());

    // take removes the list before the loop, so a callback that registers another for the same id
    // leaves it for the next answer instead of running it now.
    const std::vector<AlertCallback> callbacks = m_callbacks.take(id);
    for (const AlertCallback &callback : callbacks)
        callback(response.answer);
}

void MessageSystem::onORHYX32CheckDatabase()
{
    // Each pass first reads the count; if the count is unchanged after the pass, it resets to 0
    // and the check ends, otherwise another pass runs with a fresh time. For example, two
    // sentences 32 during the first pass raise the count from 1 to 3, so a second pass runs; if
    // none arrives during it, the count returns to 0.
    ++m_checks;
    qint64 now = nowMs();
    for (;;) {
        int seen = 0;
        {
            QMutexLocker lock(&m_counterMutex);
            seen = m_counter;
        }
        ++m_passes;
        checkPass(now);
        {
            QMutexLocker lock(&m_counterMutex);
            if (m_counter == seen) {
                m_counter = 0;
                return;
            }
        }
        now = nowMs();
    }
}

void MessageSystem::checkPass(qint64 now)
{
    if (!m_links.db)
        return;
    // The window starts 1 ms after the last stamp, so a row at exactly the stamp is not read
    // twice.
    const qint64 startMs = m_lastCheckMs + 1;
    const tagDayStamp from = dayStampOf(startMs);
    const tagDayStamp to = dayStampOf(now);
    std::vector<tagArrivedMessage> rows;
    // 3 goes in and may be overwritten by readNewArrivals; shownText decodes the texts by the
    // value that comes back.
    int language = 3;
    if (m_links.db->readNewArrivals(from.date, from.timeMs, to.date, to.timeMs, rows, &language) != 0) {
        // The stamp stays, so the next check reads these arrivals again.
        qWarning().noquote() << "MessageSystem: the arrived messages could not be read; the next check reads them";
        return;
    }

    std::vector<tagDisabledPopup> disabled;
    // Switched-off pop-ups are read only when there are arrivals to filter.
    if (!rows.empty() && m_links.db->readDisabledPopups(PopupUser, disabled) != 0)
        qWarning().noquote() << "MessageSystem: the disabled pop-ups could not be read; every arrival is shown";
    std::set<std::pair<int, int>> off;
    for (const tagDisabledPopup &popup : disabled)
        off.emplace(popup.type, popup.number);

    std::vector<tagArrivedMessage> shown;
    for (tagArrivedMessage &row : rows)
        if (!off.count({row.type, row.number}))
            shown.push_back(std::move(row));
    // With a last stamp of 1000 and now 5000, the window is 1001 to 5000. If any arrival is shown,
    // the stamp becomes 5000; if none is, it becomes 1001, so the next window starts at 1002 and
    // covers these rows again.
    m_lastCheckMs = shown.empty() ? startMs : now;

    for (const tagArrivedMessage &row : shown) {
        const QString text = messages::numberedText(messages::shownText(row.text, language), row.number);
        // The title is empty and the id is the catalogue number, so the same number still waiting
        // for an answer has its gate sentence replaced.
        emit sendAlert(buildAlertSentence(row.type, QString(), text, 0, QString::number(row.number)));
    }
}
