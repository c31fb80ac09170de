#pragma once

#include "platform/Separators.h"

#include <QString>

class CDriveMap;

// Where the suite keeps its files. Folder texts that the suite builds with a
// trailing separator (company and suite data folder) keep it here too, so that
// file names can be appended as the suite appends them.
namespace platform {

// "ProgramData", else "PROGRAMDATA", else "/var/lib"; separators turned,
// no trailing "/".
QString dataRoot();

// dataRoot() + "/Orvalen Marine/".
QString companyDataFolder();

// companyDataFolder() + "ohyx/": gui.ini, SurveyInfo.ini, PUVer.json live here.
QString suiteDataFolder();

// suiteDataFolder() + "ohyx.db": the system database that make-suite-folder.sh
// makes and that the token store opens directly.
QString suiteDatabaseFile();

// Whether the data root is set up: its suite data folder holds the database
// file. Without it nothing of the suite can work, so the executive refuses
// to start rather than make folders where no data root was meant to be.
bool hasDataRoot();

// "TEMP", else dataRoot() + "/temp" (the folder make-suite-folder.sh makes);
// no trailing "/". Never a shared folder such as /tmp: the lock and list files
// kept there have fixed names, which another user could take first.
QString tempFolder();

// suiteDataFolder() + "locks": the lock files that every suite process shares.
QString locksFolder();

// The real file for a path the suite wrote for its own platform:
//  - "c:\\temp\\..." and "C:/temp/..." (any case) -> tempFolder() + "/...";
//  - "C:\\ProgramData\\..." (any case) -> dataRoot() + "/...";
//  - any other drive-letter path through the drive map (empty text when the
//    drive is not mapped, so nothing lands in a folder named after the letter);
//  - native and relative paths unchanged but for their separators;
//  - a drive-letter path whose ".." climbs above its drive's root: empty.
QString realPath(const QString &path, const CDriveMap &drives);

// The same with the drive map of the environment (CORVANE_DRIVE_MAP).
QString realPath(const QString &path);

} // namespace platform
