/*
 * Owns the disk task and a one-count ACE semaphore that it shares with the task, and hands records
 * from the task's thread to the GUI thread. Calls on the GUI thread take the semaphore through
 * acquireWithin, so they wait at most guiWaitMs, before they touch the task's queue or table, and
 * release it at once. The task stores a record through keepForHandOver and sends sentence 758 with
 * its handle. takeHandedOver later removes the record that the 758 names. The constructor wires
 * the links and may start the thread, and the destructor stops the thread before the task and the
 * private data are destroyed.
 */
#include "disk/CDiskManager.h"

#include "disk/CDoDiskCheck.h"

#include <QDebug>

#include <ace/OS_NS_sys_time.h>

#include <map>
#include <mutex>

namespace {

// A handed-over record whose 758 never arrived must not pile up for ever.
constexpr std::size_t PendingMax = 64;

// The GUI thread's way to the table: waits at most waitMs.
bool acquireWithin(ACE_Thread_Semaphore &semaphore, int waitMs)
{
    // A negative wait means no limit. Otherwise the deadline is absolute: for 2500 ms it is now
    // plus 2 s and 500000 µs.
    if (waitMs < 0)
        return semaphore.acquire() == 0;
    ACE_Time_Value until = ACE_OS::gettimeofday() + ACE_Time_Value(waitMs / 1000, (waitMs % 1000) * 1000);
    return semaphore.acquire(until) == 0;
}

} // namespace

// The semaphore starts at 1, so it works as a lock across threads. The task calls keepForHandOver
// while it holds the semaphore, but takeHandedOver does not take it, so the map needs its own
// mutex.
struct CDiskManager::tagPrivate
{
    ACE_Thread_Semaphore semaphore{1};
    std::mutex pendingMutex;
    std::map<std::uint32_t, tagDiskStat> pending;
    // Handles start at 1, and 0 is never issued.
    std::uint32_t nextHandle = 1;
};

CDiskManager::CDiskManager(const tagDiskTaskSettings &settings, IDatagramSender &taskSender, DriveLister drives,
                           MessageRaiser taskMessages, bool startTask)
    : d(std::make_unique<tagPrivate>())
{
    tagDiskTaskLinks links;
    links.sender = &taskSender;
    links.drives = std::move(drives);
    links.raiseMessage = std::move(taskMessages);
    // The lambda captures this. m_task is declared after d, so the task is destroyed before the
    // private data it points into.
    links.keepForHandOver = [this](const tagDiskStat &record) { return keepForHandOver(record); };
    m_task = std::make_unique<CDoDiskCheck>(settings, std::move(links), d->semaphore);
    if (startTask)
        m_task->start();
}

CDiskManager::~CDiskManager()
{
    // The task's thread is joined here, before any member goes, so the keepForHandOver lambda and
    // the semaphore are never used after destruction.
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
    // A stopped task never drains its queue, so the request is refused at once instead of waiting
    // on the semaphore.
    if (!m_task->running()) {
        qWarning() << "Disk check task does not run; disk request dropped";
        return false;
    }
    if (!acquireWithin(d->semaphore, m_task->settings().guiWaitMs)) {
        qWarning() << "Disk check task holds its table too long; disk request dropped";
        return false;
    }
    // The task's deque has no lock of its own, so it is filled only while the semaphore is held.
    m_task->queueRequest(datagram);
    d->semaphore.release();
    return true;
}

std::uint32_t CDiskManager::keepForHandOver(const tagDiskStat &record)
{
    std::lock_guard<std::mutex> lock(d->pendingMutex);
    // std::map begins at the lowest handle. Until the counter wraps, that is the oldest record
    // still waiting.
    if (d->pending.size() >= PendingMax)
        d->pending.erase(d->pending.begin());
    std::uint32_t handle = d->nextHandle++;
    // After 0xFFFFFFFF the counter wraps to 0, which is skipped.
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
    // The record is copied out and erased, so each handle yields its record only once. A repeated
    // 758 then gets nothing.
    tagDiskStat record = it->second;
    d->pending.erase(it);
    return record;
}

QString CDiskManager::nextRawDisk(const tagDiskStat &status)
{
    if (!acquireWithin(d->semaphore, m_task->settings().guiWaitMs)) {
        qWarning() << "Disk check task holds its table too long; no raw-data disk offered now";
        return QString();
    }
    // pickRawDisk reads the table, so it runs under the semaphore.
    const QString root = disk::pickRawDisk(m_task->table(), status, baseLabel());
    d->semaphore.release();
    return root;
}

QString CDiskManager::rawDiskFor(const QString &drive)
{
    // Without an answer from the drives the raw-data root stays where it is:
    // moving the data on a guess is worse than waiting for the next switch.
    const std::optional<std::vector<disk::tagDriveInfo>> drives = m_task->listDrives(m_task->settings().guiWaitMs);
    // The listing itself runs without the semaphore, bounded by guiWaitMs.
    if (!drives) {
        qWarning().noquote() << "Raw-data disk choice: the drives did not answer in time; the raw-data disk stays "
                                    + drive;
        return drive;
    }
    // This applies only to a name like "X:". The first letter is compared case-insensitively with
    // each listed root, so "d:" matches a fixed drive listed as "D:\" and is kept. Any other drive
    // type, or a letter that is not listed, falls through to a fresh choice.
    if (drive.size() >= 2 && drive.at(1) == QLatin1Char(':') && drive.at(0).isLetter()) {
        for (const disk::tagDriveInfo &info : *drives) {
            if (info.root.isEmpty() || info.root.at(0).toUpper() != drive.at(0).toUpper())
                continue;
            if (info.type == EDriveType::Removable || info.type == EDriveType::Fixed || info.type == EDriveType::Remote)
                return drive;
        }
    }
    if (!acquireWithin(d->semaphore, m_task->settings().guiWaitMs)) {
        qWarning().noquote() << "Raw-data disk choice: the disk table is busy; the raw-data disk stays " + drive;
        return drive;
    }
    // The table is rebuilt from the listing already taken, so the choice reflects the drives as
    // they are now.
    m_task->applyDrives(*drives);
    const QString root = disk::pickRawDisk(m_task->table(), tagDiskStat(), baseLabel());
    d->semaphore.release();
    // When no free raw-data disk exists, the choice is "C:", so the result is never empty.
    return root.isEmpty() ? QStringLiteral("C:") : root;
}
