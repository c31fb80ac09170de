/*
 * Keeps the numbered operator messages. Raising a number looks up its type (first the cache, then
 * the database), stamps the time from the wall clock less the offset, and inserts the arrival and
 * its formatted text into the database. It then announces the arrival with sentence 32 over UDP.
 * With no database, or a refused insert, the arrival goes to the unstored handler instead.
 * Catalogue texts and types are cached per number in m_formats and m_types, which every call
 * shares.
 */
#include "messages/CMessages.h"

#include "messages/MessageSystem.h"
#include "messages/MessageText.h"
#include "messages/MessageUdpSender.h"

#include "db/CDBconnection.h"
#include "db/CDBoperations.h"
#include "db/CDBtemplateConnection.h"
#include "db/CTranslateChar.h"

#include <QDateTime>
#include <QDebug>

namespace {

// The language whose stored texts go through the database translator's escape handling instead of
// CTranslateChar's conversion to UTF-8.
constexpr int LanguageWithEscapes = 3;
constexpr const char *DefaultDataSource = "OHYXDB";
// Text stored for a message raised without a formatted text.
constexpr const char *NoText = " ";

// Surrounding whitespace is trimmed; text that is not a number gives 0, which the callers turn
// into 1.
int toInt(const std::string &text)
{
    return QString::fromStdString(text).trimmed().toInt();
}

} // namespace

CMessages &CMessages::instance()
{
    static CMessages messages;
    return messages;
}

CMessages::CMessages()
    : m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_unstored([](int type, int number, const QString &text) {
        // The default handler looks up MessageSystem::instance() on each arrival, not at
        // construction.
        showThrough(MessageSystem::instance())(type, number, text);
    })
{
}

CMessages::~CMessages() = default;

CMessages::UnstoredArrival CMessages::showThrough(MessageSystem &system)
{
    MessageSystem *const alerts = &system;
    // Only a pointer is captured, so the system must outlive the returned handler.
    return [alerts](int type, int number, const QString &text) {
        alerts->postAlert(type, QString(), messages::numberedText(text, number), QString::number(number));
    };
}

void CMessages::setNotifyAddress(const QString &address)
{
    m_notifyAddress = address;
    m_sender = nullptr;
}

void CMessages::loadMessageTypes()
{
    m_language = LanguageWithEscapes;
    // Falls back to the default data source when there is no query object or connection, or when
    // its data source is empty.
    const std::string dataSource =
        m_db && m_db->connection() && !m_db->connection()->dataSource().empty() ? m_db->connection()->dataSource()
                                                                                 : DefaultDataSource;
    CDBtemplateConnection connection;
    std::vector<std::vector<std::string>> rows;
    // On failure, the four error fields are logged and m_types is left as it was, because it is
    // cleared only after a successful query.
    if (connection.open(dataSource) != 0
        || connection.query("select number, type, typeLogging from messages where lang=1", rows) != 0) {
        const tagDbError &error = connection.error();
        for (const std::string &line : {error.message, error.statement, error.sqlState, error.varInfo})
            qWarning().noquote() << QString::fromStdString(line);
        return;
    }
    m_types.clear();
    for (const auto &row : rows) {
        if (row.size() < 3)
            continue;
        tagTypes types;
        // A type of 0, or one that is not a number, becomes 1. When numbers repeat, the later row
        // wins.
        types.type = toInt(row[1]) == 0 ? 1 : toInt(row[1]);
        types.typeLogging = toInt(row[2]) == 0 ? 1 : toInt(row[2]);
        m_types[toInt(row[0])] = types;
    }
}

int CMessages::getMessageType(int number)
{
    auto known = m_types.find(number);
    if (known == m_types.end()) {
        int type = 1;
        int typeLogging = 1;
        // A database miss returns 1 without caching, so the next call asks the database again.
        if (!m_db || m_db->getMessageTypes(number, type, typeLogging) != 0)
            return 1;
        known = m_types.emplace(number, tagTypes{type == 0 ? 1 : type, typeLogging == 0 ? 1 : typeLogging}).first;
    }
    // The logging token is read on every call, so a change in logging status switches the type
    // without reloading the cache.
    const int logging = m_db ? m_db->messageToken("MAIN_W_LOGGING_STATUS_ON_OFF").value_or(0) : 0;
    return logging > 0 ? known->second.typeLogging : known->second.type;
}

