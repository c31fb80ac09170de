#include "pages/survey/CSurveyBrowseDirectory.h"

#include "platform/DrivePath.h"

#include <QDir>
#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The segments of a relative path applied to base; false when ".." would
// climb above the drive's root.
bool applySegments(QStringList &base, const QString &relative)
{
    const std::optional<QStringList> applied = platform::confinedSegments(base, relative);
    if (!applied)
        return false;
    base = *applied;
    return true;
}

// The page shows the listing as one drop-down whose options are separated by
// ',' and whose element value may hold no '"': a folder named with either
// would show as pieces that lead nowhere, or break the page. Such folders are
// neither listed nor entered.
bool isShowableName(const QString &name)
{
    return !name.contains(QLatin1Char(',')) && !name.contains(QLatin1Char('"'));
}

bool areShowable(const QStringList &segments)
{
    return std::all_of(segments.begin(), segments.end(), isShowableName);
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
        QStringList hidden;
        for (const QString &name : names) {
            if (isShowableName(name))
                entries.append(name + QLatin1Char('/'));
            else
                hidden.append(name);
        }
        if (!hidden.isEmpty())
            qDebug().noquote() << QStringLiteral("Directory listing of %1 leaves out folders whose names hold ',' or "
                                                 "'\"': %2")
                                      .arg(absolutePath(), hidden.join(QLatin1String(" | ")));
    }
    return entries.join(QLatin1Char(','));
}

QString CSurveyBrowseDirectory::existingFolder(const CDriveMap &map, QChar drive, const QStringList &segments)
{
    // The same rule as for every data root: inside the drive's folder, links
    // resolved.
    const QString native = map.confinedPath(QString(drive) + QLatin1String(":/") + segments.join(QLatin1Char('/')));
    if (native.isEmpty())
        return QString();
    const QFileInfo info(native);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

bool CSurveyBrowseDirectory::locate(const CDriveMap &map, const QString &nativePath, QChar &drive,
                                    QStringList &segments)
{
    int best = -1;
    for (QChar letter : map.letters()) {
        const QString folder = map.folderFor(letter);
        if (!platform::isInsideFolder(nativePath, folder) || folder.size() <= best)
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
    if (!areShowable(segments) || existingFolder(map, drive, segments).isEmpty())
        return false;
    m_drive = drive.toUpper();
    m_segments = segments;
    return true;
}
