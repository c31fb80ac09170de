#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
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
    void setInterval(EInterval which, int ms);

    // What an aggregation buffer may hold between two sends. A datagram that
    // does not fit is dropped, counted, and the count logged at the next send.
    static constexpr int BufferLimitBytes = 256 * 1024;
    // Datagrams dropped over the buffer limit since the relay was made.
    qint64 droppedDatagrams() const { return m_statusBuffer.droppedTotal + m_webBuffer.droppedTotal; }

    void relayToEdge(const QString &name, const QByteArray &data, int edgeType);

private:
    struct tagEdgeBuffer
    {
        explicit tagEdgeBuffer(const char *typesText) : types(typesText) {}
        const char *types; // for the log
        QByteArray data;
        // The datagrams waiting in data, so that a repeat is found without
        // scanning the whole buffer.
        QSet<QByteArray> waiting;
        qint64 dropped = 0; // since the last send
        qint64 droppedTotal = 0;
    };

    // Appends data and a tab unless it does not fit; with once, data already
    // waiting is not added again.
    static void collect(tagEdgeBuffer &buffer, const QByteArray &data, bool once);
    // Sends what waits when the general interval has passed, and tells what
    // was dropped meanwhile.
    void flushWhenDue(tagEdgeBuffer &buffer, const QString &fileName, int slot);
    bool passed(int slot, qint64 intervalMs) const;
    // slot < 0: sent without restarting any interval. Status (periodic)
    // waits coalesced to the newest of its name while the link is down;
    // events are kept until they are taken.
    void sendData(const QString &fileName, const QByteArray &data, int slot, bool periodic = true);
    void sendBroadcast(const QString &fileName, const QByteArray &data, int slot);
    void relayPingDisplay(const QString &fileName, const QByteArray &data);

    int m_remoteMode;
    CHYXProxy *m_proxy;
    const IClock &m_clock;
    QString m_vesselId = QStringLiteral("default");
    int m_intervals[IntervalCount] = {2000, 2000, 2000, 2000};
    // Time of the last send per slot: the edge type, except that 3, 6 and 12
    // share the slot of type 3.
    QHash<int, qint64> m_lastSend;
    tagEdgeBuffer m_statusBuffer{"3/6/12"};
    tagEdgeBuffer m_webBuffer{"8"};
    // The last broadcast and PU status relayed per name: a changed one is an
    // event, a repeat is status.
    QHash<QString, QByteArray> m_lastBroadcast;
    bool m_toldNoConnector = false;
    std::uint16_t m_lastFirstPartPing = 0;
    bool m_haveFirstPart = false;
};
