#pragma once

// Reading what the stand-in program (SupervisionChild.cpp) recorded about how
// it was started, and ending it again.

#include "SupervisionPrinters.h"

#include "platform/ProcessTable.h"
#include "support/ChildProcess.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/types.h>

// The stand-in program's name among the test programs.
inline const QString ChildProgram = QStringLiteral("corvane_supervision_child");

struct tagChildRecord
{
    qint64 pid = 0;
    QString cwd;
    QStringList arguments; // without the program itself
    QString program;       // as the child saw it
};

// The records of the children started under a program file name.
inline QList<tagChildRecord> childRecords(const QString &folder, const QString &programName)
{
    QList<tagChildRecord> records;
    const QStringList names = QDir(folder).entryList({programName + QStringLiteral(".*")}, QDir::Files);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.mid(programName.size() + 1).toLongLong(&ok);
        QFile file(QDir(folder).filePath(name));
        if (!ok || !file.open(QIODevice::ReadOnly))
            continue;
        QList<QByteArray> parts = file.readAll().split('\0');
        parts.removeLast(); // after the last end mark
        if (parts.size() < 2)
            continue;
        tagChildRecord record;
        record.pid = pid;
        record.cwd = QString::fromLocal8Bit(parts.takeFirst());
        record.program = QString::fromLocal8Bit(parts.takeFirst());
        for (const QByteArray &part : parts)
            record.arguments << QString::fromLocal8Bit(part);
        records << record;
    }
    return records;
}

// Every record in the folder, of any program.
inline QList<tagChildRecord> allChildRecords(const QString &folder)
{
    QList<tagChildRecord> records;
    QStringList programs;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QString program = name.left(name.lastIndexOf(QLatin1Char('.')));
        if (!programs.contains(program))
            programs << program;
    }
    for (const QString &program : programs)
        records << childRecords(folder, program);
    return records;
}

// Waits until count children of that program have recorded themselves.
inline bool waitForChildRecords(const QString &folder, const QString &programName, int count = 1,
                                int waitMs = 60000)
{
    return waitUntil([&] { return childRecords(folder, programName).size() >= count; }, waitMs);
}

// Ends a started child and reaps it when it is ours (supervised children are;
// detached ones are not). With an image name the pid is ended only while it
// still names that program: an ended child's pid may already be another's.
inline void endChild(qint64 pid, const QString &imageName = QString())
{
    if (pid <= 0)
        return;
    if (!imageName.isEmpty() && platform::imageName(pid) != imageName)
        return;
    ::kill(pid_t(pid), SIGKILL);
    CChildProcess::reapAny(pid, 60000);
}

inline void endChild(const tagChildRecord &record)
{
    endChild(record.pid, record.program.mid(record.program.lastIndexOf(QLatin1Char('/')) + 1));
}
