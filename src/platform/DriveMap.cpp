/*
 * Maps the suite's drive-letter paths onto native folders and reports, for each mapped letter, its
 * drive type, volume label and free space. A CDriveMap holds the letter-to-folder table plus any
 * type and label stated in the map text. map and confinedPath turn paths into native ones.
 * driveType and volumeLabel fall back from the stated values to /proc/self/mounts, then to sysfs
 * and /dev/disk/by-label for the mounted device. fromEnvironment keeps one parsed map per process,
 * shared by all callers under a mutex.
 */
#include "platform/DriveMap.h"

#include "platform/DrivePath.h"
#include "platform/Separators.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include <sys/statvfs.h>

namespace {

const char *const driveMapVariable = "CORVANE_DRIVE_MAP";

QString withoutTrailingSlashes(QString folder)
{
    // Keeps a lone "/" so the file system root stays a folder: "/mnt/data//" gives "/mnt/data",
    // and "/" stays "/".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

bool isDriveLetter(QChar c)
{
    const ushort u = c.toUpper().unicode();
    return u >= 'A' && u <= 'Z';
}

} // namespace

CDriveMap::CDriveMap()
{
    setDrive(QLatin1Char('C'), QStringLiteral("/"));
}

void CDriveMap::setDrive(QChar letter, const QString &folder)
{
    // Letters are stored in upper case, so every lookup upper-cases its letter first.
    m_folders.insert(letter.toUpper(), withoutTrailingSlashes(folder));
}

CDriveMap CDriveMap::fromText(const QString &text)
{
    // Starts from the default map, so C: stays the root unless an entry maps it elsewhere.
    CDriveMap result;
    const QStringList entries = text.split(QLatin1Char(';'));
    for (const QString &rawEntry : entries) {
        const QString entry = rawEntry.trimmed();
        if (entry.isEmpty())
            continue;
        const int eq = entry.indexOf(QLatin1Char('='));
        // An entry without "=" leaves the letter empty and is skipped below as not LETTER=/folder.
        QString letter = eq < 0 ? QString() : entry.left(eq).trimmed();
        if (letter.endsWith(QLatin1Char(':')))
            letter.chop(1);
        const QStringList parts = eq < 0 ? QStringList() : entry.mid(eq + 1).split(QLatin1Char(','));
        // Only the first comma field is the folder. A second field is the type and a third the
        // label; any further fields are ignored.
        const QString folder = parts.isEmpty() ? QString() : platform::toSlashes(parts.at(0).trimmed());
        if (letter.size() != 1 || !isDriveLetter(letter.at(0))) {
            qWarning("Drive map: entry \"%s\" is not LETTER=/folder; skipped",
                     qPrintable(entry));
            continue;
        }
        if (!folder.startsWith(QLatin1Char('/'))) {
            qWarning("Drive map: entry \"%s\" does not name an absolute folder; skipped",
                     qPrintable(entry));
            continue;
        }
        result.setDrive(letter.at(0), folder);
        tagStated stated;
        if (parts.size() > 1) {
            stated.type = typeFromName(parts.at(1).trimmed());
            if (!stated.type)
                qWarning("Drive map: entry \"%s\" names no known drive type; read from the mount",
                         qPrintable(entry));
        }
        if (parts.size() > 2)
            stated.label = parts.at(2).trimmed();
        // Stated values are stored for every accepted entry. So a later entry for the same letter
        // without a type or label clears those of an earlier one.
        result.m_stated.insert(letter.at(0).toUpper(), stated);
    }
    return result;
}

CDriveMap CDriveMap::fromEnvironment()
{
    // Parsed again only when the variable changes, so a bad entry is reported
    // once and not on every file the program touches.
    static QMutex mutex;
    static bool parsed = false;
    static QString parsedText;
    static CDriveMap parsedMap;

    const QString text = qEnvironmentVariable(driveMapVariable);
    QMutexLocker locker(&mutex);
    // Each call reads the variable again and compares it with the text last parsed. The map is
    // returned by value, so each caller gets its own copy.
    if (!parsed || text != parsedText) {
        parsedMap = fromText(text);
        parsedText = text;
        parsed = true;
    }
    return parsedMap;
}

bool CDriveMap::hasDrive(QChar letter) const
{
    return m_folders.contains(letter.toUpper());
}

QString CDriveMap::folderFor(QChar letter) const
{
    return m_folders.value(letter.toUpper());
}

QList<QChar> CDriveMap::letters() const
{
    // QMap keeps its keys sorted, which is why the letters come A to Z.
    return m_folders.keys();
}

bool CDriveMap::isDrivePath(const QString &path)
{
    return path.size() >= 2 && isDriveLetter(path.at(0)) && path.at(1) == QLatin1Char(':');
}

QString CDriveMap::map(const QString &path) const
{
    const QString slashed = platform::toSlashes(path);
    // Anything without a drive letter, including a relative path, is returned as toSlashes gives
    // it.
    if (!isDrivePath(slashed))
        return slashed;

    const QChar letter = slashed.at(0).toUpper();
    if (!hasDrive(letter)) {
        qWarning("Drive map: no folder for drive %c: (path \"%s\"); set %s",
                 char(letter.unicode()), qPrintable(path), driveMapVariable);
        return QString();
    }

    const QString rest = slashed.mid(2);
    // The rest is taken relative to an empty base, so any ".." beyond the drive's root fails
    // instead of being dropped.
    const std::optional<QStringList> segments = platform::confinedSegments({}, rest);
    if (!segments) {
        qWarning("Drive map: path \"%s\" leaves the folder of drive %c:; refused", qPrintable(path),
                 char(letter.unicode()));
        return QString();
    }
    const QString folder = folderFor(letter);
    // A bare "D:" gives the folder itself and "D:/" gives the folder with a trailing "/". For C:
    // mapped to "/", both give "/".
    if (segments->isEmpty())
        return slashed.size() > 2 && folder != QLatin1String("/") ? folder + QLatin1Char('/') : folder;
    QString inside = segments->join(QLatin1Char('/'));
    // A trailing "/" in the input survives: "D:/a/./b/" with D=/mnt/data gives "/mnt/data/a/b/".
    if (rest.endsWith(QLatin1Char('/')))
        inside += QLatin1Char('/');
    return folder == QLatin1String("/") ? folder + inside : folder + QLatin1Char('/') + inside;
}

QString CDriveMap::confinedPath(const QString &path) const
{
    const QString slashed = platform::toSlashes(path);
    if (!isDrivePath(slashed))
        return QString();
    const QString native = map(slashed);
    // The drive folder is resolved through its links. A missing folder gives an empty root, and so
    // an empty result.
    const QString root = QFileInfo(folderFor(slashed.at(0))).canonicalFilePath();
    if (native.isEmpty() || root.isEmpty())
        return QString();
    // A folder still to be made lies where its nearest existing parent does.
    QString existing = withoutTrailingSlashes(native);
    // Walks up until something exists: for "/mnt/data/new/sub" with only /mnt/data present, the
    // check is made on /mnt/data.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    // Both sides are canonical here, so a link inside the drive folder that points elsewhere is
    // caught.
    if (resolved.isEmpty() || !platform::isInsideFolder(resolved, root)) {
        qWarning("Drive map: path \"%s\" leads out of the folder of drive %c: through a link; refused",
                 qPrintable(path), char(slashed.at(0).toUpper().unicode()));
        return QString();
    }
    return native;
}

std::optional<EDriveType> CDriveMap::typeFromName(const QString &name)
{
    static const struct
    {
        const char *name;
        EDriveType type;
    } names[] = {
        {"removable", EDriveType::Removable}, {"fixed", EDriveType::Fixed}, {"remote", EDriveType::Remote},
        {"cdrom", EDriveType::CdRom},         {"ram", EDriveType::RamDisk},
    };
    // Names match regardless of case, so "Fixed" and "FIXED" both give Fixed.
    for (const auto &n : names)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.type;
    return std::nullopt;
}

tagDriveSpace CDriveMap::freeSpace(const QString &nativeFolder)
{
    tagDriveSpace space;
    struct statvfs st {};
    if (nativeFolder.isEmpty() || ::statvfs(QFile::encodeName(nativeFolder).constData(), &st) != 0)
        return space;
    space.ok = true;
    // f_bavail counts the blocks free to unprivileged users. Both counts are widened to 64 bits
    // before being multiplied by the fragment size.
    space.freeBytes = std::uint64_t(st.f_bavail) * std::uint64_t(st.f_frsize);
    space.totalBytes = std::uint64_t(st.f_blocks) * std::uint64_t(st.f_frsize);
    return space;
}

namespace {

// The mount table writes space, tab, newline and backslash as "\ooo".
QString unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // A backslash is decoded only when three octal digits follow it, so "\040" gives a space.
        // Anything else is copied as it is.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(char(digits.toInt(nullptr, 8) & 0xff));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QFile::decodeName(out);
}

// udev writes unsafe bytes of a label as "\\xHH".
QString udevName(const QString &name)
{
    const QByteArray in = QFile::encodeName(name);
    QByteArray out;
    for (int i = 0; i < in.size(); ++i) {
        bool ok = false;
        // Only "\x" followed by two hexadecimal digits is decoded into the one byte they spell.
        // Other backslashes are copied unchanged.
        if (in.at(i) == '\\' && i + 3 < in.size() && in.at(i + 1) == 'x') {
            const int byte = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 3;
                continue;
            }
        }
        out.append(in.at(i));
    }
    return QFile::decodeName(out);
}

