/*
 * Checks, through gtest parameterised cases, how the platform helpers derive the data root and the
 * company, suite, locks and temp folders from the ProgramData and PROGRAMDATA environment
 * variables. It also checks how realPath turns the suite's fixed drive-letter paths into native
 * ones. Each case builds its own CEnvironmentGuard and sets or unsets the variables through it
 * before calling any helper. The realPath cases also pass a CDriveMap built from text, and an
 * empty expected string means the path is refused.
 */
#include "platform/DataFolders.h"
#include "platform/DriveMap.h"

#include "support/EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// One row of the data-root table: the two spellings of the variable, each null to unset it, and
// the root that every helper must build on.
struct RootCase
{
    const char *legend;
    const char *programData; // nullptr: unset
    const char *programDataUpper;
    const char *expectedRoot;
};

class DataRoot : public ::testing::TestWithParam<RootCase>
{
};

TEST_P(DataRoot, FollowsTheEnvironmentWithFallback)
{
    const RootCase &c = GetParam();
    CEnvironmentGuard env;
    // Null unsets the variable rather than setting it empty; the "empty counts as unset" row needs
    // the two to behave differently in the guard.
    c.programData ? env.set("ProgramData", c.programData) : env.unset("ProgramData");
    c.programDataUpper ? env.set("PROGRAMDATA", c.programDataUpper) : env.unset("PROGRAMDATA");

    const QString root = QString::fromUtf8(c.expectedRoot);
    EXPECT_EQ(platform::dataRoot(), root);
    // A root of "/" is dropped before appending, so the company folder starts "/<company>/" rather
    // than "//<company>/"; any other root such as "/srv/pd" gives "/srv/pd/<company>/".
    const QString company = (root == "/" ? QString() : root) + "/Orvalen Marine/";
    EXPECT_EQ(platform::companyDataFolder(), company);
    EXPECT_EQ(platform::suiteDataFolder(), company + "ohyx/");
    EXPECT_EQ(platform::locksFolder(), company + "ohyx/locks");
}

// Rows cover precedence (mixed case over upper case), empty treated as unset, the "/var/lib"
// fallback when neither is set, and normalising, e.g. "\\srv\\pd\\" to "/srv/pd" and "/srv/pd//"
// to "/srv/pd".
INSTANTIATE_TEST_SUITE_P(
    Cases, DataRoot,
    ::testing::Values(RootCase{"mixed case wins", "/srv/pd", "/srv/other", "/srv/pd"},
                      RootCase{"upper case alone", nullptr, "/srv/upper", "/srv/upper"},
                      RootCase{"empty counts as unset", "", "/srv/upper", "/srv/upper"},
                      RootCase{"neither set", nullptr, nullptr, "/var/lib"},
                      RootCase{"trailing separators dropped", "/srv/pd//", nullptr, "/srv/pd"},
                      RootCase{"backslashes turned", "\\srv\\pd\\", nullptr, "/srv/pd"},
                      RootCase{"root folder", "/", nullptr, "/"}),
    [](const auto &info) {
        // gtest parameter names may hold only letters, digits and underscores, so each other
        // character of the legend becomes '_', e.g. "root folder" to "root_folder".
        std::string name = info.param.legend;
        for (char &ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(TempFolder, FromTempElseTheDataRootsTemp)
{
    CEnvironmentGuard env;
    // TEMP is cleared first so the first two checks fall back to "<root>/temp"; with root "/" that
    // must give "/temp", not "//temp".
    env.unset("TEMP");
    env.set("ProgramData", "/srv/pd");
    EXPECT_EQ(platform::tempFolder(), "/srv/pd/temp");
    env.set("ProgramData", "/");
    EXPECT_EQ(platform::tempFolder(), "/temp");
    // Once TEMP is set it wins over the data root, and its trailing slash is dropped.
    env.set("TEMP", "/scratch/t/");
    EXPECT_EQ(platform::tempFolder(), "/scratch/t");
}

TEST(Separators, BackslashesBecomeSlashes)
{
    EXPECT_EQ(platform::toSlashes("C:\\ProgramData\\Orvalen Marine\\ohyx\\gui.ini"),
              "C:/ProgramData/Orvalen Marine/ohyx/gui.ini");
    EXPECT_EQ(platform::toSlashes("/already/native"), "/already/native");
}

struct PathCase
{
    const char *legend;
    const char *input;
    const char *expected; // "" : not mappable
};

class RealPath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(RealPath, MapsTheSuitesFixedPaths)
{
    CEnvironmentGuard env;
    env.set("TEMP", "/scratch/tmp");
    env.set("ProgramData", "/srv/pd");
    // Only D is stated; C is expected to keep its default native root, which the "other C path"
    // row relies on.
    const CDriveMap drives = CDriveMap::fromText("D=/mnt/data");
    EXPECT_EQ(platform::realPath(QString::fromUtf8(GetParam().input), drives),
              QString::fromUtf8(GetParam().expected));
}

// Temp and ProgramData prefixes match in any case but only as whole folder names, so
// "C:/temporary" is an ordinary C path; an unmapped drive or a ".." that climbs above the drive
// root gives "", while "C:/temp/../hyxdata" is folded on C before mapping.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealPath,
    ::testing::Values(
        PathCase{"temp backslashes", "c:\\temp\\corvanedb.err", "/scratch/tmp/corvanedb.err"},
        PathCase{"temp forward", "C:/temp/CorvaneLog.txt", "/scratch/tmp/CorvaneLog.txt"},
        PathCase{"temp any case", "c:\\Temp\\db_Corvane_3.txt", "/scratch/tmp/db_Corvane_3.txt"},
        PathCase{"temp upper", "C:\\TEMP\\token.lck", "/scratch/tmp/token.lck"},
        PathCase{"temp itself", "c:\\temp\\", "/scratch/tmp/"},
        PathCase{"temp prefix of a longer name is no temp", "C:/temporary/x", "/temporary/x"},
        PathCase{"program data", "C:\\ProgramData\\Orvalen Marine\\ohyx\\HYXDB.db",
                 "/srv/pd/Orvalen Marine/ohyx/HYXDB.db"},
        PathCase{"program data lower", "c:/programdata/x.ini", "/srv/pd/x.ini"},
        PathCase{"other C path through the drive map", "C:/hyxdata/raw/", "/hyxdata/raw/"},
        PathCase{"mapped drive", "D:\\hyxdata\\raw\\", "/mnt/data/hyxdata/raw/"},
        PathCase{"unmapped drive", "E:/hyxdata/raw/", ""},
        PathCase{"climbing out of temp", "C:/temp/../../x", ""},
        PathCase{"climbing out of program data", "c:\\programdata\\..\\..\\etc\\x", ""},
        PathCase{"a dot-dot that stays on its drive", "C:/temp/../hyxdata/raw/", "/hyxdata/raw/"},
        PathCase{"native absolute", "/home/survey/file.txt", "/home/survey/file.txt"},
        PathCase{"relative", "gui.ini", "gui.ini"}),
    [](const auto &info) {
        std::string name = info.param.legend;
        for (char &ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

} // namespace
