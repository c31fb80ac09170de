#include "corvane-sim/SimReplayRun.h"

#include "corvane-sim/SimCommands.h"
#include "corvane-sim/SimReplay.h"
#include "corvane-sim/SimText.h"
#include "corvane-sim/UdpPeer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the replay waits for an answer the capture shows before it goes
// on without it: the executive may have stopped answering, which is what a
// comparison is there to show, not a reason to hang. An executive under the
// sanitizers on a busy machine took more than 2 s to register two new units,
// and a replay that went on sent the next list before the first was handled.
constexpr auto kAnswerWait = 10000ms;
// After the last expected answer, datagrams the executive sends beyond the
// capture still count: the replay listens until it has been quiet this long.
constexpr auto kQuietEnd = 500ms;
constexpr auto kEndLimit = 5000ms;
// In --fast, datagrams that no answer confirms go in bursts of at most this
// many (or bytes), each followed by a short pause, so that the executive's
// receive buffer never overflows and the replay never loses what it sends.
constexpr std::size_t kBurstDatagrams = 32;
constexpr std::size_t kBurstBytes = 64 * 1024;
constexpr auto kBurstPause = 1ms;

struct tagOptions
{
    std::string file;
    std::string host = "127.0.0.1";
    bool fast = false;
    bool compare = false;
    std::string maskFile;
};

std::optional<tagOptions> parseOptions(const std::vector<std::string> &args)
{
    tagOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--fast") {
            options.fast = true;
        } else if (arg == "--compare") {
            options.compare = true;
        } else if ((arg == "--to" || arg == "--mask") && i + 1 < args.size()) {
            (arg == "--to" ? options.host : options.maskFile) = args[++i];
        } else if (!arg.empty() && arg[0] != '-' && options.file.empty()) {
            options.file = arg;
        } else {
            std::fprintf(stderr, "corvane-sim replay: unexpected argument \"%s\"\n\n%s", arg.c_str(), replayUsageText());
            return std::nullopt;
        }
    }
    if (options.file.empty()) {
        std::fprintf(stderr, "corvane-sim replay: no capture file given\n\n%s", replayUsageText());
        return std::nullopt;
    }
    return options;
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool readWhole(const std::string &path, std::string &content, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    content = buffer.str();
    return true;
}

// The peers' sockets, and what the executive sent to each of them.
class CPeers
{
public:
    explicit CPeers(replay::CAnswerTracker &tracker) : m_tracker(tracker) {}

    // The ports the executive sends to must be had for a comparison; a
    // peer's source port is taken where it is free and otherwise replaced by
    // one of the system's choosing (the executive answers to fixed ports).
    bool bind(const replay::tagReplayPlan &plan, bool listenPortsRequired, std::string &error)
    {
        for (std::uint16_t port : plan.listenPorts) {
            if (replay::isInputPort(port))
                continue;
            std::string why;
            auto bound = CBoundPort::bind(port, &why);
            if (!bound) {
                if (listenPortsRequired) {
                    error = why + " (another peer holds it? Stop it: the comparison needs what arrives there)";
                    return false;
                }
                std::fprintf(stderr, "corvane-sim replay: %s; what the executive sends there is not recorded\n",
                             why.c_str());
                continue;
            }
            m_ports[port] = std::move(bound);
        }
        std::size_t replaced = 0;
        for (std::uint16_t port : plan.peerPorts) {
            if (m_ports.count(port) || replay::isInputPort(port))
                continue;
            auto bound = CBoundPort::bind(port, nullptr);
            if (bound)
                m_ports[port] = std::move(bound);
            else
                ++replaced;
        }
        m_fallback = CBoundPort::bind(0, &error);
        if (!m_fallback)
            return false;
        if (replaced)
            std::fprintf(stderr, "corvane-sim replay: %zu peer source port(s) in use; those datagrams leave from port %u\n",
                         replaced, unsigned(ownPort(*m_fallback)));
        return true;
    }

    CBoundPort &from(std::uint16_t sourcePort)
    {
        const auto found = m_ports.find(sourcePort);
        return found == m_ports.end() ? *m_fallback : *found->second;
    }

    // Takes whatever is pending on every socket, waiting at most until
    // `until` for the first datagram. False when a termination signal came.
    bool receive(Clock::time_point until, const CTerminationSignals &signals)
    {
        std::vector<pollfd> fds;
        std::vector<CBoundPort *> owners;
        for (auto &[port, bound] : m_ports) {
            fds.push_back({bound->fd(), POLLIN, 0});
            owners.push_back(bound.get());
        }
        fds.push_back({m_fallback->fd(), POLLIN, 0});
        owners.push_back(m_fallback.get());
        fds.push_back({signals.fd(), POLLIN, 0});
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        const int rc = ::poll(fds.data(), fds.size(), int(std::max<long long>(0, left.count())));
        if (rc <= 0)
            return true;
        if (fds.back().revents & POLLIN)
            return false;
        std::string datagram;
        for (std::size_t i = 0; i + 1 < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            while (owners[i]->receive(datagram)) {
                const std::uint16_t port = owners[i] == m_fallback.get() ? ownPort(*m_fallback) : owners[i]->port();
                m_received[port].push_back(datagram);
                m_tracker.received(port, datagram);
            }
        }
        return true;
    }

