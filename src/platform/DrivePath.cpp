/*
 * Applies "." and ".." to drive paths as text, and compares native folders by whole names. The
 * drive map and the data folders rest their confinement on these three functions.
 */
#include "platform/DrivePath.h"

#include "platform/DriveMap.h"
#include "platform/Separators.h"

namespace platform {

std::optional<QStringList> confinedSegments(QStringList base, const QString &relative)
{
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (base.isEmpty())
                return std::nullopt;
            base.removeLast();
            continue;
        }
        base.append(part);
    }
    return base;
}

std::optional<QString> cleanedDrivePath(const QString &path)
{
    const QString slashed = toSlashes(path);
    if (!CDriveMap::isDrivePath(slashed))
        return slashed;
    const QString rest = slashed.mid(2);
    const std::optional<QStringList> segments = confinedSegments({}, rest);
    if (!segments)
        return std::nullopt;
    // The drive letter keeps its case and the root is always written: "c:" and "C:\\" become "c:/"
    // and "C:/".
    QString cleaned = slashed.left(2) + QLatin1Char('/') + segments->join(QLatin1Char('/'));
    if (!segments->isEmpty() && rest.endsWith(QLatin1Char('/')))
        cleaned += QLatin1Char('/');
    return cleaned;
}

bool isInsideFolder(const QString &folder, const QString &root)
{
    if (root == QLatin1String("/"))
        return folder.startsWith(QLatin1Char('/'));
    // The added "/" keeps "/mnt/data2" from counting as inside "/mnt/data".
    return folder == root || folder.startsWith(root + QLatin1Char('/'));
}

} // namespace platform
