/*
 * A watcher thread reads the socket in the GUI thread's place when that thread stalls. It polls
 * for input, notes the GUI thread's drain counter, and waits StallMs. If the counter has not moved
 * and datagrams still wait, it takes readLock and reads them into a queue capped near MaxBytes. It
 * calls wake when spilled datagrams wait and no wake is pending. The GUI thread, holding readLock,
 * pops the queue before reading the socket and calls drained(), which ends the spill. Stop is set
 * under m_stopLock and signalled, and the destructor joins the thread.
 */
#include "app/CUdpSpill.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <poll.h>
#include <time.h>

namespace {

// While held up, how often the spill looks again whether the GUI thread has
// come back, when nothing arrives to wake it sooner.
constexpr int HeldUpPollMs = 20;

// Monotonic milliseconds, unaffected by wall-clock changes, for measuring how long the GUI thread
// has been held up.
std::int64_t nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits up to timeoutMs for input, retrying after a signal interrupts; 0 only checks. A timeout or
// an error both give false.
bool readable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    int got;
    do
        got = ::poll(&p, 1, timeoutMs);
    while (got < 0 && errno == EINTR);
    return got > 0 && (p.revents & POLLIN) != 0;
}

} // namespace

int receiveDatagrams(int fd, QByteArray *buffers, sockaddr_storage *senders, int count)
{
    constexpr int Most = 64;
    // The stack arrays hold 64 entries, so a larger count is clipped rather than overrun.
    count = std::min(count, Most);
    mmsghdr messages[Most];
    iovec pieces[Most];
    for (int i = 0; i < count; ++i) {
        // Only the buffers the last read filled were cut to their datagram.
        if (buffers[i].size() != MaxDatagram)
            buffers[i].resize(MaxDatagram);
        pieces[i] = {buffers[i].data(), std::size_t(MaxDatagram)};
        messages[i] = {};
        messages[i].msg_hdr.msg_name = &senders[i];
        messages[i].msg_hdr.msg_namelen = sizeof senders[i];
        messages[i].msg_hdr.msg_iov = &pieces[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    int got;
    do
        got = ::recvmmsg(fd, messages, unsigned(count), MSG_DONTWAIT, nullptr);
    while (got < 0 && errno == EINTR);
    for (int i = 0; i < got; ++i)
        buffers[i].resize(static_cast<int>(messages[i].msg_len));
    // recvmmsg gives -1 on an error, so the resize loop does not run and the caller sees 0.
    return got > 0 ? got : 0;
}

CUdpSpill::CUdpSpill(int fd, std::function<void()> wake) : m_fd(fd), m_wake(std::move(wake))
{
    m_thread = std::thread([this] { run(); });
}

CUdpSpill::~CUdpSpill()
{
    {
        const std::lock_guard<std::mutex> lock(m_stopLock);
        m_stop = true;
    }
    m_stopChanged.notify_all();
    m_thread.join();
}

bool CUdpSpill::waitStopped(int ms)
{
    std::unique_lock<std::mutex> lock(m_stopLock);
    return m_stopChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
}

void CUdpSpill::run()
{
    while (!waitStopped(0)) {
        // The poll's own timeout is how soon a stop is seen while all is quiet.
        if (!readable(m_fd, 100))
            continue;
        // The GUI thread's drain count before the stall wait; a change afterwards means it read in
        // the meantime and is not held up.
        const std::uint64_t seen = m_drains.load(std::memory_order_acquire);
        if (waitStopped(StallMs))
            return;
        // The socket is checked again because the GUI thread may have emptied it without yet
        // calling drained().
        if (m_drains.load(std::memory_order_acquire) != seen || !readable(m_fd, 0))
            continue;
        spillWhileHeldUp(seen);
    }
}

void CUdpSpill::spillWhileHeldUp(std::uint64_t seen)
{
    // The stall is dated from StallMs ago, when the waiting datagrams were first seen, so
    // longestMs includes the stall wait.
    const std::int64_t heldSince = nowMs() - StallMs;
    while (!waitStopped(0) && m_drains.load(std::memory_order_acquire) == seen) {
        bool kept;
        {
            // The GUI thread reading now means it is back.
            std::unique_lock<std::mutex> lock(m_readLock, std::try_to_lock);
            if (!lock.owns_lock())
                return;
            readPendingLocked(heldSince);
            kept = !m_queue.empty();
        }
        // Wake runs only while no wake is pending; pop clears the flag once the queue is empty. A
        // long episode therefore sends one request to the GUI thread, not one for each batch.
        if (kept && !m_wakePending.exchange(true))
            m_wake();
        // This sleeps until more arrives or HeldUpPollMs passes; the result is ignored because the
        // loop condition decides what follows.
        readable(m_fd, HeldUpPollMs);
    }
}

void CUdpSpill::readPendingLocked(std::int64_t heldSinceMs)
{
    constexpr int Batch = 16;
    // Only the spill thread uses these, and thread_local keeps their capacity between calls, so a
    // read does not allocate 64 KB buffers again.
    static thread_local QByteArray buffers[Batch];
    sockaddr_storage senders[Batch];
    for (;;) {
        // The cap is checked before each batch, so the queue can pass MaxBytes by up to one batch.
        // Full counts each pass that found no room.
        if (m_bytes >= MaxBytes) {
            ++m_episode.full;
            return;
        }
        const int got = receiveDatagrams(m_fd, buffers, senders, Batch);
        if (got <= 0)
            return;
        for (int i = 0; i < got; ++i) {
            // Copied to its own size: a minute of small sentences must not
            // hold a 64 KB buffer each.
            m_queue.push_back({QByteArray(buffers[i].constData(), buffers[i].size()), senders[i]});
            m_bytes += std::size_t(buffers[i].size());
        }
        m_episode.kept += std::uint64_t(got);
        m_episode.longestMs = std::max(m_episode.longestMs, nowMs() - heldSinceMs);
    }
}

bool CUdpSpill::pop(QByteArray &datagram, sockaddr_storage &from)
{
    if (m_queue.empty()) {
        // Clearing the flag here lets the next spill pass call wake again.
        m_wakePending.store(false);
        return false;
    }
    tagSpilled &front = m_queue.front();
    m_bytes -= std::size_t(front.datagram.size());
    datagram = std::move(front.datagram);
    from = front.from;
    m_queue.pop_front();
    return true;
}

bool CUdpSpill::waiting()
{
    const std::lock_guard<std::mutex> lock(m_readLock);
    return !m_queue.empty();
}

CUdpSpill::tagEpisode CUdpSpill::takeEpisode()
{
    tagEpisode episode;
    // Until the queue is empty, a zeroed episode is returned and the spill's counts keep growing,
    // so one episode is reported once, whole.
    if (m_queue.empty())
        std::swap(episode, m_episode);
    return episode;
}
