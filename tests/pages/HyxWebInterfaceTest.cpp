// The JSON settings interface on the real page interface and a SurveyInfo.ini
// on disk (database made by scripts/make-suite-folder.sh): requests handed in
// as datagrams, replies and sentence 5 into a recording sender.
#include "PageInterfaceFixture.h"
#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"

#include "pages/CHyxWebInterface.h"
#include "pages/json/HyxJsonRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

constexpr std::uint16_t ReplyPort = 14827;
constexpr std::uint16_t InterfaceOwnPort = 14814;

class HyxWebInterface : public PageInterfaceFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_drives.isValid());
        ASSERT_TRUE(QDir().mkpath(m_drives.path() + "/c"));
        ASSERT_TRUE(QDir().mkpath(m_drives.path() + "/e"));
        m_env.set("CORVANE_DRIVE_MAP",
                  QStringLiteral("C=%1/c,fixed;E=%1/e,removable").arg(m_drives.path()).toUtf8());
        PageInterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_json = std::make_unique<CHyxWebInterface>(m_out, CSurveyData::defaultFilePath());
        m_json->setPageInterface(m_page.get());
    }

    void TearDown() override
    {
        m_json.reset();
        PageInterfaceFixture::TearDown();
    }

    // Sentence 1 for XJ1810_5.
    void activateSounder()
    {
        addSounder(1810, 5);
        ASSERT_TRUE(m_page->statusMap().selectActiveSounder(1810, 5));
        m_json->refreshActiveSounder();
    }

    // The one reply the request got: its head up to the document, and the document.
    std::pair<std::string, QJsonObject> ask(const std::string &request)
    {
        m_out.clear();
        m_json->handleDatagram(QByteArray::fromStdString(request));
        const std::vector<std::string> replies = m_out.sentTo(ReplyPort);
        EXPECT_EQ(replies.size(), 1u) << request;
        if (replies.size() != 1)
            return {};
        const std::string &reply = replies[0];
        const std::size_t brace = reply.find('{');
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply.substr(brace)));
        EXPECT_TRUE(document.isObject()) << reply;
        return {reply.substr(0, brace), document.object()};
    }

    static QJsonObject respons(const QJsonObject &document) { return document["respons"].toArray().at(0).toObject(); }

    QString stored(const char *key) const
    {
        return QSettings(CSurveyData::defaultFilePath(), QSettings::IniFormat).value(key).toString();
    }

    QTemporaryDir m_drives;
    CEnvironmentGuard m_env;
    RecordingSender m_out;
    std::unique_ptr<CHyxWebInterface> m_json;
};

TEST_F(HyxWebInterface, GetAnswersTheCurrentSoundersSettings)
{
    // Before any sentence 1: the group without a name, and no current sounder.
    auto [head, document] = ask("$ORHYX,1,GET,survey_settings");
    EXPECT_EQ(head, "$ORHYX,401,GET,survey_settings,");
    EXPECT_EQ(document["status"].toString(), "200");
    EXPECT_EQ(document["description"].toString(), "");
    EXPECT_EQ(respons(document)["currentsounder"].toString(), "");
    EXPECT_EQ(respons(document)["rawroot"].toString(), "C:/hyxdata/raw/");

    activateSounder();
    std::tie(head, document) = ask("$ORHYX,1,GET,survey_settings");
    const QJsonObject settings = respons(document);
    EXPECT_EQ(settings["currentsounder"].toString(), "XJ1810_5");
    EXPECT_EQ(settings["name"].toString(), "S1");
    EXPECT_TRUE(settings["appendvessel"].isBool());
    EXPECT_TRUE(settings["cells"].isDouble());
    EXPECT_TRUE(settings["projections"].isArray());
    EXPECT_EQ(settings.keys().size(), 12);
}

