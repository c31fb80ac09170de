#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QFileInfo;
class QFileSystemWatcher;
class QTimer;

// The folders whose new files leave the vessel: sound-velocity profiles,
// ship's tracks and XYZ archives. A folder's change is answered by listing it;
// an entry whose path and size were not in the last listing is new. A new file
// is handed over once it has been quiet for a while: its size and time the
// same at two looks, and unchanged for the quiet time (longer for an archive,
// which is written in bursts). The uploader keeps what it was handed until the
// service takes it, and knows what it has sent already.
class CWatchedFolders : public QObject
{
    Q_OBJECT

public:
    // Hands one file to the uploader by its path; false when it was not
    // taken and must be handed again later.
    using Sender = std::function<bool(const QString &path)>;

    CWatchedFolders(Sender sender, QObject *parent = nullptr);
    ~CWatchedFolders() override;

    void watch(const QString &folder);
    void unwatch(const QString &folder);
    QStringList folders() const;
    // How often a settling file is looked at.
    void setSettleMs(int ms);
    // How long a file must stay unchanged: a profile or track, an archive.
    void setQuietMs(int fileMs, int archiveMs);

    // The name filter of a folder: "*.7z" when its path holds "XYZ" (any
    // case), "*.shipstrack" when it ends with "tracks", else "*.asvp".
    static QString filterFor(const QString &folder);

public slots:
    void pathChanged(const QString &folder);

private:
    struct tagSeen
    {
        qint64 size = -1;
        qint64 modifiedMs = 0;
        qint64 sinceMs = 0; // when it was first seen so, on the monotonic clock
    };

    void settle();
    void armTimer();

    Sender m_sender;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_settleTimer;
    int m_quietMs = 5000;
    int m_archiveQuietMs = 30000;
    // Per folder: path to size of its last listing.
    QHash<QString, QHash<QString, qint64>> m_listings;
    QHash<QString, tagSeen> m_settling;
    QSet<QString> m_unwatchable; // reported once until it can be watched
};
