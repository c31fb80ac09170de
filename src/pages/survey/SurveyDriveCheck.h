#pragma once

#include <QString>

class CDriveMap;

namespace survey {

// Data roots may only lie on fixed or network drives: a removable disk taken
// away mid-survey loses the data written to it. The drive is the one named
// by the path's first character; a path without a mapped drive letter, a
// missing folder, a path that leaves its drive's folder ("C:/../x", or
// through a link) and every other kind of drive are refused.
bool isAcceptedDataDrive(const CDriveMap &drives, const QString &path);

// The same check with the reason of a refusal: a drive that may not hold data,
// or a path that leaves its drive's folder.
enum class EDataRootCheck { Accepted, DriveNotAllowed, LeavesDrive };
EDataRootCheck checkDataRoot(const CDriveMap &drives, const QString &path);

// The path as the suite stores a data root: "/" appended unless present.
QString withTrailingSlash(const QString &path);

} // namespace survey
