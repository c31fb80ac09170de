#pragma once

#include "disk/DiskSentences.h"
#include "disk/DiskStat.h"
#include "platform/DriveMap.h"

#include <QStringList>

#include <optional>
#include <vector>

// The rules of disk-swap management over a table of disks, free of threads
// and sockets: the refresh, the adjustment of a reported disk, the choice of
// the next raw-data disk, the move of the raw-data root and what the GUI
// thread does with a handed-over record.
namespace disk {

struct tagDriveInfo
{
    QString root; // "D:\\"
    EDriveType type = EDriveType::Unknown;
    std::optional<QString> label; // absent when it cannot be read
    tagDriveSpace space;
};

// Every mapped letter of the drive map with its type, label and space.
std::vector<tagDriveInfo> listDrives(const CDriveMap &drives);

inline double gigabytes(std::uint64_t bytes)
{
    return double(bytes) / double(1ULL << 30);
}

// The table rebuilt from the drives present; previous only carries each
// label's state over.
DiskTable refreshTable(const DiskTable &previous, const std::vector<tagDriveInfo> &drives,
                       const QString &baseLabel, double limitGb, const QString &fullDebugLabel);

// The key under which the table holds a reported root: an entry for the
// same drive written with the other separator or letter case, else the
// root as reported.
QString tableRootFor(const DiskTable &table, const QString &root);

// The full code handed over for a valid reported disk (the table already
// holds it), or absent when the combination is not handed over.
std::optional<int> handedOverFullCode(const DiskTable &table, const tagDiskStat &reported, const QString &baseLabel);

// The number after the base name in a label: its first digit after it.
std::optional<int> diskNumber(const QString &label, const QString &baseLabel);
// The root of the free disk with the smallest number whose label differs
// from the status's; empty when there is none.
QString pickRawDisk(const DiskTable &table, const tagDiskStat &status, const QString &baseLabel);

// The text up to and including the first ":"; empty without one.
QString drivePart(const QString &location);
// The raw-data root with its drive moved from the old location's drive to
// the new one's (case-blind when the exact text is not there), "/" appended
// and separators collapsed. Absent when there is nothing to change; error
// is set when the root has no drive at all.
std::optional<QString> movedRawRoot(const QString &rawRoot, const QString &oldLocation, const QString &newLocation,
                                    bool *noDrive = nullptr);

// What the GUI thread does with a handed-over record: the message with its
// arguments (number 0: none), or absent when the record changes nothing.
struct tagHandOverAction
{
    int number = 0;
    QStringList arguments;
};
std::optional<tagHandOverAction> handOverAction(const tagDiskStat &record);

// The folder text of a root for a message: separators collapsed.
QString shownRoot(const QString &root);

} // namespace disk
