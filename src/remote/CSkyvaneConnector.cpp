/*
 * Gathers files from configured folders and hands them to the edge connector as file items, and
 * passes data items through as given. Watched folders call sendPath whenever something in them
 * changes; the terrain timer collects terrain grids and the type-4 folder at a fixed interval; a
 * batch started by hand sends one file per timer tick. Every send goes through sendPath, whose
 * result tells the caller whether a path is finished or must be tried again. A 2 s poll of
 * gui.ini's modification time applies the kill switch while the program runs.
 */
#include "remote/CSkyvaneConnector.h"

#include "platform/DataFolders.h"
#include "remote/CEdgeConnector.h"
#include "remote/CWatchedFolders.h"
#include "remote/EdgeSettings.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

// Collection kinds kept in m_collections; 4 is also the key of the type-4 folder in m_folders.
constexpr int TerrainKind = 3;
constexpr int Type4Kind = 4;

// The largest number among the names of the folders directly inside a
// folder; 0 when none reads as one.
int largestNumberedFolder(const QString &folder)
{
    // Only folder names that read as numbers count; folders "1", "3" and "x" give 3, and no
    // numbered folder gives 0.
    int largest = 0;
    for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int number = name.toInt(&ok);
        if (ok && number > largest)
            largest = number;
    }
    return largest;
}

} // namespace

CSkyvaneConnector::CSkyvaneConnector(std::shared_ptr<CEdgeConnector> edge, const QString &guiIniPath,
                                     QObject *parent)
    : QObject(parent)
    , m_edge(std::move(edge))
    , m_settings(guiIniPath)
    , m_watched(new CWatchedFolders([this](const QString &path) { return sendPath(path, true); }, this))
    , m_terrainTimer(new QTimer(this))
    , m_batchTimer(new QTimer(this))
    , m_killSwitchTimer(new QTimer(this))
{
    connect(m_terrainTimer, &QTimer::timeout, this, &CSkyvaneConnector::transferFileDataInternal);
    connect(m_batchTimer, &QTimer::timeout, this, [this] { sendBatch(m_batchSize); });
    connect(m_killSwitchTimer, &QTimer::timeout, this, &CSkyvaneConnector::pollKillSwitch);
    // Without an uploader the kill switch is never polled.
    if (m_edge) {
        connect(m_edge.get(), &CEdgeConnector::edgeConnectorStatus, this,
                &CSkyvaneConnector::relayedEdgeConnectorStatus);
        // Another program (the operator GUI) sets the kill switch in gui.ini
        // and the executive resets it: both take effect while running.
        pollKillSwitch();
        m_killSwitchTimer->start(2000);
    }
}

CSkyvaneConnector::~CSkyvaneConnector() = default;

QStringList CSkyvaneConnector::watchedFolders() const { return m_watched->folders(); }
bool CSkyvaneConnector::terrainTimerActive() const { return m_terrainTimer->isActive(); }
void CSkyvaneConnector::setSettleMs(int ms) { m_watched->setSettleMs(ms); }
void CSkyvaneConnector::setQuietMs(int fileMs, int archiveMs) { m_watched->setQuietMs(fileMs, archiveMs); }
// The interval changes only while polling runs, so this never starts polling where the constructor
// did not.
void CSkyvaneConnector::setKillSwitchPollMs(int ms)
{
    if (m_killSwitchTimer->isActive())
        m_killSwitchTimer->start(ms);
}

void CSkyvaneConnector::pollKillSwitch()
{
    // The kill switch is read again only when gui.ini's modification time changes.
    const qint64 modified = QFileInfo(m_settings.path()).lastModified().toMSecsSinceEpoch();
    if (modified != m_guiIniModifiedMs) {
        m_guiIniModifiedMs = modified;
        applyKillSwitch();
    }
    // Flushing on each poll lets throttled drop warnings come out even when nothing new is queued.
    if (remote::COutbox *outbox = m_edge->outbox())
        outbox->flushDropReport();
}

void CSkyvaneConnector::applyKillSwitch()
{
    if (m_edge)
        m_edge->setKillNetworkTraffic(m_settings.killSwitch() != 0);
}

void CSkyvaneConnector::enableCollection(int kind, bool on)
{
    if (on)
        m_collections.insert(kind);
    else
        m_collections.remove(kind);
}