bool blockDeviceRemovable(const QString &source)
{
    if (!source.startsWith(QLatin1String("/dev/")))
        return false;
    // Resolving the source follows links, such as those under /dev/disk, to the real device node.
    // That node's file name names its sysfs entry.
    const QString device = QFileInfo(source).canonicalFilePath();
    if (device.isEmpty())
        return false;
    const QString block = QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(device).fileName())
                              .canonicalFilePath();
    if (block.isEmpty())
        return false;
    // A partition carries no flag of its own; its disk (the parent) does.
    for (const QString &folder : {block, QFileInfo(block).path()}) {
        QFile flag(folder + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return false;
}

std::optional<tagMountEntry> currentMountOf(const QString &folder)
{
    QFile table(QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    return CDriveMap::mountOf(CDriveMap::parseMountTable(table.readAll()), folder);
}

} // namespace

std::vector<tagMountEntry> CDriveMap::parseMountTable(const QByteArray &text)
{
    std::vector<tagMountEntry> entries;
    for (const QByteArray &line : text.split('\n')) {
        // simplified() folds runs of whitespace, so fields split on single spaces. Escaped spaces
        // inside a field are still "\040" at this point.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        entries.push_back({unescapeMountField(fields.at(0)), unescapeMountField(fields.at(1)),
                           unescapeMountField(fields.at(2))});
    }
    return entries;
}

