// The edge types as tables: the type and sounder of a file name, the topic of
// an upload, and every pattern read back as its own type.
#include "remote/EdgeTypes.h"

#include <gtest/gtest.h>

namespace {

struct tagTypeCase
{
    const char *legend;
    const char *fileName;
    int type;
    const char *sounder;
};

// The sounder is the text after the pattern's underscore, later underscores included, without the
// extension. Unknown names, wrong extensions and empty text give 0 and an empty sounder. Names of
// the .asciiplan type get 17 whatever their pattern is, as the "plan" row shows.
TEST(EdgeTypes, TheTypeAndSounderOfAFileName)
{
    const tagTypeCase cases[] = {
        {"sounder name with underscores", "edgePUStatus_AB_12.dat", 24, "AB_12"},
        {"status", "edgeMainApp_XJ2040_101.dat", 3, "XJ2040_101"},
        {"xml pattern", "edgePUFullXml_S1.xml", 25, "S1"},
        {"pattern with digits before the name", "edgeMainApp31_S1.dat", 4, "S1"},
        {"terrain without underscore", "a.tiff", 14, ""},
        {"archive without underscore", "x.7z", 19, ""},
        {"plan wins over everything", "edgeMainApp_S.asciiplan", 17, ""},
        {"no extension", "noextension", 0, ""},
        {"unknown pattern", "edgeFoo_S1.dat", 0, ""},
        {"wrong extension", "edgeMainApp_S1.xml", 0, ""},
        {"empty", "", 0, ""},
        {"only an underscore", "_", 0, ""},
        {"8-bit sounder name", "edgeXJPos_M\xc3\xa5ling.dat", 7, "M\xc3\xa5ling"},
    };
    for (const tagTypeCase &c : cases) {
        // Preset to "stale" to show that edgeTypeOf always overwrites it, also when it returns 0.
        QString sounder = "stale";
        EXPECT_EQ(remote::edgeTypeOf(QString::fromUtf8(c.fileName), &sounder), c.type) << c.legend;
        EXPECT_EQ(sounder, QString::fromUtf8(c.sounder)) << c.legend;
    }
}

TEST(EdgeTypes, EveryPatternReadsBackAsItsType)
{
    // Types that have no file-name pattern return an empty name and are skipped. Each pattern that
    // is built must read back as its own type with the same sounder.
    for (int type = 1; type <= 28; ++type) {
        const QString name = remote::fileNameFor(type, "AB_1");
        if (name.isEmpty())
            continue;
        QString sounder;
        EXPECT_EQ(remote::edgeTypeOf(name, &sounder), type) << name.toStdString();
        EXPECT_EQ(sounder, "AB_1");
    }
    // An empty sounder gives no name, and so do 14 and any type outside 1 to 28.
    EXPECT_TRUE(remote::fileNameFor(3, "").isEmpty());
    EXPECT_TRUE(remote::fileNameFor(14, "S").isEmpty());
    EXPECT_TRUE(remote::fileNameFor(29, "S").isEmpty());
    EXPECT_TRUE(remote::fileNameFor(-1, "S").isEmpty());
}

struct tagTopicCase
{
    const char *fileName;
    const char *vesselId;
    const char *topic;
};

TEST(EdgeTypes, TheTopicOfAnUpload)
{
    // Only the remote-command topics take "/" plus the vessel id as a prefix, and the others
    // ignore it. The topic depends on the pattern or extension, not on any folder, and unknown
    // names and empty text get an empty topic.
    const tagTopicCase cases[] = {
        {"edgeCorvane_S1.dat", "", "/HYXBinary/HYX_REMOTE_CMD"},
        {"edgeCorvane_S1.dat", "V1", "/V1/HYXBinary/HYX_REMOTE_CMD"},
        {"route.asciiplan", "V1", "/V1/HYXBinary/HYX_REMOTE_CMD"},
        {"edgeCopyParams_S1.dat", "", "/HYXBinary/OCONT_REMOTE_CMD"},
        {"edgeCopyParams_S1.dat", "V1", "/V1/HYXBinary/OCONT_REMOTE_CMD"},
        {"edgePUBroadcast_S1.dat", "V1", "/HYXBinary/PU_Bcast"},
        {"edgeMainApp_S1.dat", "", "/HYXBinary/HYX_Status"},
        {"edgeMainApp31_S1.dat", "", ""},
        {"edgePUBIST_S1.xml", "", ""},
        {"a_511.tiff", "", "/HYXBinary/Terrain"},
        {"C:\\hyxdata\\grid\\b.tiff", "", "/HYXBinary/Terrain"},
        {"GridIndex.properties", "", "/HYXBinary/Terrain_Prop"},
        {"/var/lib/hyx_projv6.txt", "", "/HYXBinary/Terrain_Proj"},
        {"//server/share/xyz/x.7z", "", "/HYXBinary/XYZ7z"},
        {"line_1.shipstrack", "", "/HYXBinary/shiptrack"},
        {"cast.asvp", "", "/HYXBinary/asvp"},
        {"noextension", "", ""},
        {"", "", ""},
    };
    for (const tagTopicCase &c : cases)
        EXPECT_EQ(remote::topicFor(c.fileName, c.vesselId), QString(c.topic)) << c.fileName << " / " << c.vesselId;
}

} // namespace
