#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// A real child process for tests: started without a shell, reaped by its owner
// so that an ended child never lingers as a zombie, and killed when the owner
// goes out of scope.
class CChildProcess
{
public:
    CChildProcess() = default;
    ~CChildProcess();

    CChildProcess(const CChildProcess &) = delete;
    CChildProcess &operator=(const CChildProcess &) = delete;

    // False (with the reason on stderr) when the program cannot be started.
    bool start(const QString &program, const QStringList &arguments = {});

    qint64 pid() const { return m_pid; }
    bool running() const { return m_pid > 0 && !m_ended; }

    // Reaps the child once it has ended; false when it still runs after waitMs.
    bool waitForExit(int waitMs);
    // SIGKILL, then reap.
    void kill();

    // Reaps a process that became this process's child some other way (an
    // orphan adopted as subreaper); false when it still runs after waitMs.
    static bool reapAny(qint64 pid, int waitMs);

    // Valid after the child ended: its exit code, or -1 when a signal ended it.
    int exitCode() const { return m_exitCode; }
    int termSignal() const { return m_signal; }

private:
    qint64 m_pid = -1;
    bool m_ended = false;
    int m_exitCode = -1;
    int m_signal = 0;
};
