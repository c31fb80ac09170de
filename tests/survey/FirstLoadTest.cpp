/*
 * Checks that the first sounder load in a process fills its settings file with every default key
 * for that sounder group. A second load later in the same process, on another file, writes nothing
 * at all. The case depends on no load having happened earlier in the process.
 */
#include "survey/CSurveyData.h"
#include "platform/SettingsIniFormat.h"

#include "SurveyFixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class FirstLoad : public SurveyFixture
{
};

// Run in a process of its own: no load may come before this one.
TEST_F(FirstLoad, TheFirstLoadOfTheProcessWritesEveryKeyAndLaterLoadsDoNot)
{
    CSurveyData first(settingsFile());
    first.loadSounderSettings(QStringLiteral("XJ1810_2"));

    // The file is parsed with the program's own INI parser, so values are checked as the program
    // itself would read them.
    const QSettings::SettingsMap stored = platform::parseIniSettings(settingsText());
    EXPECT_EQ(stored.value(QStringLiteral("Common/RawDataRoot")).toString(), QStringLiteral("C:/hyxdata/raw/"));
    EXPECT_EQ(stored.value(QStringLiteral("Common/RawFileNameStructure")).toString(),
              QStringLiteral("CNT _ YEAR MONTH DAY _ HOUR MIN SEC"));
    EXPECT_EQ(stored.value(QStringLiteral("XJ1810_2/CurrentSurvey")).toString(), QStringLiteral("Fallback_XJ1810_2"));
    EXPECT_EQ(stored.value(QStringLiteral("XJ1810_2/PreviousSurveys")).toString(), QStringLiteral("Fallback_XJ1810_2"));
    EXPECT_EQ(stored.value(QStringLiteral("XJ1810_2/Projection")).toString(), QStringLiteral("Mercator"));
    EXPECT_EQ(stored.value(QStringLiteral("XJ1810_2/GridSize")).toInt(), 500);
    EXPECT_EQ(stored.value(QStringLiteral("XJ1810_2/RawPath")).toString(), QStringLiteral("Fallback_XJ1810_2"));
    EXPECT_EQ(stored.value(QStringLiteral("XJ1810_2/GridPath")).toString(),
              QStringLiteral("C:/hyxdata/grids/Fallback_XJ1810_2"));
    EXPECT_EQ(stored.value(QStringLiteral("XJ1810_2/CurrLine")).toInt(), 0);

    // A second object on a file never written; if a later load saved, this file would appear.
    const QString otherFile = path(QStringLiteral("other/SurveyInfo.ini"));
    CSurveyData second(otherFile);
    second.loadSounderSettings(QStringLiteral("XJ1810_2"));
    EXPECT_FALSE(QFileInfo::exists(otherFile));
}

} // namespace
