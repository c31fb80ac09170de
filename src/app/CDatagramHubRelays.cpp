// The hub's paths that keep state or touch storage: distribution requests
// (471), the edge relays (812 to 818) and the decimation settings (816).
#include "app/CDatagramHub.h"

#include "app/HubText.h"

#include "app/IDatagramDistStore.h"
#include "platform/SettingsIniFormat.h"
#include "platform/Clock.h"
#include "protocol/HubSentences.h"
#include "protocol/Sentence.h"
#include "remote/CHYXProxy.h"
#include "remote/CSkyvaneConnector.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Every distribution answer goes to this port on the requester's host, whatever port the request
// came from.
constexpr std::uint16_t DistributionAnswerPort = 35050;
// This is the edge type given to relayToEdge for every distribution answer.
constexpr int DistributionEdgeType = 6;

// Parses the trimmed text as an int. Empty or non-numeric text gives nothing, so a caller can tell
// "0" from text that is not a number.
std::optional<int> toInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Parses the trimmed text as unsigned. Text that does not parse gives nothing rather than 0.
std::optional<std::uint32_t> toUnsigned(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    return ok ? std::optional<std::uint32_t>(value) : std::nullopt;
}

// A sounder type or serial number: never negative, and it must fit the int the
// store takes and the unsigned field the rows keep alike, or the rows deleted
// and the rows inserted would belong to different sounders.
std::optional<int> toSounderNumber(const QString &text)
{
    const std::optional<std::uint32_t> value = toUnsigned(text);
    if (!value || *value > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(*value);
}

// Decimations are seconds that the edge rate limits keep as int milliseconds.
constexpr std::uint32_t MaxDecimationSeconds = std::numeric_limits<int>::max() / 1000;

// One row of a distribution answer or update: conf id;datagram;mode;param;ip:port.
// Joined piece by piece: chained arg() would also fill a "%3" that a stored
// datagram name or address happens to contain.
QString distributionRowText(const tagDatagramDistEntry &row)
{
    return QString::number(row.conf_id) + QLatin1Char(';') + row.datagram + QLatin1Char(';')
        + QString::number(row.distr_mode) + QLatin1Char(';') + QString::number(row.distr_param)
        + QLatin1Char(';') + row.ip + QLatin1Char(':') + QString::number(row.port) + QLatin1Char(',');
}

// A row of an update, or nothing when it does not split into its six parts or
// a number is not a number: such a row is skipped.
std::optional<tagDatagramDistEntry> parseDistributionRow(const QString &text)
{
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[;:]")));
    if (parts.size() != 6)
        return std::nullopt;
    const auto confId = toUnsigned(parts[0]);
    const auto mode = toInt(parts[2]);
    const auto param = toInt(parts[3]);
    const auto port = toUnsigned(parts[5]);
    if (!confId || !mode || !param || !port)
        return std::nullopt;
    // soundertype, serialnumber, udp_tcp and intern are left for the caller to fill.
    tagDatagramDistEntry row;
    row.conf_id = *confId;
    row.datagram = parts[1];
    row.distr_mode = *mode;
    row.distr_param = *param;
    row.ip = parts[4];
    row.port = *port;
    return row;
}

} // namespace

void CDatagramHub::answerDistribution(const QByteArray &answer, const QHostAddress &sender)
{
    // A dual-stack socket reports IPv4 peers in their mapped form; the answer
    // goes to the plain address.
    bool isV4 = false;
    // toIPv4Address also succeeds for an IPv4-mapped IPv6 address and gives its four bytes.
    const quint32 v4 = sender.toIPv4Address(&isV4);
    // A null sender, which has no address at all, is answered on the local host.
    const QString host = isV4 ? QHostAddress(v4).toString()
                              : (sender.isNull() ? QStringLiteral("127.0.0.1") : sender.toString());
    send(answer, host, DistributionAnswerPort);
    // Every answer is also copied to the edge under the current sounder's name, whichever sounder
    // it concerns.
    m_page.relayToEdge(m_page.currentSounderName(), answer, DistributionEdgeType);
}

