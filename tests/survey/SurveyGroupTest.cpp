/*
 * Tests the sounder group in CSurveyData. It checks what loadSounderSettings reads from the group
 * named for a sounder, and how grid size falls back to a family cell size kept in Common. It also
 * checks how the previous-surveys list is normalised, and how changing the current survey moves
 * line counters between that list and CurrLine. Finally it checks how the line counter wraps and
 * is shared between objects. Each case writes SurveyInfo.ini through the fixture, builds a
 * CSurveyData on it and loads the group. The case then checks the getters, or parses the file
 * again to see what was written. The current survey and line come from loadSounderSettings, so it
 * runs before any getter on them.
 */
#include "survey/CSurveyData.h"
#include "platform/SettingsIniFormat.h"
#include "survey/SurveyNames.h"

#include "SurveyFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString Group = QStringLiteral("XJ2040_1187");

class SurveyGroup : public SurveyFixture
{
protected:
    // Parses the file again on each call, so a check sees what is on disk, not what the object
    // holds.
    QVariant stored(const QString &key) const { return platform::parseIniSettings(settingsText()).value(key); }
    QVariant storedInGroup(const char *key) const { return stored(Group + QLatin1Char('/') + QLatin1String(key)); }
};

TEST_F(SurveyGroup, AGroupWithoutKeysLoadsItsDefaults)
{
    // No file exists yet, so every value below is a default, and the fallback survey name carries
    // the group name.
    CSurveyData survey(settingsFile());
    EXPECT_EQ(survey.getCurrentLine(), 0) << "nothing selected yet";

    survey.loadSounderSettings(Group);
    EXPECT_EQ(survey.getCurrentSurvey(), QStringLiteral("Fallback_XJ2040_1187"));
    EXPECT_EQ(survey.getProjection(), QStringLiteral("Mercator"));
    EXPECT_EQ(survey.getComment(), QString());
    EXPECT_EQ(survey.getPreviousSurveys(), QStringList());
    EXPECT_EQ(survey.getCurrentLine(), 0);
    EXPECT_EQ(survey.getGridSizeText(), QStringLiteral("10.00"));
    // The grid root already ends in a slash, and the survey name is appended after another one,
    // which gives the double slash.
    EXPECT_EQ(survey.getGridPath(), QStringLiteral("C:/hyxdata/grids//Fallback_XJ2040_1187"));
}

TEST_F(SurveyGroup, GridSizeFallsBackToTheFamilyCellSize)
{
    struct Case
    {
        const char *group;
        const char *common;  // extra lines of group "Common"
        const char *ownSize; // the group's GridSize line, or ""
        int size;
        const char *text;
    };
    // The two digits after XJ pick a CellSize key in Common, so XJ1810 uses CellSize18, with
    // defaults 100, 500, 1000 and 5000. GPS and a lower-case prefix get 100, a non-number gives 0,
    // and the group's own GridSize wins over both. The text is the size divided by 100 with two
    // decimals, so 1234 gives "12.34".
    const Case cases[] = {
        {"XJ1210_5", "", "", 100, "1.00"},
        {"XJ1810_2", "", "", 500, "5.00"},
        {"XJ2040_1187", "", "", 1000, "10.00"},
        {"XJ7010_3", "", "", 5000, "50.00"},
        {"GPS_5", "", "", 100, "1.00"},
        {"xj1810_2", "", "", 100, "1.00"},
        {"XJ1810_2", "CellSize18=250\n", "", 250, "2.50"},
        {"XJ1810_2", "CellSize18=coarse\n", "", 0, "0.00"},
        {"XJ1810_2", "", "GridSize=1234\n", 1234, "12.34"},
    };
    for (const Case &c : cases) {
        // Common is always written, even with no lines, followed by the group and its optional
        // GridSize line.
        writeSettingsText(QByteArray("[Common]\n") + c.common + "\n[" + c.group + "]\n" + c.ownSize);
        CSurveyData survey(settingsFile());
        survey.loadSounderSettings(QLatin1String(c.group));
        EXPECT_EQ(survey.getGridSize(), c.size) << c.group << " " << c.common << c.ownSize;
        EXPECT_EQ(survey.getGridSizeText(), QLatin1String(c.text)) << c.group << " " << c.common << c.ownSize;
    }
}

TEST_F(SurveyGroup, PreviousSurveysAreNormalisedAndTheCurrentOneGetsTheLineCounter)
{
    struct Case
    {
        const char *legend;
        const char *current;
        const char *previous;
        QStringList loaded;
    };
    // B:3 and B:5 collapse to B:5, A without a line gets :0, the empty "::" entry is dropped, and
    // the list is sorted by name. An entry whose name contains the current survey takes CurrLine
    // 7, which is why Line10 also gets 7.
    const Case cases[] = {
        {"one line per name, later wins, by name", "C", "B:3,A,B:5,::", {"A:0", "B:5"}},
        {"current survey by substring", "Line1", "Line10:4,Other:2,Line1", {"Line1:7", "Line10:7", "Other:2"}},
        {"empty current survey matches nothing", "", "A:1,B:2", {"A:1", "B:2"}},
        {"single entry", "Solo", "Solo:3", {"Solo:7"}},
    };
    for (const Case &c : cases) {
        writeSettingsText(QByteArray("[") + Group.toLatin1() + "]\nCurrentSurvey=" + c.current
                          + "\nCurrLine=7\nPreviousSurveys=" + c.previous + "\n");
        CSurveyData survey(settingsFile());
        survey.loadSounderSettings(Group);
        EXPECT_EQ(survey.getPreviousSurveys(), c.loaded) << c.legend;
    }
}

