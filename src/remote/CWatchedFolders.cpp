#include "remote/CWatchedFolders.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

constexpr int DefaultSettleMs = 1000;

bool isSentArchive(const QString &path) { return path.contains(QLatin1String("_sent.7z")); }

} // namespace

CWatchedFolders::CWatchedFolders(Sender sender, Ready ready, QObject *parent)
    : QObject(parent)
    , m_sender(std::move(sender))
    , m_ready(std::move(ready))
    , m_settleTimer(new QTimer(this))
{
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(DefaultSettleMs);
    connect(m_settleTimer, &QTimer::timeout, this, &CWatchedFolders::settle);
}

CWatchedFolders::~CWatchedFolders() = default;

void CWatchedFolders::setSettleMs(int ms) { m_settleTimer->setInterval(ms); }

QString CWatchedFolders::filterFor(const QString &folder)
{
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
    const QFileInfoList entries = QDir(folder).entryInfoList(QStringList{filterFor(folder)},
                                                             QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                             QDir::Name);
    QHash<QString, qint64> &previous = m_listings[folder];
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        listing.insert(path, entry.size());
        const auto before = previous.constFind(path);
        if (before != previous.constEnd() && *before == entry.size())
            continue;
        if (!entry.isFile() || isSentArchive(path) || deliveredAsIs(path))
            continue;
        qDebug().noquote() << QStringLiteral("New file: %1").arg(path);
        m_settling.insert(path, tagSeen{entry.size(), entry.lastModified().toMSecsSinceEpoch()});
    }
    previous = listing;
    armTimer();
}

CWatchedFolders::tagSeen CWatchedFolders::seen(const QFileInfo &info)
{
    return tagSeen{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// A listing of its own starts empty (a folder watched again, or under another
// spelling), so it sees every file as new: a file the service already took,
// unchanged since, is not sent a second time.
bool CWatchedFolders::deliveredAsIs(const QString &path) const
{
    const auto delivered = m_delivered.constFind(path);
    if (delivered == m_delivered.constEnd())
        return false;
    const tagSeen now = seen(QFileInfo(path));
    return now.size == delivered->size && now.modifiedMs == delivered->modifiedMs;
}

void CWatchedFolders::armTimer()
{
    if ((!m_settling.isEmpty() || !m_retry.isEmpty()) && !m_settleTimer->isActive())
        m_settleTimer->start();
}

void CWatchedFolders::settle()
{
    const QHash<QString, tagSeen> settling = m_settling;
    for (auto it = settling.constBegin(); it != settling.constEnd(); ++it) {
        const QFileInfo info(it.key());
        if (!info.isFile()) {
            m_settling.remove(it.key()); // gone before it was sent
            continue;
        }
        const tagSeen now{info.size(), info.lastModified().toMSecsSinceEpoch()};
        if (now.size != it->size || now.modifiedMs != it->modifiedMs) {
            m_settling.insert(it.key(), now); // still being written
            continue;
        }
        if (offer(it.key()))
            m_settling.remove(it.key());
    }
    const QSet<QString> retry = m_retry;
    for (const QString &path : retry) {
        if (!QFileInfo(path).isFile())
            m_retry.remove(path);
        else if (offer(path))
            m_retry.remove(path);
    }
    armTimer();
}

// True when the file is handed over or there is nothing left to send; false
// keeps it for the next settle period.
bool CWatchedFolders::offer(const QString &path)
{
    if (m_awaiting.contains(path) || deliveredAsIs(path))
        return true;
    if (m_ready && !m_ready())
        return false;
    const tagSeen sending = seen(QFileInfo(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "CSkyvaneConnector::pathChanged(): cannot read " + path + " (" + file.errorString() + ")";
        return !file.exists();
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != QFileInfo(path).size())
        return false; // changed while it was read
    if (!m_sender(path, bytes))
        return false;
    m_awaiting.insert(path, sending);
    return true;
}

void CWatchedFolders::uploadDone(const QString &path, bool delivered)
{
    const auto awaiting = m_awaiting.constFind(path);
    if (awaiting == m_awaiting.constEnd())
        return;
    const tagSeen sent = *awaiting;
    m_awaiting.erase(awaiting);
    if (!delivered) {
        m_retry.insert(path);
        armTimer();
        return;
    }
    m_delivered.insert(path, sent);
    renameSent(path);
}

void CWatchedFolders::renameSent(const QString &path)
{
    const QFileInfo info(path);
    if (info.suffix() != QLatin1String("7z"))
        return;
    const QString target = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_sent.7z");
    if (!QFile::rename(path, target))
        qWarning().noquote() << "CSkyvaneConnector: could not rename " + path + " to " + target;
}
