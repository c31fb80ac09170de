#include "sounders/relays/CEdgeRelay.h"

#include "platform/Clock.h"
#include "protocol/ByteReader.h"
#include "protocol/PuBinary.h"
#include "remote/CHYXProxy.h"
#include "remote/CSkyvaneConnector.h"
#include "remote/EdgeTypes.h"

#include <QDebug>

#include <string_view>

namespace {

constexpr std::size_t PingNumberOffset = 22;
constexpr std::size_t PartFlagOffset = 29;
constexpr int MaxBroadcastNames = 256;

// Texts the operator GUI traffic carries that the cloud must not see again:
// edge status echoes, page answers and the active-sounder notice.
bool isEdgeNoise(const QByteArray &data)
{
    return data.contains("$ORHYX,451,479") || data.contains("$ORHYX,401,") || data.contains("$ORHYX,1,")
           || data.contains("$ORHYX,450,493");
}

} // namespace

CEdgeRelay::CEdgeRelay(int remoteMode, CHYXProxy *proxy, const IClock &clock)
    : m_remoteMode(remoteMode)
    , m_proxy(proxy)
    , m_clock(clock)
{
}

void CEdgeRelay::setInterval(EInterval which, int ms)
{
    m_intervals[which] = ms < 0 ? 0 : ms;
    // Switched off, the aggregated types are never sent: nothing may wait for
    // a send that does not come, and what waits would be stale by the time
    // they are switched on again.
    if (which == General && m_intervals[General] == 0) {
        m_statusBuffer.data.clear();
        m_statusBuffer.waiting.clear();
        m_webBuffer.data.clear();
    }
}

void CEdgeRelay::collect(tagEdgeBuffer &buffer, const QByteArray &data, bool once)
{
    if (once && buffer.waiting.contains(data))
        return;
    if (qint64(buffer.data.size()) + data.size() + 1 > BufferLimitBytes) {
        ++buffer.dropped;
        ++buffer.droppedTotal;
        return;
    }
    buffer.data += data + '\t';
    if (once)
        buffer.waiting.insert(data);
}

void CEdgeRelay::flushWhenDue(tagEdgeBuffer &buffer, const QString &fileName, int slot)
{
    if (!passed(slot, m_intervals[General]))
        return;
    if (buffer.dropped > 0) {
        qWarning().noquote() << QStringLiteral("CHtmlInterfForParam::relayToEdge(): ") + QString::number(buffer.dropped)
                                    + QStringLiteral(" datagrams of edge type ") + QLatin1String(buffer.types)
                                    + QStringLiteral(" dropped over the buffer limit of ")
                                    + QString::number(BufferLimitBytes) + QStringLiteral(" bytes");
        buffer.dropped = 0;
    }
    if (buffer.data.isEmpty())
        return;
    sendData(fileName, buffer.data, slot);
    buffer.data.clear();
    buffer.waiting.clear();
}

bool CEdgeRelay::passed(int slot, qint64 intervalMs) const
{
    const auto last = m_lastSend.constFind(slot);
    return last == m_lastSend.constEnd() || m_clock.nowMs() - *last > intervalMs;
}

void CEdgeRelay::sendData(const QString &fileName, const QByteArray &data, int slot, bool periodic)
{
    if (const std::shared_ptr<CSkyvaneConnector> connector = m_proxy->getSkyvaneConnectorInstance())
        connector->sendData(fileName, m_vesselId, data, periodic ? remote::EdgeClass::Periodic : remote::EdgeClass::Event);
    if (slot >= 0)
        m_lastSend.insert(slot, m_clock.nowMs());
}

void CEdgeRelay::sendBroadcast(const QString &fileName, const QByteArray &data, int slot)
{
    const auto last = m_lastBroadcast.constFind(fileName);
    const bool changed = last == m_lastBroadcast.constEnd() || *last != data;
    // Names come from the peers: a flood of new ones must not grow the memory.
    if (m_lastBroadcast.size() >= MaxBroadcastNames && last == m_lastBroadcast.constEnd())
        m_lastBroadcast.clear();
    m_lastBroadcast.insert(fileName, data);
    sendData(fileName, data, slot, !changed);
}

