#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <netinet/in.h>

// The simulator's sockets: UDP ports bound on all addresses, sends to a host,
// and one wait loop over ports, a period and the termination signals.
namespace sim {

// An IPv4 address and port to send to; false (with *error) when the host
// cannot be resolved.
bool resolveIpv4(const std::string &host, std::uint16_t port, sockaddr_in &address, std::string *error);

class CBoundPort
{
public:
    // Binds the port on all addresses, without address reuse, so that a port
    // somebody else holds is reported rather than shared.
    static std::unique_ptr<CBoundPort> bind(std::uint16_t port, std::string *error);
    ~CBoundPort();

    CBoundPort(const CBoundPort &) = delete;
    CBoundPort &operator=(const CBoundPort &) = delete;

    std::uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }

    // Takes one pending datagram whole; false when none is pending.
    bool receive(std::string &datagram);
    bool sendTo(const sockaddr_in &address, std::string_view bytes);

private:
    CBoundPort(int fd, std::uint16_t port) : m_fd(fd), m_port(port) {}

    int m_fd;
    std::uint16_t m_port;
};

// One datagram from an ephemeral port.
bool sendDatagram(const sockaddr_in &address, std::string_view bytes, std::string *error);

// SIGINT and SIGTERM, taken out of the default handling from construction on
// and read in the wait loop, so that a stop always runs the destructors (the
// CCU's role lock above all). Make it before any other thread exists.
class CTerminationSignals
{
public:
    CTerminationSignals();
    ~CTerminationSignals();

    CTerminationSignals(const CTerminationSignals &) = delete;
    CTerminationSignals &operator=(const CTerminationSignals &) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

enum class ELoopEnd
{
    Signal,  // SIGINT or SIGTERM arrived
    Stopped, // the datagram handler asked to stop
    Failed,  // waiting failed; the reason went to stderr
};

// Hands every datagram arriving on the ports to onDatagram (which returns false
// to stop), and calls onPeriod every periodMs (never when periodMs is 0).
ELoopEnd runLoop(const std::vector<CBoundPort *> &ports, const CTerminationSignals &signals,
                 const std::function<bool(const CBoundPort &, const std::string &)> &onDatagram,
                 int periodMs = 0, const std::function<void()> &onPeriod = {});

// "PORT TEXT" with the text escaped, on stdout, flushed at once so a reader at
// the other end of a pipe sees each datagram as it comes.
void printDatagram(std::uint16_t port, std::string_view datagram);

} // namespace sim
