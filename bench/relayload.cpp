// Load for a UDP relay: sends numbered sentences at a paced rate to the
// relay's input ports and receives them where the relay sends them, counting
// what arrives, what is lost and how late it is. Both ends live in this one
// process so that sequence numbers and send times need no second channel.
//
//   corvane_relayload [--rate N] [--seconds S] [--to PORT[,PORT...]]
//                     [--ids ID[,ID...]] [--listen PORT] [--pu-list-ms MS]
//                     [--pu-list-port PORT] [--min-gap-us US] [--window N]
//                     [--progress S] [--page initial|request]
//
//   --rate N        datagrams a second (default 5000); 0 sends as fast as it
//                   can, for the relay's throughput at saturation.
//   --seconds S     how long to send (default 3; fractions allowed).
//   --to            the ports the sentences go to on 127.0.0.1, in turn
//                   (default 14814).
//   --ids           the sentence ids, in turn (default 71). Each sentence is
//                   "$ORHYX,ID,SEQ,SENT_NS,BENCH,0.000,0.000" and LF CR.
//   --listen        the port the relayed sentences arrive at (default 4001).
//   --pu-list-ms    sends the demo processing-unit list (sentence 12) every
//                   MS milliseconds besides (default never).
//   --pu-list-port  where that list goes (default 4002).
//   --min-gap-us    the shortest sleep between two sends (default 100): below
//                   it the due sentences go out together, so the pacing costs
//                   little processor time even at 100,000 a second.
//   --window N      with --rate 0: never more than N sentences on their way
//                   (sent, not yet received), so that the relay's throughput
//                   is measured without overflowing its socket and without
//                   the sender taking the processor from it. 0 (default)
//                   sends without waiting.
//   --progress S    a line on stderr every S seconds (default never):
//                   "t=Ts unix=SECONDS sent=N received=N".
//   --lost FILE     writes the sentences that never arrived to FILE: a line
//                   "start_unix_ns=NS rate=R" (sentence SEQ was due at
//                   NS + SEQ / R seconds), then one line "FIRST LAST" for
//                   each run of lost sequence numbers.
//   --page KIND     the page request round trip instead of a relay: each
//                   datagram is a page request (sentence 400) whose page
//                   descriptor carries SEQ and SENT_NS, "initial" asking for
//                   the sounder list (403), "request" for the main window of
//                   the demo's sounder XJ2040_1187 (401; send the demo list
//                   with --pu-list-ms first so that it is known); the
//                   replies echo the descriptor. Listen at the web server's
//                   port 4817 then.
//
// Prints one line of key=value pairs on stdout: sent, received, lost,
// loss_pct, sent_rate and recv_rate (a second), p50_us, p99_us, max_us
// (latency from the sender's clock to the kernel's receive time stamp at the
// listening socket), dup, reordered, other (datagrams at the listening port
// that are not this run's sentences) and rcv_drops (datagrams the listening
// socket itself dropped: when not 0, the loss is this program's, not the
// relay's).
#include "corvane-sim/SimSentences.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBatch = 64;
constexpr std::size_t kSentenceMax = 128;
constexpr std::int64_t kNsPerSecond = 1000000000;
// The receiver gives up waiting for stragglers after this much quiet, or this
// long after the last send at the most.
constexpr std::int64_t kQuietNs = 300 * 1000000LL;
constexpr std::int64_t kDrainMaxNs = 3 * kNsPerSecond;
constexpr std::int64_t kStallNs = 20 * 1000000LL;

struct Options
{
    double rate = 5000;
    double seconds = 3;
    std::vector<std::uint16_t> ports{14814};
    std::vector<int> ids{71};
    std::uint16_t listen = 4001;
    int puListMs = 0;
    std::uint16_t puListPort = 4002;
    std::int64_t minGapNs = 100000;
    std::uint64_t window = 0;
    double progress = 0;
    std::string lostFile;
    // Empty: relayed sentences; else the page request round trip.
    std::string page;
};

