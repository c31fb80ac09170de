#pragma once

#include "disk/DiskStat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CDoDiskCheck;
class IDatagramSender;
struct tagDiskTaskSettings;
struct tagDiskTaskLinks;

namespace disk {
struct tagDriveInfo;
}

// Disk-swap management: owns the disk task, the semaphore that guards its
// table, and the records the task hands over to the GUI thread. Every
// operation here is called on the GUI thread; only the task runs elsewhere.
class CDiskManager
{
public:
    using DriveLister = std::function<std::vector<disk::tagDriveInfo>()>;
    using MessageRaiser = std::function<void(int number, const QStringList &arguments)>;

    // The task gets the sender, drive lister and message raiser; none of
    // them may belong to the GUI thread, and the lister must own what it
    // uses (a hung drive may keep it beyond the manager). startTask: the
    // thread starts at once. Nothing here waits on the GUI thread longer
    // than the settings' guiWaitMs, whatever the drives do.
    CDiskManager(const tagDiskTaskSettings &settings, IDatagramSender &taskSender, DriveLister drives,
                 MessageRaiser taskMessages, bool startTask = true);
    virtual ~CDiskManager();

    CDiskManager(const CDiskManager &) = delete;
    CDiskManager &operator=(const CDiskManager &) = delete;

    // The production manager: its own database connection and message list
    // on the suite's data source, its own socket, the tokens of disk-swap
    // management and the drive map of the environment.
    static std::unique_ptr<CDiskManager> createFromSuite(bool startTask = true);

    // 753 and 757 from the hub, for the task's next pass. False (logged)
    // when the task no longer runs.
    bool queueRequest(const QByteArray &datagram);
    // 758 from the hub: the record its handle names, taken out; absent for an
    // unknown handle or a malformed sentence.
    std::optional<tagDiskStat> takeHandedOver(const QByteArray &datagram);
    // The root of the next free raw-data disk other than status's; empty when none.
    QString nextRawDisk(const tagDiskStat &status);
    // The start-up choice for a drive "X:": the drive itself when it is a
    // usable data drive, else the next free disk, else "C:". The drive
    // itself too when the drives do not answer in time.
    QString rawDiskFor(const QString &drive);

    bool taskRunning() const;
    CDoDiskCheck &task() { return *m_task; }
    const QString &baseLabel() const;
    const QString &reportAddress() const;

    // Keeps a record for the GUI thread (called on the task's thread).
    std::uint32_t keepForHandOver(const tagDiskStat &record);

private:
    struct tagPrivate;
    std::unique_ptr<tagPrivate> d;
    std::unique_ptr<CDoDiskCheck> m_task;
};