void CDatagramHub::onDistributionRequest(const QByteArray &datagram, const QHostAddress &sender)
{
    const std::vector<std::string> fields = protocol::splitFields(bytesOf(datagram));
    // Field 2 picks the action. When it is missing or not a number, the datagram is logged and
    // dropped.
    const std::optional<int> subCommand = toInt(fieldText(fields, 2));
    if (!subCommand) {
        qWarning().noquote() << "Distribution request without a sub-command: " + QString::fromLatin1(datagram);
        return;
    }

    switch (*subCommand) {
    case 1: {
        // Only the second comma-separated element of the sounder list goes into the answer:
        // "a,b,c" gives "b", and a list without a comma gives an empty name.
        const QStringList status = m_page.buildSounderListText().split(QLatin1Char(','));
        const QString names = status.size() > 1 ? status[1] : QString();
        answerDistribution(("$ORHYX,472,1," + names + ",\n\r").toLatin1(), sender);
        return;
    }
    case 2: {
        const std::optional<tagSEchosounderId> id = m_page.findSounderIdByName(fieldText(fields, 3));
        // An unknown sounder name, a missing store or a non-zero store result all mean that no
        // answer is sent.
        if (!id || !m_distStore)
            return;
        std::vector<tagDatagramDistEntry> rows;
        if (m_distStore->readDatagramDist(id->soundertype, id->serialnumber, rows) != 0)
            return;
        // The header carries the type, the serial and the row count, and each row then follows
        // with its own trailing comma. Chained arg() is used here only for numbers.
        QString answer = QStringLiteral("$ORHYX,472,3,%1,%2,%3,")
                             .arg(id->soundertype)
                             .arg(id->serialnumber)
                             .arg(rows.size());
        for (const tagDatagramDistEntry &row : rows)
            answer += distributionRowText(row);
        answerDistribution((answer + "\n\r").toLatin1(), sender);
        return;
    }
    case 3: {
        // Both numbers are checked before the store is touched, so a bad update leaves the stored
        // rows as they were.
        const std::optional<int> type = toSounderNumber(fieldText(fields, 3));
        const std::optional<int> serial = toSounderNumber(fieldText(fields, 4));
        if (!type || !serial) {
            qWarning().noquote() << "Distribution update with a type or serial number that is not a number: "
                                        + QString::fromLatin1(datagram);
            return;
        }
        // The sounder's rows are deleted first and the update's rows inserted after. A failed
        // delete stops here, with nothing inserted and nothing relayed.
        if (!m_distStore || m_distStore->deleteDatagramDist(*type, *serial) != 0)
            return;
        bool allInserted = true;
        // Rows start at field 6, and field 5 is not read. A row that fails to parse is skipped and
        // does not count against allInserted.
        for (std::size_t i = 6; i < fields.size(); ++i) {
            std::optional<tagDatagramDistEntry> row = parseDistributionRow(fieldText(fields, i));
            if (!row)
                continue;
            row->soundertype = static_cast<std::uint32_t>(*type);
            row->serialnumber = static_cast<std::uint32_t>(*serial);
            // Every inserted row gets udp_tcp and intern set to 0.
            row->udp_tcp = 0;
            row->intern = 0;
            if (m_distStore->insertDatagramDist(*row) != 0)
                allInserted = false;
        }
        // The request goes on to the CCU only when every parsed row was stored.
        if (allInserted)
            relayToCcu(datagram);
        return;
    }
    default:
        return;
    }
}

void CDatagramHub::onEdgeRelay(int id, const QByteArray &datagram)
{
    const std::optional<protocol::tagEdgeRelayParts> parts = protocol::edgeRelayParts(bytesOf(datagram));
    // A datagram that edgeRelayParts cannot split into a name and a payload is dropped.
    if (!parts)
        return;
    const QString name = QString::fromLatin1(parts->name.c_str());
    const QByteArray payload = QByteArray::fromStdString(parts->payload);

    switch (id) {
    // These four ids are relayed at once, each with its own edge type, without the repeat check
    // below.
    case 814: m_page.relayToEdge(name, payload, 25); return;
    case 815: m_page.relayToEdge(name, payload, 26); return;
    case 817: m_page.relayToEdge(name, payload, 27); return;
    case 818: m_page.relayToEdge(name, payload, 28); return;
    default: break;
    }

    // 812 and 813: a payload that repeats the last one for its name is relayed
    // only once the general interval has passed, so a steady status does not
    // flood the edge connection.
    QHash<QString, QByteArray> &memory = id == 812 ? m_edgeMemory812 : m_edgeMemory813;
    const auto last = memory.constFind(name);
    if (last != memory.constEnd() && *last == payload) {
        // One stopwatch serves both ids and every name, and any relay restarts it. With a 1000 ms
        // interval, a repeat 800 ms after the last relay is dropped, while one 1200 ms after it
        // goes through.
        const qint64 elapsed = m_clock.nowMs() - m_edgeStopwatchStart;
        if (elapsed <= m_page.edgeInterval(EEdgeInterval::General))
            return;
    }
    // Every id that reaches here other than 812 uses edge type 24 and the 813 memory.
    m_page.relayToEdge(name, payload, id == 812 ? 23 : 24);
    // The memory changes only when something is relayed, so a dropped repeat keeps being compared
    // with the same payload.
    memory.insert(name, payload);
    m_edgeStopwatchStart = m_clock.nowMs();
}

