#include "pages/survey/SurveyDriveCheck.h"

#include "platform/DriveMap.h"

#include <QFileInfo>

namespace survey {

EDataRootCheck checkDataRoot(const CDriveMap &drives, const QString &path)
{
    if (!CDriveMap::isDrivePath(path))
        return EDataRootCheck::DriveNotAllowed;
    // A stated type does not make a drive whose folder is gone usable.
    if (!QFileInfo(drives.folderFor(path.at(0))).isDir())
        return EDataRootCheck::DriveNotAllowed;
    const EDriveType type = drives.driveType(path.at(0));
    if (type != EDriveType::Fixed && type != EDriveType::Remote)
        return EDataRootCheck::DriveNotAllowed;
    // The survey folders are made under the root: "C:/../x" would put them
    // outside every drive, "C:/../e/usb" on another drive than the one checked.
    if (drives.confinedPath(path).isEmpty())
        return EDataRootCheck::LeavesDrive;
    return EDataRootCheck::Accepted;
}

bool isAcceptedDataDrive(const CDriveMap &drives, const QString &path)
{
    return checkDataRoot(drives, path) == EDataRootCheck::Accepted;
}

QString withTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace survey
