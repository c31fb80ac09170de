#pragma once

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/socket.h>

// The largest UDP payload: no datagram is ever cut.
inline constexpr int MaxDatagram = 65536;

// Reads up to count datagrams (64 at the most) without waiting, each into
// buffers[i], resized to what arrived, with its sender in senders[i]; the
// number read, 0 when nothing waits or on an error (which the read consumes).
int receiveDatagrams(int fd, QByteArray *buffers, sockaddr_storage *senders, int count);

// An input port is read on the GUI thread, and that thread can be held up
// for seconds: a handler waits on the system database while another process
// holds it locked, a disk answers slowly. The kernel's queue then fills and
// drops what comes next, relays and commands alike. The spill watches the
// socket from a thread of its own; when datagrams wait and the GUI thread has
// not read for StallMs, it reads them in its place into a queue that the GUI
// thread takes first when it reads again, so that nothing is lost and the
// order of arrival holds. Whoever reads the socket holds readLock().
class CUdpSpill
{
public:
    // Longer than any ordinary turn of the event loop (a page drawn, a list
    // registered), so that the spill stays out of the way until it is needed.
    static constexpr int StallMs = 200;
    // About a minute of the suite's heaviest traffic; beyond it the kernel's
    // queue fills and drops again, and the loss is reported.
    static constexpr std::size_t MaxBytes = 64u * 1024 * 1024;

    struct tagEpisode
    {
        std::uint64_t kept = 0;   // datagrams read in the GUI thread's place
        std::uint64_t full = 0;   // times the queue was full and reading stopped
        std::int64_t longestMs = 0;
    };

    // wake is called on the spill's thread when the queue gets its first
    // datagram, to have the GUI thread read again when it is free.
    CUdpSpill(int fd, std::function<void()> wake);
    ~CUdpSpill();
    CUdpSpill(const CUdpSpill &) = delete;
    CUdpSpill &operator=(const CUdpSpill &) = delete;

    std::mutex &readLock() { return m_readLock; }

    // With readLock() held: moves the oldest spilled datagram into datagram
    // and its sender into from; false when nothing waits.
    bool pop(QByteArray &datagram, sockaddr_storage &from);
    // Whether spilled datagrams wait (takes readLock()).
    bool waiting();
    // The GUI thread has read (the socket or the queue).
    void drained() { m_drains.fetch_add(1, std::memory_order_release); }
    // With readLock() held, once the queue is empty: what the last episode
    // kept, for the log; kept is 0 when there was none.
    tagEpisode takeEpisode();

private:
    struct tagSpilled
    {
        QByteArray datagram;
        sockaddr_storage from;
    };

    void run();
    bool waitStopped(int ms);
    void spillWhileHeldUp(std::uint64_t seen);
    void readPendingLocked(std::int64_t heldSinceMs);

    const int m_fd;
    const std::function<void()> m_wake;
    std::mutex m_readLock;
    std::deque<tagSpilled> m_queue;
    std::size_t m_bytes = 0;
    tagEpisode m_episode;
    std::atomic<std::uint64_t> m_drains{0};
    std::atomic<bool> m_wakePending{false};
    std::mutex m_stopLock;
    std::condition_variable m_stopChanged;
    bool m_stop = false;
    std::thread m_thread;
};
