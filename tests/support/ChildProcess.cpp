/*
 * Starts a child with posix_spawn and reaps it by polling waitpid without blocking, recording its
 * exit code or the signal that ended it. The shared state is m_pid and m_ended: running() needs
 * both, waitForExit sets m_ended once the child is reaped or waitpid fails, and kill relies on
 * waitForExit to reap after SIGKILL. reapAny borrows the same polling loop for a pid this object
 * never started.
 */
#include "support/ChildProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

extern char **environ;

CChildProcess::~CChildProcess()
{
    if (running())
        kill();
}

bool CChildProcess::start(const QString &program, const QStringList &arguments)
{
    // The byte arrays must outlive argv, which holds pointers into their data; texts is not
    // resized after argv is built, so those pointers stay valid.
    std::vector<QByteArray> texts;
    texts.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    // The program is not searched for on PATH, and posix_spawn returns its error number instead of
    // setting errno, hence strerror(rc).
    const int rc = ::posix_spawn(&pid, texts.front().constData(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", texts.front().constData(), std::strerror(rc));
        return false;
    }
    m_pid = pid;
    m_ended = false;
    return true;
}

bool CChildProcess::waitForExit(int waitMs)
{
    if (m_pid <= 0)
        return false;
    // Polls every 10 ms, with one more check at the deadline: waitMs 25 checks at 0, 10, 20 and 30
    // ms, and waitMs 0 checks once.
    for (int waited = 0; !m_ended; waited += 10) {
        int status = 0;
        const pid_t done = ::waitpid(pid_t(m_pid), &status, WNOHANG);
        if (done == pid_t(m_pid)) {
            m_ended = true;
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            break;
        }
        // A waitpid failure other than an interruption counts as ended, leaving exit code and
        // signal at their previous values.
        if (done < 0 && errno != EINTR) {
            m_ended = true;
            break;
        }
        if (waited >= waitMs)
            return false;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}

void CChildProcess::kill()
{
    if (!running())
        return;
    ::kill(pid_t(m_pid), SIGKILL);
    waitForExit(60000);
}

bool CChildProcess::reapAny(qint64 pid, int waitMs)
{
    CChildProcess adopted;
    adopted.m_pid = pid;
    const bool ended = adopted.waitForExit(waitMs);
    // Clearing the pid keeps the borrowed object's destructor from killing a process that still
    // runs.
    adopted.m_pid = -1;
    return ended;
}
