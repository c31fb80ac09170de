#include "app/CUdpInput.h"

#include "app/CUdpSpill.h"

#include "diag/CCapture.h"
#include "diag/TrafficCounters.h"

#include <QScopedValueRollback>
#include <QSocketNotifier>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

CUdpInput::CUdpInput(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler))
{
    // Reserved, so that each buffer keeps its room whatever size its last
    // datagram had: no allocation per datagram.
    m_buffers.resize(Batch);
    m_senders.resize(Batch);
    m_froms.resize(Batch);
    for (QByteArray &buffer : m_buffers)
        buffer.reserve(MaxDatagram);
}

CUdpInput::~CUdpInput()
{
    close();
}

void CUdpInput::close()
{
    // The spill's thread reads the socket: it ends before the socket does.
    m_spill.reset();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CUdpInput::fail(const char *what)
{
    m_error = QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    close();
}

bool CUdpInput::bind(std::uint16_t port, int receiveBuffer)
{
    if (m_fd >= 0)
        return false;
    // Dual stack where the host has IPv6, plain IPv4 where it has not.
    bool v6 = true;
    m_fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        v6 = false;
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    if (m_fd < 0) {
        fail("Cannot create socket");
        return false;
    }
    const int on = 1;
    const int off = 0;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (v6)
        ::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    // Beyond the system's limit only with the privilege to force it; without
    // it the kernel grants up to its limit, and the grant is reported.
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer) != 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    socklen_t length = sizeof m_granted;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &m_granted, &length) != 0)
        m_granted = 0;

    sockaddr_storage address = {};
    socklen_t addressLength;
    if (v6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_any;
        a->sin6_port = htons(port);
        addressLength = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&address);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_ANY);
        a->sin_port = htons(port);
        addressLength = sizeof *a;
    }
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), addressLength) != 0) {
        fail("Cannot bind");
        return false;
    }
    addressLength = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &addressLength) == 0)
        m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                          : reinterpret_cast<sockaddr_in *>(&address)->sin_port);

    if (m_counters)
        m_portSlot = m_counters->portSlot(m_port);

    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CUdpInput::readyRead);
    // Posted from the spill's thread; dropped with this object if it goes first.
    m_spill = std::make_unique<CUdpSpill>(m_fd, [this] {
        QMetaObject::invokeMethod(this, [this] { emit readyRead(); }, Qt::QueuedConnection);
    });
    return true;
}

void CUdpInput::setDiagnostics(diag::CTrafficCounters *counters, diag::CCapture *capture)
{
    m_counters = counters;
    m_capture = capture;
    m_portSlot = counters && m_port != 0 ? counters->portSlot(m_port) : -1;
}

namespace {

// The sender as the counters key it and as the capture writes it; the
// receiving end is the loopback address for a local sender (the whole suite)
// and left unspecified otherwise, where the socket listens on every address.
void describe(const sockaddr_storage &from, std::uint16_t localPort, diag::tagPeerKey &peer,
              diag::pcapng::tagUdpPacket &packet)
{
    if (from.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&from);
        peer = diag::tagPeerKey::ipv6(a->sin6_addr.s6_addr);
        packet.sourcePort = ntohs(a->sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
            std::memcpy(packet.source.data(), a->sin6_addr.s6_addr + 12, 4);
        } else {
            packet.ipv6 = true;
            std::memcpy(packet.source.data(), a->sin6_addr.s6_addr, 16);
        }
    } else if (from.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&from);
        peer = diag::tagPeerKey::ipv4(ntohl(a->sin_addr.s_addr));
        packet.sourcePort = ntohs(a->sin_port);
        std::memcpy(packet.source.data(), &a->sin_addr.s_addr, 4);
    }
    packet.destinationPort = localPort;
    const bool loopback = packet.ipv6 ? IN6_IS_ADDR_LOOPBACK(reinterpret_cast<const in6_addr *>(packet.source.data()))
                                      : packet.source[0] == 127;
    if (loopback)
        packet.destination = packet.source;
}

} // namespace

void CUdpInput::deliver(const QByteArray &datagram, const QHostAddress &sender, const sockaddr_storage &from)
{
    if (!m_counters && !m_capture) {
        m_handler(datagram, sender);
        return;
    }
    diag::tagPeerKey peer;
    diag::pcapng::tagUdpPacket packet;
    describe(from, m_port, peer, packet);
    // Written before the handler runs, so that in the capture a datagram
    // comes before what it made the executive send.
    if (m_capture) {
        packet.timeNs = diag::CCapture::nowNs();
        packet.payload = std::string_view(datagram.constData(), std::size_t(datagram.size()));
        m_capture->record(packet);
    }
    const diag::CTrafficCounters::CScope scope(m_counters, m_portSlot, peer, std::size_t(datagram.size()));
    m_handler(datagram, sender);
}

