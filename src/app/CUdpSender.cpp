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
}

CUdpSender::~CUdpSender()
{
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

void CUdpSender::sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port)
{
    const tagKnownHost *target = known(host);
    if (!target) {
        qWarning().noquote() << "Cannot send to " + QString::fromStdString(host) + ": not an address";
        return;
    }
    // Sends are not checked by the suite: a datagram that cannot go is lost.
    if (target->v4) {
        if (m_fd4 < 0)
            return;
        sockaddr_in to = target->address4;
        to.sin_port = htons(port);
        ::sendto(m_fd4, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    } else {
        if (m_fd6 < 0)
            return;
        sockaddr_in6 to = target->address6;
        to.sin6_port = htons(port);
        ::sendto(m_fd6, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
}
