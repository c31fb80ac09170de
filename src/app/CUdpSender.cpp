#include "app/CUdpSender.h"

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

} // namespace

CUdpSender::CUdpSender()
{
    m_fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd >= 0) {
        const int off = 0;
        ::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    } else {
        m_v6 = false;
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    if (m_fd < 0)
        qWarning().noquote() << "Cannot create the output socket: " + QString::fromLocal8Bit(std::strerror(errno));
}

CUdpSender::~CUdpSender()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

const CUdpSender::tagKnownHost *CUdpSender::known(const std::string &host)
{
    for (const tagKnownHost &entry : m_hosts)
        if (entry.text == host)
            return &entry;

    const QHostAddress address(QString::fromStdString(host));
    if (address.isNull())
        return nullptr;
    tagKnownHost entry = {};
    entry.text = host;
    entry.address.sin6_family = AF_INET6;
    entry.address4.sin_family = AF_INET;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        const quint32 network = htonl(v4);
        entry.address.sin6_addr.s6_addr[10] = 0xff;
        entry.address.sin6_addr.s6_addr[11] = 0xff;
        std::memcpy(entry.address.sin6_addr.s6_addr + 12, &network, sizeof network);
        entry.address4.sin_addr.s_addr = network;
    } else if (m_v6) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(entry.address.sin6_addr.s6_addr, bytes.c, sizeof bytes.c);
        entry.address.sin6_scope_id = address.scopeId().toUInt();
    } else {
        return nullptr; // an IPv6 peer, and no IPv6 here
    }
    if (m_hosts.size() >= MaxKnownHosts)
        m_hosts.clear();
    m_hosts.push_back(entry);
    return &m_hosts.back();
}

void CUdpSender::sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port)
{
    const tagKnownHost *target = known(host);
    if (!target) {
        qWarning().noquote() << "Cannot send to " + QString::fromStdString(host) + ": not an address";
        return;
    }
    if (m_fd < 0)
        return;
    // Sends are not checked by the suite: a datagram that cannot go is lost.
    if (m_v6) {
        sockaddr_in6 to = target->address;
        to.sin6_port = htons(port);
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    } else {
        sockaddr_in to = target->address4;
        to.sin_port = htons(port);
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
}
