/*
 * Walks a folder tree for files matching one name filter and keeps those new enough, out of
 * quarantine and openable, returning their paths and sizes. It stops once the running total passes
 * the cap. Each taken file's modification time goes into m_collectedTimes, which the quarantine
 * test reads on later calls. A full terrain collection also adds two companion files from the
 * parent of type4Folder.
 */
#include "remote/CFileCollection.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// A file that is there and can be read; nothing (and a line in the log)
// otherwise.
bool readable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << QStringLiteral("CSkyvaneConnector::getAllFileData(): Could not open file: %1 (%2)")
                                  .arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

QMap<QString, qint64> CFileCollection::getAllFileData(const tagRequest &request, qint64 nowSeconds)
{
    QMap<QString, qint64> files;
    // An empty folder collects nothing and leaves the remembered times as they are.
    if (request.folder.isEmpty())
        return files;
    qInfo().noquote() << "Get all terrain files";
    // With ageMinutes 30, files modified more than 1800 seconds before nowSeconds are dropped; 0
    // turns the age filter off.
    const qint64 ageLimit = nowSeconds - qint64(request.ageMinutes) * 60;
    qDebug().noquote() << "Getting files newer than " + QDateTime::fromSecsSinceEpoch(ageLimit).toString(Qt::ISODate);

    const bool terrainFilter = request.filter.contains(QLatin1String(".tiff"));
    qint64 total = 0;
    QDirIterator walk(request.folder, QStringList{request.filter}, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = QFileInfo(walk.next()).absoluteFilePath();
        // With terrainOnly and a .tiff filter, files under a terrain folder are skipped unless
        // their path also holds zMedian.
        if (request.terrainOnly && terrainFilter && path.contains(QLatin1String("/terrain/"), Qt::CaseInsensitive)
            && !path.contains(QLatin1String("/zMedian/")))
            continue;
        const QFileInfo info(path);
        // Taken before the read: a file that changes while it is read is
        // newer than this and is taken again by a later collection.
        const qint64 modified = info.lastModified().toSecsSinceEpoch();
        if (request.ageMinutes != 0 && modified < ageLimit)
            continue;
        // A file last collected at modification time 1000 with quarantineSeconds 60 is skipped
        // until its modification time passes 1060; a file never collected compares against 0.
        if (request.quarantineSeconds >= 0
            && modified <= m_collectedTimes.value(path, 0) + request.quarantineSeconds)
            continue;
        if (!readable(path))
            continue;
        total += info.size();
        files.insert(path, info.size());
        m_collectedTimes.insert(path, modified);
        qInfo().noquote() << QStringLiteral("Getting %1").arg(path);
        // The file that crosses the cap is still included, so a collection can exceed
        // MaxCollectedBytes by one file, and the companion files are then not added.
        if (total > MaxCollectedBytes) {
            qWarning() << "CSkyvaneConnector::getAllFileData - WARNING - collected too much data from files:"
                       << total / 1000 << "kB";
            return files;
        }
    }

    // Companion files come only when no age filter applies; they skip the quarantine and the cap
    // and leave m_collectedTimes untouched.
    if (request.ageMinutes == 0 && terrainFilter && !request.type4Folder.isEmpty()) {
        QDir parent(request.type4Folder);
        if (parent.cdUp()) {
            for (const char *name : {"GridIndex.properties", "hyx_projv6.txt"}) {
                const QString path = parent.filePath(QLatin1String(name));
                if (!QFileInfo(path).isFile() || !QFile(path).open(QIODevice::ReadOnly))
                    continue;
                files.insert(path, QFileInfo(path).size());
                qInfo().noquote() << QStringLiteral("Sending %1").arg(path);
            }
        }
    }
    qInfo().noquote() << QStringLiteral("Sending %1 terrain files").arg(files.size());
    return files;
}