void CSkyvaneConnector::setVesselId(const QString &id) { m_vesselId = id; }

void CSkyvaneConnector::setFolder(int type, const QString &path)
{
    // The real path is used, so a folder named in different ways is one folder, and removeFolder
    // can match it.
    const QString folder = platform::realPath(path);
    switch (type) {
    case 1:
    case 2:
        m_folders.insert(type, folder);
        return;
    case 4:
        m_folders.insert(type, folder);
        m_watched->watch(folder);
        return;
    case 5:
    case 6:
        m_watched->watch(folder);
        return;
    default:
        qDebug() << "CSkyvaneConnector::setFolder - WARNING - could not identify type" << type << path;
    }
}

void CSkyvaneConnector::removeFolder(int type, const QString &path)
{
    // Types 5 and 6 fall through to the warning here.
    switch (type) {
    case 1:
    case 2:
    case 4:
        m_folders.remove(type);
        m_watched->unwatch(platform::realPath(path));
        return;
    default:
        qDebug() << "CSkyvaneConnector::removeFolder - WARNING - could not identify type" << type << path;
    }
}

void CSkyvaneConnector::setTerrainFolder(const QString &path)
{
    // The newest grid folder is the largest numbered one under zMedian: folders 1, 2 and 7 give
    // ...zMedian\7, and no numbered folder gives ...zMedian\0.
    const QString base = platform::realPath(path + QStringLiteral("\\Terrain\\zMedian\\"));
    const QString folder = base.isEmpty() ? QString() : base + QString::number(largestNumberedFolder(base));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        // Asked again at every status round until the survey's first terrain
        // grid is made: one warning per missing folder is enough.
        if (folder != m_missingTerrainFolder)
            qWarning().noquote() << "CSkyvaneConnector::setTerrainFolder - WARNING - folder does not exist " + folder;
        // Kept so the same missing folder warns only once; cleared when the folder is found, so a
        // later loss warns again.
        m_missingTerrainFolder = folder;
        return;
    }
    m_missingTerrainFolder.clear();
    m_terrainFolder = folder;
    m_watched->watch(folder);
}

void CSkyvaneConnector::setTerrainInterval(int seconds)
{
    // A positive interval turns terrain collection on; zero or a negative interval turns it off.
    if (seconds > 0) {
        m_collections.insert(TerrainKind);
        m_terrainTimer->start(seconds * 1000);
    } else {
        m_collections.remove(TerrainKind);
        m_terrainTimer->stop();
    }
}

void CSkyvaneConnector::writeDecimationDefaults() { m_settings.writeDecimationDefaults(); }

// True when the path is finished: queued, or no uploader at all. False only when the connector
// refused it while the file still exists, so the caller tries again.
bool CSkyvaneConnector::sendPath(const QString &path, bool onlyIfChanged, int batchIndex, int batchCount)
{
    if (!m_edge)
        return true; // nothing is sent without an uploader
    CEdgeConnector::tagSend send;
    send.name = path;
    send.vesselId = m_vesselId;
    send.cls = remote::EdgeClass::File;
    send.path = path;
    send.onlyIfChanged = onlyIfChanged;
    send.batchIndex = batchIndex;
    send.batchCount = batchCount;
    // An archive is renamed once taken, so that it is never sent again.
    send.renameWhenSent = QFileInfo(path).suffix() == QLatin1String("7z") && !path.contains(QLatin1String("_sent.7z"));
    const CEdgeConnector::EQueued queued = m_edge->queue(send);
    if (queued == CEdgeConnector::EQueued::Refused)
        return !QFileInfo(path).isFile(); // gone: nothing to wait for
    return true;
}

void CSkyvaneConnector::sendData(const QString &name, const QString &vesselId, const QByteArray &data,
                                 remote::EdgeClass cls)
{
    if (!m_edge)
        return;
    CEdgeConnector::tagSend send;
    send.name = name;
    send.vesselId = vesselId;
    send.cls = cls;
    send.data = data;
    if (m_edge->queue(send) == CEdgeConnector::EQueued::Refused)
        qWarning().noquote() << "CSkyvaneConnector::sendData(): " + name + " could not be kept for the edge service";
}

