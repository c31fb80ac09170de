#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace diag {

// Why a received datagram went no further.
enum class EDrop : std::uint8_t {
    Malformed,   // no kind of datagram the executive knows, or a sentence without a readable id
    UnknownId,   // a well-formed sentence or controller sentence that nobody handles
    Refused,     // a check said no: the database is not there, a handler returned an error
    SendFailure, // the relay or answer could not be sent
};
constexpr std::size_t DropReasons = 4;
const char *dropName(EDrop reason);

// Rows of the sentence table for datagrams that are not "$ORHYX," sentences:
// the classification the hub makes, kept apart from the sentence ids, which
// are never negative.
enum EKindRow : int {
    RowPuBinary = -1,
    RowPuMessage = -2,
    RowControllerR = -3,
    RowTalker = -4,
    RowPlanFile = -5,
    RowBist = -6,
    RowRunning = -7,
    RowUnknownKind = -8,
};
// "400", "#PU", "$R", ...: how a row of the sentence table is named.
std::string sentenceRowLabel(int key);

// The counts of one row at one moment.
struct tagTrafficCounts
{
    std::uint64_t received = 0;
    std::uint64_t relayed = 0; // received datagrams that made at least one send
    std::array<std::uint64_t, DropReasons> dropped = {};
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    std::uint64_t sent = 0; // datagrams sent on behalf of this row

    std::uint64_t droppedTotal() const;
    bool operator==(const tagTrafficCounts &other) const;
    tagTrafficCounts operator-(const tagTrafficCounts &earlier) const;
};

struct tagTrafficRow
{
    std::string label;
    tagTrafficCounts counts;
};

// What the counters held at one moment, copied out for a log line or a
// table: rows in the order they were first seen.
struct tagTrafficSnapshot
{
    std::vector<tagTrafficRow> ports;
    std::vector<tagTrafficRow> peers; // the last one is "other" when the table filled up
    std::vector<tagTrafficRow> sentences;
    // Sends that answer no received datagram: timers, start-up, shutdown, and
    // sends made on other threads.
    tagTrafficCounts own;
};

// One row of live counters. Written by the thread that reads the input ports
// (the own row by any thread); read anywhere, at any time: relaxed atomics,
// each counter exact on its own.
struct tagCounterRow
{
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> relayed{0};
    std::array<std::atomic<std::uint64_t>, DropReasons> dropped{};
    std::atomic<std::uint64_t> bytesIn{0};
    std::atomic<std::uint64_t> bytesOut{0};
    std::atomic<std::uint64_t> sent{0};

    tagTrafficCounts load() const;
};

// A peer's address as the counters key it: IPv4 peers in their IPv4-mapped
// IPv6 form, so one table holds both.
struct tagPeerKey
{
    std::array<std::uint8_t, 16> bytes = {};

    static tagPeerKey ipv4(std::uint32_t hostOrder);
    static tagPeerKey ipv6(const std::uint8_t *networkOrder);
    bool operator==(const tagPeerKey &other) const { return bytes == other.bytes; }
    std::string text() const;
};

// A fixed, open-addressed table of rows. One thread inserts (the writer);
// any thread reads. A key is written before its slot is published with a
// release store and never changes after, so a reader that sees the slot
// ready sees its key. When the table is full, new keys share the "other" row.
template <typename Key, std::size_t Slots>
class CRowTable
{
public:
    // The row for key, made on first sight; the other row when full.
    template <typename Hash>
    tagCounterRow &row(const Key &key, Hash hash)
    {
        std::size_t slot = hash(key) % Slots;
        for (std::size_t probe = 0; probe < Slots; ++probe, slot = (slot + 1) % Slots) {
            tagSlot &s = m_slots[slot];
            if (!s.ready.load(std::memory_order_relaxed)) {
                s.key = key;
                m_order[m_used] = static_cast<std::uint16_t>(slot);
                s.ready.store(true, std::memory_order_release);
                m_usedPublished.store(++m_used, std::memory_order_release);
                return s.row;
            }
            if (s.key == key)
                return s.row;
        }
        m_otherUsed.store(true, std::memory_order_relaxed);
        return m_other;
    }

