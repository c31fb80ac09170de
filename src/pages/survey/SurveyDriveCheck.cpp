#include "pages/survey/SurveyDriveCheck.h"

#include "platform/DriveMap.h"

#include <QFileInfo>

namespace survey {

bool isAcceptedDataDrive(const CDriveMap &drives, const QString &path)
{
    if (!CDriveMap::isDrivePath(path))
        return false;
    // A stated type does not make a drive whose folder is gone usable.
    if (!QFileInfo(drives.folderFor(path.at(0))).isDir())
        return false;
    const EDriveType type = drives.driveType(path.at(0));
    return type == EDriveType::Fixed || type == EDriveType::Remote;
}

QString withTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace survey
