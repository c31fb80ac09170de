#include "diag/CCapture.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace diag {

namespace {

// A record's first word: 0 while its producer writes it, then its size in the
// ring. Padding that skips the ring's end to keep a record whole has the
// high bit set.
constexpr std::uint32_t PaddingBit = 0x80000000u;
constexpr std::size_t Alignment = 8;
// How long the writer thread rests when the ring is empty: the capture
// trails the traffic by at most this, and an idle program costs nothing.
constexpr auto IdleRest = std::chrono::milliseconds(2);

std::size_t aligned(std::size_t n)
{
    return (n + Alignment - 1) & ~(Alignment - 1);
}

std::size_t powerOfTwoAtLeast(std::size_t n)
{
    std::size_t p = 64 * 1024;
    while (p < n)
        p <<= 1;
    return p;
}

std::uint32_t *stateAt(char *ring, std::size_t offset)
{
    return reinterpret_cast<std::uint32_t *>(ring + offset);
}

std::string errnoText(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

struct CCapture::tagRecordHeader
{
    std::uint32_t state;
    std::uint32_t payloadLength;
    std::uint64_t timeNs;
    std::uint8_t source[16];
    std::uint8_t destination[16];
    std::uint16_t sourcePort;
    std::uint16_t destinationPort;
    std::uint8_t ipv6;
};

CCapture::CCapture(tagSettings settings) : m_settings(std::move(settings))
{
    m_capacity = powerOfTwoAtLeast(m_settings.ringBytes);
    m_ring = std::make_unique<char[]>(m_capacity); // zeroed: every state word reads "not ready"
    m_batch.reserve(BatchBytes + pcapng::packetBlockSize(true, 65535));
}

CCapture::~CCapture()
{
    stop();
}

std::uint64_t CCapture::nowNs()
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::uint64_t(now.tv_sec) * 1000000000ull + std::uint64_t(now.tv_nsec);
}

bool CCapture::start(std::string &error)
{
    if (isRunning())
        return true;
    if (!openFresh(error)) {
        noteError(error);
        return false;
    }
    m_accepting.store(true, std::memory_order_release);
    m_thread = std::thread([this] { run(); });
    return true;
}

void CCapture::record(const pcapng::tagUdpPacket &packet)
{
    if (!m_accepting.load(std::memory_order_acquire)) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const std::size_t need = aligned(sizeof(tagRecordHeader) + packet.payload.size());
    std::uint64_t head = m_head.load(std::memory_order_relaxed);
    std::size_t padding = 0;
    for (;;) {
        const std::uint64_t tail = m_tail.load(std::memory_order_acquire);
        const std::size_t offset = std::size_t(head & (m_capacity - 1));
        const std::size_t toEnd = m_capacity - offset;
        padding = need <= toEnd ? 0 : toEnd;
        if (head + padding + need - tail > m_capacity) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (m_head.compare_exchange_weak(head, head + padding + need, std::memory_order_relaxed))
            break;
    }
    if (padding != 0)
        __atomic_store_n(stateAt(m_ring.get(), std::size_t(head & (m_capacity - 1))),
                         std::uint32_t(padding) | PaddingBit, __ATOMIC_RELEASE);
    const std::size_t offset = std::size_t((head + padding) & (m_capacity - 1));
    char *at = m_ring.get() + offset;
    tagRecordHeader header = {};
    header.payloadLength = std::uint32_t(packet.payload.size());
    header.timeNs = packet.timeNs;
    std::memcpy(header.source, packet.source.data(), 16);
    std::memcpy(header.destination, packet.destination.data(), 16);
    header.sourcePort = packet.sourcePort;
    header.destinationPort = packet.destinationPort;
    header.ipv6 = packet.ipv6 ? 1 : 0;
    std::memcpy(at + sizeof header.state, reinterpret_cast<const char *>(&header) + sizeof header.state,
                sizeof header - sizeof header.state);
    std::memcpy(at + sizeof header, packet.payload.data(), packet.payload.size());
    __atomic_store_n(stateAt(m_ring.get(), offset), std::uint32_t(need), __ATOMIC_RELEASE);
}

bool CCapture::drainOnce()
{
    std::uint64_t tail = m_tail.load(std::memory_order_relaxed);
    const std::uint64_t head = m_head.load(std::memory_order_acquire);
    bool any = false;
    while (tail < head) {
        const std::size_t offset = std::size_t(tail & (m_capacity - 1));
        const std::uint32_t state = __atomic_load_n(stateAt(m_ring.get(), offset), __ATOMIC_ACQUIRE);
        if (state == 0)
            break; // its producer is still copying
        const std::size_t size = state & ~PaddingBit;
        if (!(state & PaddingBit)) {
            tagRecordHeader header;
            std::memcpy(&header, m_ring.get() + offset, sizeof header);
            pcapng::tagUdpPacket packet;
            packet.timeNs = header.timeNs;
            packet.ipv6 = header.ipv6 != 0;
            std::memcpy(packet.source.data(), header.source, 16);
            std::memcpy(packet.destination.data(), header.destination, 16);
            packet.sourcePort = header.sourcePort;
            packet.destinationPort = header.destinationPort;
            packet.payload = std::string_view(m_ring.get() + offset + sizeof header, header.payloadLength);
            pcapng::appendPacket(m_batch, packet);
            ++m_batchBlocks;
        }
        // A later record's state word may land anywhere in this room.
        std::memset(m_ring.get() + offset, 0, size);
        tail += size;
        m_tail.store(tail, std::memory_order_release);
        any = true;
        // Rotation goes by the block that crossed the limit, so a file is
        // never more than one block over it.
        if (m_batch.size() >= BatchBytes || m_fileBytes + m_batch.size() >= m_settings.rotateBytes)
            writeBatch();
    }
    writeBatch();
    return any;
}

void CCapture::run()
{
    for (;;) {
        if (drainOnce())
            continue;
        if (m_stopping.load(std::memory_order_acquire)) {
            drainOnce();
            return;
        }
        std::this_thread::sleep_for(IdleRest);
    }
}

void CCapture::stop()
{
    m_accepting.store(false, std::memory_order_release);
    if (m_thread.joinable()) {
        m_stopping.store(true, std::memory_order_release);
        m_thread.join();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CCapture::writeBatch()
{
    if (m_batch.empty())
        return;
    const std::uint64_t blocks = m_batchBlocks;
    m_batchBlocks = 0;
    if (m_fd < 0) {
        m_batch.clear();
        m_dropped.fetch_add(blocks, std::memory_order_relaxed);
        return;
    }
    ssize_t written;
    do
        written = ::write(m_fd, m_batch.data(), m_batch.size());
    while (written < 0 && errno == EINTR);
    if (written != ssize_t(m_batch.size())) {
        noteError(written < 0 ? errnoText("Cannot write " + m_settings.path)
                              : "Cannot write " + m_settings.path + ": the disk is full");
        // Blocks cut by a full disk would end the file for every reader:
        // take them back, so the file stays whole up to the last good write.
        if (written > 0 && ::ftruncate(m_fd, off_t(m_fileBytes)) == 0)
            ::lseek(m_fd, off_t(m_fileBytes), SEEK_SET);
        m_batch.clear();
        m_dropped.fetch_add(blocks, std::memory_order_relaxed);
        return;
    }
    m_fileBytes += m_batch.size();
    m_batch.clear();
    m_captured.fetch_add(blocks, std::memory_order_relaxed);
    if (m_fileBytes >= m_settings.rotateBytes) {
        std::string error;
        if (rotate(error))
            m_rotations.fetch_add(1, std::memory_order_relaxed);
        else
            noteError(error);
    }
}

bool CCapture::rotate(std::string &error)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return openFresh(error);
}

// Moves FILE to FILE.1 (and the older ones one further), then makes FILE
// with the file header.
bool CCapture::openFresh(std::string &error)
{
    const std::string &path = m_settings.path;
    struct stat info = {};
    if (::stat(path.c_str(), &info) == 0) {
        if (m_settings.keep <= 0) {
            ::unlink(path.c_str());
        } else {
            ::unlink((path + "." + std::to_string(m_settings.keep)).c_str());
            for (int i = m_settings.keep - 1; i >= 1; --i)
                ::rename((path + "." + std::to_string(i)).c_str(), (path + "." + std::to_string(i + 1)).c_str());
            if (::rename(path.c_str(), (path + ".1").c_str()) != 0) {
                error = errnoText("Cannot move " + path + " aside");
                return false;
            }
        }
    }
    // Created like the program's other files: 0666, left to the umask.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        error = errnoText("Cannot create " + path);
        return false;
    }
    m_fileBytes = 0;
    std::string header;
    pcapng::appendFileHeader(header);
    if (::write(m_fd, header.data(), header.size()) != ssize_t(header.size())) {
        error = errnoText("Cannot write " + path);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_fileBytes = header.size();
    return true;
}

// The first error only: it is the one that explains the rest. Written by one
// thread at a time (the starter, then the writer thread).
void CCapture::noteError(const std::string &error)
{
    if (m_errorSet.load(std::memory_order_relaxed))
        return;
    m_error = error;
    m_errorSet.store(true, std::memory_order_release);
}

CCapture::tagStats CCapture::stats() const
{
    tagStats s;
    s.captured = m_captured.load(std::memory_order_relaxed);
    s.dropped = m_dropped.load(std::memory_order_relaxed);
    s.rotations = m_rotations.load(std::memory_order_relaxed);
    if (m_errorSet.load(std::memory_order_acquire))
        s.error = m_error;
    return s;
}

} // namespace diag
