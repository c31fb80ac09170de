/*
 * Exercises CDriveMap, which maps drive-letter paths onto native folders. The tests parse its text
 * form and environment variable, then map paths and refuse those that climb out of their drive.
 * They also confine folders through symbolic links, read drive types and labels from stated
 * entries or a mount table, and measure free space. Most tests build a map with fromText and watch
 * the log with CMessageCapture, because bad or refused input is expected to leave a message naming
 * it. An empty QString from map or confinedPath means refusal.
 */
#include "platform/DriveMap.h"
#include "platform/DrivePath.h"

#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveMap, DefaultIsCAtTheRoot)
{
    const CDriveMap drives;
    EXPECT_EQ(drives.letters(), QList<QChar>{QChar('C')});
    EXPECT_EQ(drives.map("C:/hyxdata/raw/"), "/hyxdata/raw/");
    EXPECT_EQ(drives.map("c:\\hyxdata"), "/hyxdata");
    // A bare letter maps to the folder itself, while "C:/" keeps the slash.
    EXPECT_EQ(drives.map("C:"), "/");
    EXPECT_EQ(drives.map("C:/"), "/");
}

TEST(DriveMap, ParsesLettersAndFolders)
{
    // Entries are split on ';' and spaces are trimmed. The letter may be lower case or followed by
    // ':', trailing slashes are dropped, backslashes are turned, and an empty last entry is
    // ignored.
    const CDriveMap drives = CDriveMap::fromText(" C=/srv/c ; d:=/mnt/data/;E=\\mnt\\e;");
    EXPECT_EQ(drives.letters(), (QList<QChar>{QChar('C'), QChar('D'), QChar('E')}));
    EXPECT_EQ(drives.folderFor('d'), "/mnt/data");
    EXPECT_EQ(drives.map("D:/hyxdata/raw/"), "/mnt/data/hyxdata/raw/");
    EXPECT_EQ(drives.map("d:\\hyxdata\\raw"), "/mnt/data/hyxdata/raw");
    // The path's own trailing slash survives: "D:/" gives "/mnt/data/" while "D:" gives
    // "/mnt/data".
    EXPECT_EQ(drives.map("D:/"), "/mnt/data/");
    EXPECT_EQ(drives.map("D:"), "/mnt/data");
    EXPECT_EQ(drives.map("E:/x"), "/mnt/e/x");
    EXPECT_EQ(drives.map("C:/temp/"), "/srv/c/temp/");
}

TEST(DriveMap, BadEntriesAreLoggedAndSkipped)
{
    const CMessageCapture messages;
    // Rejected entries are a two-letter key, a digit, a relative folder and one with no '='; the
    // valid H entry after them is still read, and C is kept by default.
    const CDriveMap drives = CDriveMap::fromText("DD=/x;5=/y;F=relative/z;G;H=/ok");
    EXPECT_EQ(drives.letters(), (QList<QChar>{QChar('C'), QChar('H')}));
    // The bare G is searched for inside quotes, so the message for an entry without '=' must quote
    // it.
    for (const char *entry : {"DD=/x", "5=/y", "F=relative/z", "\"G\""})
        EXPECT_TRUE(messages.contains(entry)) << entry;
}

TEST(DriveMap, UnmappedDriveGivesNoPathAndAWarning)
{
    const CMessageCapture messages;
    const CDriveMap drives;
    // Q is not in the default map, so the result is empty and the warning must name the full path.
    EXPECT_TRUE(drives.map("Q:/hyxdata/raw/").isEmpty());
    EXPECT_TRUE(messages.contains("Q:/hyxdata/raw/"));
}

TEST(DriveMap, PathsWithoutALetterOnlyTurnSeparators)
{
    const CDriveMap drives;
    EXPECT_EQ(drives.map("/data/raw"), "/data/raw");
    EXPECT_EQ(drives.map("raw\\file.all"), "raw/file.all");
    // A letter counts only at the very start of the path and only when it is alphabetic; a bare
    // "z:" is a drive path.
    EXPECT_FALSE(CDriveMap::isDrivePath("/C:/x"));
    EXPECT_FALSE(CDriveMap::isDrivePath("1:/x"));
    EXPECT_TRUE(CDriveMap::isDrivePath("z:"));
}

