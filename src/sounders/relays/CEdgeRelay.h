#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>

class CHYXProxy;
class IClock;

// Copies of the suite's traffic for the edge connector, on a vessel set up for
// remote operation. Each kind of data has its own rate limit so that the
// vessel's link is not flooded: the limits are the executive's decimation
// settings, in milliseconds, 0 meaning off.
class CEdgeRelay
{
public:
    enum EInterval
    {
        General,     // types 3, 4, 6, 8, 12, 23, 24, 25, 26
        Type7,
        Type11,
        Types1And2,
        IntervalCount
    };

    // remoteMode 2 is remote operation; any other mode relays nothing. The
    // proxy may be null (then every relay is refused with a warning).
    CEdgeRelay(int remoteMode, CHYXProxy *proxy, const IClock &clock);

    void setVesselId(const QString &vesselId) { m_vesselId = vesselId; }
    int interval(EInterval which) const { return m_intervals[which]; }
    void setInterval(EInterval which, int ms) { m_intervals[which] = ms < 0 ? 0 : ms; }

    void relayToEdge(const QString &name, const QByteArray &data, int edgeType);

private:
    bool passed(int slot, qint64 intervalMs) const;
    // slot < 0: sent without restarting any interval.
    void sendData(const QString &fileName, const QByteArray &data, int slot);
    void relayPingDisplay(const QString &fileName, const QByteArray &data);

    int m_remoteMode;
    CHYXProxy *m_proxy;
    const IClock &m_clock;
    QString m_vesselId = QStringLiteral("default");
    int m_intervals[IntervalCount] = {2000, 2000, 2000, 2000};
    // Time of the last send per slot: the edge type, except that 3, 6 and 12
    // share the slot of type 3.
    QHash<int, qint64> m_lastSend;
    QByteArray m_statusBuffer; // types 3, 6, 12
    QByteArray m_webBuffer;    // type 8
    std::uint16_t m_lastFirstPartPing = 0;
    bool m_haveFirstPart = false;
};
