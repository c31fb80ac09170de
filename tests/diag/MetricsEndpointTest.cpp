// The metrics endpoint over real loopback TCP, on a port the system picks:
// what a client gets for each kind of request, that it listens on
// 127.0.0.1 alone, that a taken port is refused with its reason, and that
// idle or too many clients neither block the others nor stay forever.
#include "diag/CMetricsEndpoint.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A namespace of the file's own: the test programs are built as unity
// sources, where file-local helpers of several files meet.
namespace metrics_endpoint_test {

using namespace diag;

namespace {

// A plain TCP client socket; closed when it goes.
class CClientSocket
{
public:
    CClientSocket() = default;
    CClientSocket(const CClientSocket &) = delete;
    CClientSocket &operator=(const CClientSocket &) = delete;
    ~CClientSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Connects to address:port; false when refused.
    bool connectTo(const char *address, std::uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval limit{10, 0}; // a reply that never comes fails the test, not hangs it
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &to.sin_addr);
        return ::connect(m_fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0;
    }

    void send(const std::string &bytes)
    {
        ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }

    // Everything until the server closes (or 10 s of silence).
    std::string readAll()
    {
        std::string all;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                m_closedByPeer = n == 0;
                return all;
            }
            all.append(buffer, std::size_t(n));
        }
    }

    // Whether the last readAll ended because the server closed.
    bool closedByPeer() const { return m_closedByPeer; }

private:
    int m_fd = -1;
    bool m_closedByPeer = false;
};

std::string exchange(std::uint16_t port, const std::string &request)
{
    CClientSocket client;
    EXPECT_TRUE(client.connectTo("127.0.0.1", port));
    client.send(request);
    return client.readAll();
}

std::string statusLine(const std::string &response)
{
    return response.substr(0, response.find("\r\n"));
}

std::string bodyOf(const std::string &response)
{
    const std::size_t split = response.find("\r\n\r\n");
    return split == std::string::npos ? std::string() : response.substr(split + 4);
}

const std::string Exposition = "# HELP corvane_x X.\n# TYPE corvane_x counter\ncorvane_x 42\n";

} // namespace

TEST(MetricsEndpoint, AnswersEachRequestAndRendersOnItsOwnThread)
{
    std::atomic<int> renders{0};
    std::atomic<std::thread::id> renderThread;
    CMetricsEndpoint endpoint([&] {
        renderThread = std::this_thread::get_id();
        ++renders;
        return Exposition;
    });
    EXPECT_EQ(endpoint.port(), 0);
    std::string error;
    ASSERT_TRUE(endpoint.start(0, error)) << error;
    const std::uint16_t port = endpoint.port();
    ASSERT_NE(port, 0);

    const std::string ok = exchange(port, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(statusLine(ok), "HTTP/1.1 200 OK");
    EXPECT_NE(ok.find("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"), std::string::npos) << ok;
    EXPECT_EQ(bodyOf(ok), Exposition);
    EXPECT_EQ(renders.load(), 1);
    EXPECT_NE(renderThread.load(), std::this_thread::get_id());

    // The request in small pieces, as a slow client sends it.
    {
        CClientSocket client;
        ASSERT_TRUE(client.connectTo("127.0.0.1", port));
        for (const char *piece : {"GE", "T /metr", "ics HTTP/1.0\r", "\n", "\r\n"}) {
            client.send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(bodyOf(client.readAll()), Exposition);
    }

    const struct
    {
        const char *legend;
        std::string request;
        const char *status;
    } cases[] = {
        {"HEAD", "HEAD /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
        {"another path", "GET /index.html HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"another method, with a body the endpoint leaves unread",
         "POST /metrics HTTP/1.1\r\nContent-Length: 11\r\n\r\nhello=world", "HTTP/1.1 405 Method Not Allowed"},
        {"no HTTP", "$ORHYX,71,1,2,\n\n", "HTTP/1.1 400 Bad Request"},
        {"a head that never ends within 8 KB", "GET /metrics HTTP/1.1\r\nX-Long: " + std::string(9000, 'a'),
         "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const auto &c : cases) {
        const std::string response = exchange(port, c.request);
        EXPECT_EQ(statusLine(response), c.status) << c.legend;
    }
    EXPECT_EQ(bodyOf(exchange(port, "HEAD /metrics HTTP/1.1\r\n\r\n")), "");
    // Rendered for GET and HEAD alone.
    EXPECT_EQ(renders.load(), 4);
}

// 127.0.0.1 and not the rest of 127/8, which reaches a socket bound to
// every address; a port another socket listens on is refused, said with
// its reason, and that endpoint runs nothing.
TEST(MetricsEndpoint, ListensOnLoopbackAloneAndRefusesATakenPort)
{
    CMetricsEndpoint endpoint([] { return Exposition; });
    std::string error;
    ASSERT_TRUE(endpoint.start(0, error)) << error;
    {
        CClientSocket other;
        EXPECT_FALSE(other.connectTo("127.0.0.2", endpoint.port()));
    }

    CMetricsEndpoint second([] { return std::string("never"); });
    EXPECT_FALSE(second.start(endpoint.port(), error));
    EXPECT_EQ(error, "cannot listen on 127.0.0.1:" + std::to_string(endpoint.port()) + ": Address already in use");
    EXPECT_EQ(second.port(), 0);
    EXPECT_EQ(bodyOf(exchange(endpoint.port(), "GET /metrics HTTP/1.1\r\n\r\n")), Exposition);

    std::string again;
    EXPECT_FALSE(endpoint.start(0, again));
    EXPECT_EQ(again, "already listening on 127.0.0.1:" + std::to_string(endpoint.port()));
}

// Clients that connect and say nothing are closed at the deadline; until
// then, up to the limit less one, they keep nobody else from an answer, and
// the one past the limit gets 503 at once.
TEST(MetricsEndpoint, IdleClientsAreBoundedAndClosed)
{
    // Long enough that no idle client is closed while the test still connects
    // the others on a loaded machine.
    CMetricsEndpoint endpoint([] { return Exposition; }, std::chrono::milliseconds(3000));
    std::string error;
    ASSERT_TRUE(endpoint.start(0, error)) << error;
    const std::uint16_t port = endpoint.port();

    std::vector<std::unique_ptr<CClientSocket>> idle;
    for (std::size_t i = 0; i + 1 < CMetricsEndpoint::MaxClients; ++i) {
        idle.push_back(std::make_unique<CClientSocket>());
        ASSERT_TRUE(idle.back()->connectTo("127.0.0.1", port));
    }
    CClientSocket asking;
    ASSERT_TRUE(asking.connectTo("127.0.0.1", port));
    CClientSocket pastTheLimit;
    ASSERT_TRUE(pastTheLimit.connectTo("127.0.0.1", port));
    EXPECT_EQ(statusLine(pastTheLimit.readAll()), "HTTP/1.1 503 Service Unavailable");
    asking.send("GET /metrics HTTP/1.1\r\n\r\n");
    EXPECT_EQ(bodyOf(asking.readAll()), Exposition);

    // Each idle one is closed by the endpoint, not left to the client's
    // own limit on reading.
    for (const auto &client : idle) {
        EXPECT_EQ(client->readAll(), "");
        EXPECT_TRUE(client->closedByPeer());
    }
}

} // namespace metrics_endpoint_test
