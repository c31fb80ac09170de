#include "app/CUdpSender.h"

#include "diag/CCapture.h"
#include "diag/TrafficCounters.h"

#include <QDebug>
#include <QHostAddress>
#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The suite's peers are a handful of hosts; answers to senders add a few.
// Past this the list starts again rather than grow without bound.
constexpr std::size_t MaxKnownHosts = 64;

int openSocket(int family, const char *name)
{
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        qWarning().noquote() << QStringLiteral("Cannot create the %1 output socket: ").arg(QLatin1String(name))
                                    + QString::fromLocal8Bit(std::strerror(errno));
    return fd;
}

} // namespace

CUdpSender::CUdpSender() : m_fd4(openSocket(AF_INET, "IPv4"))
{
    // A host without IPv6 still sends to every IPv4 peer.
    m_fd6 = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    m_hosts.reserve(MaxKnownHosts);
    m_heldBytes.resize(HeldBytesMax);
    m_held.reserve(HeldMax);
}

CUdpSender::~CUdpSender()
{
    flush();
    if (m_fd4 >= 0)
        ::close(m_fd4);
    if (m_fd6 >= 0)
        ::close(m_fd6);
}

const CUdpSender::tagKnownHost *CUdpSender::known(const std::string &host)
{
    for (const tagKnownHost &entry : m_hosts)
        if (entry.text == host)
            return &entry;

    const QHostAddress address(QString::fromStdString(host));
    if (address.isNull())
        return nullptr;
    // Held relays point into the list that is about to change.
    flush();
    tagKnownHost entry = {};
    entry.text = host;
    bool isV4 = false;
    // A mapped IPv4 address is an IPv4 peer too.
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        entry.address4.sin_family = AF_INET;
        entry.address4.sin_addr.s_addr = htonl(v4);
    } else {
        entry.v4 = false;
        entry.address6.sin6_family = AF_INET6;
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(entry.address6.sin6_addr.s6_addr, bytes.c, sizeof bytes.c);
        entry.address6.sin6_scope_id = address.scopeId().toUInt();
    }
    if (m_hosts.size() >= MaxKnownHosts)
        m_hosts.clear();
    m_hosts.push_back(entry);
    return &m_hosts.back();
}

void CUdpSender::setDiagnostics(diag::CTrafficCounters *counters, diag::CCapture *capture)
{
    m_counters = counters;
    m_capture = capture;
}

namespace {

// The source port a socket got from the kernel on its first send.
std::uint16_t boundPort(int fd)
{
    sockaddr_storage local = {};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return 0;
    return local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&local)->sin6_port)
                                       : ntohs(reinterpret_cast<const sockaddr_in *>(&local)->sin_port);
}

// A datagram to a loopback peer leaves from the same loopback address; to
// any other peer the kernel picks the source, which is written unspecified.
void fillAddresses(diag::pcapng::tagUdpPacket &packet, const void *destination)
{
    const std::size_t size = packet.ipv6 ? 16 : 4;
    std::memcpy(packet.destination.data(), destination, size);
    const bool loopback = packet.ipv6 ? IN6_IS_ADDR_LOOPBACK(reinterpret_cast<const in6_addr *>(destination))
                                      : packet.destination[0] == 127;
    if (loopback)
        packet.source = packet.destination;
}

} // namespace

void CUdpSender::tap(std::string_view bytes, const tagKnownHost *target, std::uint16_t port, bool sent, bool held)
{
    // A held relay was counted for its datagram when it was held; only a
    // send that then fails is counted again, as the executive's own.
    if (m_counters && (!held || !sent))
        m_counters->sent(bytes.size(), sent);
    if (!m_capture || !sent)
        return;
    diag::pcapng::tagUdpPacket packet;
    packet.timeNs = diag::CCapture::nowNs();
    packet.ipv6 = !target->v4;
    std::uint16_t &source = target->v4 ? m_port4 : m_port6;
    if (source == 0)
        source = boundPort(target->v4 ? m_fd4 : m_fd6);
    packet.sourcePort = source;
    packet.destinationPort = port;
    if (target->v4)
        fillAddresses(packet, &target->address4.sin_addr.s_addr);
    else
        fillAddresses(packet, target->address6.sin6_addr.s6_addr);
    packet.payload = bytes;
    m_capture->record(packet);
}

