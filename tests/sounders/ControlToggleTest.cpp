// Ping, logging and water-column toggles of the current sounder, the button
// lock they start, the raw-data disk switch they consume, and the timers'
// commands, through the real operations.
#include "ControlFixture.h"

#include "protocol/PageElements.h"

namespace {

// With the sounder idle, a plain toggle switches pinging on. The CCU gets sentence 21 with the
// name minus its two-letter prefix ("XJ1810_5" becomes "1810_5"). The processing-unit side gets
// 458. Two timers start: the restore timer, keyed on this sounder, and the line timer.
TEST_F(ControlTest, PingOnTellsTheCcuAndThePuSideAndLocksTheButtons)
{
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    // Drops what was recorded before, so the checks below see only the toggle's own sentences.
    sender.clear();

    // The returned page is kept as text so the ping button's element can be read out of it.
    const std::string page = control().onPing(true, false, false).toStdString();

    EXPECT_TRUE(r.pinging);
    EXPECT_FALSE(r.logging);
    // A switch-on leaves trans at 1; the switch-off in the next test leaves it at 2.
    EXPECT_EQ(r.trans, 1);
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,21,1810_5:9999,0\n\r"});
    EXPECT_EQ(sender.sentTo(PuSide), std::vector<std::string>{"$ORHYX,458,XJ1810_5,\n\r"});
    EXPECT_TRUE(control().restoreTimer().isActive());
    EXPECT_EQ(control().restoreTimer().interval(), CSounderControl::SwitchOnRestoreMs);
    // The lock remembers which sounder it belongs to; the lock test further down relies on this
    // key when another sounder has become current.
    EXPECT_EQ(control().restoreKey(), keys[0]);
    EXPECT_TRUE(control().lineTimer().isActive());
    // 1800 * 1000 ms is thirty minutes between line-counter steps.
    EXPECT_EQ(control().lineTimer().interval(), 1800 * 1000);
    // The ping button stays locked until the unit confirms.
    EXPECT_EQ(protocol::readElement(page, "MAIN_W_BUTT_PING").enabled, "0");
    bool notice = false;
    // Other sentences may go to the operator GUI as well, so it is enough that any one of them
    // starts with the 451/471 prefix. rfind from position 0 is a prefix test.
    for (const std::string &s : sender.sentTo(OperatorGui))
        notice = notice || s.rfind("$ORHYX,451,471,", 0) == 0;
    EXPECT_TRUE(notice);
}

// A switch-off holds the button for a time that grows with the model's depth. A type missing from
// the model table is treated as 12000 m. Both rows fit 4000 ms plus 6 ms per metre: 4000 + 1500 ×
// 6 = 13000 and 4000 + 12000 × 6 = 76000.
TEST_F(ControlTest, TheRestoreIntervalOfAPingOffFollowsTheModelsDepth)
{
    const struct
    {
        const char *legend;
        int type;
        int expectedMs;
    } rows[] = {
        {"1500 m", Type1500, 13000},
        {"no row in the model table: 12000 m", UnknownType, 76000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        // Each row starts from an empty map, so the one sounder added is the only record the
        // toggle can act on.
        clearSounders();
        tagSESounderStat &r = addSounder("S", row.type, 9);
        // Preset as pinging so the toggle switches off, which is the case whose interval depends
        // on depth.
        r.pinging = true;
        control().onPing(true, false, false);
        EXPECT_EQ(r.trans, 2);
        EXPECT_EQ(control().restoreTimer().interval(), row.expectedMs);
    }
    EXPECT_EQ(restoreButtonIntervalMs(1500.0, false), 13000);
    EXPECT_EQ(restoreButtonIntervalMs(12000.0, false), 76000);
    // With the second argument true the depth no longer counts: 12000 m gives the same 4000 ms
    // that a logging switch-on uses.
    EXPECT_EQ(restoreButtonIntervalMs(12000.0, true), 4000);
}

TEST_F(ControlTest, PingOffWhileLoggingEndsTheLineAndStopsTheLineCounter)
{
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    // The first toggle switches pinging on. Logging is then set directly on the record, so the
    // second toggle meets a sounder that pings and logs.
    control().onPing(true, false, false);
    r.logging = true;
    sender.clear();

    control().onPing(true, false, false);

    EXPECT_FALSE(r.pinging);
    EXPECT_FALSE(r.logging);
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,22,1810_5:0\n\r"});
    EXPECT_EQ(sender.sentTo(PuSide), std::vector<std::string>{"$ORHYX,457,XJ1810_5,\n\r"});
    // Ending the line moves the stored line on to 8, one past the 0007 that sentence 20 carries in
    // the logging test below.
    EXPECT_EQ(storedLine("XJ1810_5"), 8);
    // With pinging off the line counter has nothing to count, so its timer stops. The logging
    // token on the page drops to 0 as well.
    EXPECT_FALSE(control().lineTimer().isActive());
    EXPECT_EQ(m_tokens->getTokValueInt("MAIN_W_LOGGING_STATUS_ON_OFF"), 0);
}

TEST_F(ControlTest, OneWayRequestsLeaveASounderAlreadyInThatStateAlone)
{
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    sender.clear();
    // The arguments named in the trailing comments restrict the call to one direction. On a
    // sounder already in that state, nothing is sent and nothing changes.
    control().onPing(true, true, false); // off only, not pinging
    control().onLog(true, false);        // off only, not logging
    EXPECT_TRUE(ccu().empty());
    EXPECT_FALSE(r.pinging);

    // This switch-on happens before the clear, so its sentences are not part of the check below.
    control().onPing(false, false, true);
    sender.clear();
    control().onPing(false, false, true); // on only, already pinging
    control().onLog(false, true);
    control().onLog(false, true); // on only, already logging
    // Only the first logging request changed anything. The repeated on-only ping and log calls
    // added no CCU sentence.
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,20,1810_5:0007,0\n\r"});
    // Without the relay flag no ping sentence goes to the processing-unit side.
    EXPECT_EQ(sender.sentTo(PuSide), std::vector<std::string>{"$ORHYX,458,XJ1810_5,\n\r"});
}

// Logging cannot run without pinging. Switching logging on from idle therefore sets both flags and
// starts the line timer. The button lock then uses 4000 ms rather than the ping switch-on
// interval.
TEST_F(ControlTest, LoggingOnWhileIdleStartsPingingWithTheCurrentLine)
{
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    sender.clear();

    control().onLog(false, false);

    EXPECT_TRUE(r.logging);
    EXPECT_TRUE(r.pinging);
    EXPECT_EQ(r.trans, 1);
    EXPECT_EQ(control().restoreTimer().interval(), 4000);
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,20,1810_5:0007,0\n\r"});
    EXPECT_EQ(m_tokens->getTokValueInt("MAIN_W_LOGGING_STATUS_ON_OFF"), 1);
    EXPECT_TRUE(control().lineTimer().isActive());

    // Logging off keeps pinging and starts the next line.
    sender.clear();
    // A second plain log toggle reverses only logging. Sentence 21 resumes the ping without
    // logging, and the finished line is stored as 8.
    control().onLog(false, false);
    EXPECT_FALSE(r.logging);
    EXPECT_TRUE(r.pinging);
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,21,1810_5:9999,0\n\r"});
    EXPECT_EQ(storedLine("XJ1810_5"), 8);
}

// An error value on the record does not stop the toggle. It adds exactly one alert, level 12 with
// number 1101.
TEST_F(ControlTest, ASounderInErrorIsToggledWithAnAlert)
{
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    r.error = 2;
    control().onPing(true, false, false);
    EXPECT_TRUE(r.pinging);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], std::make_pair(12, 1101));
}

