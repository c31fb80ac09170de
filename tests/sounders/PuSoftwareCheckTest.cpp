/*
 * Tests isSupportedPU, which compares a unit's CPU version text with a minimum per model type, and
 * parsePuVersion, which turns that text into three numbers. The fixture points ProgramData at a
 * temporary folder and creates the data folder below it. writePuVer can then place a PUVer.json
 * there, whose entries replace the built-in minimum for their model. With no file, or an
 * unreadable one, the built-in table decides. SKIPPUTST is unset for each case, and one case sets
 * it to show that it makes every unit supported.
 */
#include "sounders/detection/PuSoftwareCheck.h"

#include "support/EnvironmentGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A suite data folder of its own, reached the way the program reaches it:
// through ProgramData.
class PuSoftwareCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        env.set("ProgramData", QFile::encodeName(root.path()));
        env.unset("PROGRAMDATA");
        env.unset("SKIPPUTST");
        ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/Orvalen Marine/ohyx")));
    }

    void writePuVer(const QByteArray &content)
    {
        QFile file(root.path() + QStringLiteral("/Orvalen Marine/ohyx/PUVer.json"));
        // Truncate lets one test write several files in turn over the same path, as the
        // unreadable-file test does.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir root;
    CEnvironmentGuard env;
};

TEST_F(PuSoftwareCheck, BuiltInMinimumWithoutPuVerFile)
{
    // The compact dual-head needs 1.6.0.
    const struct
    {
        int type;
        const char *cpu;
        bool supported;
    } cases[] = {
        {1830, "1.6.0", true}, {1830, "1.5.9", false}, {1830, "2.0", true},  {1830, "1.6", true},
        {1830, "", false},     {1830, "1.10.0", true}, {2040, "2.1.0", true}, {2040, "2.0.99", false},
        {1200, "9.9.9", false}, // a model without a minimum is never supported
        {4711, "9.9.9", false}, // nor is a type the table does not know
    };
    // Versions compare part by part as numbers. "1.10.0" passes 1.6.0 although it sorts lower as
    // text, "1.6" and "2.0" fill missing parts with 0, and an empty version fails.
    ASSERT_FALSE(QFile::exists(puVerPath()));
    for (const auto &c : cases)
        EXPECT_EQ(isSupportedPU(c.type, c.cpu), c.supported) << c.type << " " << c.cpu;
}

TEST_F(PuSoftwareCheck, PuVerFileReplacesTheMinimumOfItsModelOnly)
{
    writePuVer(R"({"PUVer": [{"Model": "XJ2045", "CPUVer": "9.0"},
                             {"Model": "XJ1830", "CPUVer": "1.7.2"},
                             {"Model": "XJ1830", "CPUVer": "0.1"},
                             {"Model": "XJ1200", "CPUVer": "0.0.1"}]})");
    // 1.7.1 fails because the first XJ1830 entry raises the minimum to 1.7.2; the later 0.1 entry
    // is not used.
    EXPECT_FALSE(isSupportedPU(1830, "1.7.1"));
    EXPECT_TRUE(isSupportedPU(1830, "1.7.2")); // the first entry of a model counts
    EXPECT_TRUE(isSupportedPU(2040, "2.1.0")); // no entry: the model table's
    EXPECT_FALSE(isSupportedPU(1200, "1.0.0")); // an entry cannot make a type without minimum supported
}

TEST_F(PuSoftwareCheck, UnreadablePuVerFileCountsAsAbsent)
{
    // The five contents are a cut-off file, a top-level array, PUVer as an object, a numeric
    // CPUVer and a repeated key. In each case 1.6.0 still passes on the built-in minimum, though a
    // 3.0 entry, if taken, would fail it.
    for (const QByteArray &content : {QByteArray("{\"PUVer\": [{\"Model\": \"XJ1830\", \"CPUVer\": \"3"),
                                      QByteArray("[{\"Model\": \"XJ1830\", \"CPUVer\": \"3.0\"}]"),
                                      QByteArray("{\"PUVer\": {\"Model\": \"XJ1830\", \"CPUVer\": \"3.0\"}}"),
                                      QByteArray("{\"PUVer\": [{\"Model\": \"XJ1830\", \"CPUVer\": 3}]}"),
                                      // A repeated key: neither list is taken.
                                      QByteArray("{\"PUVer\": [{\"Model\": \"XJ1830\", \"CPUVer\": \"1.0\"}],"
                                                 " \"PUVer\": [{\"Model\": \"XJ1830\", \"CPUVer\": \"3.0\"}]}")}) {
        writePuVer(content);
        EXPECT_TRUE(isSupportedPU(1830, "1.6.0")) << content.constData();
    }
}

TEST_F(PuSoftwareCheck, SkipputstSupportsEverything)
{
    writePuVer(R"({"PUVer": [{"Model": "XJ1830", "CPUVer": "9.0"}]})");
    env.set("SKIPPUTST", "");
    // Even an empty value overrides the 9.0 entry, and it also makes the unknown type 4711 pass
    // with an empty version.
    EXPECT_TRUE(isSupportedPU(1830, "1.0"));
    EXPECT_TRUE(isSupportedPU(4711, ""));
}

TEST(PuVersion, SplitsAtDotsIntoThreeParts)
{
    EXPECT_EQ(parsePuVersion("2.3.1"), (tagPuVersion{2, 3, 1}));
    EXPECT_EQ(parsePuVersion("2.3.1.9"), (tagPuVersion{2, 3, 1}));
    EXPECT_EQ(parsePuVersion("2"), (tagPuVersion{2, 0, 0}));
    // An empty part between dots reads as 0.
    EXPECT_EQ(parsePuVersion("2..5"), (tagPuVersion{2, 0, 5}));
    // A part too large for an int reads as 0, and the parts after it keep their places.
    EXPECT_EQ(parsePuVersion("99999999999.1"), (tagPuVersion{0, 1, 0}));
}

} // namespace
