#pragma once

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The kinds of drive the suite tells apart, numbered as its drive checks
// number them.
enum class EDriveType {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

// Free and total bytes of a file system; ok is false when they cannot be read.
struct tagDriveSpace
{
    bool ok = false;
    std::uint64_t freeBytes = 0;  // free to the caller, not to root
    std::uint64_t totalBytes = 0;
};

// One line of the mount table: where, what and of which file system type.
struct tagMountEntry
{
    QString source;
    QString mountPoint;
    QString fsType;
};

// The suite names its data places by drive letter ("D:/hyxdata/raw/"). Those
// texts stay as they are wherever they are stored or compared; this map says
// which folder a letter stands for at the moment a file is really touched.
class CDriveMap
{
public:
    // Only "C:" is known, and it is the file system root.
    CDriveMap();

    // Entries "L=/folder" separated by ";" ("C=/;D=/mnt/data"). A letter may be
    // written "L:" too. Entries that are not a single letter with an absolute
    // folder are logged and skipped; later entries replace earlier ones.
    // A folder may be followed by ",type" and ",type,label"
    // ("D=/mnt/raw,fixed,RAW1"; types removable, fixed, remote, cdrom, ram),
    // for a workstation or a test whose mounts cannot tell; an unknown type
    // is logged and the drive's type is then read from its mount.
    static CDriveMap fromText(const QString &text);

    // The map named by CORVANE_DRIVE_MAP over the default; the default alone
    // when the variable is unset.
    static CDriveMap fromEnvironment();

    bool hasDrive(QChar letter) const;
    // The folder of a letter (either case), without a trailing "/" unless it is
    // the root; empty when the letter is not mapped.
    QString folderFor(QChar letter) const;
    // The mapped letters in upper case, A to Z.
    QList<QChar> letters() const;

    // True for "X:", "X:/..." and "X:\\...".
    static bool isDrivePath(const QString &path);

    // "D:/hyxdata/raw/" -> "/mnt/data/hyxdata/raw/". Separators become "/",
    // "." and ".." are applied. Paths without a drive letter come back with
    // their separators turned. A drive that is not mapped, or a path whose
    // ".." climbs above its drive's root ("C:/../x"), gives an empty text
    // (and a warning), so that nothing is written outside the drive folders.
    QString map(const QString &path) const;

    // map() of a drive path that also stays inside its drive's folder once
    // the links of its deepest existing part are resolved (the rest may be
    // still to make). Empty for a path without a drive letter, an unmapped
    // or missing drive, and a path that leaves the drive by ".." or a link.
    // The one check for every folder taken from outside.
    QString confinedPath(const QString &path) const;

    // The drive type: the stated one, else from the mount that holds the
    // folder (nfs, cifs remote; tmpfs RAM; iso9660, udf optical; a block
    // device with its removable flag set removable; other mounts fixed).
    // NoRootDir for a letter that is not mapped or a folder that is missing.
    EDriveType driveType(QChar letter) const;
    // The volume label: the stated one, else the name under /dev/disk/by-label
    // of the device mounted there (empty when it has none). Absent for a
    // letter that is not mapped or a folder that is missing.
    std::optional<QString> volumeLabel(QChar letter) const;

    // statvfs of a native folder.
    static tagDriveSpace freeSpace(const QString &nativeFolder);
    // Lines of /proc/self/mounts ("source point type options ..."; "\040"
    // style escapes undone). Lines with fewer than three fields are skipped.
    static std::vector<tagMountEntry> parseMountTable(const QByteArray &text);
    // Of the entries, the last one whose mount point holds the folder most
    // closely; absent when none does.
    static std::optional<tagMountEntry> mountOf(const std::vector<tagMountEntry> &mounts,
                                                const QString &nativeFolder);
    // The type a mount gives; removable tells whether its block device is.
    static EDriveType typeOfMount(const tagMountEntry &mount, bool removable);
    // "fixed", "Removable", ... -> the type; absent for any other text.
    static std::optional<EDriveType> typeFromName(const QString &name);

private:
    struct tagStated
    {
        std::optional<EDriveType> type;
        std::optional<QString> label;
    };

    void setDrive(QChar letter, const QString &folder);
    // The mount that holds a mapped letter's folder; missing when the folder is not there.
    std::optional<tagMountEntry> mountOfDrive(QChar upper, bool &missing) const;

    QMap<QChar, QString> m_folders;
    QMap<QChar, tagStated> m_stated;
};
