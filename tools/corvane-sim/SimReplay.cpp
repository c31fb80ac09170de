#include "corvane-sim/SimReplay.h"

#include "corvane-sim/SimText.h"
#include "protocol/Sentence.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace sim::replay {

namespace {

constexpr std::uint16_t kInputPorts[] = {14814, 4002, 4827};
// Sentences the executive posts to its own input ports and no peer sends:
// the message list's database check, a started sounder, the command queue's
// trigger, a timer and the disk task's hand-over. Some leave from sockets
// whose sends are not captured, so their source port does not tell.
constexpr int kOwnPostIds[] = {32, 39, 418, 422, 758};
// Those of them that a timer posts: the message list's periodic check, the
// page interface's timers, the disk task's hand-over.
constexpr int kTimerPostIds[] = {32, 422, 758};

std::optional<int> readNumber(std::string_view text)
{
    int value = 0;
    if (text.empty())
        return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> splitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// "N", "N-M" or "N-".
bool parseRange(std::string_view text, tagFieldRange &range, std::string &reason)
{
    const std::size_t dash = text.find('-');
    const std::optional<int> first = readNumber(trimmed(text.substr(0, dash)));
    if (!first) {
        reason = "\"" + std::string(text) + "\" is no field number";
        return false;
    }
    range.first = *first;
    range.last = *first;
    if (dash != std::string_view::npos) {
        const std::string_view rest = trimmed(text.substr(dash + 1));
        if (rest.empty()) {
            range.last = -1;
        } else {
            const std::optional<int> last = readNumber(rest);
            if (!last || *last < *first) {
                reason = "\"" + std::string(text) + "\" is no range of fields";
                return false;
            }
            range.last = *last;
        }
    }
    // The talker and the id are what the table is keyed by: masking them
    // would make any two sentences equal.
    if (range.first < 2) {
        reason = "field " + std::to_string(range.first) + " is the talker or the key and cannot be masked";
        return false;
    }
    return true;
}

std::string fieldOrNone(const std::vector<std::string> &fields, int index)
{
    if (index < 0 || std::size_t(index) >= fields.size())
        return "(none)";
    return "\"" + escapeBytes(fields[std::size_t(index)]) + "\"";
}

// Takes the first answer of a timer still pending that the datagram is:
// the executive's timers fire on its own clock, each in its own order, so
// among themselves their answers keep no order either.
bool takeTimerAnswer(const std::vector<const tagReplayDatagram *> &timer, std::vector<bool> &taken,
                     std::string_view datagram, const tagMaskTable &mask)
{
    for (std::size_t k = 0; k < timer.size(); ++k)
        if (!taken[k] && firstDifferingField(timer[k]->payload, datagram, mask) < 0) {
            taken[k] = true;
            return true;
        }
    return false;
}

const tagReplayDatagram *firstPending(const std::vector<const tagReplayDatagram *> &timer, const std::vector<bool> &taken)
{
    for (std::size_t k = 0; k < timer.size(); ++k)
        if (!taken[k])
            return timer[k];
    return nullptr;
}

} // namespace

bool isInputPort(std::uint16_t port)
{
    return std::find(std::begin(kInputPorts), std::end(kInputPorts), port) != std::end(kInputPorts);
}

tagReplayPlan planReplay(const std::vector<diag::pcapng::tagReadPacket> &packets, const tagMaskTable &mask)
{
    // Everything towards a port that is not an input port was sent by the
    // executive, so those source ports are its own. Port 0 is a send whose
    // socket's port was not known when captured, not a port of anyone's.
    std::set<std::uint16_t> ownPorts;
    for (const auto &packet : packets)
        if (!isInputPort(packet.destinationPort) && packet.sourcePort != 0)
            ownPorts.insert(packet.sourcePort);

    tagReplayPlan plan;
    std::size_t answers = 0;
    // Whether the last datagram the executive took was one of its timers'.
    bool afterTimer = false;
    for (const auto &packet : packets) {
        tagReplayDatagram datagram{packet.timeNs, packet.sourcePort, packet.destinationPort, packet.payload};
        if (isInputPort(packet.destinationPort)) {
            // A post to itself is in the capture twice, sent and received;
            // the running executive makes it again from what it is given.
            const int id = protocol::isSentence(packet.payload) ? protocol::sentenceId(packet.payload) : 0;
            if (ownPorts.count(packet.sourcePort)
                || std::find(std::begin(kOwnPostIds), std::end(kOwnPostIds), id) != std::end(kOwnPostIds)) {
                ++plan.ownPosts;
                afterTimer = std::find(std::begin(kTimerPostIds), std::end(kTimerPostIds), id) != std::end(kTimerPostIds);
                continue;
            }
            afterTimer = false;
            plan.answersBefore.push_back(answers);
            plan.peerPorts.insert(packet.sourcePort);
            plan.inbound.push_back(std::move(datagram));
            continue;
        }
        plan.listenPorts.insert(packet.destinationPort);
        if (plan.inbound.empty()) {
            ++plan.startupSends;
            continue;
        }
        datagram.timerAnswer = afterTimer;
        if (!afterTimer && !isSkipped(mask, datagram.payload))
            ++answers;
        plan.outbound.push_back(std::move(datagram));
    }
    plan.peerPorts.erase(0);
    return plan;
}

tagMaskTable builtInMask()
{
    return {
        // Alerts leave from the message system's own socket, whose sends a
        // capture does not hold: what the executive sends of them during a
        // replay has nothing to be compared with. (A capture that holds
        // them compares them with "470 2-3": the alert's id and time.)
        {"470", {kSkip}},
        // Disk report: free and total space of each disk, and the disks
        // themselves, differ from one machine to the next.
        {"754", {{3, -1}}},
        // Disk hand-over: the handle of a record in the sender's memory.
        {"758", {{2, -1}}},
        // The resource monitor's readings to the status display: values of
        // the machine, on a timer.
        {"CPU_LOAD", {kSkip}},
        {"MEM_AVAIL", {kSkip}},
        {"MEM_USED", {kSkip}},
    };
}

std::string datagramKey(std::string_view datagram)
{
    if (protocol::isSentence(datagram))
        return std::to_string(protocol::sentenceId(datagram));
    const std::size_t comma = datagram.find(',');
    if (comma == std::string_view::npos)
        return {};
    const std::string_view rest = datagram.substr(comma + 1);
    return std::string(trimmed(rest.substr(0, rest.find(','))));
}

bool parseMaskTable(std::string_view text, tagMaskTable &table, std::string *error)
{
    tagMaskTable read;
    int lineNumber = 0;
    for (std::string_view line : splitAt(text, '\n')) {
        ++lineNumber;
        const std::size_t comment = line.find('#');
        if (comment != std::string_view::npos)
            line = line.substr(0, comment);
        line = trimmed(line);
        if (line.empty())
            continue;
        const std::size_t blank = line.find_first_of(" \t");
        std::string key(line.substr(0, blank));
        std::string reason;
        if (const std::optional<int> id = readNumber(key))
            key = std::to_string(*id);
        const std::string_view fields = blank == std::string_view::npos ? std::string_view() : trimmed(line.substr(blank));
        if (key.find(',') != std::string::npos || key == "0") {
            reason = "\"" + key + "\" is no sentence id or key (a key is one field: no comma)";
        } else if (fields.empty()) {
            reason = key + " names no field";
        } else if (fields == "skip") {
            // Skipping the datagram makes its fields moot: one entry says it.
            read[key] = {kSkip};
            continue;
        } else {
            std::vector<tagFieldRange> ranges;
            for (std::string_view part : splitAt(fields, ',')) {
                tagFieldRange range;
                if (!parseRange(trimmed(part), range, reason))
                    break;
                ranges.push_back(range);
            }
            if (reason.empty()) {
                auto &into = read[key];
                if (!(into.size() == 1 && into.front() == kSkip))
                    into.insert(into.end(), ranges.begin(), ranges.end());
                continue;
            }
        }
        if (error)
            *error = "line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    }
    table = std::move(read);
    return true;
}

std::string maskTableText(const tagMaskTable &table)
{
    std::string text;
    for (const auto &[key, ranges] : table) {
        text += key + " ";
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            if (i)
                text += ",";
            if (ranges[i] == kSkip) {
                text += "skip";
                continue;
            }
            text += std::to_string(ranges[i].first);
            if (ranges[i].last < 0)
                text += "-";
            else if (ranges[i].last != ranges[i].first)
                text += "-" + std::to_string(ranges[i].last);
        }
        text += "\n";
    }
    return text;
}

bool isMasked(const tagMaskTable &table, const std::string &key, int field)
{
    const auto found = table.find(key);
    if (found == table.end())
        return false;
    return std::any_of(found->second.begin(), found->second.end(), [field](const tagFieldRange &range) {
        return range == kSkip || (field >= range.first && (range.last < 0 || field <= range.last));
    });
}

bool isSkipped(const tagMaskTable &table, std::string_view datagram)
{
    const auto found = table.find(datagramKey(datagram));
    return found != table.end() && std::count(found->second.begin(), found->second.end(), kSkip) > 0;
}

int firstDifferingField(std::string_view expected, std::string_view received, const tagMaskTable &mask)
{
    if (expected == received)
        return -1;
    const std::string key = datagramKey(expected);
    const bool sameKey = key == datagramKey(received);
    const std::vector<std::string> a = protocol::splitFields(expected);
    const std::vector<std::string> b = protocol::splitFields(received);
    const std::size_t count = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Field 1 is the key itself, never masked: two keys that differ
        // differ there (or before).
        if (sameKey && i >= 2 && isMasked(mask, key, int(i)))
            continue;
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            return int(i);
    }
    return -1;
}