TEST_F(ControlTest, WaterColumnLoggingTogglesOnlyOnCapableModels)
{
    // Type 1210 cannot log the water column. The toggle returns an empty page, leaves the flag
    // unset and sends nothing.
    tagSESounderStat &plain = addSounder("XJ1210_5", 1210, 5);
    sender.clear();
    EXPECT_TRUE(control().toggleWcolLogging().isEmpty());
    EXPECT_FALSE(plain.wcol_logging);
    EXPECT_TRUE(ccu().empty());

    tagSESounderStat &wcol = addSounder("XJ3020_7", WcolType, 7);
    // The toggle acts on the current sounder, so the capable unit must be selected before it will
    // switch.
    m_map->selectActiveSounder(WcolType, 7);
    EXPECT_FALSE(control().toggleWcolLogging().isEmpty());
    EXPECT_TRUE(wcol.wcol_logging);
    control().toggleWcolLogging();
    // Two toggles send sentence 60 with 1 and then 0, both for the capable unit's short name.
    EXPECT_EQ(ccu(), (std::vector<std::string>{"$ORHYX,60,3020_7:1\n\r", "$ORHYX,60,3020_7:0\n\r"}));

    sender.clear();
    // Settings 465 and 466 and stave logging each send their own sentence (61, 62, 762) with the
    // value as 1 or 0, in call order.
    control().setSetting465(true);
    control().setSetting466(false);
    control().setStaveLogging(true);
    EXPECT_TRUE(control().staveLogging());
    EXPECT_EQ(ccu(), (std::vector<std::string>{"$ORHYX,61,3020_7:1\n\r", "$ORHYX,62,3020_7:0\n\r",
                                               "$ORHYX,762,3020_7:1\n\r"}));
}