void CSkyvaneConnector::sendFile(const QString &path)
{
    if (!m_edge)
        return;
    if (!QFile(path).open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "CSkyvaneConnector::sendFile(): Could not open file: " + path;
        return;
    }
    sendPath(path, false);
}

QMap<QString, qint64> CSkyvaneConnector::getAllFileData(const QString &folder, const QString &filter,
                                                            bool quarantine, bool terrainOnly, int ageMinutes)
{
    CFileCollection::tagRequest request;
    request.folder = folder;
    request.filter = filter;
    // -1 asks for no quarantine.
    request.quarantineSeconds = quarantine ? m_settings.getSendfileQuarantine() : -1;
    request.terrainOnly = terrainOnly;
    request.ageMinutes = ageMinutes;
    request.type4Folder = m_folders.value(Type4Kind);
    // m_collection is given the current time; a path it returns counts as collected until forget
    // is called for it.
    return m_collection.getAllFileData(request, QDateTime::currentSecsSinceEpoch());
}

void CSkyvaneConnector::transferFileDataInternal()
{
    // Both collections are sent when both kinds are on.
    QMap<QString, qint64> files;
    // Terrain grids come first; type-4 files are merged in, and a path in both appears once.
    if (m_collections.contains(TerrainKind))
        files = getAllFileData(m_terrainFolder, QStringLiteral("*.tiff"), true, false, 0);
    if (m_collections.contains(Type4Kind))
        files.insert(getAllFileData(m_folders.value(Type4Kind), QStringLiteral("*.*"), true, false, 0));
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        // Not kept (traffic killed): it counts as not collected, and the next
        // collection takes it again.
        if (!m_edge || m_edge->getKillNetworkTraffic() || !sendPath(it.key(), true))
            m_collection.forget(it.key());
    }
}

void CSkyvaneConnector::startBatch(QMap<QString, qint64> files)
{
    // Replaces any batch still running and numbers the new one from the start.
    m_sendQueue = std::move(files);
    if (m_sendQueue.isEmpty())
        return;
    m_batchSize = m_sendQueue.size();
    m_batchIndex = 0;
    m_batchTimer->start(m_batchIntervalMs);
}

void CSkyvaneConnector::transferAllGrids2(int age)
{
    qInfo().noquote() << QStringLiteral("CSkyvaneConnector::transferAllGrids2 age %1").arg(age);
    startBatch(getAllFileData(m_terrainFolder, QStringLiteral("*.tiff"), false, true, age));
}

void CSkyvaneConnector::sendFolderFiles(const QString &folder, const QString &filter)
{
    startBatch(getAllFileData(platform::realPath(folder), filter, false, true, 0));
}

// Sends the head of the queue, one file per tick; num is the batch's total, used for numbering.
void CSkyvaneConnector::sendBatch(int num)
{
    if (m_sendQueue.isEmpty()) {
        m_batchTimer->stop();
        return;
    }
    const auto first = m_sendQueue.begin();
    const QString path = first.key();
    if (m_edge && m_edge->getKillNetworkTraffic()) {
        // The file stays at the head of the batch, with its number, until
        // traffic is on again.
        if (!m_batchHeld)
            qInfo().noquote() << "CSkyvaneConnector::sendBatch(): traffic is killed; " + path + " waits";
        m_batchHeld = true;
        return;
    }
    m_batchHeld = false;
    // Batch numbers start at 1, so a 3-file batch goes out as 1/3, 2/3, 3/3.
    if (!sendPath(path, false, m_batchIndex + 1, num)) {
        if (!m_batchHeld)
            qWarning().noquote() << "CSkyvaneConnector::sendBatch(): " + path + " could not be kept; it is tried again";
        m_batchHeld = true;
        return;
    }
    ++m_batchIndex;
    // The head leaves the queue only once it is kept, so a refused file is tried again at the next
    // tick.
    m_sendQueue.erase(m_sendQueue.begin());
    if (m_sendQueue.isEmpty())
        m_batchTimer->stop();
}

void CSkyvaneConnector::pathChanged(const QString &path) { m_watched->pathChanged(path); }

QVariant CSkyvaneConnector::readAppSetting(const QString &group, const QString &key, const QString &path)
{
    return remote::readAppSetting(group, key, path);
}
