// The sub-command "edge": the vessel's edge connector service on loopback.
#include "corvane-sim/SimCommands.h"
#include "corvane-sim/SimEdgeService.h"
#include "corvane-sim/SimText.h"
#include "corvane-sim/UdpPeer.h"

#include <cstdio>
#include <optional>
#include <poll.h>

namespace sim {

namespace {

constexpr std::uint16_t DefaultEdgePort = 8085;

// Decimal digits only, at most a million.
std::optional<int> parseCount(const std::string &text)
{
    // The 7-digit cap keeps std::stoi within int range before the million test. "1000001" passes
    // the first test and fails the second. "00000005" is refused for its length although its value
    // is 5.
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int count = std::stoi(text);
    return count <= 1000000 ? std::optional<int>(count) : std::nullopt;
}

} // namespace

// Flags are read left to right, and a repeated flag overrides the earlier one. A flag given as the
// last argument has no value, so it falls to the final branch and is reported as an unknown
// argument.
int runEdge(const std::vector<std::string> &args)
{
    std::uint16_t port = DefaultEdgePort;
    EEdgeAnswer answer = EEdgeAnswer::Ok;
    int failFirst = 0;
    int downForSeconds = 0;
    int slowMs = 2000;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--port" && hasValue) {
            const auto value = parsePort(args[++i]);
            if (!value)
                return usageError("edge", "bad port " + args[i]);
            port = *value;
        } else if (arg == "--answer" && hasValue) {
            if (!parseEdgeAnswer(args[++i], answer))
                return usageError("edge", "--answer takes ok, error, close, stall, redirect or slow, not " + args[i]);
        } else if (arg == "--fail-first" && hasValue) {
            const auto count = parseCount(args[++i]);
            if (!count)
                return usageError("edge", "bad count " + args[i]);
            failFirst = *count;
        } else if (arg == "--down-for" && hasValue) {
            const auto count = parseCount(args[++i]);
            if (!count)
                return usageError("edge", "bad number of seconds " + args[i]);
            downForSeconds = *count;
        } else if (arg == "--slow-ms" && hasValue) {
            const auto count = parseCount(args[++i]);
            if (!count)
                return usageError("edge", "bad number of milliseconds " + args[i]);
            slowMs = *count;
        } else {
            return usageError("edge", "unknown argument " + arg);
        }
    }

    // Set up before the service exists, so a termination that comes during the down period or
    // while listening is seen on signals.fd().
    CTerminationSignals signals;
    if (!signals.valid())
        return kExitFailed;
    CSimEdgeService service;
    service.setAnswer(answer);
    service.setFailFirst(failFirst);
    service.setSlowMs(slowMs);
    // A service that is down: the port refuses until it comes up.
    if (downForSeconds > 0) {
        std::fprintf(stderr, "corvane-sim edge: down for %d s\n", downForSeconds);
        pollfd down{signals.fd(), POLLIN, 0};
        if (::poll(&down, 1, downForSeconds * 1000) > 0)
            return kExitOk;
    }
    // Runs on the service's thread, so the flush makes each line reach a pipe as soon as the
    // upload arrives.
    service.setOnArrival([](const tagEdgeArrival &arrival) {
        std::printf("%s\n", describeArrival(arrival).c_str());
        std::fflush(stdout);
    });
    std::string error;
    if (!service.start(port, error)) {
        std::fprintf(stderr, "corvane-sim edge: %s\n", error.c_str());
        return kExitFailed;
    }
    std::fprintf(stderr, "corvane-sim edge: listening on 127.0.0.1:%u, answering %s after %d errors\n",
                 unsigned(service.port()), edgeAnswerName(answer), failFirst);
    // With no timeout, poll returns only when the descriptor is ready or on an error; errors such
    // as an interrupted call are simply retried.
    pollfd wait{signals.fd(), POLLIN, 0};
    while (::poll(&wait, 1, -1) < 0) {
    }
    service.stop();
    return kExitOk;
}

} // namespace sim
