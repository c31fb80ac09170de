/*
 * Watches folders and hands their new files to the sender once they stop changing. The
 * QFileSystemWatcher is created on the first watch() call. Each change of a folder calls
 * pathChanged, which lists the matching entries and records any file that is new or has changed
 * size in m_settling, with its size, its time and a monotonic first-seen time. A single-shot
 * settle timer then calls settle, which checks those files again and hands over the quiet ones.
 * armTimer restarts the timer for as long as m_settling holds anything.
 */
#include "remote/CWatchedFolders.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>

namespace {

// The interval between settle looks until setSettleMs changes it.
constexpr int DefaultSettleMs = 1000;

// The text is matched anywhere in the full path, not only in the file name.
bool isSentArchive(const QString &path) { return path.contains(QLatin1String("_sent.7z")); }

qint64 monotonicMs()
{
    // The clock starts on the first call and is shared by every caller. Wall-clock changes
    // therefore cannot stretch or cut short a quiet time.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

CWatchedFolders::CWatchedFolders(Sender sender, QObject *parent)
    : QObject(parent)
    , m_sender(std::move(sender))
    , m_settleTimer(new QTimer(this))
{
    // The timer is single-shot, so it stays idle once nothing is settling. Only armTimer starts it
    // again.
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(DefaultSettleMs);
    connect(m_settleTimer, &QTimer::timeout, this, &CWatchedFolders::settle);
}

CWatchedFolders::~CWatchedFolders() = default;

void CWatchedFolders::setSettleMs(int ms) { m_settleTimer->setInterval(ms); }

void CWatchedFolders::setQuietMs(int fileMs, int archiveMs)
{
    // A negative time counts as 0. Such a file is handed over at the first settle look that finds
    // its size and time unchanged.
    m_quietMs = std::max(0, fileMs);
    m_archiveQuietMs = std::max(0, archiveMs);
}

QString CWatchedFolders::filterFor(const QString &folder)
{
    // The XYZ test comes first, so a folder such as "D:/XYZ/tracks" gets "*.7z".
    if (folder.contains(QLatin1String("XYZ"), Qt::CaseInsensitive))
        return QStringLiteral("*.7z");
    if (folder.endsWith(QLatin1String("tracks"), Qt::CaseInsensitive))
        return QStringLiteral("*.shipstrack");
    return QStringLiteral("*.asvp");
}

void CWatchedFolders::watch(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // unwatch and folders() do nothing and return nothing until this first watch creates the
    // watcher.
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &CWatchedFolders::pathChanged);
    }
    if (m_watcher->directories().contains(folder))
        return;
    // A survey's folder that does not exist yet is set again at every status
    // round until it is made: one line per folder says so.
    if (m_watcher->addPath(folder))
        m_unwatchable.remove(folder);
    else if (!m_unwatchable.contains(folder)) {
        // Only the first failure is logged. The folder leaves m_unwatchable once addPath succeeds,
        // so a later failure is logged again.
        m_unwatchable.insert(folder);
        qDebug().noquote() << "CSkyvaneConnector: cannot watch " + folder;
    }
}

void CWatchedFolders::unwatch(const QString &folder)
{
    if (m_watcher && !folder.isEmpty())
        m_watcher->removePath(folder);
}

QStringList CWatchedFolders::folders() const { return m_watcher ? m_watcher->directories() : QStringList(); }

void CWatchedFolders::pathChanged(const QString &folder)
{
    QHash<QString, qint64> listing;
    // Folders are listed too, so they enter the stored listing. The isFile test below keeps them
    // from settling.
    const QFileInfoList entries = QDir(folder).entryInfoList(QStringList{filterFor(folder)},
                                                             QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                             QDir::Name);
    // A folder seen for the first time gets an empty listing here, so every matching file already
    // in it counts as new.
    QHash<QString, qint64> &previous = m_listings[folder];
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        listing.insert(path, entry.size());
        const auto before = previous.constFind(path);
        // A file with the same path and size as in the last listing is skipped, even if it was
        // rewritten to that size.
        if (before != previous.constEnd() && *before == entry.size())
            continue;
        if (!entry.isFile() || isSentArchive(path))
            continue;
        if (!m_settling.contains(path))
            qDebug().noquote() << QStringLiteral("New file: %1").arg(path);
        // Inserting again resets sinceMs, so a file that grows between listings starts its quiet
        // time over.
        m_settling.insert(path, tagSeen{entry.size(), entry.lastModified().toMSecsSinceEpoch(), monotonicMs()});
    }
    // previous refers into m_listings. This assignment stores the new listing, which drops removed
    // files so they count as new if they come back.
    previous = listing;
    armTimer();
}

void CWatchedFolders::armTimer()
{
    if (!m_settling.isEmpty() && !m_settleTimer->isActive())
        m_settleTimer->start();
}

void CWatchedFolders::settle()
{
    const qint64 now = monotonicMs();
    // The loop runs over a copy because entries are removed and replaced in m_settling along the
    // way.
    const QHash<QString, tagSeen> settling = m_settling;
    for (auto it = settling.constBegin(); it != settling.constEnd(); ++it) {
        const QFileInfo info(it.key());
        if (!info.isFile()) {
            m_settling.remove(it.key()); // gone before it was sent
            continue;
        }
        const qint64 size = info.size();
        const qint64 modified = info.lastModified().toMSecsSinceEpoch();
        if (size != it->size || modified != it->modifiedMs) {
            m_settling.insert(it.key(), tagSeen{size, modified, now}); // still being written
            continue;
        }
        const int quiet = info.suffix() == QLatin1String("7z") ? m_archiveQuietMs : m_quietMs;
        // sinceMs is when the file was first seen in its current state. Example: an archive with a
        // 30000 ms quiet time and 1000 ms looks goes out at the first look at least 30 s after its
        // last change.
        if (now - it->sinceMs < quiet)
            continue;
        // A refused file keeps its entry and its sinceMs, so it is offered again at every later
        // look.
        if (m_sender(it.key()))
            m_settling.remove(it.key());
    }
    armTimer();
}
