/*
 * Finds the operator's error program, starts it without a shell and waits for it a bounded time.
 * findErrorProgram tries an environment variable, then this program's own folder, then PATH.
 * runErrorProgram polls the child, and hands a child still running after the wait to a detached
 * thread that reaps it.
 */
#include "platform/ErrorProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace platform {

namespace {

const char *const programVariable = "CORVANE_ERRORMSG";

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The folder of the running program, without needing an application object.
QString ownFolder()
{
    // /proc/self/exe resolves to the running binary. When it cannot be read the result is empty,
    // and the search goes straight to PATH.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self.isEmpty() ? QString() : QFileInfo(self).absolutePath();
}

void sleepMs(int ms)
{
    // Splits milliseconds into seconds and nanoseconds: 1500 gives {1, 500000000}.
    const timespec pause{ms / 1000, long(ms % 1000) * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
}

} // namespace

QString findErrorProgram()
{
    const QString named = qEnvironmentVariable(programVariable);
    if (!named.isEmpty()) {
        // A name containing "/" is a path, with a relative one taken from the current folder. It
        // must be an executable file and is never looked up in PATH.
        if (named.contains(QLatin1Char('/')))
            return isExecutableFile(named) ? QFileInfo(named).absoluteFilePath() : QString();
        return QStandardPaths::findExecutable(named);
    }

    const QStringList names{QStringLiteral("ErrorMsg.exe"), QStringLiteral("ErrorMsg")};
    const QString folder = ownFolder();
    if (!folder.isEmpty()) {
        for (const QString &name : names) {
            const QString candidate = QDir(folder).filePath(name);
            if (isExecutableFile(candidate))
                return candidate;
        }
    }
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

bool runErrorProgram(const QString &text, int waitMs)
{
    const QString program = findErrorProgram();
    if (program.isEmpty()) {
        qWarning("Error program not found (%s, ErrorMsg.exe, ErrorMsg); its text: %s",
                 programVariable, qPrintable(text));
        return false;
    }

    const QByteArray path = QFile::encodeName(program);
    const QByteArray argument = text.toLocal8Bit();
    char *argv[] = {const_cast<char *>(path.constData()), const_cast<char *>(argument.constData()),
                    nullptr};
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
    const int rc = ::posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        qWarning("Cannot run the error program \"%s\": %s; its text: %s", path.constData(),
                 std::strerror(rc), qPrintable(text));
        return false;
    }

    // Polls every 20 ms, so the default 30000 ms allows at most 1501 checks. A waitMs of 0 still
    // checks once.
    for (int waited = 0;; waited += 20) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // ECHILD: someone else (a process manager) reaped it; it has ended.
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (waited >= waitMs)
            break;
        sleepMs(20);
    }

    qWarning("The error program \"%s\" is still open after %d ms; not waiting for it",
             path.constData(), waitMs);
    // Waiting in a detached thread keeps the ended child from lingering as a zombie while this
    // process goes on.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace platform
