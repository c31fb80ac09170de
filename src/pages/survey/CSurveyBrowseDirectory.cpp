#include "pages/survey/CSurveyBrowseDirectory.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

// The segments of a relative path applied to base; false when ".." would
// climb above the drive's root.
bool applySegments(QStringList &base, const QString &relative)
{
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (base.isEmpty())
                return false;
            base.removeLast();
            continue;
        }
        base.append(part);
    }
    return true;
}

bool isInside(const QString &folder, const QString &root)
{
    if (root == QLatin1String("/"))
        return folder.startsWith(QLatin1Char('/'));
    return folder == root || folder.startsWith(root + QLatin1Char('/'));
}

} // namespace

CSurveyBrowseDirectory::CSurveyBrowseDirectory(std::function<CDriveMap()> drives)
    : m_drives(std::move(drives))
{
    const CDriveMap map = m_drives();
    QChar drive;
    QStringList segments;
    if (locate(map, QDir::currentPath(), drive, segments) && moveTo(map, drive, segments))
        return;
    const QList<QChar> letters = map.letters();
    if (!letters.isEmpty())
        m_drive = letters.first();
}

QString CSurveyBrowseDirectory::absolutePath() const
{
    return QString(m_drive) + QLatin1String(":/") + m_segments.join(QLatin1Char('/'));
}

bool CSurveyBrowseDirectory::cdUp()
{
    if (isRoot())
        return false;
    QStringList parent = m_segments;
    parent.removeLast();
    return moveTo(m_drives(), m_drive, parent);
}

bool CSurveyBrowseDirectory::cd(const QString &target)
{
    const CDriveMap map = m_drives();
    const QString path = QDir::fromNativeSeparators(target);
    if (path.isEmpty())
        return false;
    QChar drive = m_drive;
    QStringList segments;
    if (CDriveMap::isDrivePath(path)) {
        drive = path.at(0).toUpper();
        if (!applySegments(segments, path.mid(2)))
            return false;
    } else if (path.startsWith(QLatin1Char('/'))) {
        if (path.split(QLatin1Char('/')).contains(QLatin1String("..")))
            return false;
        if (!locate(map, QDir::cleanPath(path), drive, segments))
            return false;
    } else {
        segments = m_segments;
        if (!applySegments(segments, path))
            return false;
    }
    return moveTo(map, drive, segments);
}

QString CSurveyBrowseDirectory::listing() const
{
    const CDriveMap map = m_drives();
    QStringList entries;
    if (isRoot())
        for (QChar letter : map.letters())
            entries.append(QString(letter) + QLatin1String(":/"));
    const QString folder = existingFolder(map, m_drive, m_segments);
    if (!isRoot())
        entries.append(QStringLiteral("../"));
    if (!folder.isEmpty()) {
        const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QString &name : names)
            entries.append(name + QLatin1Char('/'));
    }
    return entries.join(QLatin1Char(','));
}

QString CSurveyBrowseDirectory::existingFolder(const CDriveMap &map, QChar drive, const QStringList &segments)
{
    if (!map.hasDrive(drive))
        return QString();
    const QString root = QFileInfo(map.folderFor(drive)).canonicalFilePath();
    if (root.isEmpty())
        return QString();
    QString native = map.folderFor(drive);
    for (const QString &segment : segments)
        native += QLatin1Char('/') + segment;
    const QFileInfo info(native);
    if (!info.isDir())
        return QString();
    const QString canonical = info.canonicalFilePath();
    return isInside(canonical, root) ? canonical : QString();
}

bool CSurveyBrowseDirectory::locate(const CDriveMap &map, const QString &nativePath, QChar &drive,
                                    QStringList &segments)
{
    int best = -1;
    for (QChar letter : map.letters()) {
        const QString folder = map.folderFor(letter);
        if (!isInside(nativePath, folder) || folder.size() <= best)
            continue;
        best = folder.size();
        drive = letter;
        const QString rest = folder == QLatin1String("/") ? nativePath : nativePath.mid(folder.size());
        segments = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }
    return best >= 0;
}

bool CSurveyBrowseDirectory::moveTo(const CDriveMap &map, QChar drive, const QStringList &segments)
{
    if (existingFolder(map, drive, segments).isEmpty())
        return false;
    m_drive = drive.toUpper();
    m_segments = segments;
    return true;
}
