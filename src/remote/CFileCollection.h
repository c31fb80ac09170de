#pragma once

#include <QHash>
#include <QMap>
#include <QString>

// Collects the files of a folder tree for the edge connector: terrain grids on
// the collector's timer or on request, with an age filter and a quarantine
// that keeps a file that was just collected (or is still being written) from
// going out again at once. Remembers, per file, the modification time it had
// when it was last collected.
class CFileCollection
{
public:
    // One collection takes at most a little over this much file data.
    static constexpr qint64 MaxCollectedBytes = 51200000;

    struct tagRequest
    {
        QString folder;
        QString filter;
        int quarantineSeconds = -1; // below 0: quarantine off
        bool terrainOnly = false;
        int ageMinutes = 0;
        // Its parent folder holds the grid index and the projection that go
        // with a full terrain collection.
        QString type4Folder;
    };

    // Path to size, in path order. The files are read when they are sent,
    // from disk, so a collection holds none of their bytes.
    QMap<QString, qint64> getAllFileData(const tagRequest &request, qint64 nowSeconds);

    // Forgets when a file was collected, so that the next collection takes
    // it again (its upload was not delivered).
    void forget(const QString &path) { m_collectedTimes.remove(path); }
    // Test access: the time remembered for a file.
    void setCollectedTime(const QString &path, qint64 seconds) { m_collectedTimes.insert(path, seconds); }

private:
    QHash<QString, qint64> m_collectedTimes;
};
