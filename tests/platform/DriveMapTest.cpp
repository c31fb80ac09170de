#include "platform/DriveMap.h"

#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(DriveMap, DefaultIsCAtTheRoot)
{
    const CDriveMap drives;
    EXPECT_EQ(drives.letters(), QList<QChar>{QChar('C')});
    EXPECT_EQ(drives.map("C:/hyxdata/raw/"), "/hyxdata/raw/");
    EXPECT_EQ(drives.map("c:\\hyxdata"), "/hyxdata");
    EXPECT_EQ(drives.map("C:"), "/");
    EXPECT_EQ(drives.map("C:/"), "/");
}

TEST(DriveMap, ParsesLettersAndFolders)
{
    const CDriveMap drives = CDriveMap::fromText(" C=/srv/c ; d:=/mnt/data/;E=\\mnt\\e;");
    EXPECT_EQ(drives.letters(), (QList<QChar>{QChar('C'), QChar('D'), QChar('E')}));
    EXPECT_EQ(drives.folderFor('d'), "/mnt/data");
    EXPECT_EQ(drives.map("D:/hyxdata/raw/"), "/mnt/data/hyxdata/raw/");
    EXPECT_EQ(drives.map("d:\\hyxdata\\raw"), "/mnt/data/hyxdata/raw");
    EXPECT_EQ(drives.map("D:/"), "/mnt/data/");
    EXPECT_EQ(drives.map("D:"), "/mnt/data");
    EXPECT_EQ(drives.map("E:/x"), "/mnt/e/x");
    EXPECT_EQ(drives.map("C:/temp/"), "/srv/c/temp/");
}

TEST(DriveMap, BadEntriesAreLoggedAndSkipped)
{
    const CMessageCapture messages;
    const CDriveMap drives = CDriveMap::fromText("DD=/x;5=/y;F=relative/z;G;H=/ok");
    EXPECT_EQ(drives.letters(), (QList<QChar>{QChar('C'), QChar('H')}));
    for (const char *entry : {"DD=/x", "5=/y", "F=relative/z", "\"G\""})
        EXPECT_TRUE(messages.contains(entry)) << entry;
}

TEST(DriveMap, UnmappedDriveGivesNoPathAndAWarning)
{
    const CMessageCapture messages;
    const CDriveMap drives;
    EXPECT_TRUE(drives.map("Q:/hyxdata/raw/").isEmpty());
    EXPECT_TRUE(messages.contains("Q:/hyxdata/raw/"));
}

TEST(DriveMap, PathsWithoutALetterOnlyTurnSeparators)
{
    const CDriveMap drives;
    EXPECT_EQ(drives.map("/data/raw"), "/data/raw");
    EXPECT_EQ(drives.map("raw\\file.all"), "raw/file.all");
    EXPECT_FALSE(CDriveMap::isDrivePath("/C:/x"));
    EXPECT_FALSE(CDriveMap::isDrivePath("1:/x"));
    EXPECT_TRUE(CDriveMap::isDrivePath("z:"));
}

TEST(DriveMap, FromEnvironmentFollowsTheVariable)
{
    CEnvironmentGuard env;
    env.unset("CORVANE_DRIVE_MAP");
    EXPECT_FALSE(CDriveMap::fromEnvironment().hasDrive('D'));
    env.set("CORVANE_DRIVE_MAP", "D=/mnt/d1");
    EXPECT_EQ(CDriveMap::fromEnvironment().folderFor('D'), "/mnt/d1");
    env.set("CORVANE_DRIVE_MAP", "D=/mnt/d2");
    EXPECT_EQ(CDriveMap::fromEnvironment().folderFor('D'), "/mnt/d2");
}

} // namespace
