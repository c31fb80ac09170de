#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Finding and starting the suite's programs on this platform.
//
// The database and the suite name programs with ".exe" ("CCU.exe", "HDDS.exe");
// an installation here may hold them under that name or without it. A program
// is looked up as given first, then without its trailing ".exe":
//  - a name with a "/" (after the separators are turned) is a path, relative
//    ones taken from the current folder;
//  - a bare name is looked for in each search folder in turn, then in PATH.
// Only an executable regular file is taken.
namespace supervision {

// The absolute path of the program file, or empty when there is none.
QString findProgram(const QString &program, const QStringList &searchFolders);

// Where bare program names are looked for before PATH: the installation
// folder (when given), this program's own folder and the current folder.
QStringList standardSearchFolders(const QString &installPath);

// Starts the program on its own, not as a child that anyone waits for. The
// working folder is taken as given ("" keeps the current one); the program is
// looked up before the working folder changes. False (with the reason logged
// at debug level) when the program is missing or cannot be started; the pid
// of the started program otherwise.
bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder,
                   const QStringList &searchFolders, qint64 *pid = nullptr);

} // namespace supervision