// A path from a page or a datagram may climb with ".." out of the folder its
// drive stands for: refused, whatever drive the letter names, while "." and
// ".." that stay inside are applied.
TEST(DriveMap, PathsThatClimbOutOfTheirDriveAreRefused)
{
    const CMessageCapture messages;
    const CDriveMap drives = CDriveMap::fromText("C=/srv/c;D=/mnt/data");
    struct Case
    {
        const char *path;
        const char *mapped;  // empty: refused
        const char *cleaned; // empty: refused
    };
    // Each row is checked against both map and cleanedDrivePath. Climbing above the drive root, as
    // in "C:/a/../../x" (into a, up to the root, then above it), is refused by both, even when the
    // result would name another drive's folder. A "." or ".." that stays inside is folded, e.g.
    // "C:/a/../b/" to "C:/b/" and "/srv/c/b/", while "..." is an ordinary name.
    for (const Case &c : {
             Case{"C:/../../../escaped", "", ""},
             Case{"C:/../x", "", ""},
             Case{"C:/a/../../x", "", ""},
             Case{"c:\\..\\x", "", ""},
             Case{"C:/../d/usbdata", "", ""},
             Case{"C:/temp/../../x", "", ""},
             Case{"D:..", "", ""},
             Case{"C:/a/../b/", "/srv/c/b/", "C:/b/"},
             Case{"C:/./a/./b", "/srv/c/a/b", "C:/a/b"},
             Case{"d:\\raw\\..\\grids", "/mnt/data/grids", "d:/grids"},
             Case{"C:/a/..", "/srv/c/", "C:/"},
             Case{"C:/...", "/srv/c/...", "C:/..."},
             Case{"C:/hyxdata/raw/", "/srv/c/hyxdata/raw/", "C:/hyxdata/raw/"},
         }) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(drives.map(c.path), c.mapped);
        const std::optional<QString> cleaned = platform::cleanedDrivePath(c.path);
        EXPECT_EQ(cleaned.value_or(QString()), c.cleaned);
        // Only refused rows must have been logged, and the message must name the path as given.
        if (!*c.mapped) {
            EXPECT_TRUE(messages.contains(c.path));
        }
    }
    // Paths without a letter are not drive paths: only their separators turn.
    EXPECT_EQ(platform::cleanedDrivePath("/data/../raw"), QString("/data/../raw"));
}

// The one check for a folder taken from outside: inside its drive after ".."
// and after the links of the part that exists; the rest may be still to make.
TEST(DriveMap, ConfinedPathStaysInsideTheDriveThroughLinks)
{
    // The tree under the temporary folder is c/in and an outside folder, plus c/out linking to
    // outside and c/alias linking to c/in.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString c = tmp.path() + "/c";
    ASSERT_TRUE(QDir().mkpath(c + "/in"));
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/outside"));
    ASSERT_TRUE(QFile::link(tmp.path() + "/outside", c + "/out"));
    ASSERT_TRUE(QFile::link(c + "/in", c + "/alias"));
    const CMessageCapture messages;
    // E points at a folder that does not exist, so its paths are expected to be refused.
    const CDriveMap drives = CDriveMap::fromText("C=" + c + ";E=" + tmp.path() + "/missing");
    struct Case
    {
        const char *path;
        QString confined; // empty: refused
    };
    // Links are followed only through the part that exists. "C:/alias/new" stays inside because
    // alias leads to c/in, but "C:/out/new" leaves through out even though new is not made yet. An
    // accepted result keeps the link name rather than its target, and a native path without a
    // letter is refused.
    for (const Case &c2 : {
             Case{"C:/in/new/deeper", c + "/in/new/deeper"},
             Case{"C:/in", c + "/in"},
             Case{"C:/", c + "/"},
             Case{"C:/alias/new", c + "/alias/new"},
             Case{"C:/out", QString()},
             Case{"C:/out/new", QString()},
             Case{"C:/../outside/new", QString()},
             Case{"C:/in/../../outside", QString()},
             Case{"E:/x", QString()},
             Case{"Q:/x", QString()},
             Case{"/native/folder", QString()},
         }) {
        SCOPED_TRACE(c2.path);
        EXPECT_EQ(drives.confinedPath(c2.path), c2.confined);
    }
    // A refusal through a link is logged with the path as given.
    EXPECT_TRUE(messages.contains("C:/out/new"));
}

TEST(DriveMap, FromEnvironmentFollowsTheVariable)
{
    CEnvironmentGuard env;
    // Each fromEnvironment call reads the variable afresh, so changing it between calls changes
    // the folder returned.
    env.unset("CORVANE_DRIVE_MAP");
    EXPECT_FALSE(CDriveMap::fromEnvironment().hasDrive('D'));
    env.set("CORVANE_DRIVE_MAP", "D=/mnt/d1");
    EXPECT_EQ(CDriveMap::fromEnvironment().folderFor('D'), "/mnt/d1");
    env.set("CORVANE_DRIVE_MAP", "D=/mnt/d2");
    EXPECT_EQ(CDriveMap::fromEnvironment().folderFor('D'), "/mnt/d2");
}

} // namespace