CAnswerTracker::CAnswerTracker(const std::vector<tagReplayDatagram> &outbound, tagMaskTable mask)
    : m_mask(std::move(mask))
{
    for (const tagReplayDatagram &datagram : outbound)
        if (!isSkipped(m_mask, datagram.payload)) {
            tagQueues &queues = m_ports[datagram.destinationPort];
            (datagram.timerAnswer ? queues.timer : queues.peer).push_back(&datagram);
        }
}

void CAnswerTracker::received(std::uint16_t port, std::string_view datagram)
{
    if (isSkipped(m_mask, datagram))
        return;
    tagQueues &queues = m_ports[port];
    if (!queues.diverged) {
        if (queues.nextPeer < queues.peer.size()
            && firstDifferingField(queues.peer[queues.nextPeer]->payload, datagram, m_mask) < 0) {
            ++queues.nextPeer;
            ++m_answers;
            return;
        }
        if (queues.timerTaken.size() != queues.timer.size())
            queues.timerTaken.assign(queues.timer.size(), false);
        if (takeTimerAnswer(queues.timer, queues.timerTaken, datagram, m_mask))
            return;
        queues.diverged = true;
    }
    ++m_answers;
}

tagComparison compareSent(const std::vector<tagReplayDatagram> &expected,
                          const std::map<std::uint16_t, std::vector<std::string>> &received, const tagMaskTable &mask,
                          std::size_t context)
{
    // Per port, the answers to the peers' datagrams, in capture order, and
    // the answers to the executive's own timers. A timer fires on the
    // executive's clock, not on the replay's, so its answers may come
    // between other answers at other places than in the capture: a
    // datagram sent is the next peer answer when it is that, else any timer
    // answer still pending.
    struct tagPortQueues
    {
        std::vector<const tagReplayDatagram *> peer;
        std::vector<const tagReplayDatagram *> timer;
    };
    std::map<std::uint16_t, tagPortQueues> byPort;
    for (const tagReplayDatagram &datagram : expected)
        if (!isSkipped(mask, datagram.payload)) {
            tagPortQueues &queues = byPort[datagram.destinationPort];
            (datagram.timerAnswer ? queues.timer : queues.peer).push_back(&datagram);
        }
    std::map<std::uint16_t, std::vector<std::string>> kept;
    for (const auto &[port, datagrams] : received) {
        auto &into = kept[port];
        for (const std::string &datagram : datagrams)
            if (!isSkipped(mask, datagram))
                into.push_back(datagram);
        if (into.empty())
            kept.erase(port);
        else
            byPort[port];
    }

    static const std::vector<std::string> none;
    struct tagFound
    {
        std::uint16_t port = 0;
        std::size_t index = 0; // of the datagram sent that differs
        const tagReplayDatagram *expected = nullptr;
        std::size_t wanted = 0;
    };
    const auto timeOf = [](const tagFound &found) {
        return found.expected ? found.expected->timeNs : std::numeric_limits<std::uint64_t>::max();
    };
    tagComparison result;
    std::optional<tagFound> first;
    std::size_t portsDiffering = 0;
    for (const auto &[port, queues] : byPort) {
        const auto got = kept.find(port);
        const std::vector<std::string> &sent = got == kept.end() ? none : got->second;
        ++result.portsCompared;
        std::size_t p = 0;
        std::vector<bool> taken(queues.timer.size(), false);
        std::size_t r = 0;
        for (; r < sent.size(); ++r) {
            if (p < queues.peer.size() && firstDifferingField(queues.peer[p]->payload, sent[r], mask) < 0)
                ++p;
            else if (!takeTimerAnswer(queues.timer, taken, sent[r], mask))
                break;
        }
        result.sentencesCompared += r;
        const tagReplayDatagram *nextPeer = p < queues.peer.size() ? queues.peer[p] : nullptr;
        const tagReplayDatagram *nextTimer = firstPending(queues.timer, taken);
        if (r == sent.size() && !nextPeer && !nextTimer)
            continue;
        ++portsDiffering;
        tagFound here{port, r, nullptr, queues.peer.size() + queues.timer.size()};
        if (nextPeer && nextTimer && r == sent.size())
            here.expected = nextTimer->timeNs < nextPeer->timeNs ? nextTimer : nextPeer;
        else
            here.expected = nextPeer ? nextPeer : nextTimer;
        if (!first || timeOf(here) < timeOf(*first))
            first = here;
    }
    if (!first)
        return result;

    result.equal = false;
    const auto got = kept.find(first->port);
    const std::vector<std::string> &sent = got == kept.end() ? none : got->second;
    const std::size_t i = first->index;
    const tagReplayDatagram *wanted = first->expected;
    std::string &text = result.difference;
    text = "Port " + std::to_string(first->port) + ": datagram " + std::to_string(i + 1) + " differs; the capture holds "
         + std::to_string(first->wanted) + " to this port, the executive sent " + std::to_string(sent.size()) + " ("
         + std::to_string(portsDiffering) + " of " + std::to_string(result.portsCompared) + " ports differ)\n";
    // The context is there to find the place: a long list before it is cut,
    // the two datagrams that differ never are.
    constexpr std::size_t contextWidth = 160;
    for (std::size_t k = i > context ? i - context : 0; k < i; ++k) {
        const std::string shown = escapeBytes(sent[k]);
        text += "  before:   "
              + (shown.size() <= contextWidth
                     ? shown
                     : shown.substr(0, contextWidth) + "... (" + std::to_string(sent[k].size()) + " bytes)")
              + "\n";
    }
    text += "  expected: "
          + (wanted ? escapeBytes(wanted->payload) + (wanted->timerAnswer ? " (after one of its own timers)" : "")
                    : std::string("nothing more"))
          + "\n";
    text += "  received: " + (i < sent.size() ? escapeBytes(sent[i]) : std::string("nothing more")) + "\n";
    if (wanted && i < sent.size()) {
        const int field = firstDifferingField(wanted->payload, sent[i], mask);
        const std::vector<std::string> a = protocol::splitFields(wanted->payload);
        const std::vector<std::string> b = protocol::splitFields(sent[i]);
        text += "  field " + std::to_string(field) + " differs: expected " + fieldOrNone(a, field) + ", received "
              + fieldOrNone(b, field) + "\n";
    }
    return result;
}

} // namespace sim::replay