std::optional<tagMountEntry> CDriveMap::mountOf(const std::vector<tagMountEntry> &mounts,
                                                const QString &nativeFolder)
{
    std::optional<tagMountEntry> best;
    for (const tagMountEntry &m : mounts) {
        // Later mounts over the same point hide earlier ones.
        if (platform::isInsideFolder(nativeFolder, m.mountPoint) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = m;
    }
    return best;
}

EDriveType CDriveMap::typeOfMount(const tagMountEntry &mount, bool removable)
{
    const QString &fs = mount.fsType;
    // Network file systems are checked first. Every type not named here falls back to the
    // removable flag of its device.
    if (fs == QLatin1String("nfs") || fs == QLatin1String("nfs4") || fs == QLatin1String("cifs")
        || fs == QLatin1String("smb3") || fs.startsWith(QLatin1String("fuse.sshfs")))
        return EDriveType::Remote;
    if (fs == QLatin1String("tmpfs") || fs == QLatin1String("ramfs"))
        return EDriveType::RamDisk;
    if (fs == QLatin1String("iso9660") || fs == QLatin1String("udf"))
        return EDriveType::CdRom;
    return removable ? EDriveType::Removable : EDriveType::Fixed;
}

std::optional<tagMountEntry> CDriveMap::mountOfDrive(QChar upper, bool &missing) const
{
    const QString folder = folderFor(upper);
    // isDir follows links, so a drive folder that is a link to a folder counts as present.
    missing = !QFileInfo(folder).isDir();
    if (missing)
        return std::nullopt;
    // The canonical folder is matched, because the mount points in the table are resolved paths.
    return currentMountOf(QFileInfo(folder).canonicalFilePath());
}

EDriveType CDriveMap::driveType(QChar letter) const
{
    const QChar upper = letter.toUpper();
    if (!hasDrive(upper))
        return EDriveType::NoRootDir;
    const auto stated = m_stated.constFind(upper);
    // A stated type wins without touching the file system, even when the folder does not exist.
    if (stated != m_stated.constEnd() && stated->type)
        return *stated->type;
    bool missing = false;
    const std::optional<tagMountEntry> mount = mountOfDrive(upper, missing);
    if (missing)
        return EDriveType::NoRootDir;
    // A folder that is present but held by no mount (an unreadable table, or a table without "/")
    // is Unknown.
    if (!mount)
        return EDriveType::Unknown;
    return typeOfMount(*mount, blockDeviceRemovable(mount->source));
}

std::optional<QString> CDriveMap::volumeLabel(QChar letter) const
{
    const QChar upper = letter.toUpper();
    if (!hasDrive(upper))
        return std::nullopt;
    const auto stated = m_stated.constFind(upper);
    // A stated label wins the same way, even for a missing folder.
    if (stated != m_stated.constEnd() && stated->label)
        return *stated->label;
    bool missing = false;
    const std::optional<tagMountEntry> mount = mountOfDrive(upper, missing);
    if (missing)
        return std::nullopt;
    // Mounts whose source is not a /dev device, such as tmpfs or network shares, get an empty
    // label rather than an absent one.
    if (!mount || !mount->source.startsWith(QLatin1String("/dev/")))
        return QString();
    const QString device = QFileInfo(mount->source).canonicalFilePath();
    const QDir labels(QStringLiteral("/dev/disk/by-label"));
    for (const QFileInfo &link : labels.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // Each by-label entry is a link. The one that resolves to the mounted device gives the
        // label, with its udev escapes undone.
        if (!device.isEmpty() && link.canonicalFilePath() == device)
            return udevName(link.fileName());
    }
    return QString();
}