std::int64_t nowNs(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return std::int64_t(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

void sleepUntil(std::int64_t monotonicNs)
{
    timespec t{time_t(monotonicNs / kNsPerSecond), long(monotonicNs % kNsPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr, "corvane_relayload: %s (see the head of bench/relayload.cpp)\n", why);
    std::exit(2);
}

template <typename T> std::vector<T> numberList(const char *text)
{
    std::vector<T> values;
    for (const char *p = text; *p;) {
        char *end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (end == p || value < 0 || value > 65535)
            usage("bad number list");
        values.push_back(T(value));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',')
            usage("bad number list");
    }
    if (values.empty())
        usage("empty number list");
    return values;
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            usage(("missing value of " + a).c_str());
        const char *v = argv[++i];
        if (a == "--rate")
            o.rate = std::atof(v);
        else if (a == "--seconds")
            o.seconds = std::atof(v);
        else if (a == "--to")
            o.ports = numberList<std::uint16_t>(v);
        else if (a == "--ids")
            o.ids = numberList<int>(v);
        else if (a == "--listen")
            o.listen = numberList<std::uint16_t>(v).front();
        else if (a == "--pu-list-ms")
            o.puListMs = std::atoi(v);
        else if (a == "--pu-list-port")
            o.puListPort = numberList<std::uint16_t>(v).front();
        else if (a == "--min-gap-us")
            o.minGapNs = std::int64_t(std::atof(v) * 1000);
        else if (a == "--window")
            o.window = std::strtoull(v, nullptr, 10);
        else if (a == "--progress")
            o.progress = std::atof(v);
        else if (a == "--page")
            o.page = v;
        else if (a == "--lost")
            o.lostFile = v;
        else
            usage(("unknown option " + a).c_str());
    }
    if (o.rate < 0 || o.seconds <= 0)
        usage("rate and seconds must be positive");
    if (!o.page.empty() && o.page != "initial" && o.page != "request")
        usage("--page takes initial or request");
    return o;
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// The decimal number at p[i] (at most 20 digits), i left on the character
// after it; false without a digit or when nothing follows it.
bool readNumber(const char *p, std::size_t n, std::size_t &i, std::uint64_t &number)
{
    const std::size_t start = i;
    number = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9' && i - start < 20)
        number = number * 10 + std::uint64_t(p[i++] - '0');
    return i != start && i < n;
}

// Parses "$ORHYX,ID,SEQ,NS,..." into its numbers; false for anything else.
bool parseSentence(const char *p, std::size_t n, int &id, std::uint64_t &seq, std::int64_t &ns)
{
    static const char prefix[] = "$ORHYX,";
    const std::size_t prefixLength = sizeof prefix - 1;
    if (n < prefixLength || std::memcmp(p, prefix, prefixLength) != 0)
        return false;
    std::size_t i = prefixLength;
    std::uint64_t numbers[3];
    for (std::uint64_t &number : numbers)
        if (!readNumber(p, n, i, number) || p[i++] != ',')
            return false;
    id = int(numbers[0]);
    seq = numbers[1];
    ns = std::int64_t(numbers[2]);
    return true;
}

// The page descriptor "B<SEQ>_<NS>" a page reply (401 or 403) echoes; false
// for anything else.
bool parsePageReply(const char *p, std::size_t n, int &id, std::uint64_t &seq, std::int64_t &ns)
{
    static const char key[] = ",PAGE_DESCRIPTOR=B";
    const std::string_view text(p, n);
    if (text.compare(0, 11, "$ORHYX,401,") != 0 && text.compare(0, 11, "$ORHYX,403,") != 0)
        return false;
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos)
        return false;
    std::size_t i = at + sizeof key - 1;
    std::uint64_t numbers[2];
    for (std::uint64_t &number : numbers)
        if (!readNumber(p, n, i, number) || p[i++] != (&number == numbers ? '_' : ','))
            return false;
    id = text[9] - '0' + 400;
    seq = numbers[0];
    ns = std::int64_t(numbers[1]);
    return true;
}

class Receiver
{
public:
    Receiver(const Options &o, std::size_t expected)
        : m_ids(o.page.empty() ? o.ids : std::vector<int>{o.page == "initial" ? 403 : 401})
        , m_page(!o.page.empty())
    {
        m_seen.resize(std::max<std::size_t>(expected, 1024));
        m_latencies.reserve(expected);
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (m_fd < 0) {
            std::perror("corvane_relayload: socket");
            std::exit(1);
        }
        // Large enough that this end never loses what the relay delivers, even
        // the backlog a relay held up for half a minute sends at once; the
        // forced size needs root (which the namespace runner has), the plain
        // one is capped by rmem_max.
        const int buffer = 256 << 20;
        if (setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        const int on = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        setsockopt(m_fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
        const timeval wait{0, 50000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(o.listen);
        if (bind(m_fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
            std::fprintf(stderr, "corvane_relayload: cannot bind port %u: %s\n", unsigned(o.listen),
                         std::strerror(errno));
            std::exit(1);
        }
    }

    ~Receiver() { close(m_fd); }

    void start() { m_thread = std::thread([this] { run(); }); }

    // Called once the last sentence is sent: waits for the stragglers.
    void finish(std::int64_t lastSendMonotonic)
    {
        m_lastSend.store(lastSendMonotonic);
        m_thread.join();
    }

    std::uint64_t received() const { return m_received.load(std::memory_order_relaxed); }

    void report(std::uint64_t sent, double sendSeconds) const
    {
        const std::uint64_t received = m_received.load();
        const std::uint64_t lost = sent > received ? sent - received : 0;
        std::vector<std::uint32_t> sorted = m_latencies;
        auto percentile = [&sorted](double q) -> double {
            if (sorted.empty())
                return 0;
            const std::size_t k = std::min(sorted.size() - 1, std::size_t(q * double(sorted.size())));
            std::nth_element(sorted.begin(), sorted.begin() + long(k), sorted.end());
            return sorted[k] / 1000.0;
        };
        const double p50 = percentile(0.50);
        const double p99 = percentile(0.99);
        const double maximum = sorted.empty() ? 0 : *std::max_element(sorted.begin(), sorted.end()) / 1000.0;
        const double span = double(m_lastRx - m_firstRx) / kNsPerSecond;
        const double recvRate = received > 1 && span > 0 ? double(received - 1) / span : 0;
        std::printf("sent=%llu received=%llu lost=%llu loss_pct=%.4f sent_rate=%.0f recv_rate=%.0f p50_us=%.1f "
                    "p99_us=%.1f max_us=%.1f dup=%llu reordered=%llu other=%llu rcv_drops=%u\n",
                    (unsigned long long)sent, (unsigned long long)received, (unsigned long long)lost,
                    sent ? 100.0 * double(lost) / double(sent) : 0.0, sendSeconds > 0 ? double(sent) / sendSeconds : 0,
                    recvRate, p50, p99, maximum, (unsigned long long)m_duplicates, (unsigned long long)m_reordered,
                    (unsigned long long)m_other, m_socketDrops);
    }

    // The runs of sequence numbers below sent that never arrived.
    bool writeLost(const std::string &path, std::uint64_t sent, std::int64_t startUnixNs, double rate) const
    {
        std::FILE *f = std::fopen(path.c_str(), "w");
        if (!f)
            return false;
        std::fprintf(f, "start_unix_ns=%lld rate=%.3f\n", (long long)startUnixNs, rate);
        for (std::uint64_t seq = 0; seq < sent;) {
            if (seq < m_seen.size() && m_seen[seq]) {
                ++seq;
                continue;
            }
            const std::uint64_t first = seq;
            while (seq < sent && !(seq < m_seen.size() && m_seen[seq]))
                ++seq;
            std::fprintf(f, "%llu %llu\n", (unsigned long long)first, (unsigned long long)(seq - 1));
        }
        return std::fclose(f) == 0;
    }

private:
    void run()
    {
        mmsghdr messages[kBatch];
        iovec vectors[kBatch];
        static char buffers[kBatch][2048];
        static char controls[kBatch][256];
        std::int64_t lastArrival = nowNs(CLOCK_MONOTONIC);
        for (;;) {
            for (std::size_t i = 0; i < kBatch; ++i) {
                vectors[i] = {buffers[i], sizeof buffers[i]};
                messages[i] = {};
                messages[i].msg_hdr.msg_iov = &vectors[i];
                messages[i].msg_hdr.msg_iovlen = 1;
                messages[i].msg_hdr.msg_control = controls[i];
                messages[i].msg_hdr.msg_controllen = sizeof controls[i];
            }
            const int n = recvmmsg(m_fd, messages, kBatch, MSG_WAITFORONE, nullptr);
            const std::int64_t now = nowNs(CLOCK_MONOTONIC);
            if (n > 0) {
                const std::int64_t fallback = nowNs(CLOCK_REALTIME);
                for (int i = 0; i < n; ++i)
                    take(messages[i], fallback);
                lastArrival = now;
                continue;
            }
            const std::int64_t lastSend = m_lastSend.load();
            if (lastSend != 0 && (now - lastArrival > kQuietNs || now - lastSend > kDrainMaxNs))
                return;
        }
    }

    void take(mmsghdr &message, std::int64_t fallbackNs)
    {
        std::int64_t arrived = fallbackNs;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message.msg_hdr); c; c = CMSG_NXTHDR(&message.msg_hdr, c)) {
            if (c->cmsg_level != SOL_SOCKET)
                continue;
            if (c->cmsg_type == SO_TIMESTAMPNS) {
                timespec t;
                std::memcpy(&t, CMSG_DATA(c), sizeof t);
                arrived = std::int64_t(t.tv_sec) * kNsPerSecond + t.tv_nsec;
            } else if (c->cmsg_type == SO_RXQ_OVFL) {
                std::uint32_t drops;
                std::memcpy(&drops, CMSG_DATA(c), sizeof drops);
                m_socketDrops = std::max(m_socketDrops, drops);
            }
        }
        int id;
        std::uint64_t seq;
        std::int64_t sentNs;
        const char *bytes = static_cast<const char *>(message.msg_hdr.msg_iov->iov_base);
        const bool parsed = m_page ? parsePageReply(bytes, message.msg_len, id, seq, sentNs)
                                   : parseSentence(bytes, message.msg_len, id, seq, sentNs);
        if (!parsed
            || std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end() || seq >= (1ull << 31)) {
            ++m_other;
            return;
        }
        if (seq >= m_seen.size())
            m_seen.resize(std::max<std::size_t>(seq + 1, m_seen.size() * 2));
        if (m_seen[seq]) {
            ++m_duplicates;
            return;
        }
        m_seen[seq] = 1;
        if (m_received.load(std::memory_order_relaxed) > 0 && seq < m_highest)
            ++m_reordered;
        m_highest = std::max(m_highest, seq);
        const std::int64_t latency = std::max<std::int64_t>(0, arrived - sentNs);
        m_latencies.push_back(std::uint32_t(std::min<std::int64_t>(latency, UINT32_MAX)));
        if (m_received.load(std::memory_order_relaxed) == 0)
            m_firstRx = arrived;
        m_lastRx = arrived;
        m_received.fetch_add(1, std::memory_order_relaxed);
    }

    std::vector<int> m_ids;
    bool m_page = false;
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<std::int64_t> m_lastSend{0};
    std::atomic<std::uint64_t> m_received{0};
    std::vector<std::uint8_t> m_seen;
    std::vector<std::uint32_t> m_latencies;
    std::uint64_t m_highest = 0;
    std::uint64_t m_duplicates = 0;
    std::uint64_t m_reordered = 0;
    std::uint64_t m_other = 0;
    std::uint32_t m_socketDrops = 0;
    std::int64_t m_firstRx = 0;
    std::int64_t m_lastRx = 0;
};

class Sender
{
public:
    explicit Sender(const Options &o) : m_options(o)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (m_fd < 0) {
            std::perror("corvane_relayload: socket");
            std::exit(1);
        }
        for (std::uint16_t port : o.ports)
            m_targets.push_back(loopback(port));
        m_puTarget = loopback(o.puListPort);
        m_puList = sim::puListSentence(sim::demoSounderItems());
    }

    ~Sender() { close(m_fd); }

    std::uint64_t sent() const { return m_sent; }

    // Sends sentences m_sent .. upTo-1 (at most one batch's worth a call).
    void sendUpTo(std::uint64_t upTo)
    {
        while (m_sent < upTo) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(upTo - m_sent, kBatch));
            const std::int64_t stamp = nowNs(CLOCK_REALTIME);
            mmsghdr messages[kBatch]{};
            iovec vectors[kBatch];
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t seq = m_sent + i;
                const int id = m_options.ids[seq % m_options.ids.size()];
                const sockaddr_in &to = m_targets[(seq / m_options.ids.size()) % m_targets.size()];
                int length;
                if (m_options.page == "initial")
                    length = std::snprintf(m_texts[i], kSentenceMax, "$ORHYX,400,COMMAND=INITIAL,PAGE_DESCRIPTOR=B%llu_%lld",
                                           (unsigned long long)seq, (long long)stamp);
                else if (m_options.page == "request")
                    length = std::snprintf(m_texts[i], kSentenceMax,
                                           "$ORHYX,400,COMMAND=REQUEST,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187,"
                                           "PAGE_DESCRIPTOR=B%llu_%lld",
                                           (unsigned long long)seq, (long long)stamp);
                else
                    length = std::snprintf(m_texts[i], kSentenceMax, "$ORHYX,%d,%llu,%lld,BENCH,0.000,0.000\n\r", id,
                                           (unsigned long long)seq, (long long)stamp);
                vectors[i] = {m_texts[i], std::size_t(length)};
                messages[i].msg_hdr.msg_name = const_cast<sockaddr_in *>(&to);
                messages[i].msg_hdr.msg_namelen = sizeof to;
                messages[i].msg_hdr.msg_iov = &vectors[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            const int done = sendmmsg(m_fd, messages, unsigned(n), 0);
            if (done > 0) {
                m_sent += std::uint64_t(done);
            } else if (errno == ENOBUFS || errno == EAGAIN || errno == EINTR) {
                std::this_thread::yield();
            } else {
                std::perror("corvane_relayload: sendmmsg");
                std::exit(1);
            }
        }
    }

    void sendPuList()
    {
        sendto(m_fd, m_puList.data(), m_puList.size(), 0, reinterpret_cast<const sockaddr *>(&m_puTarget),
               sizeof m_puTarget);
    }

private:
    const Options &m_options;
    int m_fd = -1;
    std::vector<sockaddr_in> m_targets;
    sockaddr_in m_puTarget{};
    std::string m_puList;
    std::uint64_t m_sent = 0;
    char m_texts[kBatch][kSentenceMax];
};

} // namespace

