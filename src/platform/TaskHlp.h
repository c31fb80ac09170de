#pragma once

#include <QStringList>
#include <QtGlobal>

// Confirms that a process id from the suite's process list still names a suite
// process before it is ended: ids are reused, and ending someone else's
// process because an old row carried its id would be a serious fault.
class CTaskHlp
{
public:
    // Lower-case words; a process is the suite's when its lower-cased image
    // name contains any of them.
    static const QStringList &staleProcessWords();

    // False when the process is gone, ended, or its name has none of the words.
    static bool isSuiteProcess(qint64 pid);
};
