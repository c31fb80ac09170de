// The JSON settings interface on the real page interface and a SurveyInfo.ini
// on disk (database made by scripts/make-suite-folder.sh): requests handed in
// as datagrams, replies and sentence 5 into a recording sender.
#include "PageInterfaceFixture.h"
#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"

#include "pages/CHyxWebInterface.h"
#include "pages/json/HyxJsonRequest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

constexpr std::uint16_t ReplyPort = 14827;
constexpr std::uint16_t OwnPort = 14814;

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
    auto [head, document] = ask("$ORHYX,GET,survey_settings,1");
    EXPECT_EQ(head, "$ORHYX,401,GET,survey_settings,");
    EXPECT_EQ(document["status"].toString(), "200");
    EXPECT_EQ(document["description"].toString(), "");
    EXPECT_EQ(respons(document)["currentsounder"].toString(), "");
    EXPECT_EQ(respons(document)["rawroot"].toString(), "C:/hyxdata/raw/");

    activateSounder();
    std::tie(head, document) = ask("$ORHYX,GET,survey_settings,1");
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
    const QJsonObject was = respons(ask("$ORHYX,GET,survey_settings,1").second);

    // Only the comment changes, and no survey is announced.
    auto [head, document] = ask("$ORHYX,POST,survey_settings,2,{\"comment\":\"calm sea\"}");
    EXPECT_EQ(head, "$ORHYX,401,GET,survey_settings,");
    EXPECT_EQ(document["status"].toString(), "200");
    EXPECT_EQ(respons(document), QJsonObject({{"comment", "calm sea"}}));
    QJsonObject now = respons(ask("$ORHYX,GET,survey_settings,1").second);
    EXPECT_EQ(now.take("comment").toString(), "calm sea");
    QJsonObject expected = was;
    expected.remove("comment");
    EXPECT_EQ(now, expected);
    EXPECT_EQ(stored("XJ1810_5/Comment"), "calm sea");
    EXPECT_TRUE(m_out.sentTo(OwnPort).empty());

    // A removable raw root fails the POST, and the name in it still counts.
    std::tie(head, document) =
        ask("$ORHYX,POST,survey_settings,3,{\"name\":\"Bay 2\",\"rawroot\":\"E:/raw\",\"gridroot\":\"C:/g\"}");
    EXPECT_EQ(document["status"].toString(), "500");
    EXPECT_EQ(document["description"].toString(), "Removable disk are not allowed to be used");
    EXPECT_EQ(stored("XJ1810_5/CurrentSurvey"), "Bay_2");
    EXPECT_EQ(stored("Common/RawDataRoot"), "C:/hyxdata/raw/");
    EXPECT_EQ(stored("Common/GridDataRoot"), "C:/g/");
    EXPECT_EQ(m_out.sentTo(OwnPort), std::vector<std::string>{"$ORHYX,5,1810_5:Bay 2\n\r"});
}

TEST_F(HyxWebInterface, BadRequestsChangeNothing)
{
    activateSounder();
    ask("$ORHYX,POST,survey_settings,1,{\"comment\":\"c\"}"); // every key of the group in the file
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
             Case{"$ORHYX,POST,survey_settings,2,[1,2]", "$ORHYX,401,POST,survey_settings,", "no JSON object"},
             Case{"$ORHYX,POST,survey_settings,2,{\"name\":\"cut", "$ORHYX,401,POST,survey_settings,", ""},
             Case{"$ORHYX,POST,survey_settings,2,{} trailing", "$ORHYX,401,POST,survey_settings,", "garbage"},
             Case{"$ORHYX,POST,survey_settings,2,{\"name\":\"a\",\"name\":\"b\"}", "$ORHYX,401,POST,survey_settings,",
                  "repeated key"},
             Case{"$ORHYX,POST,survey_settings,2,{\"na\\u0000me\":\"a\",\"comment\":\"x\"}",
                  "$ORHYX,401,POST,survey_settings,", "key with a NUL character"},
             Case{"$ORHYX,POST,survey_settings,2,{\"name\":5,\"comment\":\"x\"}", "$ORHYX,401,GET,survey_settings,",
                  "Wrong type of \"name\""},
             Case{"$ORHYX,POST,survey_settings,2,{\"appendvessel\":\"yes\"}", "$ORHYX,401,GET,survey_settings,",
                  "must be a boolean"},
             Case{"$ORHYX,POST,custom_projection,2,{\"utmzone\":\"32\"}", "$ORHYX,401,GET,custom_projection,",
                  "must be a number"},
             Case{"$ORHYX,POST,survey_settings,2,{\"name\":\"\"}", "$ORHYX,401,GET,survey_settings,",
                  "Survey name refused"},
             Case{"$ORHYX,POST,elsewhere,2,{}", "$ORHYX,401,GET,elsewhere,", "Unrecognized request id: elsewhere"},
             Case{"$ORHYX,GET,elsewhere,2", "$ORHYX,401,GET,elsewhere,", "Unrecognized request id: elsewhere"},
         }) {
        SCOPED_TRACE(c.request);
        const auto [head, document] = ask(c.request);
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(document["status"].toString(), "500");
        EXPECT_TRUE(document["description"].toString().contains(c.description))
            << document["description"].toString().toStdString();
        EXPECT_TRUE(m_out.sentTo(OwnPort).empty());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), before.toStdString());

    // Too few fields, or no known method: no reply at all.
    CMessageCapture messages;
    for (const char *quiet : {"X,Y,GET", "", "$ORHYX,PUT,survey_settings,1"}) {
        m_out.clear();
        m_json->handleDatagram(quiet);
        EXPECT_TRUE(m_out.sent().empty()) << quiet;
    }
    EXPECT_EQ(messages.messages().filter("CHyxWebInterface::DecodeRequestMessage(): To few arguments.").size(), 2);

    // Unknown keys are ignored with a warning; the known ones apply.
    const auto [head, document] = ask("$ORHYX,POST,survey_settings,2,{\"colour\":\"red\",\"comment\":\"d\"}");
    EXPECT_EQ(document["status"].toString(), "200");
    EXPECT_EQ(stored("XJ1810_5/Comment"), "d");
    EXPECT_TRUE(messages.contains("unknown keys ignored: colour"));
}

TEST_F(HyxWebInterface, CustomProjectionWritesTheSetup)
{
    activateSounder();
    const QString projections = QFileInfo(CSurveyData::defaultFilePath()).absolutePath() + "/proj4";
    const auto [head, document] = ask("$ORHYX,POST,custom_projection,4,{\"utmzone\":33,\"utmsouth\":true,"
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
    m_json->handleDatagram("$ORHYX,GET,survey_settings,1");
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