TEST_F(ControlTest, APendingDiskSwitchIsReportedUntilTheDiskCanChange)
{
    addSounder("XJ1810_5", Type1500, 5);
    control().setPendingDiskSwitch(true);
    sender.clear();

    // No new location: message 834, its text as notice 755, and the flag
    // that was pending goes with the sentence and stays.
    control().onPing(true, false, false);
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,21,1810_5:9999,1\n\r"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].number, 834);
    EXPECT_EQ(sender.sentTo(WebServer), std::vector<std::string>{"$ORHYX,755,2,text of 834\n\r"});
    EXPECT_TRUE(control().pendingDiskSwitch());

    // With a location the disk changes and the flag clears; the sentence still
    // carries the flag read before.
    rawDataLocation = QStringLiteral("D:/");
    sender.clear();
    control().onPing(true, false, false);
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,22,1810_5:1\n\r"});
    EXPECT_EQ(changedDisk, QStringLiteral("D:/"));
    EXPECT_FALSE(control().pendingDiskSwitch());
    // Still one message: switching the disk raises no further message and sends no notice to the
    // web server.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(sender.sentTo(WebServer).empty());
}

TEST_F(ControlTest, EachDiskStepReportsItsOwnMessage)
{
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    // Each step clears the recorded messages and re-arms the flag before its action, so no step
    // depends on what the previous one left. The result is the last message number, or 0 if none
    // was raised.
    const auto step = [&](auto action) {
        messages.clear();
        control().setPendingDiskSwitch(true);
        action();
        return messages.empty() ? 0 : messages.back().number;
    };
    // The steps walk one sounder through ping on, a line step while only pinging, logging on, a
    // line step while logging, logging off and ping off. Each step reports its own message: 834,
    // 838, 836, 837, 835, 839.
    EXPECT_EQ(step([&] { control().onPing(true, false, false); }), 834);
    EXPECT_EQ(step([&] { control().fnIncrLineCnt(); }), 838);
    EXPECT_EQ(step([&] { control().onLog(false, false); }), 836);
    EXPECT_EQ(step([&] { control().fnIncrLineCnt(); }), 837);
    EXPECT_EQ(step([&] { control().onLog(false, false); }), 835);
    EXPECT_EQ(step([&] { control().onPing(true, false, false); }), 839);
    EXPECT_FALSE(r.pinging);
}

