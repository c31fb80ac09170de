/*
 * Turns the drive map into a disk table keyed by root and applies the disk-swap rules to it.
 * refreshTable builds the table from listDrives' output and carries each label's state over from
 * the previous table. The other functions only read such a table or a record: tableRootFor finds
 * an entry's key, handedOverFullCode and pickRawDisk decide from the full codes, movedRawRoot
 * rewrites a root for a new drive, and handOverAction maps a record to a message.
 */
#include "disk/DiskTable.h"

#include "disk/PlainDiskCheck.h"
#include "messages/MessageNumbers.h"

#include <QRegularExpression>

namespace disk {

std::vector<tagDriveInfo> listDrives(const CDriveMap &drives)
{
    std::vector<tagDriveInfo> out;
    for (const QChar letter : drives.letters()) {
        tagDriveInfo info;
        info.root = QString(letter) + QStringLiteral(":\\");
        info.type = drives.driveType(letter);
        // Label and space are read only for these three types; any other letter keeps an absent
        // label and a default space.
        if (info.type == EDriveType::Removable || info.type == EDriveType::Fixed || info.type == EDriveType::Remote) {
            info.label = drives.volumeLabel(letter);
            info.space = CDriveMap::freeSpace(drives.folderFor(letter));
        }
        out.push_back(info);
    }
    return out;
}

DiskTable refreshTable(const DiskTable &previous, const std::vector<tagDriveInfo> &drives,
                       const QString &baseLabel, double limitGb, const QString &fullDebugLabel)
{
    DiskTable table;
    for (const tagDriveInfo &drive : drives) {
        if (drive.type != EDriveType::Removable && drive.type != EDriveType::Fixed && drive.type != EDriveType::Remote)
            continue;
        if (!drive.label || drive.label->isEmpty())
            continue;
        const QString &label = *drive.label;
        // A kept drive has one of the three types, a readable non-empty label, and either the base
        // label in that label or a C: root.
        if (!label.contains(baseLabel) && !drive.root.contains(QLatin1String("C:")))
            continue;
        tagDiskStat d;
        d.root = drive.root;
        d.label = label;
        // 3 marks a label not in the previous table; matching is by label, not root, so a disk
        // that comes back under another letter keeps its role.
        d.state = 3;
        for (const auto &old : previous) {
            if (old.second.label == label) {
                d.state = old.second.state;
                d.full = old.second.full;
                break;
            }
        }
        d.limit = limitGb;
        d.free = drive.space.ok ? gigabytes(drive.space.freeBytes) : -1.0;
        d.total = drive.space.ok ? gigabytes(drive.space.totalBytes) : -1.0;
        // With a 200 limit, 150.0 free gives 1 and 250.0 free gives 0; unreadable space always
        // gives 1.
        d.full = (!drive.space.ok || d.free <= limitGb) ? 1 : 0;
        if (!fullDebugLabel.isEmpty() && label == fullDebugLabel)
            d.full = 1;
        table[d.root] = d;
    }
    return table;
}

QString tableRootFor(const DiskTable &table, const QString &root)
{
    // Separator kind and case are ignored: "d:/" and "D:\\" both become "D:\\", so a report of
    // "d:/" finds the key "D:\\".
    const auto normal = [](QString text) { return text.replace(QLatin1Char('/'), QLatin1Char('\\')).toUpper(); };
    const QString wanted = normal(root);
    for (const auto &e : table)
        if (normal(e.first) == wanted)
            return e.first;
    return root;
}

std::optional<int> handedOverFullCode(const DiskTable &table, const tagDiskStat &reported, const QString &baseLabel)
{
    const auto anyFree = [&table](auto &&also) {
        for (const auto &e : table)
            if (e.second.full == 0 && also(e.second))
                return true;
        return false;
    };
    const auto based = [&baseLabel](const tagDiskStat &d) { return d.label.contains(baseLabel); };
    const auto other = [&reported](const tagDiskStat &d) { return d.label != reported.label; };

    // State 2 with full 0 stays 0 while any other disk is free, else becomes 3; state 2 with full
    // 1 becomes 1 only if another base-labelled disk is free, else 2.
    if (reported.state == 1 && reported.full == 1)
        return anyFree(based) ? 1 : 2;
    if (reported.state == 1 && reported.full == 0)
        return 0;
    if (reported.state == 2 && reported.full == 1)
        return anyFree([&](const tagDiskStat &d) { return based(d) && other(d); }) ? 1 : 2;
    if (reported.state == 2 && reported.full == 0)
        return anyFree(other) ? 0 : 3;
    return std::nullopt;
}

std::optional<int> diskNumber(const QString &label, const QString &baseLabel)
{
    // With base "RAW", the label "RAW_12" gives 1: only the first ASCII digit after the base
    // counts.
    const int at = label.indexOf(baseLabel);
    if (at < 0)
        return std::nullopt;
    for (int i = at + baseLabel.size(); i < label.size(); ++i)
        if (label.at(i).isDigit() && label.at(i).unicode() < 128)
            return label.at(i).unicode() - '0';
    return std::nullopt;
}

QString pickRawDisk(const DiskTable &table, const tagDiskStat &status, const QString &baseLabel)
{
    QString best;
    int bestNumber = 0;
    for (const auto &e : table) {
        const tagDiskStat &d = e.second;
        // Candidates are free disks with a numbered label other than the status's; the smallest
        // number wins, and on a tie the first in root order stays, as the comparison is strict.
        if (d.label == status.label || d.full != 0)
            continue;
        const std::optional<int> number = diskNumber(d.label, baseLabel);
        if (!number)
            continue;
        if (best.isEmpty() || *number < bestNumber) {
            best = d.root;
            bestNumber = *number;
        }
    }
    return best;
}

QString drivePart(const QString &location)
{
    const int colon = location.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : location.left(colon + 1);
}

std::optional<QString> movedRawRoot(const QString &rawRoot, const QString &oldLocation, const QString &newLocation,
                                    bool *noDrive)
{
    if (noDrive)
        *noDrive = false;
    // A root without a colon cannot be moved; noDrive tells this apart from a root that lacks the
    // old drive.
    if (drivePart(rawRoot).isEmpty()) {
        if (noDrive)
            *noDrive = true;
        return std::nullopt;
    }
    QString oldDrive = drivePart(oldLocation);
    QString newDrive = drivePart(newLocation);
    QString root = rawRoot;
    int at = root.indexOf(oldDrive);
    if (at < 0) {
        // Only the drive parts change case: the rest of the root is a path.
        oldDrive = oldDrive.toLower();
        newDrive = newDrive.toLower();
        at = root.indexOf(oldDrive);
        if (at < 0)
            return std::nullopt;
    }
    // Example: "E:\\raw" moved from "E:\\old" to "F:\\new" becomes "F:\\raw", then "F:\\raw/",
    // then "F:/raw/".
    root.replace(at, oldDrive.size(), newDrive);
    root += QLatin1Char('/');
    root.replace(QRegularExpression(QStringLiteral("[/\\\\]+")), QStringLiteral("/"));
    return root;
}

QString shownRoot(const QString &root)
{
    return CPlainDiskCheck::collapseSeparators(root);
}

std::optional<tagHandOverAction> handOverAction(const tagDiskStat &r)
{
    const QStringList rootLabel{shownRoot(r.root), r.label};
    // Number 0 here means the record is taken with no message.
    if (r.state == 1 && r.full == 1)
        return tagHandOverAction{};
    if (r.state == 1 && r.full == 2)
        return tagHandOverAction{msgno::NoFreeRawDiskNearlyFull,
                                 rootLabel + QStringList{QString::number(r.free, 'f', 6),
                                                         QString::number(r.total, 'f', 6)}};
    if (r.state == 2 && (r.full == 0 || r.full == 1))
        return tagHandOverAction{msgno::RawDiskWillChange, rootLabel};
    if (r.state == 2 && r.full == 2)
        return tagHandOverAction{msgno::NoFreeRawDisk, rootLabel};
    if (r.state == 2 && r.full == 3)
        return tagHandOverAction{msgno::NoOtherFreeDisk, rootLabel};
    return std::nullopt;
}

} // namespace disk
