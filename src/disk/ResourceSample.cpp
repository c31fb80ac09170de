/*
 * Parses memory and processor-time texts in the /proc format into byte counts and cumulative
 * times, then turns them into one sample of whole megabytes and a load percentage. The no-argument
 * sample() reads both files and passes their texts to the two-argument overload, which also serves
 * texts read elsewhere. The sampler keeps the busy and idle totals of its last successful parse,
 * so each load covers the time since that earlier call. The text methods only format a finished
 * sample for the log and the display.
 */
#include "disk/ResourceSample.h"

#include <QFile>
#include <QList>

namespace disk {

namespace {

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report no size: read until the end.
    return file.readAll();
}

} // namespace

// Keys must match exactly before the first colon; a later line with the same key overwrites the
// earlier value. Lines with other keys are skipped before their values are read. Example:
// "MemTotal:   16384 kB" becomes "16384 kB", its first word 16384, and 16384 << 10 = 16777216
// bytes.
std::optional<tagMemoryStatus> parseMeminfo(const QByteArray &text)
{
    std::optional<std::uint64_t> total, available;
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        std::optional<std::uint64_t> *slot = key == "MemTotal" ? &total : key == "MemAvailable" ? &available : nullptr;
        if (!slot)
            continue;
        const QList<QByteArray> words = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const qulonglong kb = words.value(0).toULongLong(&ok);
        // A value too large to shift left by 10 bits, or one that is not a number, rejects the
        // whole text.
        if (!ok || kb > (UINT64_MAX >> 10))
            return std::nullopt;
        *slot = std::uint64_t(kb) << 10;
    }
    if (!total || !available)
        return std::nullopt;
    return tagMemoryStatus{*total, *available};
}

// The trailing space picks the aggregate line and not the per-processor "cpu0" lines. Only the
// first such line is read.
std::optional<tagCpuTimes> parseProcStat(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith("cpu "))
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        // user nice system idle [iowait irq softirq steal]
        if (words.size() < 5)
            return std::nullopt;
        std::uint64_t v[8] = {};
        // At most eight numbers are read; further fields are ignored and missing ones stay 0.
        for (int i = 0; i < 8 && i + 1 < words.size(); ++i) {
            bool ok = false;
            v[i] = words.at(i + 1).toULongLong(&ok);
            if (!ok)
                return std::nullopt;
        }
        tagCpuTimes t;
        t.idle = v[3] + v[4];
        t.user = v[0] + v[1];
        // Example: user 100, nice 0, system 50, idle 800, iowait 50, the rest 0: idle 850, user
        // 100, kernel 50 + 850 = 900, so kernel plus user = 1000.
        t.kernel = v[2] + v[5] + v[6] + v[7] + t.idle;
        return t;
    }
    return std::nullopt;
}

QString tagResourceSample::logLine() const
{
    return QString::asprintf("Memory avail.: %d MB. Memory used: %d MB. CPU usage: %.01f%%", totalMb, usedMb,
                             loadPercent);
}

QString tagResourceSample::memAvailText() const
{
    return QString::number(totalMb - usedMb) + QStringLiteral(" MB");
}

QString tagResourceSample::memUsedText() const
{
    return QString::number(usedMb) + QStringLiteral(" MB");
}

QString tagResourceSample::cpuLoadText() const
{
    return QString::number(loadPercent, 'f', 1) + QStringLiteral("%");
}

CResourceSampler::CResourceSampler(QString meminfoPath, QString statPath)
    : m_meminfoPath(std::move(meminfoPath))
    , m_statPath(std::move(statPath))
{
}

tagResourceSample CResourceSampler::sample()
{
    return sample(readFile(m_meminfoPath), readFile(m_statPath));
}

tagResourceSample CResourceSampler::sample(const std::optional<QByteArray> &meminfo,
                                           const std::optional<QByteArray> &stat)
{
    tagResourceSample s;
    if (const std::optional<tagMemoryStatus> mem = meminfo ? parseMeminfo(*meminfo) : std::nullopt) {
        // Used memory is clamped at 0 when available memory is reported above the total.
        const std::uint64_t used = mem->totalBytes > mem->availableBytes ? mem->totalBytes - mem->availableBytes : 0;
        // The shift by 20 truncates to whole megabytes. If meminfo is absent or cannot be parsed,
        // both fields stay 0.
        s.totalMb = int(mem->totalBytes >> 20);
        s.usedMb = int(used >> 20);
    }
    // Without usable stat text, the share stays -1, so loadPercent is -100, the struct's default.
    double share = -1.0;
    if (const std::optional<tagCpuTimes> t = stat ? parseProcStat(*stat) : std::nullopt) {
        const std::uint64_t busy = t->kernel + t->user;
        // Counters that went backwards (a changed file) count as a fresh start.
        const std::uint64_t busyDiff = busy >= m_prevBusy ? busy - m_prevBusy : busy;
        const std::uint64_t idleDiff = t->idle >= m_prevIdle ? t->idle - m_prevIdle : t->idle;
        // Example: busyDiff 1000 and idleDiff 850 give 1 - 0.85 = 0.15, which is 15.0%. A busyDiff
        // of 0 reports a full load.
        share = busyDiff == 0 ? 1.0 : 1.0 - double(idleDiff) / double(busyDiff);
        // The previous totals change only after a successful parse, so a failed read leaves the
        // next interval measured from the last good one.
        m_prevBusy = busy;
        m_prevIdle = t->idle;
    }
    s.loadPercent = share * 100.0;
    return s;
}

} // namespace disk
