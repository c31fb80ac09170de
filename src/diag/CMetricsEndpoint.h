#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace diag {

// Answers "GET /metrics" on 127.0.0.1 with what render gives, for a
// monitoring service on the same machine; never on another address.
//
// Everything runs on a thread of its own: the hub's thread never serves a
// request or waits for a client, and render must only read what is safe to
// read from any thread (the traffic counters' relaxed atomics). Each request
// gets one response and the connection closes. A client is bounded: its
// head may be MaxRequestHead bytes (8 KB), it has IdleTimeout for the
// whole exchange, and beyond MaxClients at once a new one gets 503 at once.
class CMetricsEndpoint
{
public:
    using Render = std::function<std::string()>;

    static constexpr std::size_t MaxClients = 8;
    static constexpr std::chrono::milliseconds IdleTimeout{5000};

    explicit CMetricsEndpoint(Render render, std::chrono::milliseconds idleTimeout = IdleTimeout);
    ~CMetricsEndpoint();

    CMetricsEndpoint(const CMetricsEndpoint &) = delete;
    CMetricsEndpoint &operator=(const CMetricsEndpoint &) = delete;

    // Listens on 127.0.0.1:port (0: a port the system picks) and starts the
    // thread; false with the reason when the port cannot be had (in use,
    // not permitted), and nothing runs then.
    bool start(std::uint16_t port, std::string &error);
    // The port listened on; 0 before a successful start.
    std::uint16_t port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace diag
