#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <vector>

// The supervised children: the process manager that spawns them and, at
// shutdown, waits for them. Nothing watches them in between.
//
// A child is started with exactly the arguments given (no shell, no second
// splitting of a joined line) and inherits this process's environment. A
// spawn reports failure when the program file cannot be executed, not only
// when no process could be made, so that "spawned OK" means the program runs.
class CSupervisedChildren
{
public:
    static constexpr std::size_t ProcessTableSize = 100;
    // Limits of the spawn options: the whole command line (program and
    // arguments joined by blanks, with its end) and the number of arguments
    // (program included). A longer start is refused rather than cut.
    static constexpr std::size_t CommandLineMax = 1024;
    static constexpr std::size_t EnvironmentMax = 16384;
    static constexpr std::size_t EnvironmentEntriesMax = 512;
    static constexpr std::size_t ArgumentsMax = 128;

    CSupervisedChildren();
    // Releases the manager without waiting: children still running go on.
    ~CSupervisedChildren();

    CSupervisedChildren(const CSupervisedChildren &) = delete;
    CSupervisedChildren &operator=(const CSupervisedChildren &) = delete;

    // programFile is the program's file (see supervision::findProgram); the
    // child sees it as its first argument. name is what reports call the
    // child ("CCU", "HTTP", "SSV"). The pid, or -1 when the start was refused
    // or failed (the reason logged at debug level).
    qint64 spawn(const QString &programFile, const QStringList &arguments, const QString &name = QString());

    // Waits until every child has ended, at most waitMs. True when they all
    // ended (and were reaped); false on a timeout or a failed wait. Only this
    // manager's children are reaped, never another child of the process.
    bool waitAll(int waitMs);
    // The same for the given children only; those of them still running
    // afterwards (a failed wait counts as running).
    std::vector<qint64> waitFor(const std::vector<qint64> &pids, int waitMs);

    // Asks the child to end (SIGTERM), gives it graceMs, then kills it; in
    // both cases it is reaped. True when it ended within the grace time or
    // was not (any more) a running child of this manager.
    bool end(qint64 pid, int graceMs);

    // The children not yet seen to end, in spawn order.
    std::vector<qint64> children() const;
    // The name a child was started under; empty for an unknown pid.
    QString name(qint64 pid) const;

private:
    struct tagImpl;
    std::unique_ptr<tagImpl> m_impl;
};