void CUdpSender::sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port)
{
    const tagKnownHost *target = known(host);
    if (!target) {
        qWarning().noquote() << "Cannot send to " + QString::fromStdString(host) + ": not an address";
        if (m_counters)
            m_counters->sent(bytes.size(), false);
        return;
    }
    // Nothing overtakes a held relay.
    flush();
    sendNow(bytes, target, port);
}

void CUdpSender::hold(std::string_view bytes, const std::string &host, std::uint16_t port)
{
    const tagKnownHost *target = known(host);
    if (!target || !target->v4 || m_fd4 < 0 || bytes.size() > HeldBytesMax) {
        sendDatagram(bytes, host, port);
        return;
    }
    std::size_t offset = m_held.empty() ? 0 : m_held.back().offset + m_held.back().size;
    if (m_held.size() == HeldMax || offset + bytes.size() > HeldBytesMax) {
        flush();
        offset = 0;
    }
    std::memcpy(m_heldBytes.data() + offset, bytes.data(), bytes.size());
    m_held.push_back({offset, bytes.size(), target, port});
    // Counted now, while the datagram it relays is the one being handled.
    if (m_counters)
        m_counters->sent(bytes.size(), true);
}

void CUdpSender::flush()
{
    if (m_held.empty())
        return;
    mmsghdr messages[HeldMax];
    iovec pieces[HeldMax];
    sockaddr_in targets[HeldMax];
    const std::size_t count = m_held.size();
    for (std::size_t i = 0; i < count; ++i) {
        const tagHeld &held = m_held[i];
        targets[i] = held.target->address4;
        targets[i].sin_port = htons(held.port);
        pieces[i] = {m_heldBytes.data() + held.offset, held.size};
        messages[i] = {};
        messages[i].msg_hdr.msg_name = &targets[i];
        messages[i].msg_hdr.msg_namelen = sizeof targets[i];
        messages[i].msg_hdr.msg_iov = &pieces[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    const auto tapHeld = [&](std::size_t i, bool sent) {
        if (m_counters || m_capture)
            tap({m_heldBytes.data() + m_held[i].offset, m_held[i].size}, m_held[i].target, m_held[i].port, sent,
                true);
    };
    // A datagram the kernel refuses is lost and counted, as with one send;
    // the ones after it still go.
    std::size_t next = 0;
    while (next < count) {
        const int sent = ::sendmmsg(m_fd4, messages + next, static_cast<unsigned>(count - next), 0);
        if (sent < 0 && errno == EINTR)
            continue;
        const std::size_t done = sent > 0 ? std::size_t(sent) : 0;
        for (std::size_t i = next; i < next + done; ++i)
            tapHeld(i, messages[i].msg_len == m_held[i].size);
        next += done;
        if (sent <= 0 && next < count)
            tapHeld(next++, false);
    }
    m_held.clear();
}

void CUdpSender::sendNow(std::string_view bytes, const tagKnownHost *target, std::uint16_t port)
{
    // Sends are not checked by the suite: a datagram that cannot go is lost,
    // and counted.
    ssize_t sent = -1;
    if (target->v4) {
        if (m_fd4 >= 0) {
            sockaddr_in to = target->address4;
            to.sin_port = htons(port);
            sent = ::sendto(m_fd4, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        }
    } else if (m_fd6 >= 0) {
        sockaddr_in6 to = target->address6;
        to.sin6_port = htons(port);
        sent = ::sendto(m_fd6, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    if (m_counters || m_capture)
        tap(bytes, target, port, sent == ssize_t(bytes.size()), false);
}

void CTappedSender::sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port)
{
    m_inner.sendDatagram(bytes, host, port);
    if (m_counters)
        m_counters->sent(bytes.size(), true);
    if (!m_capture)
        return;
    diag::pcapng::tagUdpPacket packet;
    packet.timeNs = diag::CCapture::nowNs();
    packet.destinationPort = port;
    // Numeric hosts only (the inner sender refuses names): no lookup, no
    // allocation.
    std::array<std::uint8_t, 16> address = {};
    if (::inet_pton(AF_INET, host.c_str(), address.data()) == 1) {
        fillAddresses(packet, address.data());
    } else if (::inet_pton(AF_INET6, host.c_str(), address.data()) == 1) {
        packet.ipv6 = true;
        fillAddresses(packet, address.data());
    } else {
        return;
    }
    packet.payload = bytes;
    m_capture->record(packet);
}