void CDatagramHub::writeDecimation(const QString &key, int value)
{
    // Without a GUI ini path the setting is not stored, although callers still apply it live.
    if (m_guiIniPath.isEmpty())
        return;
    QSettings settings(m_guiIniPath, platform::checkedIniFormat());
    settings.beginGroup(QStringLiteral("DECIMATIONS"));
    settings.setValue(key, value);
    settings.endGroup();
    // sync() writes at once, so status() reports the outcome of this write. A failure is only
    // logged.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning().noquote() << "Could not write decimation setting " + key + " to " + m_guiIniPath;
}

void CDatagramHub::onDecimation(const QByteArray &datagram)
{
    // Without a proxy no decimation is handled, not even those that only write the ini.
    if (!m_proxy) {
        qWarning().noquote() << "CCorvane::updateDecimationSettings(): No instance for CHYXProxy";
        return;
    }
    const std::vector<std::string> fields = protocol::splitFields(bytesOf(datagram));
    const std::optional<int> kind = toInt(fieldText(fields, 2));
    const QString name = fieldText(fields, 3);
    const std::optional<std::uint32_t> value = toUnsigned(fieldText(fields, 4));
    // Decimations for any sounder other than the current one are ignored without a warning.
    if (!kind || name != m_page.currentSounderName())
        return;
    // Kind 15 needs no value, while every other kind is refused when field 4 is not a number.
    if (!value && *kind != 15) {
        qWarning().noquote() << "Decimation value is not a number: " + QString::fromLatin1(datagram);
        return;
    }
    if (value && *value > MaxDecimationSeconds && *kind != 15) {
        qWarning().noquote() << "Decimation value out of range: " + QString::fromLatin1(datagram);
        return;
    }
    // Only kind 15 arrives here without a value, and seconds is then 0.
    const int seconds = value ? static_cast<int>(*value) : 0;

    switch (*kind) {
    case 3:
        // Without a connector the terrain interval is still written to the ini.
        if (const std::shared_ptr<CSkyvaneConnector> collector = m_proxy->getSkyvaneConnectorInstance())
            collector->setTerrainInterval(seconds);
        writeDecimation(QStringLiteral("TERRAIN_INTERVAL"), seconds);
        return;
    case 7:
        // Edge intervals are kept in milliseconds, so 5 seconds becomes 5000.
        m_page.setEdgeInterval(EEdgeInterval::Type11, seconds * 1000);
        writeDecimation(QStringLiteral("PINGDISP_DATA"), seconds);
        return;
    case 8:
        m_page.setEdgeInterval(EEdgeInterval::Types1And2, seconds * 1000);
        writeDecimation(QStringLiteral("NUMDISP_DATA"), seconds);
        return;
    case 11: writeDecimation(QStringLiteral("DEPTHTAIL_ACROSS"), seconds); return;
    case 12: writeDecimation(QStringLiteral("DEPTHTAIL_NUMBEAMS"), seconds); return;
    case 13: writeDecimation(QStringLiteral("DEPTHTAIL_ALONG"), seconds); return;
    case 14:
        m_page.setEdgeInterval(EEdgeInterval::Type7, seconds * 1000);
        writeDecimation(QStringLiteral("POS"), seconds);
        return;
    // The kill switch always writes 0, whatever value came with it.
    case 15: writeDecimation(QStringLiteral("KILL_SWITCH"), 0); return;
    default: return;
    }
}
