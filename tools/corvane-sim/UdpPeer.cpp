/*
 * Wraps IPv4 UDP sockets and one poll loop for the simulator's roles. CBoundPort::bind makes a
 * non-blocking socket, which runLoop polls together with the signalfd of CTerminationSignals; each
 * ready port is drained through receive until nothing is pending, and every datagram goes to the
 * caller's handler. Sends go through a bound port or through sendDatagram's short-lived socket,
 * both via sendWhole. CTerminationSignals has to exist before other threads start, since new
 * threads inherit the blocked signal mask.
 */
#include "corvane-sim/UdpPeer.h"

#include "corvane-sim/SimText.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

// Larger than any UDP payload, so no datagram is ever cut.
constexpr std::size_t kMaxDatagram = 65536;

std::string errnoText(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Retries only on EINTR; a send that moves fewer bytes than asked counts as failure.
bool sendWhole(int fd, const sockaddr_in &address, std::string_view bytes)
{
    ssize_t sent;
    do {
        sent = ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&address),
                        sizeof address);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(bytes.size());
}

} // namespace

bool resolveIpv4(const std::string &host, std::uint16_t port, sockaddr_in &address, std::string *error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    // No service is given, so the port is set by hand after the address is copied.
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        if (error)
            *error = "cannot resolve host \"" + host + "\": " + ::gai_strerror(rc);
        return false;
    }
    // Only the first result is used.
    std::memcpy(&address, found->ai_addr, sizeof address);
    address.sin_port = htons(port);
    ::freeaddrinfo(found);
    return true;
}

std::unique_ptr<CBoundPort> CBoundPort::bind(std::uint16_t port, std::string *error)
{
    // Non-blocking, so receive reports an empty queue as false instead of waiting.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = errnoText("socket");
        return nullptr;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (error)
            *error = "cannot bind UDP port " + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<CBoundPort>(new CBoundPort(fd, port));
}

CBoundPort::~CBoundPort()
{
    ::close(m_fd);
}

bool CBoundPort::receive(std::string &datagram)
{
    // The buffer is grown to the maximum, then cut to the received length; an empty datagram
    // yields true with an empty string.
    datagram.resize(kMaxDatagram);
    for (;;) {
        const ssize_t length = ::recv(m_fd, datagram.data(), datagram.size(), 0);
        if (length >= 0) {
            datagram.resize(std::size_t(length));
            return true;
        }
        // A refused earlier send can surface here; it says nothing about what
        // is pending, so look again.
        if (errno == EINTR || errno == ECONNREFUSED)
            continue;
        // EAGAIN lands here once the queue is empty, which ends the caller's drain loop.
        datagram.clear();
        return false;
    }
}

bool CBoundPort::sendTo(const sockaddr_in &address, std::string_view bytes)
{
    return sendWhole(m_fd, address, bytes);
}

bool sendDatagram(const sockaddr_in &address, std::string_view bytes, std::string *error)
{
    // A blocking socket, opened and closed per call.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = errnoText("socket");
        return false;
    }
    const bool sent = sendWhole(fd, address, bytes);
    if (!sent && error)
        *error = errnoText("send");
    ::close(fd);
    return sent;
}

CTerminationSignals::CTerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The signals must be blocked first, or they would still take their default action instead of
    // queueing for the signalfd; if blocking fails, m_fd stays -1 and valid() is false.
    if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    m_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

CTerminationSignals::~CTerminationSignals()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ELoopEnd runLoop(const std::vector<CBoundPort *> &ports, const CTerminationSignals &signals,
                 const std::function<bool(const CBoundPort &, const std::string &)> &onDatagram, int periodMs,
                 const std::function<void()> &onPeriod)
{
    using Clock = std::chrono::steady_clock;
    // Slot 0 is the signal descriptor, so slot i belongs to ports[i - 1]; a descriptor of -1 is
    // ignored by poll.
    std::vector<pollfd> waits;
    waits.push_back({signals.fd(), POLLIN, 0});
    for (const CBoundPort *port : ports)
        waits.push_back({port->fd(), POLLIN, 0});

    auto nextPeriod = Clock::now() + std::chrono::milliseconds(periodMs);
    std::string datagram;
    for (;;) {
        int timeoutMs = -1;
        // The wait runs only until the next period: with periodMs 1000 and 300 ms gone, the
        // timeout is 700; an overdue period gives 0, and periodMs 0 waits without limit.
        if (periodMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextPeriod - Clock::now());
            timeoutMs = int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        const int ready = ::poll(waits.data(), waits.size(), timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "corvane-sim: %s\n", errnoText("poll").c_str());
            return ELoopEnd::Failed;
        }
        // Checked before the ports, so a stop wins over pending datagrams, which are left unread.
        if (waits[0].revents != 0)
            return ELoopEnd::Signal;
        for (std::size_t i = 1; i < waits.size(); ++i) {
            if (waits[i].revents == 0)
                continue;
            CBoundPort &port = *ports[i - 1];
            // Each ready port is read until empty, since one readiness can cover many datagrams.
            while (port.receive(datagram)) {
                if (!onDatagram(port, datagram))
                    return ELoopEnd::Stopped;
            }
        }
        if (periodMs > 0 && Clock::now() >= nextPeriod) {
            if (onPeriod)
                onPeriod();
            // From now, not from the missed moment: a stalled loop does not
            // fire a burst of catch-up periods.
            nextPeriod = Clock::now() + std::chrono::milliseconds(periodMs);
        }
    }
}

void printDatagram(std::uint16_t port, std::string_view datagram)
{
    // Built as one string so that each datagram goes out in a single write.
    const std::string line = std::to_string(port) + ' ' + escapeBytes(datagram) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace sim
