// The main-window page: its seven elements for every state of a sounder, the
// page without a sounder, what building it sets and sends, and the page read
// back by the main-window update. Against a real database made by
// scripts/make-suite-folder.sh (the label texts), the real status map, relays,
// survey store and update, and a recording sender for the network.
#include "SounderPartsFixture.h"

#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "protocol/PageElements.h"
#include "sounders/relays/CMainAppUpdate.h"
#include "sounders/control/CMainWindowPage.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/status/CSounderStatusMap.h"
#include "sounders/model/ModelTable.h"
#include "survey/CSurveyData.h"
#include "support/ManualClock.h"
#include "support/RecordingSender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

// Port that sentences for the operator GUI are sent to; sentTo(OperatorGui) filters on it.
constexpr std::uint16_t OperatorGui = 25035;
// Ping-status delay handed to CMainAppUpdate; TheMainWindowUpdateReadsThePageBack advances the
// clock one millisecond past it.
constexpr qint64 DelayMs = 10000;
// A model that logs the water column, and one that does not.
constexpr int WcolType = 3020;
constexpr int PlainType = 1200;

// The order here is the order of the seven "flags" strings in each row of
// ElementsFollowTheSoundersState.
const char *const ElementIds[] = {"MAIN_W_BUTT_START",     "MAIN_W_BUTT_PING",    "MAIN_W_BUTT_LOG",
                                  "MAIN_W_VALUE_LINE_CNT", "MAIN_W_BUTT_LINE_CNT", "SURVEY_NAME_TEXT",
                                  "MAIN_W_BUTT_WCOL_LOG_OFF"};

// "enabled show status" of one element, as the operator GUI reads it.
std::string flagsOf(const std::string &page, const char *id)
{
    // Returns "missing" for an absent element. An element without status yields a trailing space,
    // as in "1 1 " for the line button.
    const protocol::tagPageElement e = protocol::readElement(page, id);
    if (!e.found)
        return "missing";
    return e.enabled + " " + e.show + " " + e.status;
}

// Adds a survey store, the main-window update and the page on top of the shared sounder parts, all
// wired to the base's map, relays and database.
class MainWindowPageTest : public SounderPartsTest
{
protected:
    void SetUp() override
    {
        SounderPartsTest::SetUp();
        // Stops before the survey file and members are built when the base setup already failed
        // fatally.
        if (HasFatalFailure())
            return;
        // The XJ3020_7 group drives the page: CurrLine=7 becomes the line value "0007", and
        // CurrentSurvey plus PreviousSurveys become "S1,S0". The survey file must exist before
        // CSurveyData is constructed from it.
        writeSurveyInfo("[Common]\nRawDataRoot=C:/hyxdata/raw/\nGridDataRoot=C:/hyxdata/grids/\n"
                        "[XJ3020_7]\nCurrentSurvey=S1\nPreviousSurveys=S0:12, S1:3\nCurrLine=7\n");
        m_survey = std::make_unique<CSurveyData>(surveyFile());
        // The update gets gui.ini from the test folder and DelayMs; the page built next takes the
        // update by reference, so this order is needed.
        m_update = std::make_unique<CMainAppUpdate>(
            tagMainAppUpdateLinks{*m_map, *m_relays, *m_db, *m_tokens, *m_survey, clock, nullptr, {}}, 0,
            m_dir.filePath("gui.ini"), DelayMs);
        m_page = std::make_unique<CMainWindowPage>(*m_map, *m_relays, *m_survey, *m_update, *m_db);
        // Guards the rows below, which rely on WcolType supporting the water column and PlainType
        // not.
        ASSERT_TRUE(isWaterColumnCapable(WcolType));
        ASSERT_FALSE(isWaterColumnCapable(PlainType));
    }

    // Destroys page, update and survey in reverse order of construction, before the base tears
    // down the map, relays and database they refer to.
    void TearDown() override
    {
        m_page.reset();
        m_update.reset();
        m_survey.reset();
        SounderPartsTest::TearDown();
    }