namespace {

TEST(DriveMap, StatedTypesAndLabelsWinOverTheMounts)
{
    const CMessageCapture messages;
    // Entries may carry a type and a label after commas; "floppy" is not an accepted type, and G
    // names a folder that does not exist.
    const CDriveMap drives = CDriveMap::fromText("D=/tmp,fixed,RAW1;E=/tmp,Remote;F=/tmp,floppy;G=/nonexistent");
    EXPECT_EQ(drives.folderFor('D'), "/tmp");
    EXPECT_EQ(drives.driveType('D'), EDriveType::Fixed);
    EXPECT_EQ(drives.volumeLabel('d'), QString("RAW1"));
    EXPECT_EQ(drives.driveType('E'), EDriveType::Remote);
    // An unknown type is logged and read from the mount instead.
    EXPECT_TRUE(messages.contains("F=/tmp,floppy"));
    // Only checked not to be NoRootDir, since the type read from the mount holding /tmp depends on
    // the machine.
    EXPECT_NE(drives.driveType('F'), EDriveType::NoRootDir);
    // A folder that does not exist, or a letter that is not mapped as with H, gives NoRootDir and
    // no label.
    EXPECT_EQ(drives.driveType('G'), EDriveType::NoRootDir);
    EXPECT_FALSE(drives.volumeLabel('G'));
    EXPECT_EQ(drives.driveType('H'), EDriveType::NoRootDir);
    EXPECT_FALSE(drives.volumeLabel('H'));
}

TEST(DriveMap, MountTableAndTypes)
{
    // Fields are device, mount point, filesystem type and options. "\\040" is the octal escape for
    // a space, and the short and empty lines are skipped, leaving seven entries.
    const QByteArray table = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "tmpfs /mnt/raw\\040data tmpfs rw,size=65536k 0 0\n"
                             "server:/export /mnt/nfs nfs4 rw 0 0\n"
                             "//host/share /mnt/smb cifs rw 0 0\n"
                             "/dev/sr0 /media/cd iso9660 ro 0 0\n"
                             "/dev/sdb1 /media/usb vfat rw 0 0\n"
                             "short line\n"
                             "\n";
    const std::vector<tagMountEntry> mounts = CDriveMap::parseMountTable(table);
    ASSERT_EQ(mounts.size(), 7u);
    EXPECT_EQ(mounts[2].mountPoint, "/mnt/raw data");

    const struct
    {
        const char *folder;
        const char *mountPoint;
        EDriveType type; // with the block device not removable
    } cases[] = {
        {"/hyxdata/raw", "/", EDriveType::Fixed},
        {"/mnt/raw data/hyxdata", "/mnt/raw data", EDriveType::RamDisk},
        {"/mnt/raw datax", "/", EDriveType::Fixed},
        {"/mnt/nfs", "/mnt/nfs", EDriveType::Remote},
        {"/mnt/smb/a", "/mnt/smb", EDriveType::Remote},
        {"/media/cd/x", "/media/cd", EDriveType::CdRom},
    };
    for (const auto &c : cases) {
        // mountOf picks the longest mount point that is a whole-folder prefix of the path.
        // "/mnt/raw datax" falls back to "/" because "/mnt/raw data" matches it only as a string
        // prefix.
        const std::optional<tagMountEntry> m = CDriveMap::mountOf(mounts, c.folder);
        ASSERT_TRUE(m) << c.folder;
        EXPECT_EQ(m->mountPoint, c.mountPoint) << c.folder;
        // The second argument says whether the block device is removable; with false the type
        // comes from the filesystem: tmpfs is a RAM disk, nfs4 and cifs are remote, iso9660 is a
        // CD-ROM and ext4 is fixed.
        EXPECT_EQ(CDriveMap::typeOfMount(*m, false), c.type) << c.folder;
    }
    // vfat on a removable device gives Removable, and a relative path has no mount at all.
    EXPECT_EQ(CDriveMap::typeOfMount(*CDriveMap::mountOf(mounts, "/media/usb"), true), EDriveType::Removable);
    EXPECT_FALSE(CDriveMap::mountOf(mounts, "relative/path"));
}

TEST(DriveMap, FreeSpaceIsMeasured)
{
    // Reads the real root filesystem, so only ok and the order of free against total are checked;
    // a missing folder and the empty string must both give ok false.
    const tagDriveSpace space = CDriveMap::freeSpace("/");
    ASSERT_TRUE(space.ok);
    EXPECT_GT(space.totalBytes, 0u);
    EXPECT_LE(space.freeBytes, space.totalBytes);
    EXPECT_FALSE(CDriveMap::freeSpace("/nonexistent/folder").ok);
    EXPECT_FALSE(CDriveMap::freeSpace("").ok);
}

} // namespace
