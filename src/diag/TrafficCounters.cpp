/*
 * Counts the executive's UDP traffic in three tables (input port, peer address, sentence id) plus
 * an own row, and turns the counts into snapshots and a per-interval log line. On the writer
 * thread, a CScope opened for each received datagram counts it in its port and peer rows and
 * becomes the open scope. classify, drop and sent then add to the rows that scope holds. Sends
 * made without an open scope or on another thread go to the own row. snapshot copies the live
 * atomics on any thread, and intervalLine subtracts an earlier snapshot from a later one, row by
 * row, matched by label.
 */
#include "diag/TrafficCounters.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace diag {

namespace {

constexpr auto Relaxed = std::memory_order_relaxed;

// Rows of the tables are written by the writer thread alone: a plain load
// and store, without the locked instruction a read-modify-write costs on
// every datagram, and still whole values for readers.
void add(std::atomic<std::uint64_t> &counter, std::uint64_t value)
{
    // A separate load and store is not one atomic step; it keeps every increment only because the
    // writer thread is the sole writer of these rows.
    counter.store(counter.load(Relaxed) + value, Relaxed);
}

// The own row is written from any thread.
void addShared(std::atomic<std::uint64_t> &counter, std::uint64_t value)
{
    // The own row can be written by several threads at once, so this needs a real
    // read-modify-write.
    counter.fetch_add(value, Relaxed);
}

struct tagPeerHash
{
    std::size_t operator()(const tagPeerKey &key) const
    {
        // FNV-1a over the 16 bytes: cheap, and loopback and a vessel's /24
        // spread well enough over 64 slots.
        std::uint64_t h = 1469598103934665603ull;
        for (const std::uint8_t b : key.bytes)
            h = (h ^ b) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

struct tagIdHash
{
    // Casting to unsigned first lets the negative EKindRow keys hash like large values, with the
    // multiply wrapping modulo 2^32.
    std::size_t operator()(int id) const { return static_cast<std::size_t>(static_cast<unsigned>(id) * 2654435761u); }
};

} // namespace

const char *dropName(EDrop reason)
{
    switch (reason) {
    case EDrop::Malformed: return "malformed";
    case EDrop::UnknownId: return "unknown id";
    case EDrop::Refused: return "refused";
    case EDrop::SendFailure: return "send failure";
    }
    return "?";
}

// Sentence ids fall through to their decimal text (400 gives "400"); the negative kind rows get
// fixed names.
std::string sentenceRowLabel(int key)
{
    switch (key) {
    case RowPuBinary: return "#PU";
    case RowPuMessage: return "PU message";
    case RowControllerR: return "$R";
    case RowTalker: return "$ORH talker";
    case RowPlanFile: return "$HYXPLANFILE";
    case RowBist: return "ID_RUN_ALL_BIST";
    case RowRunning: return "Running";
    case RowUnknownKind: return "unknown kind";
    default: return std::to_string(key);
    }
}

std::uint64_t tagTrafficCounts::droppedTotal() const
{
    std::uint64_t total = 0;
    for (const std::uint64_t d : dropped)
        total += d;
    return total;
}

bool tagTrafficCounts::operator==(const tagTrafficCounts &o) const
{
    return received == o.received && relayed == o.relayed && dropped == o.dropped && bytesIn == o.bytesIn
           && bytesOut == o.bytesOut && sent == o.sent;
}

// Counters only grow, so for the same row a later snapshot minus an earlier one gives the counts
// in between; a new row is compared with a zero row.
tagTrafficCounts tagTrafficCounts::operator-(const tagTrafficCounts &e) const
{
    tagTrafficCounts d;
    d.received = received - e.received;
    d.relayed = relayed - e.relayed;
    for (std::size_t i = 0; i < DropReasons; ++i)
        d.dropped[i] = dropped[i] - e.dropped[i];
    d.bytesIn = bytesIn - e.bytesIn;
    d.bytesOut = bytesOut - e.bytesOut;
    d.sent = sent - e.sent;
    return d;
}

// Each counter is loaded on its own, so the copy is not one instant: received may already include
// a datagram whose bytesIn is not yet added.
tagTrafficCounts tagCounterRow::load() const
{
    tagTrafficCounts c;
    c.received = received.load(Relaxed);
    c.relayed = relayed.load(Relaxed);
    for (std::size_t i = 0; i < DropReasons; ++i)
        c.dropped[i] = dropped[i].load(Relaxed);
    c.bytesIn = bytesIn.load(Relaxed);
    c.bytesOut = bytesOut.load(Relaxed);
    c.sent = sent.load(Relaxed);
    return c;
}

tagPeerKey tagPeerKey::ipv4(std::uint32_t hostOrder)
{
    tagPeerKey key;
    key.bytes[10] = 0xff;
    key.bytes[11] = 0xff;
    key.bytes[12] = std::uint8_t(hostOrder >> 24);
    key.bytes[13] = std::uint8_t(hostOrder >> 16);
    key.bytes[14] = std::uint8_t(hostOrder >> 8);
    key.bytes[15] = std::uint8_t(hostOrder);
    return key;
}

tagPeerKey tagPeerKey::ipv6(const std::uint8_t *networkOrder)
{
    tagPeerKey key;
    std::memcpy(key.bytes.data(), networkOrder, key.bytes.size());
    return key;
}

// The zeroed buffer leaves an empty string if inet_ntop fails; a mapped key prints as dotted IPv4.
std::string tagPeerKey::text() const
{
    char buffer[INET6_ADDRSTRLEN] = {};
    static const std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes.data(), mapped, sizeof mapped) == 0)
        inet_ntop(AF_INET, bytes.data() + 12, buffer, sizeof buffer);
    else
        inet_ntop(AF_INET6, bytes.data(), buffer, sizeof buffer);
    return buffer;
}

