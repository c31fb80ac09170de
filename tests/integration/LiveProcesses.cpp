/*
 * Lists running processes by scanning /proc: each numeric entry whose stat file reads and whose
 * state is not zombie, with its parent pid and the resolved executable path.
 */
#include "integration/LiveProcesses.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <unistd.h>

QList<tagLiveProcess> liveProcesses()
{
    QList<tagLiveProcess> found;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // After the command in parentheses: state, then the parent's pid.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[0] == "Z")
            continue;
        char target[PATH_MAX];
        const QByteArray exe = "/proc/" + entry.toLatin1() + "/exe";
        // readlink adds no terminating null, so the returned length bounds the copy; when it
        // fails, for example because the process has ended, exe stays empty.
        const ssize_t length = ::readlink(exe.constData(), target, sizeof target);
        found.push_back({pid, fields[1].toLongLong(), length > 0 ? QFile::decodeName(QByteArray(target, int(length))) : QString()});
    }
    return found;
}
