/*
 * Checks the free space of the raw-data and grid folders on each call to check, reading roots and
 * space and sending messages only through the hooks. The first call fixes the limit; each later
 * call compares both folders with it and moves the timer between the normal and short interval,
 * m_intervalMs holding the last one asked for.
 */
#include "disk/PlainDiskCheck.h"

#include "messages/MessageNumbers.h"

#include <algorithm>

CPlainDiskCheck::CPlainDiskCheck(tagHooks hooks, bool debugEnvironment)
    : CPlainDiskCheck(std::move(hooks), debugEnvironment, tagIntervals())
{
}

CPlainDiskCheck::CPlainDiskCheck(tagHooks hooks, bool debugEnvironment, tagIntervals intervals)
    : m_hooks(std::move(hooks))
    , m_debug(debugEnvironment)
    , m_intervals(intervals)
    , m_intervalMs(intervals.normalMs)
{
}

std::optional<CPlainDiskCheck::tagIntervals> CPlainDiskCheck::intervalsFromSetting(const QByteArray &setting)
{
    bool ok = false;
    const int ms = setting.trimmed().toInt(&ok);
    // Example: " 5000 " gives 5000 ms for both intervals; "600001", "0" or "abc" give none.
    if (!ok || ms < 1 || ms > NormalIntervalMs)
        return std::nullopt;
    return tagIntervals{ms, ms};
}

double CPlainDiskCheck::limitFromToken(std::optional<int> token)
{
    if (!token)
        return DefaultLimitGb;
    // A token of 250 gives 100; 0 or a negative token gives 1.
    return double(std::clamp(*token, 1, 100));
}

QString CPlainDiskCheck::folderOf(const QString &root)
{
    const int slash = root.lastIndexOf(QLatin1Char('\\'));
    // Only backslashes count: "D:\\raw\\" gives "D:\\raw", while "D:/raw" comes back whole.
    return slash < 0 ? root : root.left(slash);
}

QString CPlainDiskCheck::collapseSeparators(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        const bool separator = c == QLatin1Char('/') || c == QLatin1Char('\\');
        // "D:\\\\raw//x" becomes "D:\\raw/x".
        if (separator && !out.isEmpty() && (out.back() == QLatin1Char('/') || out.back() == QLatin1Char('\\')))
            continue;
        out.append(c);
    }
    return out;
}

void CPlainDiskCheck::setInterval(int ms)
{
    m_intervalMs = ms;
    if (m_hooks.restartTimer)
        m_hooks.restartTimer(ms);
}

void CPlainDiskCheck::raise(int number, const QString &folder, double freeGb)
{
    const QString shown = collapseSeparators(folder);
    if (shown.isEmpty() || !m_hooks.raiseMessage)
        return;
    m_hooks.raiseMessage(number, {shown, QString::number(freeGb, 'f', 6)});
}

void CPlainDiskCheck::check()
{
    if (m_firstCheck) {
        m_firstCheck = false;
        m_limit = limitFromToken(m_hooks.limitToken ? m_hooks.limitToken() : std::nullopt);
        // The debug environment overrides the token with 200 and starts on the short interval.
        if (m_debug) {
            m_limit = 200.0;
            setInterval(m_intervals.shortMs);
        }
        if (m_hooks.printLine)
            m_hooks.printLine(QString::asprintf("DiskSpace: limit: %.2f \n", m_limit));
    }

    const QString raw = folderOf(m_hooks.rawDataRoot());
    const QString grid = folderOf(m_hooks.gridDataRoot());
    // A missing folder ends the check without touching the interval or the low-space flag.
    if (!m_hooks.folderExists(raw) || !m_hooks.folderExists(grid))
        return;

    const double rawGb = m_hooks.freeGb(raw);
    const double gridGb = m_hooks.freeGb(grid);
    if (m_hooks.logLine)
        m_hooks.logLine(QString::asprintf(
            "CheckDiskspace - Diskspace info : rawSpaceGb: %f, gridSpaceGb : %f, Set limit %f ", rawGb, gridGb,
            m_limit));

    // Returning to the normal interval depends on m_lowSpace, which only the full cases below set.
    if (rawGb > m_limit && gridGb > m_limit) {
        if (m_lowSpace) {
            m_lowSpace = false;
            setInterval(m_intervals.normalMs);
        }
        return;
    }

    // Shortening only when longer keeps the timer from restarting on every tick while space stays
    // short. A value exactly at the limit reaches this point but raises no low-space message,
    // since those comparisons are strict.
    if (m_intervalMs > m_intervals.shortMs)
        setInterval(m_intervals.shortMs);
    if (rawGb < m_limit && rawGb > FullGb)
        raise(msgno::RawSpaceLow, raw, rawGb);
    if (gridGb < m_limit && gridGb > FullGb)
        raise(msgno::GridSpaceLow, grid, gridGb);
    if (rawGb < FullGb) {
        if (m_hooks.stopLogging)
            m_hooks.stopLogging();
        raise(msgno::RawDiskFull, raw, rawGb);
        m_lowSpace = true;
    }
    if (gridGb < FullGb) {
        if (m_hooks.stopLogging)
            m_hooks.stopLogging();
        raise(msgno::GridDiskFull, grid, gridGb);
        m_lowSpace = true;
    }
}
