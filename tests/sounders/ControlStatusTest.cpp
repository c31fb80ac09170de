// A sounder's start and what its processing unit reports afterwards, the
// active sounder and the sentences that address one, bad input included,
// through the real operations.
#include "ControlFixture.h"

#include "protocol/PageElements.h"

#include <QSettings>

namespace {

// Builds a status sentence 616 for the named sounder, with the state in its "XJ status=" field.
QByteArray puStatus(const char *name, const char *state)
{
    return QByteArray("$ORHYX,616,") + name + ",XJ status=" + state + ",\n\r";
}

TEST_F(ControlTest, TheFirstStartConfirmationCountsAndLaterOnesChangeNothing)
{
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    // The record is set back to not started with a pending switch-on (trans 1), so the first
    // confirmation has something to change.
    r.started = false;
    r.trans = 1;
    sender.clear();

    // The first confirmation marks the sounder started, opens its start-up phase and clears trans.
    // It answers the CCU with sentence 13 giving type_serial and the name.
    EXPECT_FALSE(control().onSounderStarted("$ORHYX,39,XJ1810_5,Sounder started,\n\r"));
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.initSounderStart);
    EXPECT_EQ(r.trans, 0);
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,13,1810_5;XJ1810_5:\n\r"});

    // The phase flag is cleared by hand, so a second confirmation setting it again would be
    // visible. Since the sounder is already started, nothing is set and nothing is sent.
    r.initSounderStart = false;
    sender.clear();
    control().onSounderStarted("$ORHYX,39,XJ1810_5,Sounder started,\n\r");
    EXPECT_FALSE(r.initSounderStart);
    EXPECT_TRUE(ccu().empty());
}

TEST_F(ControlTest, AConfirmationForNoKnownSounderConfiguresTheCurrentWaterColumnSounder)
{
    tagSESounderStat &r = addSounder("XJ3020_7", WcolType, 7);
    // The current water-column sounder has water-column logging and logging-only mode switched on.
    r.wcol_logging = true;
    r.logging_only_mode = true;
    sender.clear();
    // An unknown name, a missing name field and an empty name all take the same path. Each one
    // sends the current sounder's four configuration sentences to the CCU once.
    for (const QByteArray &sentence : {QByteArray("$ORHYX,39,XJ9999_1,Sounder started,\n\r"), QByteArray("$ORHYX,39"),
                                       QByteArray("$ORHYX,39,,")}) {
        SCOPED_TRACE(sentence.toStdString());
        sender.clear();
        control().onSounderStarted(sentence);
        EXPECT_EQ(ccu(), (std::vector<std::string>{"$ORHYX,60,3020_7:1\n\r", "$ORHYX,62,3020_7:0\n\r",
                                                   "$ORHYX,762,3020_7:0\n\r", "$ORHYX,474,3020,7,\n\r"}));
    }
}

