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

#include <cstring>
#include <utility>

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
    // Sentence 1 and the GET go to two ports, two sockets whose order is not
    // defined, so the GET is asked until it shows the sounder.
    send("14814", "$ORHYX,1,2040_1187\\n\\r");
    QByteArray out;
    QJsonObject document;
    EXPECT_TRUE(waitUntil(
        [&] {
            auto json = program("corvane-sim", "json");
            EXPECT_EQ(json->run({"json", "get"}), 0) << json->err().toStdString();
            out = json->out();
            document = QJsonDocument::fromJson(out.mid(out.indexOf('{'))).object();
            return document["respons"].toArray().at(0).toObject()["currentsounder"].toString() == "XJ2040_1187";
        },
        CProgramRun::generousMs))
        << out.toStdString();
    ASSERT_TRUE(out.startsWith("14827 $ORHYX,401,GET,survey_settings,{")) << out.toStdString();
    EXPECT_EQ(document["status"].toString(), "200");
    EXPECT_EQ(document["respons"].toArray().at(0).toObject()["name"].toString(), "Bay_North");

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    ccu->terminate();
    ccu->finish();
}

// Paths from the pages and from the JSON port stay inside their drives, and a
// folder whose name holds the listing's separator is not shown as two.
TEST_F(SurveyPages, NoDataRootLeavesItsDriveAndNoFolderListsAsTwo)
{
    // Drives two levels down, so that every escape still lands inside the test's folder.
    const QString base = m_folder.path() + "/1/2";
    const QString driveC = base + "/c";
    const QString driveE = base + "/e";
    ASSERT_TRUE(QDir().mkpath(driveC + "/a,b"));
    ASSERT_TRUE(QDir().mkpath(driveC + "/plain"));
    ASSERT_TRUE(QDir().mkpath(driveE));
    m_environment.insert("CORVANE_DRIVE_MAP", "C=" + driveC + ",fixed;E=" + driveE + ",removable");
    auto web = listen({"4817"}, "web");
    auto corvane = startExecutive({"-debug", "4"});
    auto ccu = program("corvane-sim", "ccu");
    ASSERT_TRUE(startCcuWithStartedUnit(*ccu, m_folder.path() + "/units.txt"))
        << ccu->err().toStdString() << ccu->out().toStdString();
    const auto page = [&](const QString &request) { sendPage(request); };
    const auto webGot = [&](const QByteArray &start) { return waitForLine(*web, start); };
    const QString outside = m_folder.path() + "/1/x";

    // The template page refuses a survey data path that climbs out of C:, so
    // the survey started next is made under the default root on C:.
    page("COMMAND=NEWVAL,PAGE_DESCRIPTOR=EDIT_SURVEY_TEMPLATE,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"
         "[SURVEY_TEMPLATE_SURVEY_DATA=C:/../../x]");
    webGot("4817 page EDIT_SURVEY_TEMPLATE for 2040_1187:");
    page("COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"
         "[SURVEY_NEW_SURVEY_NAME=L&SURVEY_START_NEW_SURVEY=]");
    EXPECT_TRUE(waitUntil([&] { return countLines(*ccu, "4001 $ORHYX,5,2040_1187:L") > 0; },
                          CProgramRun::generousMs))
        << ccu->out().toStdString();
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(driveC + "/hyxdata/grids/L").isDir());

    // JSON POSTs once sentence 1 has made the sounder current there; the two
    // ports are two sockets, so the GET is asked until it shows the sounder.
    send("14814", "$ORHYX,1,2040_1187\\n\\r");
    const auto json = [&](const QStringList &arguments) {
        auto run = program("corvane-sim", "json");
        EXPECT_EQ(run->run(QStringList{"json"} + arguments), 0) << run->err().toStdString();
        const QByteArray out = run->out();
        return QJsonDocument::fromJson(out.mid(out.indexOf('{'))).object();
    };
    EXPECT_TRUE(waitUntil(
        [&] {
            return json({"get"})["respons"].toArray().at(0).toObject()["currentsounder"].toString()
                == "XJ2040_1187";
        },
        CProgramRun::generousMs));
    for (const auto &[post, escaped] : {std::pair<QString, QString>{R"({"name":"A","gridroot":"C:/../../x"})", outside},
                                        {R"({"name":"Lx","gridroot":"C:/../e/usbdata"})", driveE + "/usbdata"}}) {
        SCOPED_TRACE(post.toStdString());
        const QJsonObject document = json({"post", "survey_settings", post});
        EXPECT_EQ(document["status"].toString(), "500");
        EXPECT_FALSE(QFileInfo::exists(escaped));
    }
    EXPECT_EQ(QSettings(m_root + "/Orvalen Marine/ohyx/SurveyInfo.ini", QSettings::IniFormat)
                  .value("Common/GridDataRoot", "C:/hyxdata/grids/")
                  .toString(),
              "C:/hyxdata/grids/");

    // The listing of C:/ offers "a,b" as no choice at all rather than as the
    // two choices "a" and "b/", which lead nowhere.
    page("COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY_SELECT_DIR,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"
         "[DIR_SELECT_USE_DIRECTORY=C:/]");
    const QByteArray head = "4817 $ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=SURVEY_SELECT_DIR";
    ASSERT_TRUE(webGot(head));
    QByteArray reply;
    for (const QByteArray &line : web->lines())
        if (line.startsWith(head))
            reply = line;
    const QByteArray select = reply.mid(reply.indexOf("\"id\":\"DIR_SELECT_USE_DIRECTORY\""));
    const int options = select.indexOf("\"options\":\"") + int(std::strlen("\"options\":\""));
    const QList<QByteArray> choices = select.mid(options, select.indexOf('"', options) - options).split(',');
    EXPECT_TRUE(choices.contains("plain/")) << reply.toStdString();
    EXPECT_FALSE(choices.contains("a")) << reply.toStdString();
    EXPECT_FALSE(choices.contains("b/")) << reply.toStdString();

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    ccu->terminate();
    ccu->finish();
}

} // namespace
