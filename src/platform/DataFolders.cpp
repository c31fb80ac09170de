#include "platform/DataFolders.h"

#include "platform/DriveMap.h"
#include "platform/DrivePath.h"

#include <QFileInfo>
#include <QtGlobal>

namespace platform {

namespace {

QString folderFromVariable(const char *name)
{
    QString folder = toSlashes(qEnvironmentVariable(name));
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// Path under a fixed Windows root ("c:/temp"): the part after the root when
// the path begins with it as a whole folder name, a null text otherwise.
QString restAfterRoot(const QString &slashed, QLatin1String root)
{
    if (!slashed.startsWith(root, Qt::CaseInsensitive))
        return QString();
    const QString rest = slashed.mid(root.size());
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
        return QString();
    return rest.isEmpty() ? QStringLiteral("") : rest;
}

// folder + rest, where rest is empty or begins with "/".
QString joined(const QString &folder, const QString &rest)
{
    if (rest.isEmpty())
        return folder;
    return folder == QLatin1String("/") ? rest : folder + rest;
}

} // namespace

QString dataRoot()
{
    for (const char *name : {"ProgramData", "PROGRAMDATA"}) {
        const QString folder = folderFromVariable(name);
        if (!folder.isEmpty())
            return folder;
    }
    return QStringLiteral("/var/lib");
}

QString companyDataFolder()
{
    return joined(dataRoot(), QStringLiteral("/Orvalen Marine/"));
}

QString suiteDataFolder()
{
    return companyDataFolder() + QStringLiteral("ohyx/");
}

QString suiteDatabaseFile()
{
    return suiteDataFolder() + QStringLiteral("ohyx.db");
}

bool hasDataRoot()
{
    const QFileInfo database(suiteDatabaseFile());
    return database.isFile();
}

QString tempFolder()
{
    const QString folder = folderFromVariable("TEMP");
    return folder.isEmpty() ? joined(dataRoot(), QStringLiteral("/temp")) : folder;
}

QString locksFolder()
{
    return suiteDataFolder() + QStringLiteral("locks");
}

QString realPath(const QString &path, const CDriveMap &drives)
{
    // ".." is applied before the fixed roots are matched, so that a path
    // under c:/temp cannot climb out of the temp folder it is mapped into.
    const std::optional<QString> cleaned = cleanedDrivePath(path);
    if (!cleaned)
        return QString();
    const QString &slashed = *cleaned;

    const QString underTemp = restAfterRoot(slashed, QLatin1String("c:/temp"));
    if (!underTemp.isNull())
        return joined(tempFolder(), underTemp);

    const QString underData = restAfterRoot(slashed, QLatin1String("c:/programdata"));
    if (!underData.isNull())
        return joined(dataRoot(), underData);

    return drives.map(slashed);
}

QString realPath(const QString &path)
{
    return realPath(path, CDriveMap::fromEnvironment());
}

} // namespace platform