TEST_F(HyxWebInterface, PostSurveySettings)
{
    activateSounder();
    const QJsonObject was = respons(ask("$ORHYX,1,GET,survey_settings").second);

    // Only the comment changes, and no survey is announced.
    auto [head, document] = ask("$ORHYX,2,POST,survey_settings,{\"comment\":\"calm sea\"}");
    EXPECT_EQ(head, "$ORHYX,401,GET,survey_settings,");
    EXPECT_EQ(document["status"].toString(), "200");
    EXPECT_EQ(respons(document), QJsonObject({{"comment", "calm sea"}}));
    QJsonObject now = respons(ask("$ORHYX,1,GET,survey_settings").second);
    EXPECT_EQ(now.take("comment").toString(), "calm sea");
    QJsonObject expected = was;
    expected.remove("comment");
    EXPECT_EQ(now, expected);
    EXPECT_EQ(stored("XJ1810_5/Comment"), "calm sea");
    EXPECT_TRUE(m_out.sentTo(InterfaceOwnPort).empty());

    // A removable raw root fails the POST, and the name in it still counts.
    std::tie(head, document) =
        ask("$ORHYX,3,POST,survey_settings,{\"name\":\"Bay 2\",\"rawroot\":\"E:/raw\",\"gridroot\":\"C:/g\"}");
    EXPECT_EQ(document["status"].toString(), "500");
    EXPECT_EQ(document["description"].toString(), "Removable disk are not allowed to be used");
    EXPECT_EQ(stored("XJ1810_5/CurrentSurvey"), "Bay_2");
    EXPECT_EQ(stored("Common/RawDataRoot"), "C:/hyxdata/raw/");
    EXPECT_EQ(stored("Common/GridDataRoot"), "C:/g/");
    EXPECT_EQ(m_out.sentTo(InterfaceOwnPort), std::vector<std::string>{"$ORHYX,5,1810_5:Bay 2\n\r"});
}

TEST_F(HyxWebInterface, BadRequestsChangeNothing)
{
    activateSounder();
    ask("$ORHYX,1,POST,survey_settings,{\"comment\":\"c\"}"); // every key of the group in the file
    QFile file(CSurveyData::defaultFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    struct Case
    {
        const char *request;
        const char *head;
        const char *description; // a part of it
    };
    for (const Case &c : {
             Case{"$ORHYX,2,POST,survey_settings,[1,2]", "$ORHYX,401,POST,survey_settings,", "no JSON object"},
             Case{"$ORHYX,2,POST,survey_settings,{\"name\":\"cut", "$ORHYX,401,POST,survey_settings,", ""},
             Case{"$ORHYX,2,POST,survey_settings,{} trailing", "$ORHYX,401,POST,survey_settings,", "garbage"},
             Case{"$ORHYX,2,POST,survey_settings,{\"name\":\"a\",\"name\":\"b\"}", "$ORHYX,401,POST,survey_settings,",
                  "repeated key"},
             Case{"$ORHYX,2,POST,survey_settings,{\"na\\u0000me\":\"a\",\"comment\":\"x\"}",
                  "$ORHYX,401,POST,survey_settings,", "key with a NUL character"},
             Case{"$ORHYX,2,POST,survey_settings,{\"name\":5,\"comment\":\"x\"}", "$ORHYX,401,GET,survey_settings,",
                  "Wrong type of \"name\""},
             Case{"$ORHYX,2,POST,survey_settings,{\"appendvessel\":\"yes\"}", "$ORHYX,401,GET,survey_settings,",
                  "must be a boolean"},
             Case{"$ORHYX,2,POST,custom_projection,{\"utmzone\":\"32\"}", "$ORHYX,401,GET,custom_projection,",
                  "must be a number"},
             Case{"$ORHYX,2,POST,survey_settings,{\"name\":\"\"}", "$ORHYX,401,GET,survey_settings,",
                  "Survey name refused"},
             Case{"$ORHYX,2,POST,elsewhere,{}", "$ORHYX,401,GET,elsewhere,", "Unrecognized request id: elsewhere"},
             Case{"$ORHYX,2,GET,elsewhere", "$ORHYX,401,GET,elsewhere,", "Unrecognized request id: elsewhere"},
         }) {
        SCOPED_TRACE(c.request);
        const auto [head, document] = ask(c.request);
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(document["status"].toString(), "500");
        EXPECT_TRUE(document["description"].toString().contains(c.description))
            << document["description"].toString().toStdString();
        EXPECT_TRUE(m_out.sentTo(InterfaceOwnPort).empty());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), before.toStdString());

    // Too few fields, or no known method: no reply at all.
    CMessageCapture messages;
    // The method is field 2: a request that puts it in field 1 names none.
    for (const char *quiet : {"X,Y,GET", "", "$ORHYX,1,PUT,survey_settings", "$ORHYX,GET,survey_settings,1"}) {
        m_out.clear();
        m_json->handleDatagram(quiet);
        EXPECT_TRUE(m_out.sent().empty()) << quiet;
    }
    EXPECT_EQ(messages.messages().filter("CHyxWebInterface::DecodeRequestMessage(): To few arguments.").size(), 2);

    // Unknown keys are ignored with a warning; the known ones apply.
    const auto [head, document] = ask("$ORHYX,2,POST,survey_settings,{\"colour\":\"red\",\"comment\":\"d\"}");
    EXPECT_EQ(document["status"].toString(), "200");
    EXPECT_EQ(stored("XJ1810_5/Comment"), "d");
    EXPECT_TRUE(messages.contains("unknown keys ignored: colour"));
}

