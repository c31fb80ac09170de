#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The executive's own disk check, used while disk-swap management is off:
// warns when the raw-data or grid folder runs low, stops logging when one is
// nearly full, and checks more often while space is short. Runs on the GUI
// thread; everything it reads or changes outside itself goes through hooks.
class CPlainDiskCheck
{
public:
    static constexpr int NormalIntervalMs = 600000;
    static constexpr int ShortIntervalMs = 60000;
    static constexpr double DefaultLimitGb = 200.0;
    static constexpr double FullGb = 0.5;

    // The two check intervals. The defaults are the workstation's; a test
    // that cannot wait minutes shortens them through the environment.
    struct tagIntervals
    {
        int normalMs = NormalIntervalMs;
        int shortMs = ShortIntervalMs;
    };
    // The value of CORVANE_DISK_CHECK_MS: a whole number of milliseconds from
    // 1 to the normal interval becomes both intervals, so the check runs that
    // often whether space is short or not. Anything else (empty, words, 0,
    // negative, longer than the normal interval) is refused; the caller
    // says so and keeps the defaults.
    static std::optional<tagIntervals> intervalsFromSetting(const QByteArray &setting);

    struct tagHooks
    {
        // LOW_DISKSPACE_WARNING_LIMIT; absent when the token does not exist.
        std::function<std::optional<int>()> limitToken;
        // RawDataRoot and GridDataRoot of the survey settings (defaults applied).
        std::function<QString()> rawDataRoot;
        std::function<QString()> gridDataRoot;
        // Whether a folder (drive-letter text) exists, and its free gigabytes
        // (0 when they cannot be read).
        std::function<bool(const QString &folder)> folderExists;
        std::function<double(const QString &folder)> freeGb;
        std::function<void(int number, const QStringList &arguments)> raiseMessage;
        // Every logging sounder stops logging.
        std::function<void()> stopLogging;
        // The timer runs again with this interval.
        std::function<void(int ms)> restartTimer;
        // Lines for the native standard output and the log.
        std::function<void(const QString &line)> printLine;
        std::function<void(const QString &line)> logLine;
    };

    explicit CPlainDiskCheck(tagHooks hooks, bool debugEnvironment = false);
    CPlainDiskCheck(tagHooks hooks, bool debugEnvironment, tagIntervals intervals);

    void check();

    double limit() const { return m_limit; }
    int intervalMs() const { return m_intervalMs; }
    bool lowSpace() const { return m_lowSpace; }

    // The folder part of a root: up to its last backslash, or all of it.
    static QString folderOf(const QString &root);
    // Runs of "/" and "\\" become one separator of the kind that started them.
    static QString collapseSeparators(const QString &path);
    // The first-run limit from the token: clamped to 1..100; absent keeps 200.
    static double limitFromToken(std::optional<int> token);

private:
    void setInterval(int ms);
    void raise(int number, const QString &folder, double freeGb);

    tagHooks m_hooks;
    bool m_debug;
    tagIntervals m_intervals;
    double m_limit = DefaultLimitGb;
    bool m_firstCheck = true;
    bool m_lowSpace = false;
    int m_intervalMs;
};
