#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Memory and processor load of the workstation, from /proc.
namespace disk {

struct tagMemoryStatus
{
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;
};

// Processor times in the manner the load formula wants them: kernel includes
// idle, so kernel plus user is all the time there was.
struct tagCpuTimes
{
    std::uint64_t idle = 0;
    std::uint64_t kernel = 0;
    std::uint64_t user = 0;
};

// MemTotal and MemAvailable of /proc/meminfo (kB); absent when either is
// missing or not a number.
std::optional<tagMemoryStatus> parseMeminfo(const QByteArray &text);
// The "cpu " line of /proc/stat; absent when it is missing or short.
std::optional<tagCpuTimes> parseProcStat(const QByteArray &text);

struct tagResourceSample
{
    int totalMb = 0;
    int usedMb = 0;
    double loadPercent = -100.0;

    QString logLine() const;
    QString memAvailText() const; // "MEM_AVAIL"
    QString memUsedText() const;  // "MEM_USED"
    QString cpuLoadText() const;  // "CPU_LOAD"
};

// Samples every call, comparing processor times with the previous call (the
// first with zero, the start of the system).
class CResourceSampler
{
public:
    CResourceSampler(QString meminfoPath = QStringLiteral("/proc/meminfo"),
                     QString statPath = QStringLiteral("/proc/stat"));

    tagResourceSample sample();
    // The same from texts already read; an empty optional stands for a file
    // that could not be read.
    tagResourceSample sample(const std::optional<QByteArray> &meminfo, const std::optional<QByteArray> &stat);

private:
    QString m_meminfoPath;
    QString m_statPath;
    std::uint64_t m_prevIdle = 0;
    std::uint64_t m_prevBusy = 0; // kernel plus user
};

} // namespace disk