// Counted as every sentence is: the talker is field 0, the sentence id field
// 1, then the method and the request id; a POST's object may hold commas.
TEST(HyxJsonRequest, FieldsAreCountedFromTheTalker)
{
    struct Case
    {
        const char *datagram;
        const char *method; // nullptr: no request
        const char *id;
    };
    for (const Case &c : {
             Case{"$ORHYX,0,GET,survey_settings", "GET", "survey_settings"},
             Case{"$ORHYX,7,GET,survey_settings\n\r", "GET", "survey_settings"},
             Case{"$ORHYX,0,POST,survey_settings,{\"name\":\"A\",\"comment\":\"a,b\"}", "POST", "survey_settings"},
             Case{"$ORHYX,0,POST,custom_projection,{\"utmzone\":32}", "POST", "custom_projection"},
             Case{"$ORHYX,GET,survey_settings,1", "survey_settings", "1"},
             Case{"X,Y,GET", nullptr, nullptr},
             Case{"$ORHYX,0,GET", nullptr, nullptr},
         }) {
        SCOPED_TRACE(c.datagram);
        const std::optional<hyxjson::tagRequest> request = hyxjson::decodeRequest(c.datagram);
        ASSERT_EQ(request.has_value(), c.method != nullptr);
        if (!request)
            continue;
        EXPECT_EQ(request->method, c.method);
        EXPECT_EQ(request->id, c.id);
    }
}