void CEdgeRelay::relayToEdge(const QString &name, const QByteArray &data, int edgeType)
{
    if (m_remoteMode != 2)
        return;
    if (!m_proxy) {
        if (!m_toldNoConnector)
            qWarning().noquote() << "CHtmlInterfForParam::relayToEdge(): No instance for CHYXProxy";
        m_toldNoConnector = true;
        return;
    }
    if (!m_proxy->getSkyvaneConnectorInstance()) {
        // Remote operation is off for the life of the process (the facade
        // decides once and has said why): one line, not one per datagram.
        if (!m_toldNoConnector)
            qWarning().noquote() << "CHtmlInterfForParam::relayToEdge(): No connector instance";
        m_toldNoConnector = true;
        return;
    }
    const QString fileName = remote::fileNameFor(edgeType, name);
    if (fileName.isEmpty())
        return;

    const int general = m_intervals[General];
    switch (edgeType) {
    case 1:
    case 2:
        if (m_intervals[Types1And2] > 0 && passed(edgeType, m_intervals[Types1And2]))
            sendData(fileName, data, edgeType);
        return;
    case 3:
    case 6:
    case 12:
        // Off: nothing is collected for a send that never comes.
        if (general <= 0 || isEdgeNoise(data))
            return;
        collect(m_statusBuffer, data, true);
        flushWhenDue(m_statusBuffer, fileName, 3);
        return;
    case 4:
        if (general > 0 && passed(edgeType, general))
            sendData(fileName, data, edgeType);
        return;
    case 24:
        if (general > 0 && passed(edgeType, general))
            sendBroadcast(fileName, data, edgeType);
        return;
    case 27:
    case 28:
        sendData(fileName, data, edgeType, false); // reports of a unit, each its own
        return;
    case 5:  // the GUI configuration, told again at every round: the newest counts
    case 13:
        sendData(fileName, data, edgeType);
        return;
    case 7:
        if (m_intervals[Type7] > 0 && passed(7, m_intervals[Type7]))
            sendData(fileName, data, 7);
        return;
    case 8:
        if (general <= 0)
            return;
        collect(m_webBuffer, data, false);
        flushWhenDue(m_webBuffer, fileName, 8);
        return;
    case 9:
    case 10:
        return;
    case 11:
        relayPingDisplay(fileName, data);
        return;
    case 23:
        if (general > 0 && passed(23, static_cast<qint64>(general) * 4))
            sendBroadcast(fileName, data, 23);
        return;
    case 25:
    case 26:
        if (general > 0)
            sendData(fileName, data, edgeType, false); // a unit's descriptors
        return;
    default:
        qWarning().noquote() << "CHtmlInterfForParam::relayToEdge(): EdgeType not defined";
        return;
    }
}

void CEdgeRelay::relayPingDisplay(const QString &fileName, const QByteArray &data)
{
    const int interval = m_intervals[Type11];
    if (interval <= 0)
        return;
    const std::string_view bytes(data.constData(), static_cast<std::size_t>(data.size()));
    const std::optional<std::uint16_t> ping = protocol::readU16LE(bytes, PingNumberOffset);
    const std::optional<std::uint8_t> part = protocol::readU8(bytes, PartFlagOffset);
    if (protocol::puDatagramType(bytes) != protocol::PuDatagramType::Mpd || !ping || !part) {
        if (passed(11, interval))
            sendData(fileName, data, 11);
        return;
    }
    // A ping display comes in two parts; the second goes with the first that
    // was sent, never on its own.
    const bool firstPart = *part == 0 && passed(11, interval);
    const bool secondPart = *part == 1 && m_haveFirstPart && *ping == m_lastFirstPartPing;
    if (!firstPart && !secondPart)
        return;
    qDebug().noquote() << QStringLiteral("Snd %1/%2").arg(*ping).arg(*part);
    // The interval runs from the first part.
    sendData(fileName, data, firstPart ? 11 : -1);
    if (firstPart) {
        m_lastFirstPartPing = *ping;
        m_haveFirstPart = true;
    }
}