TEST_F(ControlTest, TimerExpiriesQueueTheirCommandAndWakeThePageService)
{
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    control().onPing(true, false, false);
    sender.clear();

    // Every expiry queues a command for the current sounder's type and serial, with code 104, 105
    // and 102 in turn. It then sends sentence 422 with the command name to the executive's own
    // port, which wakes the page service.
    control().onTimoutIncrLineCnt();
    control().onTimoutGetRemaining();
    // The unit never confirmed the ping: the executive follows the unit's
    // last report (passive) and switches off, then queues the restore.
    control().onTimoutRestoreButtonAccess();

    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0], tagCmdSpec(Type1500, 5, -1, "", 104, "CMD_INCR_LINE_CNT_TIMEOUT", "-1"));
    EXPECT_EQ(queued[1], tagCmdSpec(Type1500, 5, -1, "", 105, "CMD_GET_REMAIN_LINE_TIMEOUT", "-1"));
    // Only the restore command carries a value, the key of the locked sounder. The other two carry
    // "-1".
    EXPECT_EQ(queued[2], tagCmdSpec(Type1500, 5, -1, "", 102, "CMD_RESTORE_BUTTON_ACCESS_TIMER",
                                    std::to_string(keys[0])));
    EXPECT_EQ(sender.sentTo(OwnPort), (std::vector<std::string>{"$ORHYX,422,CMD_INCR_LINE_CNT_TIMEOUT,\n\r",
                                                                "$ORHYX,422,CMD_GET_REMAIN_LINE_TIMEOUT,\n\r",
                                                                "$ORHYX,422,CMD_RESTORE_BUTTON_ACCESS_TIMER,\n\r"}));
    EXPECT_FALSE(r.pinging);
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,22,1810_5:0\n\r"});
    EXPECT_TRUE(control().remainingTimer().isActive());
    // After the get-remaining expiry the remaining timer is running again, with a 2500 ms period.
    EXPECT_EQ(control().remainingTimer().interval(), 2500);
}

TEST_F(ControlTest, ALockLeftFromAnotherSounderIsOnlyReleased)
{
    tagSESounderStat &first = addSounder("XJ1810_5", Type1500, 5);
    control().onPing(true, false, false);
    // Another sounder becomes current without an activation of its own.
    tagSESounderStat &second = addSounder("S", UnknownType, 9);
    // The second sounder becomes current by selection alone, so the lock still belongs to the
    // first one.
    m_map->selectActiveSounder(UnknownType, 9);
    sender.clear();

    // The restore expiry does not switch anything here. The first sounder keeps pinging, the
    // second stays off and the CCU gets nothing. The queued command still names the first
    // sounder's key.
    control().onTimoutRestoreButtonAccess();

    EXPECT_TRUE(first.pinging);
    EXPECT_FALSE(second.pinging);
    EXPECT_TRUE(ccu().empty());
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].value, std::to_string(keys[0]));
}

// The page service's command for a lock left from a sounder that is no longer
// current: the release is saved, so that a reload of the map does not lock
// that sounder's buttons again.
TEST_F(ControlTest, AReleasedLockIsSavedForEverySounder)
{
    const struct
    {
        const char *legend;
        bool lockedIsCurrent;
    } rows[] = {
        {"another sounder is current", false},
        {"the locked sounder is current", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        clearSounders();
        addSounder("XJ1810_5", Type1500, 5);
        control().onPing(true, false, false);
        addSounder("S", UnknownType, 9);
        if (!row.lockedIsCurrent)
            m_map->selectActiveSounder(UnknownType, 9);
        // The map is stored while the lock is held (trans 1), so the release must reach the stored
        // copy to survive the reload.
        m_map->saveESStausMap();
        ASSERT_EQ(m_map->record(keys[0])->trans, 1);

        // The command names the locked sounder by key, whichever sounder is current at the time.
        control().onRestoreButtonCommand(keys[0]);

        // Reloading replaces the live records with the stored ones. trans 0 with pinging still
        // true shows the release was saved in both rows, without undoing the ping.
        m_map->reloadESStatusMap();
        const tagSESounderStat *stored = m_map->record(tagSEchosounderId{Type1500, 5});
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->trans, 0);
        EXPECT_TRUE(stored->pinging);
    }
}

TEST_F(ControlTest, LoggingOnlyModeAnswersForTheUnitAtOnce)
{
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    r.logging_only_mode = true;
    control().onPing(true, false, false);
    // No unit report comes in this mode: the executive's own state releases the lock.
    EXPECT_TRUE(r.pingStatus);
    // trans goes straight back to 0 and no restore timer runs. One page response goes out at once,
    // without waiting for a unit report.
    EXPECT_EQ(r.trans, 0);
    EXPECT_FALSE(control().restoreTimer().isActive());
    EXPECT_EQ(pageResponses.size(), 1u);
}

} // namespace
