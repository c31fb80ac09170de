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

// The folders whose new files leave the vessel at once: sound-velocity
// profiles, ship's tracks and XYZ archives. A folder's change is answered by
// listing it; an entry whose path and size were not in the last listing is
// new. A new file is sent once its size and time have stayed the same for one
// settle period (the folder's watcher says nothing while a file grows), and
// an XYZ archive is renamed to "<name>_sent.7z" only once the service has
// taken it. A file the service did not take is offered again.
class CWatchedFolders : public QObject
{
    Q_OBJECT

public:
    // Hands one file to the uploader under its path; false when refused.
    using Sender = std::function<bool(const QString &path, const QByteArray &bytes)>;
    // False while the uploader refuses everything: nothing is read then.
    using Ready = std::function<bool()>;

    CWatchedFolders(Sender sender, Ready ready, QObject *parent = nullptr);
    ~CWatchedFolders() override;

    void watch(const QString &folder);
    void unwatch(const QString &folder);
    QStringList folders() const;
    void setSettleMs(int ms);

    // The name filter of a folder: "*.7z" when its path holds "XYZ" (any
    // case), "*.shipstrack" when it ends with "tracks", else "*.asvp".
    static QString filterFor(const QString &folder);

public slots:
    void pathChanged(const QString &folder);
    // The answer to an upload that this object started.
    void uploadDone(const QString &path, bool delivered);

private:
    struct tagSeen
    {
        qint64 size = -1;
        qint64 modifiedMs = 0;
    };

    static tagSeen seen(const QFileInfo &info);
    bool deliveredAsIs(const QString &path) const;
    void settle();
    bool offer(const QString &path);
    void renameSent(const QString &path);
    void armTimer();

    Sender m_sender;
    Ready m_ready;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_settleTimer;
    // Per folder: path to size of its last listing.
    QHash<QString, QHash<QString, qint64>> m_listings;
    QHash<QString, tagSeen> m_settling;
    QHash<QString, tagSeen> m_awaiting;  // handed over as seen then, answer pending
    QHash<QString, tagSeen> m_delivered; // taken by the service as seen then
    QSet<QString> m_retry;    // not delivered, offered again
    QSet<QString> m_unwatchable; // reported once until it can be watched
};
