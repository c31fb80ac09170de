#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The edge connector service of a vessel, played on loopback: an HTTP server
// that takes the executive's uploads, unwraps each (JSON -> Base64 -> CBOR ->
// Base64) and answers as it is told: taken, 500, a connection closed half-way
// through the answer, or no answer at all.
namespace sim {

enum class EEdgeAnswer
{
    Ok,    // 200
    Error, // 500
    Close, // the answer's head, then the connection closed
    Stall, // the request is read and never answered
    Redirect, // 307 to another path: not taken
    Slow,  // 200 after a pause
};

// "ok", "error", "close", "stall", "redirect", "slow".
bool parseEdgeAnswer(const std::string &text, EEdgeAnswer &answer);
const char *edgeAnswerName(EEdgeAnswer answer);

struct tagEdgeArrival
{
    int number = 0;   // 1 for the first upload
    std::string target; // the request's path
    bool decoded = false;
    std::string topic;
    std::string key; // the idempotency key, empty when the body has none
    std::string messageType;
    std::string vesselId;
    std::string sourcePath;
    std::string payload;
    std::size_t bodySize = 0;
    EEdgeAnswer answer = EEdgeAnswer::Ok;
};

// One line: "edge upload N: topic T MessageType M VesselID V payload S bytes
// md5 H answer A", or "edge upload N: undecodable body of S bytes answer A".
std::string describeArrival(const tagEdgeArrival &arrival);

class CSimEdgeService
{
public:
    CSimEdgeService();
    ~CSimEdgeService();

    CSimEdgeService(const CSimEdgeService &) = delete;
    CSimEdgeService &operator=(const CSimEdgeService &) = delete;

    // Listens on 127.0.0.1:port (0: a free port) on a thread of its own.
    bool start(std::uint16_t port, std::string &error);
    void stop();
    std::uint16_t port() const { return m_port; }

    // How uploads are answered from now on.
    void setAnswer(EEdgeAnswer answer) { m_answer = answer; }
    // The next n uploads are answered with 500 whatever the answer is.
    void setFailFirst(int n) { m_failFirst = n; }
    // How long a slow answer keeps the upload waiting.
    void setSlowMs(int ms) { m_slowMs = ms; }
    int slowMs() const { return m_slowMs; }
    // Called on the service's thread for every upload, before it is answered.
    void setOnArrival(std::function<void(const tagEdgeArrival &)> onArrival);

    std::vector<tagEdgeArrival> arrivals() const;

    struct tagImpl;

private:
    std::unique_ptr<tagImpl> m_impl;
    std::uint16_t m_port = 0;
    std::atomic<EEdgeAnswer> m_answer{EEdgeAnswer::Ok};
    std::atomic<int> m_failFirst{0};
    std::atomic<int> m_slowMs{2000};
};

// The sub-command "edge" (see --help).
int runEdge(const std::vector<std::string> &args);

} // namespace sim
