/*
 * Reads the process table from /proc afresh on each call. allPids lists the numeric entries,
 * imageName derives a name from the exe link, the command line or comm, and isProcessAlive reads
 * the state letter from stat. processesNamed joins these into a filter by name, which
 * isProcessRunning and killProcessesByName use with different case rules. A process that ends
 * partway through yields empty text at some read and drops out of the result.
 */
#include "platform/ProcessTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

QString procPath(qint64 pid, const char *entry)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry));
}

QByteArray readProcFile(qint64 pid, const char *entry)
{
    QFile file(procPath(pid, entry));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString readLink(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // readlink writes no terminating zero and fails with -1. A length that fills the whole buffer
    // may be a cut-off target, so it is refused like an error.
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return QString();
    // Drops the unused zero bytes after the target.
    target.truncate(int(length));
    return QFile::decodeName(target);
}

QString lastPart(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // "/usr/bin/CCU" gives "CCU"; a text without a slash comes back whole.
    return slash < 0 ? path : path.mid(slash + 1);
}

QString withoutExe(const QString &name)
{
    // Only one suffix goes: "CCU.EXE" gives "CCU", "a.exe.exe" gives "a.exe".
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return name.left(name.size() - 4);
    return name;
}

QList<qint64> allPids()
{
    QList<qint64> pids;
    // Entries such as "self" fail the number test below and are skipped.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid > 0)
            pids.append(pid);
    }
    return pids;
}

} // namespace

bool isProcessAlive(qint64 pid)
{
    if (pid < 1)
        return false;
    // The state follows the command name in parentheses, which may itself
    // contain ") ", so it is found after the last ")".
    const QByteArray stat = readProcFile(pid, "stat");
    const int close = stat.lastIndexOf(')');
    // Example: "42 (CCU) S 1 ..." has its last ')' at index 7, so the state is the 'S' at index 9.
    // An empty or cut-off stat, as after the process ended, counts as not alive.
    if (close < 0 || close + 2 >= stat.size())
        return false;
    const char state = stat.at(close + 2);
    // Any other letter, a stopped process included, counts as alive.
    return state != 'Z' && state != 'X' && state != 'x';
}

QString imageName(qint64 pid)
{
    if (pid < 1)
        return QString();

    const QString exe = readLink(procPath(pid, "exe"));
    if (!exe.isEmpty()) {
        QString name = lastPart(exe);
        const QLatin1String deleted(" (deleted)");
        // The kernel appends this suffix to the link once the executable file was replaced or
        // removed.
        if (name.endsWith(deleted))
            name.chop(deleted.size());
        if (!name.isEmpty())
            return name;
    }

    const QByteArray cmdline = readProcFile(pid, "cmdline");
    const int end = cmdline.indexOf('\0');
    // Arguments are separated by zero bytes, so this is argv[0]. It is empty for some processes,
    // such as kernel threads, which fall through to comm.
    const QByteArray first = end < 0 ? cmdline : cmdline.left(end);
    if (!first.isEmpty()) {
        // A path is taken whole ("/opt/Orvalen Marine/bin/CCU"); anything else is
        // a title the process set for itself, whose first word names it.
        const QString argument = QFile::decodeName(first);
        // "./bin/CCU -x" gives "./bin/CCU" and then "CCU".
        const QString name = lastPart(argument.startsWith(QLatin1Char('/'))
                                          ? argument
                                          : argument.section(QLatin1Char(' '), 0, 0));
        if (!name.isEmpty())
            return name;
    }

    // comm ends with a newline, which trimmed() removes.
    return QFile::decodeName(readProcFile(pid, "comm")).trimmed();
}

bool sameExecutableName(const QString &a, const QString &b, Qt::CaseSensitivity cs)
{
    // Processes whose name could not be read therefore never match.
    return !a.isEmpty() && withoutExe(a).compare(withoutExe(b), cs) == 0;
}

QList<qint64> processesNamed(const QString &exeName, Qt::CaseSensitivity cs)
{
    QList<qint64> found;
    // Without this, ".exe" would reduce to empty text and match a process whose image is itself
    // named ".exe".
    if (withoutExe(exeName).isEmpty())
        return found;
    const QList<qint64> pids = allPids();
    for (const qint64 pid : pids) {
        // The name is tested first, so stat is read only for matching processes. Zombies still
        // show a name through comm, so the liveness test is needed as well.
        if (sameExecutableName(imageName(pid), exeName, cs) && isProcessAlive(pid))
            found.append(pid);
    }
    return found;
}

bool isProcessRunning(const QString &exeName)
{
    return !processesNamed(exeName, Qt::CaseInsensitive).isEmpty();
}

int killProcessesByName(const QString &exeName)
{
    int killed = 0;
    const qint64 self = ::getpid();
    const QList<qint64> pids = processesNamed(exeName, Qt::CaseSensitive);
    for (const qint64 pid : pids) {
        // Skips the caller even when it carries the same name.
        if (pid != self && killProcess(pid))
            ++killed;
    }
    return killed;
}

bool killProcess(qint64 pid)
{
    // With a 32-bit pid_t, the id 4294967301 would narrow to 5 and signal the wrong process, so
    // ids that change under narrowing are refused.
    if (pid < 1 || pid == ::getpid() || pid != qint64(pid_t(pid)))
        return false;
    if (::kill(pid_t(pid), SIGKILL) == 0)
        return true;
    // ESRCH means the process ended between listing and signalling; it is not logged and counts as
    // not ended.
    if (errno != ESRCH)
        qWarning("Cannot end process %lld: %s", pid, std::strerror(errno));
    return false;
}

} // namespace platform