// m_ports is built from m_portNumbers.size(), which works because m_portNumbers is declared, and
// so initialized, first.
CTrafficCounters::CTrafficCounters(std::vector<std::uint16_t> inputPorts)
    : m_writer(std::this_thread::get_id())
    , m_portNumbers(std::move(inputPorts))
    , m_ports(m_portNumbers.size())
{
}

// Linear search; with a port listed twice, the first slot wins.
int CTrafficCounters::portSlot(std::uint16_t port) const
{
    for (std::size_t i = 0; i < m_portNumbers.size(); ++i)
        if (m_portNumbers[i] == port)
            return static_cast<int>(i);
    return -1;
}

// Received and bytesIn go to the port and peer rows now; the sentence row is not known yet and is
// counted later by classify. The scope links itself in as m_open, so scopes must end in reverse
// order of creation.
CTrafficCounters::CScope::CScope(CTrafficCounters *counters, int portSlot, const tagPeerKey &peer,
                                 std::size_t bytes)
    : m_counters(counters && counters->onWriter() ? counters : nullptr)
{
    if (!m_counters)
        return;
    m_state.bytes = bytes;
    // A slot of -1, or one out of range, counts the datagram under its peer only.
    if (portSlot >= 0 && std::size_t(portSlot) < m_counters->m_ports.size())
        m_state.port = &m_counters->m_ports[std::size_t(portSlot)];
    m_state.peer = m_counters->peerRow(peer);
    for (tagCounterRow *row : {m_state.port, m_state.peer}) {
        if (!row)
            continue;
        add(row->received, 1);
        add(row->bytesIn, bytes);
    }
    m_previous = m_counters->m_open;
    m_counters->m_open = &m_state;
}

CTrafficCounters::CScope::~CScope()
{
    if (m_counters)
        m_counters->m_open = m_previous;
}

tagCounterRow *CTrafficCounters::peerRow(const tagPeerKey &peer)
{
    // A key keeps its row for good (slots are never given back), so the
    // last one found stands until another peer sends.
    if (!m_lastPeerRow || !(m_lastPeer == peer)) {
        m_lastPeerRow = &m_peers.row(peer, tagPeerHash());
        m_lastPeer = peer;
    }
    return m_lastPeerRow;
}

// Only the first classify in a scope counts; it adds the datagram's bytes kept at scope open,
// since the sentence row missed them then.
void CTrafficCounters::classify(int sentenceRow)
{
    if (!onWriter() || !m_open || m_open->sentence)
        return;
    tagCounterRow &row = m_sentences.row(sentenceRow, tagIdHash());
    add(row.received, 1);
    add(row.bytesIn, m_open->bytes);
    m_open->sentence = &row;
}

void CTrafficCounters::dropOpen(EDrop reason)
{
    // One bit per reason (SendFailure, value 3, gives bit 8), so a datagram counts each reason at
    // most once however often it fails.
    const auto bit = std::uint8_t(1u << unsigned(reason));
    if (m_open->droppedMask & bit)
        return;
    m_open->droppedMask |= bit;
    // The sentence row takes the drop only if classify ran earlier in this scope.
    for (tagCounterRow *row : {m_open->port, m_open->peer, m_open->sentence})
        if (row)
            add(row->dropped[std::size_t(reason)], 1);
}

void CTrafficCounters::drop(EDrop reason)
{
    if (onWriter() && m_open)
        dropOpen(reason);
}