CMessages::tagStamp CMessages::now() const
{
    // The offset is taken in seconds, so an offset of 3600 takes 3600000 ms off the clock. A time
    // of 13:05:09.250 gives hhmmss 130509 and ms 250.
    const QDateTime at =
        QDateTime::fromMSecsSinceEpoch(m_clock() - qint64(m_clockOffsetS) * 1000, Qt::UTC);
    const QTime time = at.time();
    tagStamp stamp;
    stamp.date = at.date().year() * 10000 + at.date().month() * 100 + at.date().day();
    stamp.hhmmss = time.hour() * 10000 + time.minute() * 100 + time.second();
    stamp.ms = time.msec();
    return stamp;
}

std::string CMessages::translated(const std::string &stored, int language)
{
    if (language != LanguageWithEscapes)
        return CTranslateChar::toUtf8(stored);
    return m_db ? m_db->translator().translateEscapes(stored) : stored;
}

void CMessages::record(int number, const std::string *formatted)
{
    // The type is looked up before the database check because the unstored path needs it too.
    const int type = getMessageType(number);
    if (!m_db) {
        qWarning().noquote() << QStringLiteral("Message %1 raised before the database is known").arg(number);
        m_unstored(type, number, formatted ? messages::shownText(translated(*formatted, m_language), m_language)
                                           : QString());
        return;
    }
    const tagStamp stamp = now();
    bool inserted = false;
    const int time = m_db->insertArrivedMessage(stamp.date, stamp.hhmmss, stamp.ms, number,
                                                formatted ? *formatted : std::string(NoText), !formatted, &inserted);
    // An insert that returns time 0 is neither announced nor shown.
    if (time == 0)
        return; // a repetition
    // Text is stored only for new arrivals that have one. If storing it fails, only a warning is
    // logged and the arrival is still announced.
    if (inserted && formatted
        && m_db->insertArrivedMessageString(stamp.date, time, m_language, *formatted) != 0)
        qWarning().noquote() << QStringLiteral("Message %1: its text could not be stored; the catalogue text is shown")
                                    .arg(number);
    if (!inserted) {
        // The alert system would never read it: the operator sees it now.
        qWarning().noquote() << QStringLiteral("Message %1 could not be stored in the database; shown directly")
                                    .arg(number);
        // Without a formatted text, formatMessageText supplies the catalogue text with no
        // arguments.
        m_unstored(type, number,
                   formatted ? messages::shownText(translated(*formatted, m_language), m_language)
                             : formatMessageText(number));
        return;
    }
    notifyArrived();
}

void CMessages::raiseMessage(int number)
{
    record(number, nullptr);
}

void CMessages::raiseMessageFormatted(int number, const QStringList &arguments)
{
    auto format = m_formats.find(number);
    // A text is cached only after a successful lookup. A missing one is looked up again on each
    // raise and formatted from an empty string meanwhile.
    if (format == m_formats.end()) {
        std::string stored;
        if (m_db && m_db->getStoredMessageText(number, m_language, stored) == 0)
            format = m_formats.emplace(number, stored).first;
    }
    const std::string formatted = messages::formatCatalogueText(
        format != m_formats.end() ? format->second : std::string(), messages::storedArguments(arguments, m_language));
    record(number, &formatted);
}

QString CMessages::formatMessageText(int number, const QStringList &arguments)
{
    // With no database the language is 0, so the lookup that follows is skipped and m_db is never
    // dereferenced.
    const int language = m_db ? m_db->messageToken("pelmar_lang").value_or(0) : 0;
    std::string stored;
    if (language != 0 && m_db->getStoredMessageText(number, language, stored) != 0)
        stored.clear();
    const std::string formatted =
        messages::formatCatalogueText(stored, messages::storedArguments(arguments, language));
    return messages::shownText(translated(formatted, language), language);
}

QString CMessages::formatMessage(int number, const QStringList &arguments)
{
    return messages::numberedText(formatMessageText(number, arguments), number);
}

void CMessages::notifyArrived()
{
    static const std::string sentence = "$ORHYX,32\n\r";
    const int colon = m_notifyAddress.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    // The address is split at its last colon, and that colon must not come first: "localhost:4000"
    // gives host "localhost" and port 4000.
    const uint port = colon > 0 ? m_notifyAddress.mid(colon + 1).toUInt(&portOk) : 0;
    if (!portOk || port == 0 || port > 65535) {
        qWarning().noquote() << "Message arrival not announced: no notification address";
        return;
    }
    const std::string host = m_notifyAddress.left(colon).toStdString();
    // An injected sender is used when there is one; otherwise an own UDP sender is created on
    // first use and reused.
    IDatagramSender *sender = m_sender;
    if (!sender) {
        if (!m_ownSender)
            m_ownSender = std::make_unique<CMessageUdpSender>();
        sender = m_ownSender.get();
    }
    sender->sendDatagram(sentence, host, static_cast<std::uint16_t>(port));
}
