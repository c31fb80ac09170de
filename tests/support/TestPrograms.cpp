/*
 * Locates helper programs, copies them under other names, and polls conditions. waitUntil is the
 * polling loop the program-run helpers build on.
 */
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <time.h>

QString testProgram(const QString &name)
{
    QString folder = qEnvironmentVariable("CORVANE_BIN_DIR");
    if (folder.isEmpty())
        folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    return QDir(folder).filePath(name);
}

QString netnsRunScript()
{
    return QStringLiteral(CORVANE_NETNS_RUN);
}

QString copyProgramAs(const QString &program, const QString &folder, const QString &name)
{
    const QString target = QDir(folder).filePath(name);
    // The old target is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    if (!QFile::copy(program, target))
        return QString();
    // Permissions become 0755 so the copy can be executed.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::ExeOther);
    return target;
}

bool waitUntil(const std::function<bool()> &condition, int waitMs)
{
    // The condition is checked once more at the deadline: waitMs 15 checks at 0, 10 and 20 ms, and
    // waitMs 0 checks once.
    for (int waited = 0;; waited += 10) {
        if (condition())
            return true;
        if (waited >= waitMs)
            return false;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}
