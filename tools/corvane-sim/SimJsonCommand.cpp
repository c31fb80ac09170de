// "json": the newer web pages' JSON settings requests to the executive's port
// 4827, waiting for the reply on 14827 and printing it.
#include "corvane-sim/SimCommands.h"
#include "corvane-sim/SimPageCommands.h"
#include "corvane-sim/SimSettings.h"
#include "corvane-sim/SimText.h"
#include "corvane-sim/UdpPeer.h"

#include <poll.h>

#include <cstdio>
#include <ctime>
#include <optional>

namespace sim {

namespace {

// The executive takes JSON settings requests on kJsonPort and answers on kJsonReplyPort; the reply
// port is bound locally whatever --host names.
constexpr std::uint16_t kJsonPort = 4827;
constexpr std::uint16_t kJsonReplyPort = 14827;

// Reads the monotonic clock, so a change of wall-clock time cannot shorten or stretch the wait;
// for example 12 s and 345678901 ns give 12345 ms.
long nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

// Takes --host and --wait with a value each, and treats every other argument as a word: "get" with
// an optional ID (survey_settings by default) or "post ID JSON". Returns kExitFailed when nothing
// arrives within the wait.
int runJson(const std::vector<std::string> &args)
{
    std::string host = "127.0.0.1";
    int waitMs = 3000;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--host" || args[i] == "--wait") {
            if (i + 1 >= args.size())
                return usageError("json", args[i] + " needs a value");
            const std::string &value = args[++i];
            // After ++i, args[i - 1] is the option that the value belongs to.
            if (args[i - 1] == "--host") {
                host = value;
            } else {
                const auto ms = parseMilliseconds(value);
                if (!ms)
                    return usageError("json", "\"" + value + "\" is not a number of milliseconds");
                waitMs = *ms;
            }
        } else {
            words.push_back(args[i]);
        }
    }
    std::string datagram;
    // One or two words for get and exactly three for post; any other count is a usage error.
    if (words.size() >= 1 && words.size() <= 2 && words[0] == "get")
        datagram = settingsRequest("GET", words.size() == 2 ? words[1] : std::string("survey_settings"));
    else if (words.size() == 3 && words[0] == "post")
        datagram = settingsRequest("POST", words[1], words[2]);
    else
        return usageError("json", "give \"get [ID]\" or \"post ID JSON\"");

    std::string error;
    sockaddr_in address{};
    if (!resolveIpv4(host, kJsonPort, address, &error)) {
        std::fprintf(stderr, "corvane-sim json: %s\n", error.c_str());
        return kExitFailed;
    }
    // Bound before the request goes, so the reply cannot come too early.
    std::unique_ptr<CBoundPort> replies = CBoundPort::bind(kJsonReplyPort, &error);
    // A failed bind does not stop the request: it is still sent, and only the wait is skipped
    // below.
    if (!sendDatagram(address, datagram, &error)) {
        std::fprintf(stderr, "corvane-sim json: %s\n", error.c_str());
        return kExitFailed;
    }
    std::fprintf(stderr, "corvane-sim json: sent %s to %s:%u\n", escapeBytes(datagram).c_str(), host.c_str(),
                 unsigned(kJsonPort));
    // Without a bound port the run still ends with kExitOk, because the request itself went out.
    if (!replies) {
        std::fprintf(stderr, "corvane-sim json: not waiting for the reply: %s\n", error.c_str());
        return kExitOk;
    }
    // The deadline is fixed once, and left is recomputed from it on each pass. With waitMs 3000
    // and an unreadable datagram at 1200 ms, the next poll waits about 1800 ms, so failed receives
    // never extend the total wait.
    const long end = nowMs() + waitMs;
    for (long left = waitMs; left >= 0; left = end - nowMs()) {
        pollfd p{replies->fd(), POLLIN, 0};
        // A timeout (0) or a poll error ends the wait as "no reply".
        if (::poll(&p, 1, int(left)) <= 0)
            break;
        std::string reply;
        // A datagram that cannot be received sends the loop back to poll for whatever time is
        // left.
        if (replies->receive(reply)) {
            std::printf("%u %s\n", unsigned(kJsonReplyPort), reply.c_str());
            std::fflush(stdout);
            return kExitOk;
        }
    }
    std::fprintf(stderr, "corvane-sim json: no reply on port %u within %d ms\n", unsigned(kJsonReplyPort), waitMs);
    return kExitFailed;
}

} // namespace sim