int main(int argc, char **argv)
{
    const Options o = parse(argc, argv);
    // Sleeps end when asked, not up to 50 µs later.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);

    const std::uint64_t total = o.rate > 0 ? std::uint64_t(o.rate * o.seconds) : 0;
    Receiver receiver(o, total > 0 ? std::size_t(total) : std::size_t(4000000));
    Sender sender(o);
    receiver.start();

    const std::int64_t start = nowNs(CLOCK_MONOTONIC);
    const std::int64_t startUnix = nowNs(CLOCK_REALTIME);
    const std::int64_t end = start + std::int64_t(o.seconds * kNsPerSecond);
    const std::int64_t puEvery = std::int64_t(o.puListMs) * 1000000;
    std::int64_t nextPuList = start;
    const std::int64_t progressEvery = std::int64_t(o.progress * kNsPerSecond);
    std::int64_t nextProgress = start + progressEvery;
    std::int64_t now = start;
    std::uint64_t lastReceived = 0;
    std::int64_t lastProgress = start;
    for (;;) {
        now = nowNs(CLOCK_MONOTONIC);
        if (puEvery > 0 && now >= nextPuList) {
            sender.sendPuList();
            nextPuList += puEvery;
        }
        if (progressEvery > 0 && now >= nextProgress) {
            std::fprintf(stderr, "t=%.0fs unix=%.3f sent=%llu received=%llu\n", double(now - start) / kNsPerSecond,
                         double(nowNs(CLOCK_REALTIME)) / kNsPerSecond, (unsigned long long)sender.sent(),
                         (unsigned long long)receiver.received());
            nextProgress += progressEvery;
        }
        if (o.rate == 0) {
            if (now >= end)
                break;
            std::uint64_t room = kBatch;
            if (o.window > 0) {
                const std::uint64_t received = receiver.received();
                const std::uint64_t onTheWay = sender.sent() - std::min(received, sender.sent());
                // A lost sentence would hold its place in the window for
                // ever: after a while without progress the window moves on.
                if (received != lastReceived) {
                    lastReceived = received;
                    lastProgress = now;
                }
                room = onTheWay < o.window ? std::min<std::uint64_t>(kBatch, o.window - onTheWay) : 0;
                if (room == 0 && now - lastProgress > kStallNs) {
                    room = 1;
                    lastProgress = now;
                }
                if (room == 0) {
                    std::this_thread::yield();
                    continue;
                }
            }
            sender.sendUpTo(sender.sent() + room);
            continue;
        }
        // Everything due by now goes out; then sleep until the next one is
        // due, but at least the minimal gap.
        const double elapsed = double(now - start) / kNsPerSecond;
        const std::uint64_t due = std::min<std::uint64_t>(total, std::uint64_t(elapsed * o.rate) + 1);
        sender.sendUpTo(due);
        if (sender.sent() >= total)
            break;
        std::int64_t next = start + std::int64_t(double(sender.sent()) / o.rate * kNsPerSecond);
        next = std::max(next, now + o.minGapNs);
        if (puEvery > 0)
            next = std::min(next, std::max(nextPuList, now));
        sleepUntil(next);
    }
    const std::int64_t last = nowNs(CLOCK_MONOTONIC);
    receiver.finish(last);
    receiver.report(sender.sent(), double(last - start) / kNsPerSecond);
    if (!o.lostFile.empty() && !receiver.writeLost(o.lostFile, sender.sent(), startUnix, o.rate)) {
        std::fprintf(stderr, "corvane_relayload: cannot write %s: %s\n", o.lostFile.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