    // Rows in the order their keys were first seen, then "other" when used.
    template <typename Label>
    void snapshot(std::vector<tagTrafficRow> &out, Label label) const
    {
        const std::size_t used = m_usedPublished.load(std::memory_order_acquire);
        for (std::size_t i = 0; i < used; ++i) {
            const tagSlot &s = m_slots[m_order[i]];
            out.push_back({label(s.key), s.row.load()});
        }
        if (m_otherUsed.load(std::memory_order_relaxed))
            out.push_back({"other", m_other.load()});
    }

private:
    struct tagSlot
    {
        std::atomic<bool> ready{false};
        Key key{};
        tagCounterRow row;
    };
    std::array<tagSlot, Slots> m_slots;
    // Slots in the order they were taken, so that a snapshot reads like a log.
    std::array<std::uint16_t, Slots> m_order = {};
    std::size_t m_used = 0;
    std::atomic<std::size_t> m_usedPublished{0};
    tagCounterRow m_other;
    std::atomic<bool> m_otherUsed{false};
};

// The executive's traffic counters: per input port, per peer address and per
// sentence id. Sized when made, so that counting never allocates and never
// locks: the input ports are known at start, peers and sentence ids fill
// fixed tables.
//
// A received datagram opens a scope on the thread that reads the input ports
// (the writer); the hub names its sentence id and any drop inside it, and a
// send inside it counts as relaying or answering that datagram. Sends outside
// a scope, or on another thread, are the executive's own.
class CTrafficCounters
{
public:
    static constexpr std::size_t PeerSlots = 64;
    static constexpr std::size_t SentenceSlots = 256;

    // The input ports, fixed for the life of the counters; the calling
    // thread becomes the writer.
    explicit CTrafficCounters(std::vector<std::uint16_t> inputPorts);

    CTrafficCounters(const CTrafficCounters &) = delete;
    CTrafficCounters &operator=(const CTrafficCounters &) = delete;

    // The slot of an input port; -1 for a port not given at start (counted
    // under no port row then).
    int portSlot(std::uint16_t port) const;

    // The rows one received datagram counts in, while it is handled.
    struct tagOpen
    {
        tagCounterRow *port = nullptr;
        tagCounterRow *peer = nullptr;
        tagCounterRow *sentence = nullptr;
        std::size_t bytes = 0;
        bool relayed = false;
        std::uint8_t droppedMask = 0; // each reason once per datagram
    };

    // What one received datagram did; at most one open at a time, nested
    // scopes (a modal box's event loop reading again) restore the outer one.
    // A scope made off the writer thread, or without counters, counts nothing.
    class CScope
    {
    public:
        CScope(CTrafficCounters *counters, int portSlot, const tagPeerKey &peer, std::size_t bytes);
        ~CScope();
        CScope(const CScope &) = delete;
        CScope &operator=(const CScope &) = delete;

    private:
        CTrafficCounters *m_counters;
        tagOpen m_state;
        tagOpen *m_previous = nullptr;
    };

    // Inside a scope: the datagram's sentence id (or an EKindRow), once.
    void classify(int sentenceRow);
    // Inside a scope: why the datagram went no further.
    void drop(EDrop reason);
    // Any thread: one datagram sent (or not, with ok false).
    void sent(std::size_t bytes, bool ok);

    tagTrafficSnapshot snapshot() const;

private:
    friend class CScope;
    void dropOpen(EDrop reason);
    tagCounterRow *peerRow(const tagPeerKey &peer);
    bool onWriter() const { return std::this_thread::get_id() == m_writer; }

    std::thread::id m_writer;
    std::vector<std::uint16_t> m_portNumbers;
    std::vector<tagCounterRow> m_ports; // sized once, never grown
    CRowTable<tagPeerKey, PeerSlots> m_peers;
    CRowTable<int, SentenceSlots> m_sentences;
    tagCounterRow m_own;
    tagOpen *m_open = nullptr;
    // The writer's last peer and its row: a flood comes from one sender.
    tagPeerKey m_lastPeer;
    tagCounterRow *m_lastPeerRow = nullptr;
};

// The line written to the log every minute: what changed since the previous
// snapshot, compactly; "no traffic" when nothing did.
std::string intervalLine(const tagTrafficSnapshot &now, const tagTrafficSnapshot &before, int seconds);

} // namespace diag
