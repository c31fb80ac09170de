// The edge outbox: what keeping a relayed datagram on disk costs the GUI
// thread (p50/p99 of one enqueue, a committed transaction each), how fast
// what waited after an outage goes out once the service is back, and the
// resident memory while one large file is uploaded. Prints "key value" lines
// for scripts/bench.sh.
#include "corvane-sim/SimEdgeService.h"
#include "remote/CEdgeConnector.h"
#include "remote/COutbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long residentKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    // Wakes the loop now and then without spinning, so that the processor
    // time measured is the connector's, not the wait's.
    QTimer tick;
    tick.start(5);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A service that takes a body of any size without keeping it: reads the
// head, counts the promised bytes, answers 200.
class CDiscardingService : public QTcpServer
{
public:
    qint64 received = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto head = std::make_shared<QByteArray>();
        auto remaining = std::make_shared<qint64>(-1);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, remaining] {
            while (socket->bytesAvailable() > 0) {
                if (*remaining < 0) {
                    *head += socket->read(4096);
                    const int end = head->indexOf("\r\n\r\n");
                    if (end < 0)
                        continue;
                    const int at = head->toLower().indexOf("content-length:");
                    *remaining = head->mid(at + 15, head->indexOf('\r', at) - at - 15).trimmed().toLongLong();
                    *remaining -= head->size() - end - 4;
                    received += head->size() - end - 4;
                } else {
                    const qint64 got = socket->read(1 << 20).size();
                    *remaining -= got;
                    received += got;
                }
                if (*remaining == 0) {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                    head->clear();
                    *remaining = -1;
                }
            }
        });
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const qint64 largeBytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 2'000'000'000ll;
    QTemporaryDir folder(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/outbox-bench-XXXXXX" : QString());
    if (!folder.isValid()) {
        std::fprintf(stderr, "outbox bench: no folder for the outbox: %s\n", qPrintable(folder.errorString()));
        return 2;
    }

    // One enqueue of a 300-byte status or event, as a relay hands it in.
    {
        QString note, error;
        auto outbox = remote::COutbox::open(folder.filePath("enqueue.db"), &note, &error);
        if (!outbox) {
            std::fprintf(stderr, "outbox: %s\n", qPrintable(error));
            return 1;
        }
        const QByteArray payload(300, 'x');
        std::vector<double> micros;
        for (int i = 0; i < 2000; ++i) {
            remote::tagOutboxItem item;
            item.cls = i % 2 ? remote::EdgeClass::Event : remote::EdgeClass::Periodic;
            item.name = QStringLiteral("edgePUStatus_S%1.dat").arg(i % 8);
            item.topic = QStringLiteral("/HYXBinary/PU_Status");
            QElapsedTimer clock;
            clock.start();
            outbox->enqueue(item, payload);
            micros.push_back(clock.nsecsElapsed() / 1000.0);
        }
        std::sort(micros.begin(), micros.end());
        std::printf("enqueue_p50_us %.0f\nenqueue_p99_us %.0f\n", micros[micros.size() / 2],
                    micros[micros.size() * 99 / 100]);
    }

    // 2,000 events kept during an outage, then the service comes back.
    {
        sim::CSimEdgeService service;
        std::string error;
        if (!service.start(0, error))
            return 1;
        CEdgeConnector edge;
        edge.openOutbox(folder.filePath("outage.db"));
        edge.setHost("127.0.0.1");
        edge.setHostPort(1); // down
        for (int i = 0; i < 2000; ++i)
            edge.sendDataToSkyvane(QStringLiteral("edgePUFullXml_S%1.xml").arg(i % 4), 0, "V1", QByteArray(300, 'e'));
        waitFor([&] { return edge.hasError(); }, 30000);
        edge.setHostPort(service.port());
        QElapsedTimer clock;
        clock.start();
        edge.resetHasError();
        const bool all = waitFor([&] { return edge.outbox()->items().isEmpty(); }, 300000);
        std::printf("after_outage_items_per_s %.0f\n", all ? 2000 * 1000.0 / std::max<qint64>(1, clock.elapsed()) : 0.0);
    }

    // One large file (sparse: no disk is spent on it) streamed to a service
    // that keeps nothing.
    {
        const QString path = folder.filePath("large.7z");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(largeBytes))
            return 1;
        file.close();
        CDiscardingService service;
        service.listen(QHostAddress::LocalHost);
        CEdgeConnector edge;
        edge.setHost("127.0.0.1");
        edge.setHostPort(service.serverPort());
        edge.setTransferTimeout(600000);
        const long before = residentKb();
        long peak = before;
        bool done = false;
        bool delivered = false;
        QObject::connect(&edge, &CEdgeConnector::edgeUploadDone, [&](const QString &, bool ok) {
            done = true;
            delivered = ok;
        });
        QElapsedTimer clock;
        clock.start();
        edge.sendFileToSkyvane(path, "V1", {});
        waitFor([&] {
            peak = std::max(peak, residentKb());
            return done;
        }, 3600000);
        std::printf("large_file_bytes %lld\nlarge_delivered %d\nlarge_seconds %.1f\nlarge_rss_before_kb %ld\n"
                    "large_rss_peak_kb %ld\nlarge_body_bytes %lld\n",
                    largeBytes, delivered ? 1 : 0, clock.elapsed() / 1000.0, before, peak, service.received);
    }
    return 0;
}