TEST_F(SurveyGroup, ANewSurveyIsSanitisedAndTheOldOneKeepsItsLine)
{
    writeSettingsText(QByteArray("[") + Group.toLatin1() + "]\nCurrentSurvey=S1\nCurrLine=3\nPreviousSurveys=S2:7\n");
    CSurveyData survey(settingsFile());
    survey.loadSounderSettings(Group);

    survey.setCurrentSurvey(QStringLiteral("S2"));
    EXPECT_EQ(survey.getPreviousSurveys(), (QStringList{QStringLiteral("S2:7"), QStringLiteral("S1:3")}));
    EXPECT_EQ(survey.getCurrentLine(), 7);
    EXPECT_EQ(storedInGroup("CurrentSurvey").toString(), QStringLiteral("S2"));
    EXPECT_EQ(storedInGroup("CurrLine").toInt(), 7);

    survey.setCurrentSurvey(QStringLiteral("My Survey#1"));
    // Characters that are not kept each become one underscore, as the space and # do here.
    EXPECT_EQ(survey.getCurrentSurvey(), QStringLiteral("My_Survey_1"));
    EXPECT_EQ(survey.getCurrentLine(), 0) << "a survey the list does not know starts at 0";
    EXPECT_EQ(survey::sanitizedSurveyName(QString::fromUtf8("\xF0\x9F\x8C\x8A" "Bay \xC3\xB8st")),
              QStringLiteral("_Bay__st"));

    survey.setComment(QStringLiteral("calm sea"));
    // setComment stays in memory until save. save writes the comment, the list with the new survey
    // appended without a line, RawPath, GridPath and the Common raw root.
    EXPECT_FALSE(storedInGroup("Comment").isValid()) << "a comment waits for save";
    survey.save();
    EXPECT_EQ(storedInGroup("Comment").toString(), QStringLiteral("calm sea"));
    EXPECT_EQ(storedInGroup("PreviousSurveys").toStringList(),
              (QStringList{QStringLiteral("S2:7"), QStringLiteral("S1:3"), QStringLiteral("My_Survey_1")}));
    EXPECT_EQ(storedInGroup("RawPath").toString(), QStringLiteral("My_Survey_1"));
    EXPECT_EQ(storedInGroup("GridPath").toString(), QStringLiteral("C:/hyxdata/grids/My_Survey_1"));
    EXPECT_EQ(stored(QStringLiteral("Common/RawDataRoot")).toString(), QStringLiteral("C:/hyxdata/raw/"));

    // Continuing S2: its line is kept in the list.
    survey.setSurveyLine(QStringLiteral("S2"), 12);
    EXPECT_EQ(storedInGroup("PreviousSurveys").toStringList(),
              (QStringList{QStringLiteral("S2:12"), QStringLiteral("S1:3"), QStringLiteral("My_Survey_1")}));
    survey.setCurrentSurvey(QStringLiteral("S2"));
    EXPECT_EQ(survey.getLineOfCurrentSurvey(), 12);
    EXPECT_EQ(survey.getCurrentLine(), 12);
}

TEST_F(SurveyGroup, TheLineCounterWrapsAt10000AndEveryLoadTakesTheStoredOne)
{
    CSurveyData survey(settingsFile());
    survey.loadSounderSettings(Group);

    // The counter runs modulo 10000: 10000 becomes 0, and incrementing 9999 also gives 0. Each
    // change is written straight away.
    survey.setCurrentLine(10000);
    EXPECT_EQ(survey.getCurrentLine(), 0);
    EXPECT_EQ(storedInGroup("CurrLine").toInt(), 0);
    survey.setCurrentLine(9999);
    EXPECT_EQ(survey.incrementLine(), 0);
    EXPECT_EQ(storedInGroup("CurrLine").toString(), QStringLiteral("0"));

    // Two sounders logging: each loads the group and advances its counter.
    survey.setCurrentLine(41);
    CSurveyData other(settingsFile());
    other.loadSounderSettings(Group);
    EXPECT_EQ(other.incrementLine(), 42);
    survey.loadSounderSettings(Group);
    EXPECT_EQ(survey.incrementLine(), 43);
    EXPECT_EQ(storedInGroup("CurrLine").toInt(), 43);

    survey.setProjection(QStringLiteral("UTM32N"));
    survey.setNumHeads(2);
    EXPECT_EQ(storedInGroup("Projection").toString(), QStringLiteral("UTM32N"));
    EXPECT_EQ(storedInGroup("NumHeads").toInt(), 2);

    // Every main-window page stores the count: the same count again leaves
    // the file alone (a write puts a new file in place), another is written.
    const auto fileId = [this] {
        struct stat info {};
        ::stat(QFile::encodeName(settingsFile()).constData(), &info);
        return info.st_ino;
    };
    const auto before = fileId();
    survey.setNumHeads(2);
    EXPECT_EQ(fileId(), before);
    survey.setNumHeads(3);
    EXPECT_EQ(storedInGroup("NumHeads").toInt(), 3);
}

} // namespace