    // The map takes ownership of the record. The returned reference stays usable until clearMap(),
    // and lastKey keeps the key the map assigned.
    tagSESounderStat &addSounder(const char *name, int type, int serial)
    {
        auto r = std::make_unique<tagSESounderStat>();
        r->name = name;
        r->soundertype = type;
        r->serialnumber = serial;
        tagSESounderStat &ref = *r;
        lastKey = m_map->insert(std::move(r));
        return ref;
    }

    void clearMap() { m_map->clear(); }
    std::string build(int key) { return m_page->buildMainWindowPage(key).toStdString(); }

    void writeSurveyInfo(const QByteArray &text)
    {
        QFile file(surveyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QString surveyFile() const { return m_dir.filePath("SurveyInfo.ini"); }

    CMainAppUpdate &updater() { return *m_update; }
    CMainWindowPage &page() { return *m_page; }

    // -1 until the first insert; several tests use lastKey + 1 as a key the map does not hold.
    int lastKey = -1;

private:
    std::unique_ptr<CSurveyData> m_survey;
    std::unique_ptr<CMainAppUpdate> m_update;
    std::unique_ptr<CMainWindowPage> m_page;
};

TEST_F(MainWindowPageTest, ElementsFollowTheSoundersState)
{
    struct State
    {
        // Defaults describe a started, idle WcolType sounder whose self test passed. Rows set only
        // a prefix of these members, in declaration order: {false} changes started, and {true,
        // true} also sets pingStatus.
        bool started = true;
        bool pingStatus = false;
        bool logging = false;
        bool wcol = false;
        bool bist99 = true;
        int trans = 0;
        int type = WcolType;
        bool otherPinging = false; // another sounder of the map pings
    };
    struct Row
    {
        const char *legend;
        State state;
        const char *labels; // ping, logging and water-column button labels
        // "enabled show status" of start, ping, logging, line value, line
        // button, survey and water column.
        std::vector<std::string> flags;
    };
    // Each row isolates one state. A non-zero trans disables ping and logging, a failed self test
    // disables logging, another sounder pinging disables the survey field, and PlainType hides the
    // water-column button ("1 0 1").
    const Row rows[] = {
        {"not started",
         {false},
         "Ping OFF|Logging OFF|Water column OFF",
         {"1 1 3", "0 1 3", "0 1 3", "0 1 1", "0 1 ", "0 1 1", "0 1 1"}},
        {"not started, states left over",
         {false, true, true, true},
         "Ping ON|Logging ON|Water column ON",
         {"1 1 3", "0 1 3", "0 1 3", "0 1 1", "0 1 ", "0 1 1", "0 1 1"}},
        {"started, idle",
         {},
         "Ping OFF|Logging OFF|Water column OFF",
         {"0 1 4", "1 1 3", "1 1 1", "1 1 1", "1 1 ", "1 1 1", "1 1 1"}},
        {"pinging",
         {true, true},
         "Ping ON|Logging OFF|Water column OFF",
         {"0 1 4", "1 1 4", "1 1 1", "1 1 1", "1 1 ", "0 1 1", "1 1 1"}},
        {"pinging and logging",
         {true, true, true},
         "Ping ON|Logging ON|Water column OFF",
         {"0 1 4", "1 1 4", "1 1 4", "0 1 1", "1 1 ", "0 1 1", "1 1 1"}},
        {"logging the water column",
         {true, true, true, true},
         "Ping ON|Logging ON|Water column ON",
         {"0 1 4", "1 1 4", "1 1 4", "0 1 1", "1 1 ", "0 1 1", "1 1 4"}},
        {"logging, the unit reports no pinging",
         {true, false, true, true},
         "Ping OFF|Logging ON|Water column ON",
         {"0 1 4", "1 1 3", "1 1 3", "0 1 1", "1 1 ", "1 1 1", "1 1 3"}},
        {"water column armed, not logging",
         {true, true, false, true},
         "Ping ON|Logging OFF|Water column ON",
         {"0 1 4", "1 1 4", "1 1 1", "1 1 1", "1 1 ", "0 1 1", "1 1 23"}},
        {"self test failed while logging",
         {true, true, true, true, false},
         "Ping ON|Logging ON|Water column ON",
         {"0 1 4", "1 1 4", "0 1 3", "0 1 1", "1 1 ", "0 1 1", "1 1 23"}},
        {"self test failed, idle",
         {true, false, false, false, false},
         "Ping OFF|Logging OFF|Water column OFF",
         {"0 1 4", "1 1 3", "0 1 1", "1 1 1", "1 1 ", "1 1 1", "1 1 1"}},
        {"waiting for the unit after a toggle",
         {true, true, false, false, true, 1},
         "Ping ON|Logging OFF|Water column OFF",
         {"0 1 4", "0 1 4", "0 1 1", "1 1 1", "1 1 ", "0 1 1", "1 1 1"}},
        {"another sounder pings",
         {true, false, false, false, true, 0, WcolType, true},
         "Ping OFF|Logging OFF|Water column OFF",
         {"0 1 4", "1 1 3", "1 1 1", "1 1 1", "1 1 ", "0 1 1", "1 1 1"}},
        {"a model without water column",
         {true, true, true, false, true, 0, PlainType},
         "Ping ON|Logging ON|Water column OFF",
         {"0 1 4", "1 1 4", "1 1 4", "0 1 1", "1 1 ", "0 1 1", "1 0 1"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        clearMap();
        const State &s = row.state;
        tagSESounderStat &r = addSounder("XJ3020_7", s.type, 7);
        const int key = lastKey;
        r.started = s.started;
        r.pingStatus = s.pingStatus;
        // Both the reported ping status and the pinging flag take the row's pingStatus, so the
        // rows cannot set them apart.
        r.pinging = s.pingStatus;
        r.logging = s.logging;
        r.wcol_logging = s.wcol;
        r.bist99 = s.bist99;
        r.trans = s.trans;
        // A second record, so the map holds another sounder whose pinging counts against this one.
        if (s.otherPinging)
            addSounder("XJ1200_2", PlainType, 2).pinging = true;

        const std::string text = build(key);
        std::vector<std::string> flags;
        for (const char *id : ElementIds)
            flags.push_back(flagsOf(text, id));
        EXPECT_EQ(flags, row.flags);
        const std::string labels = protocol::readElement(text, "MAIN_W_BUTT_PING").label + "|"
                                   + protocol::readElement(text, "MAIN_W_BUTT_LOG").label + "|"
                                   + protocol::readElement(text, "MAIN_W_BUTT_WCOL_LOG_OFF").label;
        EXPECT_EQ(labels, row.labels);
        EXPECT_EQ(protocol::readElement(text, "MAIN_W_BUTT_START").label, "Start");
    }
}

// The full text of a fully active sounder: seven JSON objects, each followed by a comma. Building
// also names the current sounder in the update, sends 470 with the water-column status (4), and
// writes headno to the sounder's NumHeads key in the survey file.
TEST_F(MainWindowPageTest, PageForASounderNamesItAndTellsTheWaterColumnStatus)
{
    tagSESounderStat &r = addSounder("XJ3020_7", WcolType, 7);
    r.started = r.pinging = r.pingStatus = r.logging = r.wcol_logging = true;
    r.headno = 2;

    const std::string text = build(lastKey);
    EXPECT_EQ(text,
              R"({"id":"MAIN_W_BUTT_START","label":"Start","enabled":"0","show":"1","status":"4","type":"button"},)"
              R"({"id":"MAIN_W_BUTT_PING","label":"Ping ON","enabled":"1","show":"1","status":"4","type":"button"},)"
              R"({"id":"MAIN_W_BUTT_LOG","label":"Logging ON","enabled":"1","show":"1","status":"4","type":"button"},)"
              R"({"id":"MAIN_W_VALUE_LINE_CNT","label":"","enabled":"0","show":"1","status":"1","type":"text",)"
              R"("value":"0007"},)"
              R"({"id":"MAIN_W_BUTT_LINE_CNT","label":"","enabled":"1","show":"1","type":"button"},)"
              R"({"id":"SURVEY_NAME_TEXT","label":"","enabled":"0","show":"1","status":"1","type":"text",)"
              R"("value":"S1,S0"},)"
              R"({"id":"MAIN_W_BUTT_WCOL_LOG_OFF","label":"Water column ON","enabled":"1","show":"1","status":"4",)"
              R"("type":"button"},)");

    EXPECT_EQ(updater().config().currentSounderName, "XJ3020_7");
    EXPECT_EQ(sender.sent(), (std::vector<RecordingSender::Sent>{{"$ORHYX,451,470,4\n\r", "127.0.0.1", OperatorGui}}));
    // The head count went to the sounder's group of the survey store.
    EXPECT_EQ(QSettings(surveyFile(), QSettings::IniFormat).value("XJ3020_7/NumHeads").toInt(), 2);

    // Armed but not logging: the notice carries the page's status.
    sender.clear();
    r.logging = false;
    // Built by type and serial instead of by key. With logging off and the water column armed, the
    // button status and the 470 notice are 23.
    page().buildMainWindowPage(tagSEchosounderId{WcolType, 7});
    EXPECT_EQ(sender.sentTo(OperatorGui), (std::vector<std::string>{"$ORHYX,451,470,23\n\r"}));
}

// Every way of giving no usable sounder yields the same all-disabled page, with the water-column
// button hidden and empty survey and "0" line values.
TEST_F(MainWindowPageTest, WithoutASounderEveryElementIsDisabled)
{
    addSounder("XJ3020_7", WcolType, 7).started = true;
    updater().setCurrentSounderName(QStringLiteral("before"));
    const std::string expected =
        R"({"id":"MAIN_W_BUTT_START","label":"Start","enabled":"0","show":"1","status":"3","type":"button"},)"
        R"({"id":"MAIN_W_BUTT_PING","label":"Ping OFF","enabled":"0","show":"1","status":"3","type":"button"},)"
        R"({"id":"MAIN_W_BUTT_LOG","label":"Logging OFF","enabled":"0","show":"1","status":"3","type":"button"},)"
        R"({"id":"MAIN_W_VALUE_LINE_CNT","label":"","enabled":"0","show":"1","status":"1","type":"text",)"
        R"("value":"0"},)"
        R"({"id":"MAIN_W_BUTT_LINE_CNT","label":"","enabled":"0","show":"1","type":"button"},)"
        R"({"id":"SURVEY_NAME_TEXT","label":"","enabled":"0","show":"1","status":"1","type":"text","value":""},)"
        R"({"id":"MAIN_W_BUTT_WCOL_LOG_OFF","label":"Water column OFF","enabled":"0","show":"0","status":"1",)"
        R"("type":"button"},)";
    const struct
    {
        const char *legend;
        std::string text;
    } rows[] = {
        {"key -1", build(CMainWindowPage::NoSounder)},
        {"key not in the map", build(lastKey + 1)},
        {"no current sounder", page().buildMainWindowPage(tagSEchosounderId{}).toStdString()},
        {"unknown sounder", page().buildMainWindowPage(tagSEchosounderId{WcolType, 8}).toStdString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(row.text, expected);
    }
    // Nothing is told, named or loaded for no sounder.
    EXPECT_TRUE(sender.sent().empty());
    // The name set before stays, so a page without a sounder does not clear the current sounder
    // name.
    EXPECT_EQ(updater().config().currentSounderName, "before");
    EXPECT_FALSE(QSettings(surveyFile(), QSettings::IniFormat).contains("XJ3020_7/NumHeads"));
}

// A label without a description in language 3 falls back to its token name, here
// MAIN_W_BUTT_PING_OFF. Labels are cached on first use, so the later database change to the start
// label is not picked up.
TEST_F(MainWindowPageTest, LabelsAreReadOnceAndFallBackToTheTokenName)
{
    // No description of the ping-off label in the working language.
    sqlOnFile(dbFile(), "DELETE FROM descriptions_language WHERE id = (SELECT description_id FROM token_value "
                        "WHERE token = 'MAIN_W_BUTT_PING_OFF') AND language = 3;");
    tagSESounderStat &r = addSounder("XJ3020_7", WcolType, 7);
    r.started = true;
    const int key = lastKey;
    EXPECT_EQ(protocol::readElement(build(key), "MAIN_W_BUTT_PING").label, "MAIN_W_BUTT_PING_OFF");

    // A text changed later is not seen: the first reading is kept.
    sqlOnFile(dbFile(), "UPDATE descriptions SET description = 'Begin' WHERE id = (SELECT description_id FROM "
                        "descriptions_language WHERE language = 3 AND id = (SELECT description_id FROM token_value "
                        "WHERE token = 'MAIN_W_PU_STARTUP'));");
    r.pingStatus = true;
    const std::string later = build(key);
    EXPECT_EQ(protocol::readElement(later, "MAIN_W_BUTT_START").label, "Start");
    // A label not needed before is read when first needed.
    EXPECT_EQ(protocol::readElement(later, "MAIN_W_BUTT_PING").label, "Ping ON");
}

// The list is the current survey, a comma, then the earlier names joined by ":", each cut at its
// ":" count, without the current one and without repeats. Example: "S2" with {S0:1, S1:4, S0:9,
// S2} gives "S2,S0:S1".
TEST(MainWindowSurveyList, CurrentSurveyThenTheEarlierOnes)
{
    const struct
    {
        const char *current;
        QStringList previous;
        const char *expected;
    } rows[] = {
        {"S1", {"S0:12", "S1:3"}, "S1,S0"},
        {"S1", {}, "S1,"},
        {"S1", {"S1:3"}, "S1,"},
        {"S2", {"S0:1", "S1:4", "S0:9", "S2"}, "S2,S0:S1"},
        {"New", {"Old:5", "Older"}, "New,Old:Older"},
        {"", {"S0:1"}, ",S0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(mainWindowSurveyList(QString::fromLatin1(row.current), row.previous), row.expected);
    }
}

// The page built for an active sounder, fed back into the update with a start request, gives eight
// sentences. The first is the 470 sent while building; then come 452, the three buttons, the line
// counter 457, the survey list 460 with ":" in place of its comma, and 461 with the survey under
// GridDataRoot in backslash form. $GUICONF comes last. The update also takes 7 as its line number.
TEST_F(MainWindowPageTest, TheMainWindowUpdateReadsThePageBack)
{
    tagSESounderStat &r = addSounder("XJ3020_7", WcolType, 7);
    r.started = r.pinging = r.pingStatus = r.logging = true;
    const int key = lastKey;
    // Run out the ping-status delay the update starts with.
    clock.advance(DelayMs + 1);
    QString status, extra;
    QString first = QStringLiteral("{}");
    // A first update with an empty page lets the update get past the delay it starts with; its
    // sentences are then cleared.
    updater().fnUpdateQaMainappRT(0, 0, first, status, extra);
    sender.clear();

    QString text = page().buildMainWindowPage(key);
    updater().setStartRequested(true);
    EXPECT_TRUE(updater().fnUpdateQaMainappRT(WcolType, 7, text, status, extra));
    const std::vector<std::string> sent = sender.sentTo(OperatorGui);
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.end() - 1),
              (std::vector<std::string>{
                  "$ORHYX,451,470,1\n\r",
                  "$ORHYX,451,452,default:XJ3020_7,0\n\r",
                  "$ORHYX,451,453,default:XJ3020_7,4,1\n\r",
                  "$ORHYX,451,454,default:XJ3020_7,6,1\n\r",
                  "$ORHYX,451,469,default:XJ3020_7,7,1,1\n\r",
                  "$ORHYX,451,457,default:XJ3020_7,0007,1\n\r",
                  "$ORHYX,451,460,default:XJ3020_7,S1:S0,0\n\r",
                  "$ORHYX,451,461,default:XJ3020_7,S1,C:\\hyxdata\\grids\\S1,0\n\r",
              }));
    EXPECT_EQ(sent.back().rfind("$GUICONF,", 0), 0u) << sent.back();
    EXPECT_EQ(updater().config().lineNumber, 7);
}

} // namespace