    // The answers to the peers' datagrams received so far.
    std::size_t count() const { return m_tracker.answers(); }
    std::size_t total() const
    {
        std::size_t n = 0;
        for (const auto &entry : m_received)
            n += entry.second.size();
        return n;
    }
    const std::map<std::uint16_t, std::vector<std::string>> &received() const { return m_received; }

private:
    static std::uint16_t ownPort(const CBoundPort &port)
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(port.fd(), reinterpret_cast<sockaddr *>(&address), &length);
        return ntohs(address.sin_port);
    }

    replay::CAnswerTracker &m_tracker;
    std::map<std::uint16_t, std::unique_ptr<CBoundPort>> m_ports;
    std::unique_ptr<CBoundPort> m_fallback;
    std::map<std::uint16_t, std::vector<std::string>> m_received;
};

} // namespace

int runReplay(const std::vector<std::string> &args)
{
    const std::optional<tagOptions> options = parseOptions(args);
    if (!options)
        return kExitUsage;
    const auto fail = [](const std::string &message) {
        std::fprintf(stderr, "corvane-sim replay: %s\n", message.c_str());
        return kExitUsage;
    };

    replay::tagMaskTable mask = replay::builtInMask();
    std::string error;
    if (!options->maskFile.empty()) {
        std::string text;
        if (!readWhole(options->maskFile, text, error))
            return fail(error);
        if (!replay::parseMaskTable(text, mask, &error))
            return fail(options->maskFile + ", " + error);
    }

    std::string file;
    if (!readWhole(options->file, file, error))
        return fail(error);
    const diag::pcapng::tagReadFile capture = diag::pcapng::readFile(file);
    if (!capture.sectionOk)
        return fail(options->file + " is no pcapng capture (it does not begin with a section header)");
    if (!capture.complete)
        std::fprintf(stderr, "corvane-sim replay: %s is cut short; the %zu datagrams before the cut are replayed\n",
                     options->file.c_str(), capture.packets.size());
    const replay::tagReplayPlan plan = replay::planReplay(capture.packets, mask);
    if (plan.inbound.empty())
        return fail(options->file + " holds no datagram to the executive's input ports (14814, 4002, 4827)");

    sockaddr_in target{};
    if (!resolveIpv4(options->host, 0, target, &error))
        return fail(error);
    CTerminationSignals signals;
    replay::CAnswerTracker tracker(plan.outbound, mask);
    CPeers peers(tracker);
    if (!peers.bind(plan, options->compare, error))
        return fail(error);
    // On this machine an input port nobody holds means no executive runs:
    // everything would be sent into the void and every answer missed.
    if ((ntohl(target.sin_addr.s_addr) >> 24) == 127) {
        std::set<std::uint16_t> inputs;
        for (const replay::tagReplayDatagram &datagram : plan.inbound)
            inputs.insert(datagram.destinationPort);
        for (std::uint16_t port : inputs)
            if (CBoundPort::bind(port, nullptr))
                return fail("nothing listens on " + options->host + " port " + std::to_string(port)
                            + ": is Corvane running?");
    }

    // Never ahead of the executive: before each datagram, the answers the
    // capture shows before it must have come. When some do not come in
    // time, the shortfall is carried, so one missing answer costs one wait
    // and not one per datagram after it.
    std::size_t shortfall = 0;
    std::size_t stalls = 0;
    std::vector<const replay::tagReplayDatagram *> answers;
    for (const replay::tagReplayDatagram &datagram : plan.outbound)
        if (!datagram.timerAnswer && !replay::isSkipped(mask, datagram.payload))
            answers.push_back(&datagram);
    const auto waitForAnswers = [&](std::size_t wanted) {
        const std::size_t need = wanted > shortfall ? wanted - shortfall : 0;
        const auto deadline = Clock::now() + kAnswerWait;
        while (peers.count() < need) {
            if (Clock::now() >= deadline) {
                // Said once per stall, so a field engineer sees where the
                // executive fell behind the capture, not only that it did.
                const replay::tagReplayDatagram &late = *answers[peers.count() + shortfall];
                std::fprintf(stderr, "corvane-sim replay: waited %lld ms for answer %zu of %zu (to port %u: %s) and went on\n",
                             static_cast<long long>(kAnswerWait.count()), peers.count() + shortfall + 1, answers.size(),
                             unsigned(late.destinationPort), escapeBytes(late.payload).substr(0, 120).c_str());
                shortfall += need - peers.count();
                ++stalls;
                return true;
            }
            if (!peers.receive(deadline, signals))
                return false;
        }
        return true;
    };

    const Clock::time_point start = Clock::now();
    const std::uint64_t firstNs = plan.inbound.front().timeNs;
    std::size_t burstDatagrams = 0;
    std::size_t burstBytes = 0;
    std::size_t sendFailures = 0;
    for (std::size_t i = 0; i < plan.inbound.size(); ++i) {
        const replay::tagReplayDatagram &datagram = plan.inbound[i];
        if (!waitForAnswers(plan.answersBefore[i]))
            return fail("stopped by a signal");
        if (!options->fast) {
            const auto due = start + std::chrono::nanoseconds(datagram.timeNs > firstNs ? datagram.timeNs - firstNs : 0);
            while (Clock::now() < due)
                if (!peers.receive(due, signals))
                    return fail("stopped by a signal");
        } else if (burstDatagrams >= kBurstDatagrams || burstBytes >= kBurstBytes) {
            if (!peers.receive(Clock::now() + kBurstPause, signals))
                return fail("stopped by a signal");
            burstDatagrams = 0;
            burstBytes = 0;
        }
        if (i > 0 && plan.answersBefore[i] > plan.answersBefore[i - 1]) {
            burstDatagrams = 0;
            burstBytes = 0;
        }
        sockaddr_in to = target;
        to.sin_port = htons(datagram.destinationPort);
        if (!peers.from(datagram.sourcePort).sendTo(to, datagram.payload))
            ++sendFailures;
        ++burstDatagrams;
        burstBytes += datagram.payload.size();
        if (!peers.receive(Clock::now(), signals))
            return fail("stopped by a signal");
    }
    if (!waitForAnswers(answers.size()))
        return fail("stopped by a signal");
    // Then whatever else it sends, until it has been quiet for a while (or
    // for as long as a busy port would keep it going).
    for (const auto end = Clock::now() + kEndLimit; Clock::now() < end;) {
        const std::size_t before = peers.total();
        const auto quietUntil = std::min(Clock::now() + kQuietEnd, end);
        while (peers.total() == before && Clock::now() < quietUntil)
            if (!peers.receive(quietUntil, signals))
                return fail("stopped by a signal");
        if (peers.total() == before)
            break;
    }

    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fprintf(stderr,
                 "corvane-sim replay: %zu datagrams replayed in %.1f s (%zu of the executive's own posts and %zu "
                 "start-up sends left out), %zu received back",
                 plan.inbound.size(), seconds, plan.ownPosts, plan.startupSends, peers.total());
    if (sendFailures)
        std::fprintf(stderr, ", %zu could not be sent", sendFailures);
    if (stalls)
        std::fprintf(stderr, ", %zu answers did not come within %lld ms", stalls,
                     static_cast<long long>(kAnswerWait.count()));
    std::fputs("\n", stderr);

    if (!options->compare) {
        for (const auto &[port, datagrams] : peers.received())
            for (const std::string &datagram : datagrams)
                printDatagram(port, datagram);
        return sendFailures ? kExitFailed : kExitOk;
    }
    const replay::tagComparison comparison = replay::compareSent(plan.outbound, peers.received(), mask);
    if (comparison.equal) {
        std::printf("Equal: %zu datagrams on %zu ports as the capture holds them\n", comparison.sentencesCompared,
                    comparison.portsCompared);
        return kExitOk;
    }
    std::fputs(comparison.difference.c_str(), stdout);
    std::fflush(stdout);
    return kExitFailed;
}

