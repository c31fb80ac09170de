#include "app/CUdpInput.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The largest UDP payload: no datagram is ever cut.
constexpr int MaxDatagram = 65536;

} // namespace

CUdpInput::CUdpInput(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler))
{
    // Reserved, so that the buffer keeps its room whatever size the last
    // datagram had: no allocation per datagram.
    m_buffer.reserve(MaxDatagram);
}

CUdpInput::~CUdpInput()
{
    close();
}

void CUdpInput::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CUdpInput::fail(const char *what)
{
    m_error = QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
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

    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CUdpInput::readyRead);
    return true;
}

void CUdpInput::readPending()
{
    if (m_fd < 0)
        return;
    for (int count = 0; count < DrainLimit; ++count) {
        m_buffer.resize(MaxDatagram);
        sockaddr_storage from = {};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(m_fd, m_buffer.data(), MaxDatagram, 0, reinterpret_cast<sockaddr *>(&from),
                                       &fromLength);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN: nothing more pending. Anything else (an ICMP error
            // queued on the socket) is consumed by the failed read.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            continue;
        }
        if (got == 0)
            continue; // an empty datagram says nothing
        m_buffer.resize(static_cast<int>(got));

        // IPv4 peers arrive in their mapped form on the dual-stack socket;
        // the handler gets the plain address.
        if (from.ss_family == AF_INET6) {
            const auto *a = reinterpret_cast<const sockaddr_in6 *>(&from);
            if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
                quint32 v4;
                std::memcpy(&v4, a->sin6_addr.s6_addr + 12, sizeof v4);
                m_sender.setAddress(ntohl(v4));
            } else {
                m_sender.setAddress(reinterpret_cast<const quint8 *>(a->sin6_addr.s6_addr));
            }
        } else if (from.ss_family == AF_INET) {
            m_sender.setAddress(ntohl(reinterpret_cast<const sockaddr_in *>(&from)->sin_addr.s_addr));
        } else {
            m_sender.clear();
        }
        m_handler(m_buffer, m_sender);
    }
}