void CUdpInput::senderOf(const sockaddr_storage &from, QHostAddress &sender)
{
    // IPv4 peers arrive in their mapped form on the dual-stack socket; the
    // handler gets the plain address.
    if (from.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&from);
        if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
            quint32 v4;
            std::memcpy(&v4, a->sin6_addr.s6_addr + 12, sizeof v4);
            sender.setAddress(ntohl(v4));
        } else {
            sender.setAddress(reinterpret_cast<const quint8 *>(a->sin6_addr.s6_addr));
        }
    } else if (from.ss_family == AF_INET) {
        sender.setAddress(ntohl(reinterpret_cast<const sockaddr_in *>(&from)->sin_addr.s_addr));
    } else {
        sender.clear();
    }
}

void CUdpInput::logEpisode()
{
    const CUdpSpill::tagEpisode episode = m_spill->takeEpisode();
    if (episode.kept == 0)
        return;
    const log4cplus::Logger logger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CUdpInput"));
    // The kept datagrams were allocated one by one on the spill's thread;
    // freed, they would stay in its heap and the process would keep the
    // resident size of its longest hold-up for good.
    if (episode.kept >= 1000)
        ::malloc_trim(0);
    if (episode.full == 0)
        LOG4CPLUS_INFO(logger, "Port " << m_port << " was not read for " << episode.longestMs << " ms; "
                                       << episode.kept << " datagrams were kept for it meanwhile, none lost");
    else
        LOG4CPLUS_WARN(logger, "Port " << m_port << " was not read for " << episode.longestMs << " ms; "
                                       << episode.kept << " datagrams were kept for it meanwhile, and more "
                                       << "were lost when the " << (CUdpSpill::MaxBytes >> 20) << " MB kept were full");
}

static_assert(CUdpInput::Batch <= 64, "receiveDatagrams reads 64 at the most");

int CUdpInput::receiveBatch()
{
    // What the spill read while this thread was held up came first.
    std::unique_lock<std::mutex> lock(m_spill->readLock());
    int spilled = 0;
    while (spilled < Batch && m_spill->pop(m_buffers[std::size_t(spilled)], m_froms[std::size_t(spilled)])) {
        senderOf(m_froms[std::size_t(spilled)], m_senders[std::size_t(spilled)]);
        ++spilled;
    }
    m_spill->drained();
    if (spilled > 0) {
        m_batchCount = spilled;
        m_batchNext = 0;
        return spilled;
    }
    logEpisode();

    // EAGAIN: nothing more pending. Anything else (an error queued on the
    // socket) is consumed by the failed read; the next readiness tries again.
    m_batchCount = receiveDatagrams(m_fd, m_buffers.data(), m_froms.data(), Batch);
    m_batchNext = 0;
    for (int i = 0; i < m_batchCount; ++i)
        senderOf(m_froms[std::size_t(i)], m_senders[std::size_t(i)]);
    return m_batchCount;
}

void CUdpInput::deliverBatch()
{
    while (m_batchNext < m_batchCount) {
        const std::size_t i = std::size_t(m_batchNext++);
        if (!m_buffers[i].isEmpty()) // an empty datagram says nothing
            deliver(m_buffers[i], m_senders[i], m_froms[i]);
    }
}

void CUdpInput::readPendingNested()
{
    // Each datagram in a buffer of its own: the outer read is still handing
    // on one of the shared ones.
    for (int count = 0; count < DrainLimit; ++count) {
        QByteArray datagram;
        sockaddr_storage from = {};
        {
            std::unique_lock<std::mutex> lock(m_spill->readLock());
            m_spill->drained();
            if (!m_spill->pop(datagram, from)) {
                datagram.resize(MaxDatagram);
                socklen_t fromLength = sizeof from;
                const ssize_t got = ::recvfrom(m_fd, datagram.data(), MaxDatagram, MSG_DONTWAIT,
                                               reinterpret_cast<sockaddr *>(&from), &fromLength);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    return;
                datagram.resize(static_cast<int>(got));
            }
        }
        if (datagram.isEmpty())
            continue;
        QHostAddress sender;
        senderOf(from, sender);
        deliver(datagram, sender, from);
    }
}

void CUdpInput::readPending()
{
    if (m_fd < 0)
        return;
    // A handler that runs an event loop of its own (a modal box on a real
    // display) lets the socket's readiness in again: the rest of the batch
    // goes first, so that the order of arrival holds.
    if (m_reading) {
        if (m_batchEnd)
            m_batchEnd();
        deliverBatch();
        readPendingNested();
        if (m_batchEnd)
            m_batchEnd();
        return;
    }
    const QScopedValueRollback<bool> reading(m_reading, true);
    for (int count = 0; count < DrainLimit;) {
        const int got = receiveBatch();
        if (got <= 0)
            return;
        count += got;
        deliverBatch();
        if (m_batchEnd)
            m_batchEnd();
        // A short batch found nothing more to read: asking again would cost
        // a system call to hear so. The notifier comes back for whatever
        // arrives meanwhile, and what the spill keeps is posted below.
        if (got < Batch)
            break;
    }
    // The socket's readiness brings this back while the kernel holds more;
    // what the spill kept needs a turn of its own.
    if (m_spill && m_spill->waiting())
        QMetaObject::invokeMethod(this, [this] { emit readyRead(); }, Qt::QueuedConnection);
}
