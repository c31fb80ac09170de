#include "disk/CDiskManager.h"

#include "disk/CDoDiskCheck.h"

#include <QDebug>

#include <map>
#include <mutex>

namespace {

// A handed-over record whose 758 never arrived must not pile up for ever.
constexpr std::size_t PendingMax = 64;

} // namespace

struct CDiskManager::tagPrivate
{
    ACE_Thread_Semaphore semaphore{1};
    DriveLister drives;
    std::mutex pendingMutex;
    std::map<std::uint32_t, tagDiskStat> pending;
    std::uint32_t nextHandle = 1;
};

CDiskManager::CDiskManager(const tagDiskTaskSettings &settings, IDatagramSender &taskSender, DriveLister drives,
                           MessageRaiser taskMessages, bool startTask)
    : d(std::make_unique<tagPrivate>())
{
    d->drives = drives;
    tagDiskTaskLinks links;
    links.sender = &taskSender;
    links.drives = std::move(drives);
    links.raiseMessage = std::move(taskMessages);
    links.keepForHandOver = [this](const tagDiskStat &record) { return keepForHandOver(record); };
    m_task = std::make_unique<CDoDiskCheck>(settings, std::move(links), d->semaphore);
    if (startTask)
        m_task->start();
}

CDiskManager::~CDiskManager()
{
    m_task->stop();
}

bool CDiskManager::taskRunning() const
{
    return m_task->running();
}

const QString &CDiskManager::baseLabel() const
{
    return m_task->settings().baseLabel;
}

const QString &CDiskManager::reportAddress() const
{
    return m_task->settings().reportAddress;
}

bool CDiskManager::queueRequest(const QByteArray &datagram)
{
    if (!m_task->running()) {
        qWarning() << "Disk check task does not run; disk request dropped";
        return false;
    }
    d->semaphore.acquire();
    m_task->queueRequest(datagram);
    d->semaphore.release();
    return true;
}

std::uint32_t CDiskManager::keepForHandOver(const tagDiskStat &record)
{
    std::lock_guard<std::mutex> lock(d->pendingMutex);
    if (d->pending.size() >= PendingMax)
        d->pending.erase(d->pending.begin());
    std::uint32_t handle = d->nextHandle++;
    if (handle == 0)
        handle = d->nextHandle++;
    d->pending[handle] = record;
    return handle;
}

std::optional<tagDiskStat> CDiskManager::takeHandedOver(const QByteArray &datagram)
{
    const std::optional<std::uint32_t> handle = disk::parseHandOver(datagram);
    if (!handle)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(d->pendingMutex);
    const auto it = d->pending.find(*handle);
    if (it == d->pending.end())
        return std::nullopt;
    tagDiskStat record = it->second;
    d->pending.erase(it);
    return record;
}

QString CDiskManager::nextRawDisk(const tagDiskStat &status)
{
    d->semaphore.acquire();
    const QString root = disk::pickRawDisk(m_task->table(), status, baseLabel());
    d->semaphore.release();
    return root;
}

QString CDiskManager::rawDiskFor(const QString &drive)
{
    if (drive.size() >= 2 && drive.at(1) == QLatin1Char(':') && drive.at(0).isLetter() && d->drives) {
        for (const disk::tagDriveInfo &info : d->drives()) {
            if (info.root.isEmpty() || info.root.at(0).toUpper() != drive.at(0).toUpper())
                continue;
            if (info.type == EDriveType::Removable || info.type == EDriveType::Fixed || info.type == EDriveType::Remote)
                return drive;
        }
    }
    d->semaphore.acquire();
    m_task->refreshTable();
    const QString root = disk::pickRawDisk(m_task->table(), tagDiskStat(), baseLabel());
    d->semaphore.release();
    return root.isEmpty() ? QStringLiteral("C:") : root;
}
