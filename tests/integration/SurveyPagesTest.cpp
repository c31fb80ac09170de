// The survey pages and the JSON settings interface of the real executive: a
// survey started from the simulated web server is written to SurveyInfo.ini
// and announced to the CCU with sentence 5, and a JSON GET on 4827 answers
// with the new survey's settings.
#include "integration/ExecutiveFixture.h"
#include "integration/StartedUnit.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

using SurveyPages = ExecutiveFixture;

TEST_F(SurveyPages, ASurveyStartedFromTheWebServerIsStoredAnnouncedAndReadAsJson)
{
    // Drive C: is a folder of the test, so the survey's folders stay inside it.
    const QString driveC = m_folder.path() + "/c";
    ASSERT_TRUE(QDir().mkpath(driveC));
    m_environment.insert("CORVANE_DRIVE_MAP", "C=" + driveC + ",fixed");
    auto web = listen({"4817"}, "web");
    auto corvane = startExecutive({"-debug", "4"});
    auto ccu = program("corvane-sim", "ccu");
    ASSERT_TRUE(startCcuWithStartedUnit(*ccu, m_folder.path() + "/units.txt"))
        << ccu->err().toStdString() << ccu->out().toStdString();
    EXPECT_EQ(program("corvane-sim", "page")
                  ->run({"page", "COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"
                                 "[SURVEY_NEW_SURVEY_NAME=Bay+North&SURVEY_START_NEW_SURVEY=]"}),
              0);
    EXPECT_TRUE(waitUntil([&] { return countLines(*ccu, "4001 $ORHYX,5,2040_1187:Bay North") > 0; },
                          CProgramRun::generousMs))
        << ccu->out().toStdString();
    EXPECT_TRUE(waitUntil([&] { return countLines(*web, "4817 page SURVEY for 2040_1187:") > 0; },
                          CProgramRun::generousMs))
        << web->out().toStdString();
    const QString survey = m_root + "/Orvalen Marine/ohyx/SurveyInfo.ini";
    EXPECT_EQ(QSettings(survey, QSettings::IniFormat).value("XJ2040_1187/CurrentSurvey").toString(), "Bay_North");
    EXPECT_TRUE(QFileInfo(driveC + "/hyxdata/grids/Bay_North").isDir());

    // Sentence 1: the JSON interface takes the page interface's current sounder.
    send("14814", "$ORHYX,1,2040_1187\\n\\r");
    auto json = program("corvane-sim", "json");
    ASSERT_EQ(json->run({"json", "get"}), 0) << json->err().toStdString();
    const QByteArray out = json->out();
    ASSERT_TRUE(out.startsWith("14827 $ORHYX,401,GET,survey_settings,{")) << out.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(out.mid(out.indexOf('{'))).object();
    EXPECT_EQ(document["status"].toString(), "200");
    const QJsonObject settings = document["respons"].toArray().at(0).toObject();
    EXPECT_EQ(settings["name"].toString(), "Bay_North");
    EXPECT_EQ(settings["currentsounder"].toString(), "XJ2040_1187");

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    ccu->terminate();
    ccu->finish();
}

} // namespace