const char *replayUsageText()
{
    static const std::string text = [] {
        std::string table;
        for (const std::string &line : splitLines(replay::maskTableText(replay::builtInMask())))
            table += "          " + line + "\n";
        std::string usage = R"(
  corvane-sim replay FILE [--to HOST] [--fast] [--compare] [--mask MASKFILE]
      Plays a capture made by "corvane -capture FILE" into a running
      executive at HOST (default 127.0.0.1): every datagram the capture holds
      towards its input ports 14814, 4002 and 4827 is sent again, from the
      peer's own source port where that port is free, at the recorded pace or
      with --fast as quickly as the executive answers. It never runs ahead
      of the answers the capture shows. The ports the executive sent to in
      the capture are bound; at the end what arrived there is printed, port
      by port, as "listen" prints it. Datagrams the executive posted to
      itself, and what it sent before the first datagram it received, are
      left out.
      --compare: instead, compares what the executive sent with the capture,
      port by port and in order, and prints the first difference with the
      datagrams before it and the field that differs; exit 0 equal, 1 not.
      Fields that carry times, ids or sizes are not compared. The built-in
      table, "KEY FIELD,..." a line (KEY a sentence id, or field 1 of a
      datagram that is no sentence such as a status item; field 0 the talker,
      1 the id; "N-" to the end; "skip": the datagram is not compared), is
@TABLE@      and --mask MASKFILE replaces it (an empty file compares every field).
      An unreadable capture or mask, a port the comparison needs that is in
      use, or no executive on the input ports of this machine, ends with 2
      and the reason.
)";
        usage.replace(usage.find("@TABLE@"), 7, table);
        return usage;
    }();
    return text.c_str();
}

} // namespace sim