TEST_F(ControlTest, TheCcusStartListShowsTheStartButtonOfTheCurrentSounder)
{
    addSounder("XJ1810_5", Type1500, 5);
    // The map is saved first, because sentence 13 reloads the map from the database and the record
    // must survive that.
    m_map->saveESStausMap();
    const struct
    {
        const char *legend;
        QByteArray sentence;
        bool answered;
    } rows[] = {
        {"listed among others", "$ORHYX,13,2040_3:1810_5\r\n", true},
        {"not listed", "$ORHYX,13,2040_3:", false},
        {"too short", "$ORHYX,13", false},
        {"numbers that are not", "$ORHYX,13,abc_def:_:1810_:\n\r", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        pageResponses.clear();
        EXPECT_EQ(control().onStartedSounders(row.sentence), 1);
        ASSERT_EQ(pageResponses.size(), row.answered ? 1u : 0u);
        if (row.answered) {
            const protocol::tagPageElement start = protocol::readElement(pageResponses[0], "MAIN_W_BUTT_START");
            // The answer carries the main window's start button, labelled Start, with status 4.
            EXPECT_EQ(start.label, "Start");
            EXPECT_EQ(start.status, "4");
        }
    }
    // The list reloads the map from the database; the record is there again.
    ASSERT_NE(m_map->record(tagSEchosounderId{Type1500, 5}), nullptr);
    EXPECT_TRUE(m_map->record(tagSEchosounderId{Type1500, 5})->started);
}

TEST_F(ControlTest, TheStartUpPhaseEndsAfterAgreeingReportsOrAtTheThird)
{
    const struct
    {
        const char *legend;
        std::vector<const char *> reports;
        std::vector<std::pair<bool, int>> phaseAndCount; // after each report
    } rows[] = {
        {"second agrees", {"PASSIVE", "PASSIVE"}, {{true, 1}, {false, 2}}},
        {"second differs, third ends", {"PASSIVE", "PINGING", "PINGING"}, {{true, 1}, {true, 99}, {false, 99}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        clearSounders();
        tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
        r.initSounderStart = true;
        for (std::size_t i = 0; i < row.reports.size(); ++i) {
            control().onPUStatus(puStatus("XJ1810_5", row.reports[i]));
            EXPECT_EQ(r.initSounderStart, row.phaseAndCount[i].first) << i;
            EXPECT_EQ(r.initialPingCnt, row.phaseAndCount[i].second) << i;
        }
    }
    // A unit pinging at the end of the phase is followed: pinging switches on.
    clearSounders();
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    r.initSounderStart = true;
    sender.clear();
    control().onPUStatus(puStatus("XJ1810_5", "PINGING"));
    control().onPUStatus(puStatus("XJ1810_5", "PINGING"));
    EXPECT_TRUE(r.pinging);
    EXPECT_TRUE(r.pingStatus);
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,21,1810_5:9999,0\n\r"});
    EXPECT_EQ(sender.sentTo(PuSide), std::vector<std::string>{"$ORHYX,458,XJ1810_5,\n\r"});
    // The unit keeps pinging and the lock runs out: the executive still
    // follows the unit and leaves the ping on.
    control().onPUStatus(puStatus("XJ1810_5", "PINGING"));
    control().onTimoutRestoreButtonAccess();
    EXPECT_TRUE(r.pinging);
    // Only the one sentence 21 from the end of the phase has gone to the CCU.
    EXPECT_EQ(ccu().size(), 1u) << ::testing::PrintToString(ccu());
}

// A unit that pings when its start-up phase ends while another sounder is
// current: its own record follows it, so its reports agree from then on and
// no message about an unexpected ping comes, however long it stays
// non-current. Only the current sounder's ping is switched through the CCU.
TEST_F(ControlTest, ANonCurrentSounderFollowsItsPingingUnitAtTheEndOfItsStartUp)
{
    addSounder("XJ1810_5", Type1500, 5);
    tagSESounderStat &other = addSounder("XJ3020_7", WcolType, 7);
    other.initSounderStart = true;
    sender.clear();
    // Without the token the limit is 5. The loop sends three times limit+1 reports, each of which
    // would raise the message if the record still disagreed with the unit.
    ASSERT_EQ(control().maxPingErrors(), 5);
    for (int i = 1; i <= 3 * (control().maxPingErrors() + 1); ++i)
        EXPECT_EQ(control().onPUStatus(puStatus("XJ3020_7", "PINGING")), 0) << i;
    EXPECT_TRUE(messages.empty()) << messages.size();
    EXPECT_FALSE(other.initSounderStart);
    EXPECT_TRUE(other.pinging);
    EXPECT_TRUE(other.pingStatus);
    EXPECT_EQ(other.ping_error, 0);
    EXPECT_EQ(other.trans, 0);
    // The current sounder, the first added, stays idle.
    EXPECT_FALSE(m_map->record(keys[0])->pinging);
    // The sounder is not current, so neither the CCU nor the processing-unit side hears of its
    // ping.
    EXPECT_TRUE(ccu().empty()) << ::testing::PrintToString(ccu());
    EXPECT_TRUE(sender.sentTo(PuSide).empty());
    EXPECT_TRUE(control().lineTimer().isActive());
    // Kept for the next reload of the map.
    m_map->reloadESStatusMap();
    const tagSESounderStat *stored = m_map->record(tagSEchosounderId{WcolType, 7});
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->pinging);
}

// The operator pings after the unit's first report of its start-up phase:
// the unit's next report answers the ping, it is not learned as the phase's
// change of state (which would leave the lock to run out and switch the ping
// back off).
TEST_F(ControlTest, APingDuringTheStartUpPhaseIsConfirmedByTheUnitsNextReport)
{
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    r.started = true;
    r.initSounderStart = true;
    // One report keeps the phase open, because it needs a second report to agree or differ.
    control().onPUStatus(puStatus("XJ1810_5", "PASSIVE"));
    ASSERT_TRUE(r.initSounderStart);
    // The operator's ping sets pinging and waits for a switch-on (trans 1).
    control().onPing(true, false, false);
    ASSERT_TRUE(r.pinging);
    ASSERT_EQ(r.trans, 1);
    pageResponses.clear();
    control().onPUStatus(puStatus("XJ1810_5", "PINGING"));
    EXPECT_FALSE(r.initSounderStart);
    EXPECT_EQ(r.trans, 0);
    EXPECT_TRUE(r.pingStatus);
    EXPECT_TRUE(r.pinging);
    // The unit confirms the ping: the phase ends, trans is cleared and a page answer is sent.
    EXPECT_FALSE(pageResponses.empty());
}

TEST_F(ControlTest, TheSixthContradictingReportRaisesTheMessageAndReleasesTheButtons)
{
    // The control reads the limit when it is made, so it is remade after the token changes.
    m_tokens->setToken("NUMDISP_MAX_PING_ERRORS", 5);
    makeControl();
    ASSERT_EQ(control().maxPingErrors(), 5);
    const struct
    {
        const char *legend;
        bool pinging;
        const char *report;
        int message;
        int code;
    } rows[] = {
        {"pinging, the unit is passive", true, "PASSIVE", 1800, 39},
        {"idle, the unit pings", false, "PINGING", 1801, 40},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        clearSounders();
        messages.clear();
        tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
        r.pinging = row.pinging;
        r.trans = 1;
        // Five contradicting reports are tolerated with code 0. The sixth raises one message
        // naming the sounder, then resets the error count and clears trans.
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(control().onPUStatus(puStatus("XJ1810_5", row.report)), 0) << i;
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(control().onPUStatus(puStatus("XJ1810_5", row.report)), row.code);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].number, row.message);
        EXPECT_EQ(messages[0].arguments, QStringList{"XJ1810_5"});
        EXPECT_EQ(r.ping_error, 0);
        EXPECT_EQ(r.trans, 0);
    }
    // An agreeing report in between starts the count again.
    clearSounders();
    messages.clear();
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    r.pinging = true;
    // Five contradicting reports, then one agreeing report that restarts the count. The next
    // contradicting report is therefore only the first again.
    for (int i = 0; i < 5; ++i)
        control().onPUStatus(puStatus("XJ1810_5", "PASSIVE"));
    control().onPUStatus(puStatus("XJ1810_5", "PINGING"));
    EXPECT_EQ(control().onPUStatus(puStatus("XJ1810_5", "PASSIVE")), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ControlTest, TheUnitsReportCompletesOnlyTheTransitionThatWasAskedFor)
{
    const struct
    {
        const char *legend;
        int trans;
        int before;
        int reported;
        bool released;
    } rows[] = {
        {"switch-on confirmed", 1, 0, 1, true},
        {"switch-on confirmed by a simulator", 1, 0, 2, true},
        {"switch-on, the unit stops", 1, 1, 0, false},
        {"switch-off confirmed", 2, 1, 0, true},
        {"switch-off, the unit starts", 2, 0, 1, false},
        {"no toggle, the unit starts", 0, 0, 1, true},
        {"no toggle, pinging to simulated", 0, 1, 2, false},
        {"same state", 1, 1, 1, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        clearSounders();
        tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
        r.trans = row.trans;
        r.prev_pinging = std::uint8_t(row.before);
        const QString page = control().applyPuPingState(keys[0], row.reported);
        // A non-empty page means the buttons were released. trans is cleared only then, but the
        // reported state is stored as prev_pinging in every row.
        EXPECT_EQ(!page.isEmpty(), row.released);
        EXPECT_EQ(r.trans, row.released ? 0 : row.trans);
        EXPECT_EQ(r.prev_pinging, row.reported);
    }
}

TEST_F(ControlTest, BadSentencesGetTheirCodeAndChangeNothing)
{
    addSounder("XJ1810_5", Type1500, 5);
    addSounder("XJ1810_0", Type1500, 0);
    m_map->saveESStausMap();
    sender.clear();
    // Sentence 13 reloads the map: the record is looked up each time.
    const auto untouched = [&] {
        const tagSESounderStat *found = m_map->record(tagSEchosounderId{Type1500, 5});
        ASSERT_NE(found, nullptr);
        const tagSESounderStat &r = *found;
        EXPECT_FALSE(r.pinging);
        EXPECT_EQ(r.ping_error, 0);
        EXPECT_EQ(r.prev_pinging, 0);
        EXPECT_TRUE(ccu().empty());
        EXPECT_TRUE(sender.sentTo(PuSide).empty());
    };
    const struct
    {
        const char *legend;
        // A pointer to member lets one table drive the four operations that share this signature.
        int (CSounderControl::*operation)(const QByteArray &);
        QByteArray sentence;
        int code;
    } rows[] = {
        {"10457 for an unknown sounder", &CSounderControl::onPingSentence, "$ORHYX,10457,XJ9_9\n\r", 51},
        {"10458 without a name", &CSounderControl::onPingSentence, "$ORHYX,10458", 51},
        {"ping sentence id not a number", &CSounderControl::onPingSentence, "$ORHYX,1x458,XJ1810_5", 52},
        {"ping sentence of another id", &CSounderControl::onPingSentence, "$ORHYX,457,XJ1810_5", 52},
        {"ping sentence without fields", &CSounderControl::onPingSentence, "$O", 52},
        // A sounder of serial number 0 cannot be selected: the ping must not
        // go to the current sounder instead.
        {"10458 for a sounder that cannot be selected", &CSounderControl::onPingSentence, "$ORHYX,10458,XJ1810_0\n\r", 54},
        {"5 shorter than nine characters", &CSounderControl::onSounderAddressedCommand, "$ORHYX,5", 0},
        {"5 with a two-character address", &CSounderControl::onSounderAddressedCommand, "$ORHYX,5,12:x", 0},
        {"5 with letters", &CSounderControl::onSounderAddressedCommand, "$ORHYX,5,abc_def:", 0},
        {"616 too short", &CSounderControl::onPUStatus, "$ORHYX,616", 0},
        {"616 for an unknown sounder", &CSounderControl::onPUStatus, puStatus("XJ9_9", "PINGING"), 0},
        {"616 without a state", &CSounderControl::onPUStatus, "$ORHYX,616,XJ1810_5,XJ status", 0},
        {"13 with garbage", &CSounderControl::onStartedSounders, QByteArray("$ORHYX,13,\0\xff:_", 15), 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ((control().*row.operation)(row.sentence), row.code);
        untouched();
    }
    // No bad row may set a current command.
    EXPECT_FALSE(currentCommand.has_value());
}

TEST_F(ControlTest, PingSentencesSelectTheNamedSounderAndFollowTheController)
{
    addSounder("XJ1810_5", Type1500, 5);
    tagSESounderStat &other = addSounder("XJ3020_7", WcolType, 7);
    sender.clear();

    // A leading blank and blanks around the name are tolerated. The named sounder becomes current,
    // starts pinging and becomes the current command: type and serial, request id -1,
    // "EXTERNAL_GUI", 1453 and empty strings.
    EXPECT_EQ(control().onPingSentence(" $ORHYX,10458, XJ3020_7\t\n\r"), 0);
    EXPECT_EQ(m_map->currentSounder(), (tagSEchosounderId{WcolType, 7}));
    EXPECT_TRUE(other.pinging);
    ASSERT_TRUE(currentCommand.has_value());
    EXPECT_EQ(*currentCommand, tagCmdSpec(WcolType, 7, -1, "EXTERNAL_GUI", 1453, "", ""));
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,21,3020_7:9999,0\n\r"});
    // Only the selection goes to the processing-unit side, not the ping.
    EXPECT_EQ(sender.sentTo(PuSide), std::vector<std::string>{"$ORHYX,451,XJ3020_7\n\r"});
    // The selection is also written to gui.ini as the active sounder and announced to the web
    // server with sentence 451.
    EXPECT_EQ(QSettings(m_dir.filePath("gui.ini"), QSettings::IniFormat).value("RUNTIME/ActiveSounder").toString(),
              "XJ3020_7");
    bool toWeb = false;
    for (const std::string &s : sender.sentTo(WebServer))
        toWeb = toWeb || s == "$ORHYX,451,451,default:XJ3020_7,123\n\r";
    EXPECT_TRUE(toWeb) << ::testing::PrintToString(sender.sentTo(WebServer));

    // Already active and already pinging: nothing more goes out.
    sender.clear();
    EXPECT_EQ(control().onPingSentence("$ORHYX,10458,XJ3020_7\n\r"), 0);
    EXPECT_TRUE(ccu().empty());
    EXPECT_TRUE(sender.sentTo(PuSide).empty());

    // Switching off sends ping-stop sentence 22 with flag 0 to the CCU.
    EXPECT_EQ(control().onPingSentence("$ORHYX,10457,XJ3020_7\n\r"), 0);
    EXPECT_FALSE(other.pinging);
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,22,3020_7:0\n\r"});
}

TEST_F(ControlTest, ActivationKeepsAWaitingLockAndAnUnknownSounderClearsTheSelection)
{
    addSounder("XJ1810_5", Type1500, 5);
    tagSESounderStat &other = addSounder("S", UnknownType, 9);
    // A pending switch-off (trans 2) is waiting on the sounder being activated.
    other.trans = 2;
    other.pinging = true;
    // Activation returns 1 and keeps the lock: the restore timer runs with 76000 ms, and the
    // current sounder still counts as pinging.
    EXPECT_EQ(control().activateSounder(UnknownType, 9, 1), 1);
    EXPECT_TRUE(control().restoreTimer().isActive());
    EXPECT_EQ(control().restoreTimer().interval(), 76000);
    EXPECT_TRUE(control().currentPinging());

    // A serial the map does not hold returns 0 and leaves the map with no current sounder.
    EXPECT_EQ(control().activateSounder(UnknownType, 10, 1), 0);
    EXPECT_EQ(m_map->currentSounder(), tagSEchosounderId{});
}

TEST_F(ControlTest, ASounderAddressedCommandForTheActiveSounderRefreshesTheMainWindow)
{
    addSounder("XJ1810_5", Type1500, 5);
    const auto updates = [&] {
        int n = 0;
        for (const std::string &s : sender.sentTo(OperatorGui))
            n += s.rfind("$GUICONF", 0) == 0;
        return n;
    };
    sender.clear();
    // Both addresses return 0. Only the address matching the active sounder, 1810_5, sends a
    // $GUICONF update to the operator GUI, while 1810_6 sends none.
    EXPECT_EQ(control().onSounderAddressedCommand("$ORHYX,5,1810_5:PING\n\r"), 0);
    EXPECT_EQ(updates(), 1);
    sender.clear();
    EXPECT_EQ(control().onSounderAddressedCommand("$ORHYX,5,1810_6:PING\n\r"), 0);
    EXPECT_EQ(updates(), 0);
}

} // namespace
