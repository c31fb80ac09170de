/*
 * Turns a program name into an executable file and starts it detached. findProgram tries the name
 * as given and then without a trailing ".exe". A name with a slash is taken as a path from the
 * current folder; a bare name is looked for in each search folder and then in each PATH entry.
 * startDetached resolves the file before QProcess changes the working folder, so a relative
 * working folder never changes where the program is found.
 */
#include "sounders/supervision/CProcessSupervisorProgram.h"

#include "platform/Separators.h"
#include "sounders/supervision/CommandLineSplit.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace supervision {

namespace {

// "HDDS.exe" gives "HDDS.exe" and then "HDDS", and ".EXE" matches too. A name that is only ".exe"
// gets no second candidate, because the size must exceed four.
QStringList candidates(const QString &name)
{
    QStringList names{name};
    const QLatin1String exe(".exe");
    if (name.size() > exe.size() && name.endsWith(exe, Qt::CaseInsensitive))
        names << name.left(name.size() - exe.size());
    return names;
}

QString executableFile(const QString &path)
{
    const QFileInfo info(path);
    // Folders and files that are not executable are passed over, so a folder named like the
    // program never matches.
    if (info.isFile() && info.isExecutable())
        return info.absoluteFilePath();
    return QString();
}

QString ownFolder()
{
    // The executable itself, not QCoreApplication: this runs without one too.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

} // namespace

QString findProgram(const QString &program, const QStringList &searchFolders)
{
    const QString name = platform::toSlashes(program);
    if (name.isEmpty())
        return QString();

    // A path is resolved only against the current folder; the search folders and PATH are not used
    // for it.
    if (name.contains(QLatin1Char('/'))) {
        for (const QString &candidate : candidates(name)) {
            const QString found = executableFile(QDir::current().absoluteFilePath(candidate));
            if (!found.isEmpty())
                return found;
        }
        return QString();
    }

    QStringList folders = searchFolders;
    // The caller's folders come before PATH, so they win. PATH is split at ':' and its empty
    // entries are dropped.
    folders << qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        for (const QString &candidate : candidates(name)) {
            const QString found = executableFile(QDir(platform::toSlashes(folder)).absoluteFilePath(candidate));
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
}

QStringList standardSearchFolders(const QString &installPath)
{
    QStringList folders;
    if (!installPath.isEmpty())
        folders << platform::toSlashes(installPath);
    folders << ownFolder() << QDir::currentPath();
    return folders;
}

bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder,
                   const QStringList &searchFolders, qint64 *pid)
{
    const QString file = findProgram(program, searchFolders);
    // The line is built from the name as given, not from the resolved file, and serves only the
    // debug messages.
    const QString line = cmdline::joinCommandLine(QStringList{program} + arguments);
    if (file.isEmpty()) {
        qDebug().noquote() << "No program file for" << line;
        return false;
    }
    // A relative working folder is made absolute against the current folder at the time of the
    // call.
    const QString folder = workingFolder.isEmpty() ? QString() : QDir(platform::toSlashes(workingFolder)).absolutePath();
    qint64 started = 0;
    if (!QProcess::startDetached(file, arguments, folder, &started)) {
        qDebug().noquote() << "Cannot start" << line << "from" << file;
        return false;
    }
    if (pid)
        *pid = started;
    return true;
}

} // namespace supervision
