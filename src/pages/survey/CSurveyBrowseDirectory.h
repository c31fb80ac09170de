#pragma once

#include "platform/DriveMap.h"

#include <QString>
#include <QStringList>

#include <functional>

// The directory page's browse directory. It is always a folder on a mapped
// drive, named the suite's way ("E:/data/2026"): it never goes above a
// drive's root, and a request that would lead outside the mapped drives
// (through "..", an absolute path or a link) is refused and leaves it where
// it was. Folders whose names hold ',' (the listing's separator) or '"' are
// neither listed nor entered: the page could not show them as one choice.
class CSurveyBrowseDirectory
{
public:
    // The drive map is asked anew at every step, so a changed map applies at
    // once. Starts in the process's working directory (the root of the first
    // mapped drive when that is on none of them).
    explicit CSurveyBrowseDirectory(std::function<CDriveMap()> drives);

    // "E:/" at a drive root, else "E:/data/2026".
    QString absolutePath() const;
    bool isRoot() const { return m_segments.isEmpty(); }

    // One level up; false at a drive root or when the parent is gone.
    bool cdUp();
    // Into a folder given relative to this one, as a drive path ("E:/data")
    // or as a native absolute path on a mapped drive. False, and nothing
    // changed, when it is not an existing folder inside a mapped drive.
    bool cd(const QString &target);

    // At a drive root the roots of all mapped drives first; then "..", unless
    // at a root, and every sub-folder whose name the page can show, each as
    // its name and "/", in name order; joined with ",".
    QString listing() const;

private:
    // The native folder for drive and segments when it exists and lies
    // inside the drive's folder after links are resolved; empty otherwise.
    static QString existingFolder(const CDriveMap &map, QChar drive, const QStringList &segments);
    // The mapped drive whose folder holds the native path most closely.
    static bool locate(const CDriveMap &map, const QString &nativePath, QChar &drive, QStringList &segments);
    bool moveTo(const CDriveMap &map, QChar drive, const QStringList &segments);

    std::function<CDriveMap()> m_drives;
    QChar m_drive = QLatin1Char('C');
    QStringList m_segments;
};
