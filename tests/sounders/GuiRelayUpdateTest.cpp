// The main-window update: the record behind "$GUICONF", the status sentences
// of the main window's buttons and fields, and when each is sent.
#include "GuiRelayFixture.h"

#include "support/MessageCapture.h"

namespace {

TEST_F(GuiRelayTest, GuiconfRightAfterConstructionCarriesTheInitialRecord)
{
    const struct
    {
        int timeoutSeconds;
        const char *minutes;
    } rows[] = {{1800, "30"}, {600, "10"}};
    for (const auto &row : rows) {
        ASSERT_EQ(tokens().setToken("MAIN_W_LINE_CNT_TIMEOUT", row.timeoutSeconds), 0);
        // Cleared before make() so that only what the new relay sends is compared, not the
        // previous row's sentence.
        sender.clear();
        make();
        // extra starts non-empty so the test can show that the update empties it.
        QString page, status, extra = QStringLiteral("extra");
        EXPECT_TRUE(updater().fnUpdateQaMainappRT(0, 0, page, status, extra));
        EXPECT_TRUE(extra.isEmpty());
        EXPECT_EQ(sender.sent(),
                  (std::vector<RecordingSender::Sent>{
                      {std::string("$GUICONF,default,,,,0,0,localhost:0,-5,-7,-7,0,") + row.minutes + ",,,,\r\n",
                       "127.0.0.1", OperatorGui}}));
    }
}

// With make(2), the Vessel_ID read from gui.ini replaces "default" as the first field of $GUICONF.
// The rfind(..., 0) == 0 form checks for a prefix.
TEST_F(GuiRelayTest, RemoteVesselIsKnownByItsVesselId)
{
    writeFile("gui.ini", "[REMOTESETTINGS]\nVessel_ID=NORTH-7\n");
    make(2);
    EXPECT_EQ(relays().vesselId(), "NORTH-7");
    update(0, 0, QString(), QString());
    EXPECT_EQ(lastGuiConf().rfind("$GUICONF,NORTH-7,,", 0), 0u) << lastGuiConf();
}

TEST_F(GuiRelayTest, StatusTextSelectsTheSounderWithItsPortsAndAddresses)
{
    ASSERT_EQ(tokens().setToken("TAIL_ID", 2), 0);
    tagSESounderStat &r = addSounder("XJ2040_1187", 2040, 1187, "10.0.0.5");
    r.multisocket = 1;
    mcast["XJ2040_1187"] = {"239.9.9.9", "7000"};
    make();

    QString page, status = QStringLiteral("XJ1830_305,XJ2040_1187:XJ1830_305"), extra;
    EXPECT_TRUE(updater().fnUpdateQaMainappRT(2040, 1187, page, status, extra));
    EXPECT_TRUE(status.isEmpty());
    EXPECT_EQ(lastGuiConf(), "$GUICONF,default,XJ1830_305,XJ2040_1187:XJ1830_305,XJ2040_1187,31792,31791,"
                             "localhost:31589,-5,-7,-7,0,30,,,239.9.9.9:7000:1,10.0.0.5\r\n");

    // The tail is read once: a later change does not move the ports.
    ASSERT_EQ(tokens().setToken("TAIL_ID", 5), 0);
    // TAIL_ID is now 5, but the ports stay 31792 and 31791, and a status with nothing before its
    // comma leaves the first field empty.
    update(2040, 1187, QString(), QStringLiteral(",XJ2040_1187"));
    EXPECT_EQ(lastGuiConf(), "$GUICONF,default,,XJ2040_1187,XJ2040_1187,31792,31791,"
                             "localhost:31589,-5,-7,-7,0,30,,,239.9.9.9:7000:1,10.0.0.5\r\n");

    // No sounders at all: one-character status text, no current sounder.
    update(0, 0, QString(), QStringLiteral(","));
    // With "," both text fields and the current sounder are empty, yet the ports, multicast text
    // and address from the last known sounder stay in the record.
    EXPECT_EQ(lastGuiConf(), "$GUICONF,default,,,,31792,31791,localhost:31589,-5,-7,-7,0,30,,,239.9.9.9:7000:1,"
                             "10.0.0.5\r\n");

    // A sounder not in the map ends the update: nothing is sent.
    sender.clear();
    QString otherPage = QStringLiteral("x"), otherStatus = QStringLiteral("a,b"), otherExtra = QStringLiteral("y");
    // Serial 999 is not in the map, so the call returns false, sends nothing and empties all three
    // strings, including ones that held text.
    EXPECT_FALSE(updater().fnUpdateQaMainappRT(2040, 999, otherPage, otherStatus, otherExtra));
    EXPECT_TRUE(sender.sent().empty());
    EXPECT_TRUE(otherPage.isEmpty() && otherStatus.isEmpty() && otherExtra.isEmpty());
}

TEST_F(GuiRelayTest, MulticastTextFromTheCacheByModelNameElseFromTheDatabase)
{
    addSounder("XJ1830_305", 1830, 305, "10.0.0.6");
    tagSESounderStat &mobile = addSounder("XJ2042M_77", 2042, 77, "10.0.0.7");
    mobile.system_descr = 0x08; // the mobile variant
    mcast["XJ2042M_77"] = {"239.4.4.4", "6100"};
    sqlOnFile(dbFile(), "INSERT INTO process(pid, processname) VALUES(500, 'DDS_XJ1830_305');"
                        "INSERT INTO dds_parameters(id, soundertype, serialnumber) VALUES(500, 1830, 305);"
                        "INSERT INTO distr_dgm_newfmt(dds_id, pu_mcast_ip_enabled, pu_mcast_ip_value, "
                        "pu_mcast_port_enabled, pu_mcast_port_value, multisocket) "
                        "VALUES(500, 1, '239.1.2.3', 1, 6020, 1);");
    make();

    update(1830, 305, QString(), QStringLiteral(",XJ1830_305"));
    EXPECT_NE(lastGuiConf().find(",239.1.2.3:6020:1,10.0.0.6\r\n"), std::string::npos) << lastGuiConf();

    update(2042, 77, QString(), QStringLiteral(",XJ2042M_77"));
    EXPECT_NE(lastGuiConf().find(",239.4.4.4:6100:0,10.0.0.7\r\n"), std::string::npos) << lastGuiConf();
    // askedKeys shows that the cache was asked once per update, each time with the full sounder
    // name.
    EXPECT_EQ(askedKeys, (std::vector<QString>{"XJ1830_305", "XJ2042M_77"}));

    // Known nowhere: the previous sounder's group is not passed on.
    mcast.clear();
    addSounder("XJ2045_3", 2045, 3, "10.0.0.8");
    // XJ2045_3 is neither cached nor in the database, so the multicast field is empty instead of
    // repeating 239.4.4.4.
    update(2045, 3, QString(), QStringLiteral(",XJ2045_3"));
    EXPECT_NE(lastGuiConf().find(",,10.0.0.8\r\n"), std::string::npos) << lastGuiConf();
}

// After passDelay(), a page without status text turns each known button into its own sentence: 453
// for ping, 454 for logging and 469 for the water column. Their codes (4, 6, 8) also replace the
// defaults -5, -7, -7 in $GUICONF.
TEST_F(GuiRelayTest, ButtonStatusSentencesGoOnlyWithoutStatusTextTheirCodesAlways)
{
    addSounder("XJ2040_1187", 2040, 1187, "10.0.0.5");
    make();
    passDelay();

    const QString page = button("MAIN_W_BUTT_PING", "1", "1", "4") + button("MAIN_W_BUTT_LOG", "1", "1", "4")
        + button("MAIN_W_BUTT_WCOL_LOG_OFF", "1", "0", "23");
    update(2040, 1187, page, QString());
    EXPECT_EQ(sentToGui(), (std::vector<std::string>{
                               "$ORHYX,451,453,default:XJ2040_1187,4,1\n\r",
                               "$ORHYX,451,454,default:XJ2040_1187,6,1\n\r",
                               "$ORHYX,451,469,default:XJ2040_1187,8,1,0\n\r",
                               "$GUICONF,default,,,,0,0,localhost:0,4,6,8,0,30,,,,\r\n",
                           }));

    // With a status text the sentences stay home; the codes still follow.
    sender.clear();
    // Here only $GUICONF goes out. Ping and logging are now -4 and -3, while the water-column code
    // keeps its earlier 8 because that button is not on this page.
    const QString off = button("MAIN_W_BUTT_PING", "0", "1", "4") + button("MAIN_W_BUTT_LOG", "0", "1", "2", "Disk full");
    update(2040, 1187, off, QStringLiteral(",XJ2040_1187"));
    ASSERT_EQ(sentToGui().size(), 1u);
    EXPECT_NE(lastGuiConf().find(",localhost:31589,-4,-3,8,"), std::string::npos) << lastGuiConf();
}

// Button sentences are held while the ping-status delay runs. After exactly DelayMs they are still
// held. One millisecond more, the update that ends the delay is still quiet, and only the next one
// sends 453. The codes stay at their defaults while held.
TEST_F(GuiRelayTest, PingStatusDelayHoldsTheButtonSentences)
{
    addSounder("XJ2040_1187", 2040, 1187, "10.0.0.5");
    make();
    const QString page = button("MAIN_W_BUTT_PING", "1", "1", "4");
    const std::string ping = "$ORHYX,451,453,default:XJ2040_1187,4,1\n\r";

    update(2040, 1187, page, QString());
    clock.advance(DelayMs); // not yet more than the delay
    update(2040, 1187, page, QString());
    clock.advance(1);
    update(2040, 1187, page, QString()); // clears the delay, still quiet
    for (const std::string &sent : sentToGui())
        EXPECT_EQ(sent.rfind("$GUICONF,", 0), 0u) << sent;
    EXPECT_NE(lastGuiConf().find(",-5,-7,-7,"), std::string::npos);

    sender.clear();
    update(2040, 1187, page, QString());
    EXPECT_EQ(sentToGui().front(), ping);

    // A new start holds them again.
    updater().pingStatusDelay().restart();
    sender.clear();
    update(2040, 1187, page, QString());
    EXPECT_EQ(sentToGui().size(), 1u);
}

// Only a pending start request produces 452, and it is sent even when status text is present.
// Sending it clears the request, so the next update sends just $GUICONF, whatever the start
// button's label or status.
TEST_F(GuiRelayTest, RequestedStartIsReportedOnceWithStartingAsStarted)
{
    addSounder("XJ2040_1187", 2040, 1187, "10.0.0.5");
    make();
    const QString page = button("MAIN_W_BUTT_START", "0", "1", "3");

    update(2040, 1187, page, QString());
    EXPECT_EQ(sentToGui().size(), 1u); // no request: only the configuration

    updater().setStartRequested(true);
    sender.clear();
    update(2040, 1187, page, QStringLiteral(",XJ2040_1187"));
    EXPECT_EQ(sentToGui().front(), "$ORHYX,451,452,default:XJ2040_1187,0\n\r");
    EXPECT_FALSE(updater().startRequested());

    sender.clear();
    update(2040, 1187, button("MAIN_W_BUTT_START", "1", "1", "2", "No PU"), QString());
    EXPECT_EQ(sentToGui().size(), 1u);
}

// 457 needs both the line-counter button and the value field. "0012" goes out as is and sets the
// counter in $GUICONF to 12. The value alone sends no 457 and leaves the counter at 12, not 44.
TEST_F(GuiRelayTest, LineCounterNeedsButtonAndValue)
{
    addSounder("XJ2040_1187", 2040, 1187, "10.0.0.5");
    make();
    const QString line = button("MAIN_W_BUTT_LINE_CNT", "1", "1", "") + textField("MAIN_W_VALUE_LINE_CNT", "1", "0012");

    update(2040, 1187, line, QString());
    EXPECT_EQ(sentToGui(), (std::vector<std::string>{"$ORHYX,451,457,default:XJ2040_1187,0012,1\n\r",
                                                     "$GUICONF,default,,,,0,0,localhost:0,-5,-7,-7,12,30,,,,\r\n"}));

    sender.clear();
    update(2040, 1187, textField("MAIN_W_VALUE_LINE_CNT", "1", "0044"), QString());
    EXPECT_EQ(sentToGui(), (std::vector<std::string>{"$GUICONF,default,,,,0,0,localhost:0,-5,-7,-7,12,30,,,,\r\n"}));
}

} // namespace