// Survey settings belong to a sounder: before sentence 1 names one, a POST
// would write a group without a name and announce a survey of sounder 0_0.
TEST_F(HyxWebInterface, PostBeforeAnySounderIsRefusedAndWritesNothing)
{
    const auto contents = [] {
        QFile file(CSurveyData::defaultFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    const QByteArray before = contents();
    const auto [head, document] =
        ask("$ORHYX,0,POST,survey_settings,{\"name\":\"Nameless\",\"comment\":\"c\",\"gridroot\":\"C:/g\"}");
    EXPECT_EQ(head, "$ORHYX,401,GET,survey_settings,");
    EXPECT_EQ(document["status"].toString(), "500");
    EXPECT_TRUE(document["description"].toString().startsWith("No current echo sounder")) << document["description"].toString().toStdString();
    EXPECT_EQ(contents().toStdString(), before.toStdString());
    EXPECT_TRUE(m_out.sentTo(InterfaceOwnPort).empty());
    EXPECT_FALSE(QFileInfo::exists(m_drives.path() + "/c/g"));

    // Once a sounder is current the same POST applies.
    activateSounder();
    EXPECT_EQ(ask("$ORHYX,0,POST,survey_settings,{\"name\":\"Named\"}").second["status"].toString(), "200");
    EXPECT_EQ(m_out.sentTo(InterfaceOwnPort), std::vector<std::string>{"$ORHYX,5,1810_5:Named\n\r"});
}

// A data root is refused when its cleaned path leaves its drive's folder:
// nothing is stored and no survey folder is made outside the drives, while
// the rest of the POST applies as with a removable drive.
TEST_F(HyxWebInterface, DataRootsThatLeaveTheirDriveAreRefused)
{
    // Drives two levels down, so that every escape still lands inside the test's folder.
    const QString base = m_drives.path() + "/1/2";
    ASSERT_TRUE(QDir().mkpath(base + "/c"));
    ASSERT_TRUE(QDir().mkpath(base + "/e"));
    ASSERT_TRUE(QDir().mkpath(m_drives.path() + "/1/outside"));
    ASSERT_TRUE(QFile::link(m_drives.path() + "/1/outside", base + "/c/link"));
    m_env.set("CORVANE_DRIVE_MAP", QStringLiteral("C=%1/c,fixed;E=%1/e,removable").arg(base).toUtf8());
    activateSounder();

    struct Case
    {
        const char *key;
        const char *root;
        QString escaped; // the folder the survey would have been made in
        const char *description;
    };
    int n = 0;
    for (const Case &c : {
             Case{"gridroot", "C:/../../x", m_drives.path() + "/1/x", "Data root leaves its drive: C:/../../x"},
             Case{"gridroot", "C:/../e/usbdata", base + "/e/usbdata", "Data root leaves its drive: C:/../e/usbdata"},
             Case{"gridroot", "C:/link/grids", m_drives.path() + "/1/outside/grids",
                  "Data root leaves its drive: C:/link/grids"},
             Case{"rawroot", "C:\\..\\..\\raw", m_drives.path() + "/1/raw", "Data root leaves its drive: C:\\..\\..\\raw"},
             Case{"gridroot", "E:/usbdata", base + "/e/usbdata", "Removable disk are not allowed to be used"},
         }) {
        SCOPED_TRACE(c.root);
        const QString name = QStringLiteral("Lx%1").arg(++n);
        QJsonObject post{{"name", name}, {c.key, c.root}};
        const auto [head, document] = ask("$ORHYX,0,POST,survey_settings,"
                                          + QJsonDocument(post).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(document["status"].toString(), "500");
        EXPECT_EQ(document["description"].toString(), c.description);
        const QJsonObject now = respons(ask("$ORHYX,0,GET,survey_settings").second);
        EXPECT_EQ(now["gridroot"].toString(), "C:/hyxdata/grids/");
        EXPECT_EQ(now["rawroot"].toString(), "C:/hyxdata/raw/");
        EXPECT_EQ(now["name"].toString(), name);
        EXPECT_FALSE(QFileInfo::exists(c.escaped));
        EXPECT_FALSE(QFileInfo::exists(c.escaped + "/" + name));
        EXPECT_TRUE(QFileInfo(base + "/c/hyxdata/grids/" + name).isDir());
    }
    EXPECT_TRUE(QDir(m_drives.path() + "/1/outside").isEmpty());

    // A root inside its drive is kept as written, ".." and all.
    EXPECT_EQ(ask("$ORHYX,0,POST,survey_settings,{\"name\":\"In\",\"gridroot\":\"C:/a/../grids\"}")
                  .second["status"]
                  .toString(),
              "200");
    EXPECT_EQ(stored("Common/GridDataRoot"), "C:/a/../grids/");
    EXPECT_TRUE(QFileInfo(base + "/c/grids/In").isDir());
}

// A grid root that climbs out of its drive in the settings file itself (put
// there by hand or by an older version) makes no survey folder either, also
// through the temp folder's own mapping.
TEST_F(HyxWebInterface, StoredGridRootOutsideItsDriveMakesNoFolder)
{
    const QString base = m_drives.path() + "/1/2";
    ASSERT_TRUE(QDir().mkpath(base + "/c"));
    ASSERT_TRUE(QDir().mkpath(base + "/temp"));
    m_env.set("CORVANE_DRIVE_MAP", QStringLiteral("C=%1/c,fixed").arg(base).toUtf8());
    m_env.set("TEMP", (base + "/temp").toUtf8());
    activateSounder();
    for (const char *root : {"C:/../../x/", "C:/temp/../../x/"}) {
        SCOPED_TRACE(root);
        {
            QSettings file(CSurveyData::defaultFilePath(), QSettings::IniFormat);
            file.setValue("Common/GridDataRoot", root);
        }
        ask("$ORHYX,0,POST,survey_settings,{\"name\":\"Escaped\"}");
        EXPECT_FALSE(QFileInfo::exists(m_drives.path() + "/1/x"));
        EXPECT_FALSE(QFileInfo::exists(base + "/x"));
    }
}

TEST_F(HyxWebInterface, CustomProjectionWritesTheSetup)
{
    activateSounder();
    const QString projections = QFileInfo(CSurveyData::defaultFilePath()).absolutePath() + "/proj4";
    const auto [head, document] = ask("$ORHYX,4,POST,custom_projection,{\"utmzone\":33,\"utmsouth\":true,"
                                      "\"userdef\":true,\"userdefstring\":\"+proj=merc\",\"projname\":\"Harbour\"}");
    EXPECT_EQ(head, "$ORHYX,401,GET,custom_projection,");
    EXPECT_EQ(document["status"].toString(), "200");
    EXPECT_EQ(respons(document)["projname"].toString(), "Harbour");
    EXPECT_TRUE(QFileInfo(projections + "/UTM33S.projsetup").isFile());
    EXPECT_TRUE(QFileInfo(projections + "/Harbour.projsetup").isFile());
}

TEST_F(HyxWebInterface, ReplyNeverExceedsOneDatagram)
{
    // So many projections that the settings no longer fit one datagram.
    const QString projections = QFileInfo(CSurveyData::defaultFilePath()).absolutePath() + "/proj4";
    ASSERT_TRUE(QDir().mkpath(projections));
    // The suite folder outlives this case; the other cases must not meet
    // these projections, whatever order they run in.
    struct RemoveWhenDone
    {
        QString folder;
        ~RemoveWhenDone()
        {
            for (const QString &name : QDir(folder).entryList({"Projection_with_a_rather_long_name_*"}, QDir::Files))
                QFile::remove(folder + '/' + name);
        }
    } removeWhenDone{projections};
    const QByteArray metres = "+proj=utm +zone=1 +units=cm\n";
    for (int i = 0; i < 1200; ++i) {
        QFile f(projections + QStringLiteral("/Projection_with_a_rather_long_name_%1.projsetup").arg(i, 4, 10, QChar('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(metres);
    }
    m_out.clear();
    m_json->handleDatagram("$ORHYX,1,GET,survey_settings");
    ASSERT_EQ(m_out.sentTo(ReplyPort).size(), 1u);
    const std::string reply = m_out.sentTo(ReplyPort)[0];
    EXPECT_LE(reply.size(), std::size_t(hyxjson::DatagramMax));
    const QJsonObject document =
        QJsonDocument::fromJson(QByteArray::fromStdString(reply.substr(reply.find('{')))).object();
    EXPECT_EQ(document["status"].toString(), "500");
    EXPECT_TRUE(document["description"].toString().startsWith("Reply too large for one datagram"));

    // Even with an id that fills a datagram by itself.
    const QByteArray id(hyxjson::DatagramMax, 'i');
    const QByteArray cut = hyxjson::replySentence("GET", QString::fromLatin1(id), true, QString(), {});
    EXPECT_LE(cut.size(), hyxjson::DatagramMax);
    EXPECT_TRUE(cut.startsWith("$ORHYX,401,GET,iii"));
}

} // namespace
