// The survey pages of the real page interface: page requests decoded onto the
// queue and run, on a database made by scripts/make-suite-folder.sh and a
// SurveyInfo.ini on disk. Drive C: is a temporary folder, E: is stated per
// case; every datagram goes into recording senders.
#include "PageInterfaceFixture.h"
#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"

#include "db/CGetToken.h"
#include "messages/MessageSystem.h"
#include "protocol/PageElements.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Sentences the page sends to itself land on this port in m_sender, the triggers as well as the
// survey announcements that sentence5 picks out.
constexpr std::uint16_t OwnPort = 14814;
constexpr std::uint16_t WebPort = 4817;
// Every request in this file is built from Header and Sounder. Sounder names XJ1810_5, the sounder
// SetUp adds and the group the fixture's SurveyInfo.ini holds.
const std::string Header = "$ORHYX,400,COMMAND=";
const std::string Sounder = ",SOUNDER_TYPE=1810,SOUNDER_SERIAL=5";

// Counts overlapping matches, because each search restarts one character after the last hit. For
// example, "aaa" holds "aa" twice. Every caller passes a non-empty pattern.
int occurrences(const std::string &text, const std::string &what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class SurveyPages : public PageInterfaceFixture
{
protected:
    // The temporary drive folders and the drive map are put in place before the base SetUp, so
    // they already exist when the page interface is constructed.
    void SetUp() override
    {
        // QTemporaryDir can fail to create its folder. Nothing below would work then, so the case
        // stops here.
        ASSERT_TRUE(m_drives.isValid());
        // c/sub/deeper gives the browsing case two nested folders below C:.
        ASSERT_TRUE(QDir().mkpath(drive("c/sub/deeper")));
        // e/data is the folder that E:/data names, both in the data-root cases and in the browsing
        // case.
        ASSERT_TRUE(QDir().mkpath(drive("e/data")));
        // E: starts as a fixed drive. DataRootsOnlyOnFixedOrNetworkDrives changes its type for
        // each row.
        setDrives("fixed");
        PageInterfaceFixture::SetUp();
        // A fatal failure in the base SetUp, such as a failed database connect, can leave m_page
        // null. Returning here keeps addSounder from using it.
        if (HasFatalFailure())
            return;
        // Every case runs with XJ1810_5 in the status map, the sounder named by the Sounder suffix
        // of each request.
        addSounder(1810, 5);
        // The lambda captures this, so the connection must not outlive the fixture. TearDown
        // removes it.
        QObject::connect(&MessageSystem::instance(), &MessageSystem::sendAlert,
                         [this](const QString &sentence) { m_alerts.append(sentence); });
    }

    void TearDown() override
    {
        // A null receiver and a null slot disconnect every connection to sendAlert, not only the
        // lambda made in SetUp.
        QObject::disconnect(&MessageSystem::instance(), &MessageSystem::sendAlert, nullptr, nullptr);
        PageInterfaceFixture::TearDown();
    }

    // For example, drive("c") is the "c" folder inside the temporary directory, which the map
    // calls C:.
    QString drive(const char *sub) const { return m_drives.path() + QLatin1Char('/') + QLatin1String(sub); }

    // C: fixed on a folder of its own, E: of the given type, F: on a missing folder.
    void setDrives(const char *eType)
    {
        // Each entry has the form letter=folder,type, and entries are separated by ';'. F: points
        // at drive("missing"), which is never created, so F: is mapped but has no folder.
        m_env.set("CORVANE_DRIVE_MAP",
                  QStringLiteral("C=%1,fixed;E=%2,%3;F=%4,fixed")
                      .arg(drive("c"), drive("e"), QLatin1String(eType), drive("missing"))
                      .toUtf8());
    }

    // One page request: decoded, then the queue run as the hub does.
    void run(const std::string &command, const std::string &page, const std::string &items)
    {
        // For example, run("REQUEST", "SURVEY", "") sends
        // "$ORHYX,400,COMMAND=REQUEST,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5".
        // The bracketed items follow the sounder fields.
        const std::string text = Header + command + ",PAGE_DESCRIPTOR=" + page + Sounder + items;
        // A failed ASSERT inside this void helper returns only from run. The calling test keeps
        // going, so callers check the replies themselves.
        ASSERT_EQ(m_page->decodeDatagram(QByteArray::fromStdString(text), 0), 0) << text;
        // onProcessCmd runs everything queued so far, including records left by earlier decodes
        // that were not yet run.
        EXPECT_EQ(m_page->onProcessCmd(), 0) << text;
    }

    // Returns a fresh copy on each call. Cases clear m_web before a step so that only that step's
    // replies are counted.
    std::vector<std::string> replies() const { return m_web.sentTo(WebPort); }
    // Trigger sentences share OwnPort with the announcements, so only sentences starting with
    // sentence number 5 are kept.
    std::vector<std::string> sentence5() const
    {
        std::vector<std::string> out;
        for (const std::string &s : m_sender.sentTo(OwnPort))
            if (s.rfind("$ORHYX,5,", 0) == 0)
                out.push_back(s);
        return out;
    }
    // Reads the file again on every call, so it sees what the page wrote to disk. A missing key
    // gives an empty string.
    QString stored(const char *key) const
    {
        return QSettings(CSurveyData::defaultFilePath(), QSettings::IniFormat).value(key).toString();
    }

    QTemporaryDir m_drives;
    CEnvironmentGuard m_env;
    QStringList m_alerts;
};

TEST_F(SurveyPages, NewSurveyIsStoredAnnouncedAndAnsweredInOneReply)
{
    // The '+' in the typed name arrives as a blank.
    run("NEWVAL", "SURVEY", "[SURVEY_NEW_SURVEY_NAME=Line+7&SURVEY_START_NEW_SURVEY=]");

    // The stored survey name has the blank replaced by '_'.
    EXPECT_EQ(stored("XJ1810_5/CurrentSurvey"), "Line_7");
    // The announcement carries the name as typed, blank included.
    EXPECT_EQ(sentence5(), std::vector<std::string>{"$ORHYX,5,1810_5:Line 7\n\r"});
    // The survey folder was made on the mapped drive C:.
    EXPECT_TRUE(QFileInfo(drive("c/hyxdata/grids/Line_7")).isDir());

    // One reply: the survey page, the name element, the survey page again.
    const std::vector<std::string> sent = replies();
    ASSERT_EQ(sent.size(), 1u);
    const std::string &reply = sent[0];
    EXPECT_EQ(reply.rfind("$ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5[{", 0),
              0u);
    // The reply holds the survey page twice.
    EXPECT_EQ(occurrences(reply, "\"SURVEY_CONTINUE_SURVEY\""), 2);
    const std::size_t name = reply.find("\"SURVEY_NEW_SURVEY_NAME\"");
    ASSERT_NE(name, std::string::npos);
    // The name element lies between the two survey pages.
    EXPECT_LT(reply.find("SURVEY_CONTINUE_SURVEY"), name);
    EXPECT_GT(reply.rfind("SURVEY_CONTINUE_SURVEY"), name);
    // The name element echoes the operator's text with its blank.
    EXPECT_EQ(protocol::readElementWithValue(reply, "SURVEY_NEW_SURVEY_NAME").value, "Line 7");
    // The second survey page shows the new survey.
    EXPECT_EQ(protocol::readElement(reply.substr(name), "SURVEY_START_NEW_SURVEY").label, "Line_7");
}

TEST_F(SurveyPages, SurveyNamesFromTheOperator)
{
    struct Case
    {
        const char *legend;
        std::string typed;
        const char *stored; // nullptr: refused, the current survey stays
        const char *announced = nullptr; // the name sentence 5 carries, when it is checked
    };
    // 200 characters is over the accepted length, so this name is refused like an empty one.
    const std::string longName(200, 'a');
    // Each row gives the typed text, the stored name (nullptr when refused) and, for some rows,
    // the announced name. Blanks, slashes, dots, quotes, 8-bit bytes and line ends each become '_'
    // in the stored name.
    for (const Case &c : {Case{"blank", "A+B", "A_B", "A B"}, Case{"slash", "a/b\\c", "a_b_c"},
                          Case{"dots", "..", "__"}, Case{"quote", "x\"y", "x_y"},
                          Case{"8-bit", "caf\xe9", "caf_", "caf\xe9"}, Case{"line end", "a\rb", "a_b", "ab"},
                          Case{"over-long", longName, nullptr}, Case{"empty", "", nullptr},
                          Case{"blanks only", "+++", nullptr}}) {
        SCOPED_TRACE(c.legend);
        m_sender.clear();
        m_web.clear();
        // Taken before each row, because a refused row must leave whatever name the previous
        // accepted row stored.
        const std::string before = stored("XJ1810_5/CurrentSurvey").toStdString();
        run("NEWVAL", "SURVEY", "[SURVEY_NEW_SURVEY_NAME=" + c.typed + "&SURVEY_START_NEW_SURVEY=]");
        EXPECT_EQ(stored("XJ1810_5/CurrentSurvey").toStdString(), c.stored ? c.stored : before);
        // A refused name sends no announcement. An accepted one sends exactly one.
        EXPECT_EQ(sentence5().size(), c.stored ? 1u : 0u);
        if (c.announced) {
            EXPECT_EQ(sentence5(), std::vector<std::string>{"$ORHYX,5,1810_5:" + std::string(c.announced) + "\n\r"});
        }
        // Runs no iterations for refused rows, since they announce nothing.
        for (const std::string &s : sentence5()) {
            // One sentence, one line end: nothing the operator types ends it early.
            EXPECT_EQ(s.find('\r'), s.size() - 1);
            EXPECT_EQ(occurrences(s, "\n"), 1);
        }
        // The page is still whole: every element's quotes pair up.
        ASSERT_EQ(replies().size(), 1u);
        // An odd count of quotes would mean an operator's quote broke an element open.
        EXPECT_EQ(occurrences(replies()[0], "\"") % 2, 0);
        // Whether accepted or refused, the reply carries the survey page twice.
        EXPECT_EQ(occurrences(replies()[0], "\"SURVEY_CONTINUE_SURVEY\""), 2);
    }
    // ".." named a folder of its own inside the grid root, not the root's parent.
    EXPECT_TRUE(QFileInfo(drive("c/hyxdata/grids/__")).isDir());
}

TEST_F(SurveyPages, ContinueSurveyKeepsTheOldLineAndAnnounces)
{
    // Continuing names an existing survey. No new name is typed.
    run("NEWVAL", "SURVEY", "[SURVEY_CONTINUE_SURVEY=Old]");
    EXPECT_EQ(stored("XJ1810_5/CurrentSurvey"), "Old");
    EXPECT_EQ(QSettings(CSurveyData::defaultFilePath(), QSettings::IniFormat).value("XJ1810_5/PreviousSurveys").toStringList().join(";").toStdString(),
              "S1:7;Old");
    EXPECT_EQ(sentence5(), std::vector<std::string>{"$ORHYX,5,1810_5:Old\n\r"});
    ASSERT_EQ(replies().size(), 1u);
    // The survey page in the reply shows the continued survey as current.
    EXPECT_EQ(protocol::readElement(replies()[0], "SURVEY_START_NEW_SURVEY").label, "Old");
}

TEST_F(SurveyPages, RequestsAnswerWithTheirPages)
{
    // A survey page request answers twice: the survey page, then the main window.
    run("REQUEST", "SURVEY", "");
    ASSERT_EQ(replies().size(), 2u);
    // S1 is the CurrentSurvey that the fixture wrote for XJ1810_5.
    EXPECT_EQ(protocol::readElementWithValue(replies()[0], "SURVEY_CONTINUE_SURVEY").value, "S1");
    EXPECT_EQ(protocol::readElementWithValue(replies()[0], "SURVEY_NEW_SURVEY_NAME").label, "New Survey name");

    m_web.clear();
    run("REQUEST", "EDIT_SURVEY_TEMPLATE", "");
    ASSERT_EQ(replies().size(), 2u);
    const std::string page = replies()[0];
    // This value comes from Common/RawDataRoot in the fixture's ini file.
    EXPECT_EQ(protocol::readElementWithValue(page, "SURVEY_TEMPLATE_RAW_DATA").value, "C:/hyxdata/raw/");
    EXPECT_EQ(protocol::readElementWithValue(page, "SURVEY_TEMPLATE_NAME").value, "default");
    EXPECT_EQ(protocol::readElementWithValue(page, "SURVEY_TEMPLATE_APPEND_SHIP_NAME").value, "0");
}

// Each of the three tokens is answered with a template page, and all three pages come in one
// reply.
TEST_F(SurveyPages, TemplateTokensAreAnsweredInOneReply)
{
    run("NEWVAL", "EDIT_SURVEY_TEMPLATE",
        "[SURVEY_TEMPLATE_SHIP_NAME=Boat&SURVEY_TEMPLATE_APPEND_SHIP_NAME=1&SURVEY_TEMPLATE_BACKGROUND_DATA=C:/bg/]");
    ASSERT_EQ(replies().size(), 1u);
    // Three pages, one for each token.
    EXPECT_EQ(occurrences(replies()[0], "\"SURVEY_TEMPLATE_NAME\""), 3);
    EXPECT_EQ(stored("Common/VesselName"), "Boat");
    EXPECT_EQ(stored("Common/AppendName"), "true");
    EXPECT_EQ(stored("Common/CommonDataPath"), "C:/bg//");
    // The last page shows all three.
    const std::string last = replies()[0].substr(replies()[0].rfind("SURVEY_TEMPLATE_NAME"));
    EXPECT_EQ(protocol::readElementWithValue(last, "SURVEY_TEMPLATE_SHIP_NAME").value, "Boat");
    EXPECT_EQ(protocol::readElementWithValue(last, "SURVEY_TEMPLATE_APPEND_SHIP_NAME").value, "1");
}

TEST_F(SurveyPages, EightBitPageTextIsKeptAsLatin1)
{
    // The byte 0xF8 is "ø" in the page's Latin-1: stored as that character
    // and shown back as the same byte.
    run("NEWVAL", "EDIT_SURVEY_TEMPLATE", "[SURVEY_TEMPLATE_SHIP_NAME=Bj\xF8rn]");
    // QSettings hands back a QString, so the check compares characters. The UTF-8 literal spells
    // the same character.
    EXPECT_EQ(stored("Common/VesselName"), QString::fromUtf8("Bj\xC3\xB8rn"));
    ASSERT_EQ(replies().size(), 1u);
    // The reply carries the name as the single byte the page sent.
    EXPECT_EQ(protocol::readElementWithValue(replies()[0], "SURVEY_TEMPLATE_SHIP_NAME").value, "Bj\xF8rn");

    // A later request shows the stored name the same way.
    m_web.clear();
    run("REQUEST", "EDIT_SURVEY_TEMPLATE", "");
    ASSERT_FALSE(replies().empty());
    EXPECT_EQ(protocol::readElementWithValue(replies()[0], "SURVEY_TEMPLATE_SHIP_NAME").value, "Bj\xF8rn");
}

TEST_F(SurveyPages, BatchesStopAtAnotherPage)
{
    // Two requests queued before the trigger: each page's handler gets its own tokens.
    for (const char *text : {"NEWVAL,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5[SURVEY_NEW_SURVEY_COMMENT=c]",
                             "NEWVAL,PAGE_DESCRIPTOR=EDIT_SURVEY_TEMPLATE,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5"
                             "[SURVEY_TEMPLATE_SHIP_NAME=Ship]"})
        ASSERT_EQ(m_page->decodeDatagram(QByteArray::fromStdString(Header + text), 0), 0);
    // A single run handles both queued requests.
    EXPECT_EQ(m_page->onProcessCmd(), 0);
    // Two replies, one for each page, because the batch is split where the page descriptor
    // changes.
    ASSERT_EQ(replies().size(), 2u);
    EXPECT_NE(replies()[0].find("PAGE_DESCRIPTOR=SURVEY,"), std::string::npos);
    EXPECT_NE(replies()[1].find("PAGE_DESCRIPTOR=EDIT_SURVEY_TEMPLATE,"), std::string::npos);
    // The template request's ship name was stored even though it was queued behind a survey
    // request.
    EXPECT_EQ(stored("Common/VesselName"), "Ship");
}

TEST_F(SurveyPages, DataRootsOnlyOnFixedOrNetworkDrives)
{
    struct Case
    {
        const char *eType;
        const char *token;
        const char *value;
        const char *key;
        const char *expected; // nullptr: refused with the alert
    };
    // Rows run in order. Removable and cdrom types are refused, fixed and remote are accepted. Q:
    // is not mapped, F: maps to a missing folder, and "/data" has no drive letter. An accepted
    // root is stored with a trailing '/' and keeps the case of its letter.
    for (const Case &c : {Case{"removable", "SURVEY_TEMPLATE_RAW_DATA", "E:/data", "Common/RawDataRoot", nullptr},
                          Case{"fixed", "SURVEY_TEMPLATE_RAW_DATA", "E:/data", "Common/RawDataRoot", "E:/data/"},
                          Case{"remote", "SURVEY_TEMPLATE_SURVEY_DATA", "e:/data/", "Common/GridDataRoot", "e:/data/"},
                          Case{"cdrom", "SURVEY_TEMPLATE_SURVEY_DATA", "E:/data", "Common/GridDataRoot", nullptr},
                          Case{"fixed", "SURVEY_TEMPLATE_RAW_DATA", "Q:/data", "Common/RawDataRoot", nullptr},
                          Case{"fixed", "SURVEY_TEMPLATE_RAW_DATA", "F:/data", "Common/RawDataRoot", nullptr},
                          Case{"fixed", "SURVEY_TEMPLATE_RAW_DATA", "/data", "Common/RawDataRoot", nullptr},
                          Case{"fixed", "SURVEY_TEMPLATE_RAW_DATA", "", "Common/RawDataRoot", nullptr}}) {
        SCOPED_TRACE(std::string(c.eType) + " " + c.value);
        // The drive map is rewritten before the request so that this row's type of E: applies.
        setDrives(c.eType);
        const QString before = stored(c.key);
        m_alerts.clear();
        m_web.clear();
        run("NEWVAL", "EDIT_SURVEY_TEMPLATE", std::string("[") + c.token + "=" + c.value + "]");
        EXPECT_EQ(stored(c.key).toStdString(), c.expected ? c.expected : before.toStdString());
        // Each refusal raises exactly one alert. An accepted root raises none.
        EXPECT_EQ(m_alerts.size(), c.expected ? 0 : 1);
        for (const QString &alert : m_alerts)
            EXPECT_TRUE(alert.contains("Removable disk are not allowed to be used!")) << alert.toStdString();
        // The template page comes back either way.
        ASSERT_EQ(replies().size(), 1u);
        // A refused root still gets one template page in reply.
        EXPECT_EQ(occurrences(replies()[0], "\"SURVEY_TEMPLATE_NAME\""), 1);
    }
}

TEST_F(SurveyPages, RawDataStructureElements)
{
    // Three tokens: set the day structure, clear it, then set the year structure.
    run("NEWVAL", "EDIT_SURVEY_TEMPLATE", "[data_structure_day=&clear_data_structure=&data_structure_year=]");
    ASSERT_EQ(replies().size(), 1u);
    const std::string reply = replies()[0];
    // One template page for each of the three tokens.
    EXPECT_EQ(occurrences(reply, "SURVEY_TEMPLATE_RAW_DATA_STRUCTURE"), 3);
    // The first page shows the structure as the day token left it.
    EXPECT_EQ(protocol::readElementWithValue(reply, "SURVEY_TEMPLATE_RAW_DATA_STRUCTURE").value, "SURVEYNAME/DAY");
    // The file keeps the last structure set, the year one.
    EXPECT_EQ(stored("Common/RawdataLocationStructure"), "SURVEYNAME/YEAR");
}

TEST_F(SurveyPages, ProjectionDefinedOnOkOnly)
{
    // The projection files live in proj4, beside SurveyInfo.ini.
    const QString projections = QFileInfo(CSurveyData::defaultFilePath()).absolutePath() + "/proj4";
    const auto files = [&] { return QDir(projections).entryList(QDir::Files, QDir::Name); };
    // Taken before any request, so the checks below see only files this case writes. A missing
    // folder lists as empty.
    const QStringList before = files();

    // NEWVAL only keeps the projection values. No file is written yet.
    run("NEWVAL", "NEW_SURVEY_PROJECTION", "[SURVEY_TEMPLATE_UTMZONE=32&SURVEY_TEMPLATE_UTMSOUTH=on]");
    // This OK belongs to another page, so it must not write the projection.
    run("OK", "EDIT_SURVEY_TEMPLATE", "");
    EXPECT_EQ(files(), before); // OK on the template page only logs
    m_web.clear();
    // OK on the projection page writes the file. Zone 32 with UTMSOUTH set gives UTM32S.projsetup.
    run("OK", "NEW_SURVEY_PROJECTION", "");
    EXPECT_TRUE(files().contains("UTM32S.projsetup")) << files().join(",").toStdString();
    // This OK sends no reply.
    EXPECT_TRUE(replies().empty());

    // A zone that is not a number writes no UTM file, and the user projection still goes.
    CMessageCapture messages;
    // "3x2" is not a number, so the zone is ignored while the user projection is saved as Mine.
    run("NEWVAL", "NEW_SURVEY_PROJECTION",
        "[SURVEY_TEMPLATE_UTMZONE=3x2&SURVEY_TEMPLATE_DEFINE_USERPROJ=1&SURVEY_TEMPLATE_USERPROJ=$proj=merc"
        "&SURVEY_TEMPLATE_USERPROJ_SAVE=Mine]");
    run("OK", "NEW_SURVEY_PROJECTION", "");
    EXPECT_TRUE(messages.contains("Projection zone ignored, not a UTM zone: 3x2"));
    // A partly read zone would have given UTM3N. The check makes sure none was written.
    EXPECT_FALSE(files().contains("UTM3N.projsetup"));
    QFile mine(projections + "/Mine.projsetup");
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    // The saved file holds the definition as "+proj=merc".
    EXPECT_TRUE(mine.readAll().contains("+proj=merc"));
}

TEST_F(SurveyPages, EveryAnswerFitsOneDatagram)
{
    // 110 template tokens, each answered with the template page: the pages of
    // the whole batch would make a sentence of some 100 kB.
    std::string items = "[";
    // 110 tokens, each answered with a template page. Together they would far exceed one datagram.
    for (int i = 0; i < 110; ++i)
        items += "SURVEY_TEMPLATE_APPEND_SHIP_NAME=1&";
    run("NEWVAL", "EDIT_SURVEY_TEMPLATE", items + "]");
    // A single reply that stays within protocol::PageReplyMax.
    ASSERT_EQ(replies().size(), 1u);
    EXPECT_LE(replies()[0].size(), protocol::PageReplyMax);
    // Only the last page of the batch is sent.
    EXPECT_EQ(occurrences(replies()[0], "\"SURVEY_TEMPLATE_NAME\""), 1) << "the page as the last token left it";
    EXPECT_EQ(protocol::readElementWithValue(replies()[0], "SURVEY_TEMPLATE_APPEND_SHIP_NAME").value, "1");
    EXPECT_EQ(stored("Common/AppendName"), "true");

    // A folder whose listing alone is larger than a datagram: the short
    // failure element answers in its place.
    const std::string longName(240, 'n');
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(QDir().mkpath(drive("c/big/") + QString::number(1000 + i) + QString::fromStdString(longName)));
    m_web.clear();
    CMessageCapture messages;
    run("NEWVAL", "SURVEY_SELECT_DIR", "[DIR_SELECT_USE_DIRECTORY=C:/big]");
    ASSERT_EQ(replies().size(), 1u);
    const std::string reply = replies()[0];
    EXPECT_LE(reply.size(), protocol::PageReplyMax);
    EXPECT_EQ(reply.rfind("$ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=SURVEY_SELECT_DIR,", 0), 0u);
    // The failure element replaces the listing.
    EXPECT_TRUE(protocol::readElement(reply, "PAGE_REPLY_TOO_LARGE").found) << reply;
    // The reply is still closed like every page reply.
    EXPECT_EQ(reply.substr(reply.size() - 4), "}]\n\r");
    EXPECT_TRUE(messages.contains("does not fit one datagram")) << messages.messages().join('\n').toStdString();
}

TEST_F(SurveyPages, OperatorGuiProjectionIsTheNewSurveysProjection)
{
    const QString projections = QFileInfo(CSurveyData::defaultFilePath()).absolutePath() + "/proj4";
    ASSERT_TRUE(QDir().mkpath(projections));
    QFile setup(projections + "/UTM33N.projsetup");
    ASSERT_TRUE(setup.open(QIODevice::WriteOnly));
    // A projection definition file that command 461 can name.
    setup.write("<HYX_Projection>\r\nEPSG:4326\r\n+proj=utm +zone=33 +north +approx +units=cm +ellps=WGS84\r\n");
    setup.close();
    // Command 461 acts on the active sounder, so XJ1810_5 is made active here.
    ASSERT_TRUE(m_page->statusMap().selectActiveSounder(1810, 5));

    // Command 461 with the operator GUI's end mark.
    ASSERT_EQ(m_page->decodeDatagram("$ORHYX,450,default,461,XJ1810_5,UTM33N*\n\r", 0), 0);
    EXPECT_EQ(m_page->onProcessCmd(), 0);
    // The name is stored without the operator GUI's end mark.
    EXPECT_EQ(stored("XJ1810_5/Projection"), "UTM33N");
    EXPECT_EQ(CGetToken::instance().getTokValueStr("NEW_SURVEY_USED_PROJECTION"), "UTM33N");

    // The survey started next is set up in that projection.
    run("NEWVAL", "SURVEY", "[SURVEY_NEW_SURVEY_NAME=L33&SURVEY_START_NEW_SURVEY=]");
    // The new survey's folder receives the installed projection.
    QFile installed(drive("c/hyxdata/grids/L33/hyx_projv6.txt"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(installed.readAll().contains("+zone=33 +north"));

    // A name that leaves the projection directory is refused, from the
    // operator GUI and from the survey page alike.
    {
        CMessageCapture messages;
        // The name climbs out of the projection directory through "..".
        ASSERT_EQ(m_page->decodeDatagram("$ORHYX,450,default,461,XJ1810_5,../../x", 0), 0);
        EXPECT_EQ(m_page->onProcessCmd(), 0);
        // The survey page's template choice is refused the same way.
        run("NEWVAL", "SURVEY", "[SURVEY_NEW_SURVEY_EXISTING_TEMPLATES=../y]");
        EXPECT_TRUE(messages.contains("Projection name refused"));
    }
    // Neither refused name changed the stored projection or the token.
    EXPECT_EQ(stored("XJ1810_5/Projection"), "UTM33N");
    EXPECT_EQ(CGetToken::instance().getTokValueStr("NEW_SURVEY_USED_PROJECTION"), "UTM33N");
    // The token cache outlives the case.
    CGetToken::instance().setToken("NEW_SURVEY_USED_PROJECTION", std::string("UTM32N"));
}

TEST_F(SurveyPages, DirectoryBrowsingStaysOnTheMappedDrives)
{
    // C:/outside is a link that points outside the mapped drives, so using it must be refused.
    ASSERT_TRUE(QFile::link(QDir::tempPath(), drive("c/outside")));
    struct Step
    {
        const char *token;
        const char *value;
        const char *path; // the path shown afterwards; nullptr: refused, no page text
    };
    // Steps run in order and share the current folder. "sub" is taken relative to C:/, and
    // "deeper" relative to C:/sub, which the refused steps in between left unchanged.
    for (const Step &s : {Step{"DIR_SELECT_USE_DIRECTORY", "C:/", "C:/"},
                          Step{"DIR_SELECT_BROWSE", "", nullptr}, // up at a root
                          Step{"DIR_SELECT_USE_DIRECTORY", "..", nullptr},
                          Step{"DIR_SELECT_USE_DIRECTORY", "sub", "C:/sub"},
                          Step{"DIR_SELECT_USE_DIRECTORY", "deeper/../../..", nullptr},
                          Step{"DIR_SELECT_USE_DIRECTORY", "/etc", nullptr},
                          Step{"DIR_SELECT_USE_DIRECTORY", "Q:/", nullptr},
                          Step{"DIR_SELECT_USE_DIRECTORY", "C:/outside", nullptr},
                          Step{"DIR_SELECT_USE_DIRECTORY", "C:/nothing", nullptr},
                          Step{"DIR_SELECT_USE_DIRECTORY", "deeper", "C:/sub/deeper"},
                          Step{"DIR_SELECT_BROWSE", "", "C:/sub"},
                          Step{"DIR_SELECT_USE_DIRECTORY", "E:/data", "E:/data"},
                          Step{"DIR_SELECT_BROWSE", "", "E:/"}}) {
        SCOPED_TRACE(std::string(s.token) + " " + s.value);
        m_web.clear();
        run("NEWVAL", "SURVEY_SELECT_DIR", std::string("[") + s.token + "=" + s.value + "]");
        ASSERT_EQ(replies().size(), 1u);
        const std::string reply = replies()[0];
        // A refused step answers with no page element, so the reply holds no '{'.
        if (!s.path) {
            EXPECT_EQ(reply.find('{'), std::string::npos) << reply;
            continue;
        }
        EXPECT_EQ(protocol::readElement(reply, "DIR_SELECT_PATH").label, s.path);
        EXPECT_EQ(protocol::readElementWithValue(reply, "DIR_SELECT_USE_DIRECTORY").value, s.path);
        // The browse element appears only in replies to a browse step.
        EXPECT_EQ(reply.find("RUNT_PARAM_PU_BROWSE") != std::string::npos, std::string(s.token) == "DIR_SELECT_BROWSE");
    }
    // At the root of E: the drives first, then its folders; no way up.
    EXPECT_NE(replies()[0].find("C:/,E:/,F:/,data/"), std::string::npos) << replies()[0];
    // At a drive root the listing offers no way up.
    EXPECT_EQ(replies()[0].find("../"), std::string::npos);
}

} // namespace
