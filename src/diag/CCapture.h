#pragma once

#include "diag/Pcapng.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace diag {

// Writes every datagram handed to it into a pcapng file, rotated by size.
//
// The hub's thread must never wait on a disk (a network drive can hang), so
// the file is written by a thread of its own. A datagram is handed over by
// one copy into a preallocated ring: a writer reserves its room with one
// compare-and-swap and publishes it with a release store, so any thread may
// record and none takes a lock. When the ring is full the datagram is not
// captured and counted as dropped; nothing ever waits for room.
//
// The writer thread takes what the ring holds and writes it on an unbuffered
// descriptor, one write(2) for up to BatchBytes, before it rests: nothing
// waits in a buffer of the program's own, so a crash loses only what was
// handed over in the last moments (the ring's content), never what was
// written. One system call per block would cap the capture below the rate
// the hub relays at.
// When the file reaches the size limit it becomes FILE.1 (FILE.1 becomes
// FILE.2 and so on, the oldest beyond the kept count removed) and a new FILE
// begins with its own header. A FILE already there at start is kept the
// same way, as FILE.1.
class CCapture
{
public:
    struct tagSettings
    {
        std::string path;
        std::uint64_t rotateBytes = 64ull * 1024 * 1024;
        int keep = 4; // rotated files besides the current one
        std::size_t ringBytes = 8u * 1024 * 1024;
    };

    struct tagStats
    {
        std::uint64_t captured = 0; // blocks written
        std::uint64_t dropped = 0;  // not captured: ring full or write failed
        std::uint64_t rotations = 0;
        std::string error; // the last write or rotation error, empty when none
    };

    static constexpr std::size_t BatchBytes = 256 * 1024;

    explicit CCapture(tagSettings settings);
    // Writes what was handed over, then stops.
    ~CCapture();

    CCapture(const CCapture &) = delete;
    CCapture &operator=(const CCapture &) = delete;

    // Opens the file and starts the writer thread; false with the reason
    // when the file cannot be made (nothing is captured then).
    bool start(std::string &error);
    bool isRunning() const { return m_thread.joinable(); }

    // Any thread, never blocks: one copy of the packet into the ring.
    void record(const pcapng::tagUdpPacket &packet);

    // Writes everything handed over so far and stops the thread; record
    // counts as dropped after it. The process's fast exit calls it.
    void stop();

    tagStats stats() const;

    // The current time as capture timestamps take it.
    static std::uint64_t nowNs();

private:
    struct tagRecordHeader;

    void run();
    bool drainOnce();
    void writeBatch();
    bool openFresh(std::string &error);
    bool rotate(std::string &error);
    void noteError(const std::string &error);

    tagSettings m_settings;
    std::unique_ptr<char[]> m_ring;
    std::size_t m_capacity = 0; // a power of two
    alignas(64) std::atomic<std::uint64_t> m_head{0}; // next byte to reserve
    alignas(64) std::atomic<std::uint64_t> m_tail{0}; // next byte the writer reads
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_accepting{false};
    std::thread m_thread;

    int m_fd = -1;
    std::uint64_t m_fileBytes = 0;
    // The blocks drained in one pass, written with one write(2): reused, so
    // no allocation per datagram.
    std::string m_batch;
    std::uint64_t m_batchBlocks = 0;

    std::atomic<std::uint64_t> m_captured{0};
    std::atomic<std::uint64_t> m_dropped{0};
    std::atomic<std::uint64_t> m_rotations{0};
    std::atomic<bool> m_errorSet{false};
    std::string m_error; // written once, before m_errorSet
};

} // namespace diag
