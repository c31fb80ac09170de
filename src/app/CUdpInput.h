#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CUdpSpill;
class QSocketNotifier;
struct sockaddr_storage;

namespace diag {
class CCapture;
class CTrafficCounters;
} // namespace diag

// One of the executive's input ports: a UDP socket bound on every address,
// read on the GUI thread. Bursts from the suite (a processing unit's lists,
// a replayed survey) must not overflow the kernel's queue while the event
// loop is busy elsewhere, so the socket asks for a large receive buffer and
// each readiness drains what is pending, several datagrams a system call.
// When the GUI thread is held up for longer (a handler waiting on a locked
// database), a spill thread reads in its place (CUdpSpill).
// The datagram handed to the handler lives in a reused buffer: a handler that
// keeps it must copy it (a QByteArray copy does that by itself).
class CUdpInput : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const QByteArray &datagram, const QHostAddress &sender)>;

    // Enough for about a second of small sentences at the highest rate the
    // suite sends; the kernel may grant less (see grantedReceiveBuffer).
    static constexpr int WantedReceiveBuffer = 8 * 1024 * 1024;
    // Datagrams read in one go before the event loop gets its turn again:
    // the other input port and the timers must not starve under a flood.
    static constexpr int DrainLimit = 4096;
    // Datagrams one system call reads at the most; the relays among them
    // leave together in one send (the sender holds as many). At a flood,
    // sixteen cost about a fifth more processor time a datagram.
    static constexpr int Batch = 64;

    explicit CUdpInput(Handler handler, QObject *parent = nullptr);
    ~CUdpInput() override;

    // Binds port (0: any free one) on every IPv6 and IPv4 address, allowing
    // the address to be reused as the suite's other sockets on it do, and
    // asks for receiveBuffer bytes of receive buffer. False with
    // errorString() when the socket cannot be made or bound.
    bool bind(std::uint16_t port, int receiveBuffer = WantedReceiveBuffer);

    std::uint16_t localPort() const { return m_port; }

    // Every datagram read is counted under the port's row and the sender's,
    // and written to the capture, before the handler gets it. Either may be
    // null; both outlive the socket.
    void setDiagnostics(diag::CTrafficCounters *counters, diag::CCapture *capture);
    // The receive buffer the kernel granted, in its own accounting (Linux
    // reports twice the payload bytes asked for).
    int grantedReceiveBuffer() const { return m_granted; }
    QString errorString() const { return m_error; }

    // Called after each batch read has been handed on, and before handing on
    // in a nested read: where the relays held for one readiness are sent.
    void setBatchEnd(std::function<void()> batchEnd) { m_batchEnd = std::move(batchEnd); }

    // Reads and hands on what is pending; the owner calls it on readyRead.
    void readPending();
    // Stops reading and releases the port.
    void close();

signals:
    // Datagrams are pending: once per readiness, not per datagram.
    void readyRead();

private:
    void fail(const char *what);
    static void senderOf(const struct sockaddr_storage &from, QHostAddress &sender);
    void deliver(const QByteArray &datagram, const QHostAddress &sender, const struct sockaddr_storage &from);
    int receiveBatch();
    void deliverBatch();
    void readPendingNested();
    void logEpisode();

    Handler m_handler;
    std::function<void()> m_batchEnd;
    int m_fd = -1;
    std::uint16_t m_port = 0;
    int m_granted = 0;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr;
    // The datagrams of the last batch and their senders, handed on in turn.
    std::vector<QByteArray> m_buffers;
    std::vector<QHostAddress> m_senders;
    std::vector<struct sockaddr_storage> m_froms;
    int m_batchCount = 0;
    int m_batchNext = 0;
    bool m_reading = false;
    diag::CTrafficCounters *m_counters = nullptr;
    diag::CCapture *m_capture = nullptr;
    int m_portSlot = -1;
    std::unique_ptr<CUdpSpill> m_spill;
};
