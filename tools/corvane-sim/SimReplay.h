#pragma once

#include "diag/Pcapng.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The pieces of "corvane-sim replay" that need no socket: which datagrams of a
// capture the replay sends and which it expects back, the table of fields
// that may differ between two runs, and the comparison of what the executive
// sent with what the capture says it sent.
namespace sim::replay {

// The executive's input ports: the datagrams a capture holds towards them
// came from its peers (or from itself); everything else is what it sent.
bool isInputPort(std::uint16_t port);

struct tagReplayDatagram
{
    std::uint64_t timeNs = 0;
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
    std::string payload;
    // Sent after the executive took a post of one of its own timers, and
    // before it took anything else: an answer to its clock, not to a peer.
    bool timerAnswer = false;
};

struct tagReplayPlan
{
    // The peers' datagrams, in the order the executive received them.
    std::vector<tagReplayDatagram> inbound;
    // What the executive sent to its peers from the first inbound datagram
    // on, in capture order. What it sent before that is its own start-up,
    // which a replay into a running executive cannot see again.
    std::vector<tagReplayDatagram> outbound;
    // For each inbound datagram, how many of outbound the capture holds
    // before it, leaving out the timers' answers and those the mask skips
    // (they come on a clock of their own, or are not captured at all): the
    // answers a replay waits for before sending it.
    std::vector<std::size_t> answersBefore;
    // Source ports of the peers, to be bound so answers to them arrive.
    std::set<std::uint16_t> peerPorts;
    // Every port the executive sent to, whatever the time.
    std::set<std::uint16_t> listenPorts;
    // The executive's own posts to its input ports: the sentences only it
    // sends there (32, 39, 418, 422, 758), and whatever came from a port it
    // sends its relays from. The running executive posts them again itself,
    // so they are neither replayed nor compared.
    std::size_t ownPosts = 0;
    // Sends before the first inbound datagram.
    std::size_t startupSends = 0;
};



// Fields that carry times, ids, sizes or counters, by the datagram's key:
// a sentence's id (field 0 is the talker, field 1 the id), or for the
// datagrams that are no sentence, such as the status items
// "T_S,KEY,VALUE,N$", the text of their field 1. A range with last -1 runs to
// the end (for sentences with a repeated group, such as a disk report); the
// range Skip leaves the datagram out of the comparison altogether (readings
// sent on a timer, whose count depends on how long a run took).
struct tagFieldRange
{
    int first = 0;
    int last = 0;

    bool operator==(const tagFieldRange &other) const { return first == other.first && last == other.last; }
};
inline constexpr tagFieldRange kSkip{-1, -1};
using tagMaskTable = std::map<std::string, std::vector<tagFieldRange>>;

tagMaskTable builtInMask();

// The key a datagram is masked by; empty when it has no field 1.
std::string datagramKey(std::string_view datagram);

// A mask file: one key a line, "KEY FIELD[,FIELD...]" where FIELD is N,
// N-M or N- (to the end), or "KEY skip"; "#" starts a comment, blank lines
// are skipped. The file replaces the built-in table (an empty file masks
// nothing). False with the line and the reason in *error when a line does
// not read.
bool parseMaskTable(std::string_view text, tagMaskTable &table, std::string *error);

// The table as a mask file says it, for --help and the README.
std::string maskTableText(const tagMaskTable &table);

bool isMasked(const tagMaskTable &table, const std::string &key, int field);
bool isSkipped(const tagMaskTable &table, std::string_view datagram);

// Two datagrams are the same when they are byte for byte, or of the same key
// with equal unmasked fields (both split at ","). The index of the first
// field that differs, -1 when none does.
int firstDifferingField(std::string_view expected, std::string_view received, const tagMaskTable &mask);

tagReplayPlan planReplay(const std::vector<diag::pcapng::tagReadPacket> &packets, const tagMaskTable &mask);

// Counts, while a replay runs, the answers to the peers' datagrams among
// what the executive sends, by matching each datagram against the next
// answers the capture expects on its port, as the comparison does: what the
// mask skips and the answers to its own timers are no answers to a peer.
// Once a port has sent something the capture does not expect there, every
// datagram on it counts, so that a replay that already differs is not held
// back at each answer still to come on that port.
class CAnswerTracker
{
public:
    // outbound must outlive the tracker.
    CAnswerTracker(const std::vector<tagReplayDatagram> &outbound, tagMaskTable mask);

    void received(std::uint16_t port, std::string_view datagram);
    std::size_t answers() const { return m_answers; }

private:
    struct tagQueues
    {
        std::vector<const tagReplayDatagram *> peer;
        std::vector<const tagReplayDatagram *> timer;
        std::size_t nextPeer = 0;
        std::vector<bool> timerTaken;
        bool diverged = false;
    };

    tagMaskTable m_mask;
    std::map<std::uint16_t, tagQueues> m_ports;
    std::size_t m_answers = 0;
};

struct tagComparison
{
    bool equal = true;
    std::size_t portsCompared = 0;
    std::size_t sentencesCompared = 0;
    // The first difference with its context, readable; empty when equal.
    std::string difference;
};

// Compares, port by port and in order, what the executive sent during the
// replay with what the capture holds; the answers to its own timers may come
// anywhere between the others, and in any order among themselves. The
// reported difference is the one whose expected datagram came first in the
// capture (a datagram received beyond the expected ones counts as later than
// all of them).
tagComparison compareSent(const std::vector<tagReplayDatagram> &expected,
                          const std::map<std::uint16_t, std::vector<std::string>> &received,
                          const tagMaskTable &mask, std::size_t context = 3);

} // namespace sim::replay
