#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The running processes as /proc shows them. Inside a process namespace only
// that namespace's processes are seen, which is what tests rely on.
//
// Suite programs are named with ".exe"; Linux programs are not. Names compare
// with one trailing ".exe" (any case) ignored on either side, so "CCU.exe"
// matches a program "CCU".
namespace platform {

// A process that exists and has not ended: zombies are not alive. Ids below 1
// are never alive.
bool isProcessAlive(qint64 pid);

// The executable's file name: the last part of /proc/PID/exe (without the
// kernel's " (deleted)"), else of the first word of its command line, else its
// kernel name. Empty when the process does not exist.
QString imageName(qint64 pid);

// Whether two executable names are the same program, trailing ".exe" ignored.
bool sameExecutableName(const QString &a, const QString &b, Qt::CaseSensitivity cs);

// The live processes whose image name is the given name.
QList<qint64> processesNamed(const QString &exeName, Qt::CaseSensitivity cs);

// Whether any live process has this name (case-insensitive).
bool isProcessRunning(const QString &exeName);

// Ends (SIGKILL) every live process whose image name is exactly this name
// (case-sensitive), never the calling process. Returns how many were ended.
int killProcessesByName(const QString &exeName);

// Ends one process with SIGKILL. Refuses ids below 1 (which would signal whole
// process groups) and the calling process; false when it could not be ended.
bool killProcess(qint64 pid);

} // namespace platform