// Without an open scope, or off the writer thread, a failed send counts as an own SendFailure and
// adds no bytes.
void CTrafficCounters::sent(std::size_t bytes, bool ok)
{
    // The open scope belongs to the writer: only it may look.
    if (!onWriter() || !m_open) {
        addShared(m_own.sent, 1);
        if (ok)
            addShared(m_own.bytesOut, bytes);
        else
            addShared(m_own.dropped[std::size_t(EDrop::SendFailure)], 1);
        return;
    }
    if (!ok) {
        dropOpen(EDrop::SendFailure);
        return;
    }
    // relayed rises once per datagram however many sends it makes: two answers of 100 and 50 bytes
    // give relayed +1, sent +2, bytesOut +150.
    const bool first = !m_open->relayed;
    m_open->relayed = true;
    for (tagCounterRow *row : {m_open->port, m_open->peer, m_open->sentence}) {
        if (!row)
            continue;
        if (first)
            add(row->relayed, 1);
        add(row->sent, 1);
        add(row->bytesOut, bytes);
    }
}

// Safe to call from any thread; the port rows follow the order given at construction.
tagTrafficSnapshot CTrafficCounters::snapshot() const
{
    tagTrafficSnapshot s;
    for (std::size_t i = 0; i < m_ports.size(); ++i)
        s.ports.push_back({std::to_string(m_portNumbers[i]), m_ports[i].load()});
    m_peers.snapshot(s.peers, [](const tagPeerKey &key) { return key.text(); });
    m_sentences.snapshot(s.sentences, [](int key) { return sentenceRowLabel(key); });
    s.own = m_own.load();
    return s;
}

namespace {

// The counts of the row with this label in an earlier snapshot; none when
// the row is new.
tagTrafficCounts earlier(const std::vector<tagTrafficRow> &rows, const std::string &label)
{
    // Linear search by label; the tables are small and fixed in size.
    for (const tagTrafficRow &row : rows)
        if (row.label == label)
            return row.counts;
    return {};
}

// " 400=12/12" or " 400=3/0/3": received / relayed or answered / dropped,
// for the rows that changed.
bool appendRows(std::string &line, const char *title, const std::vector<tagTrafficRow> &now,
                const std::vector<tagTrafficRow> &before, tagTrafficCounts &total)
{
    // The first changed row brings the "; title " prefix, and later rows are joined with a single
    // space.
    bool any = false;
    for (const tagTrafficRow &row : now) {
        const tagTrafficCounts d = row.counts - earlier(before, row.label);
        if (d == tagTrafficCounts())
            continue;
        line += any ? " " : std::string("; ") + title + " ";
        any = true;
        // Three received, none relayed, three dropped gives "400=3/0/3"; the drop part is left out
        // when zero.
        line += row.label + "=" + std::to_string(d.received) + "/" + std::to_string(d.relayed);
        if (d.droppedTotal() != 0)
            line += "/" + std::to_string(d.droppedTotal());
        total.received += d.received;
        total.relayed += d.relayed;
        for (std::size_t i = 0; i < DropReasons; ++i)
            total.dropped[i] += d.dropped[i];
        total.bytesIn += d.bytesIn;
        total.bytesOut += d.bytesOut;
        total.sent += d.sent;
    }
    return any;
}

} // namespace

std::string intervalLine(const tagTrafficSnapshot &now, const tagTrafficSnapshot &before, int seconds)
{
    std::string line = "Traffic in the last " + std::to_string(seconds) + " s";
    std::string rows;
    tagTrafficCounts ports;
    tagTrafficCounts peers;
    tagTrafficCounts sentences;
    appendRows(rows, "ports", now.ports, before.ports, ports);
    appendRows(rows, "peers", now.peers, before.peers, peers);
    appendRows(rows, "sentences", now.sentences, before.sentences, sentences);
    const tagTrafficCounts own = now.own - before.own;
    if (rows.empty() && own == tagTrafficCounts())
        return line + ": no traffic";

    // Peers see every datagram the ports do (and those of a port not
    // counted), so their totals are the ones to sum.
    line += " (received/relayed or answered/dropped)" + rows;
    // Own sends are in no peer row, so their bytes are added to give all bytes out.
    line += "; bytes in " + std::to_string(peers.bytesIn) + " out " + std::to_string(peers.bytesOut + own.bytesOut);
    // The drop breakdown lists only non-zero reasons, as in "; dropped malformed 2, refused 1".
    if (peers.droppedTotal() != 0) {
        line += "; dropped";
        const char *separator = " ";
        for (std::size_t i = 0; i < DropReasons; ++i) {
            if (peers.dropped[i] == 0)
                continue;
            line += separator + std::string(dropName(EDrop(i))) + " " + std::to_string(peers.dropped[i]);
            separator = ", ";
        }
    }
    // Own sends are reported only when there were any, with failures only when non-zero.
    if (own.sent != 0) {
        line += "; own sends " + std::to_string(own.sent);
        const std::uint64_t failed = own.dropped[std::size_t(EDrop::SendFailure)];
        if (failed != 0)
            line += ", " + std::to_string(failed) + " failed";
    }
    return line;
}

} // namespace diag
