// Detection from processing-unit lists to the status map, the database rows
// and the sentences to the CCU, the processing-unit side and the operator GUI.
#include "DetectionFixture.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// A first list with two new units registers each from the template with five processes. Each gets
// a detected row with its head count, a map row that is neither started nor logging, and a 456
// announcement to the processing-unit side.
TEST_F(DetectionTest, NewUnitsAreRegisteredAnnouncedAndGoneOnesReported)
{
    detect({modular(), compact()});

    // Registered from the template, with their own processes.
    EXPECT_EQ(column("SELECT processname FROM process WHERE pid >= 1000 ORDER BY processname"),
              (Strings{"DDS_XJ1830_305", "DDS_XJ2040_1187", "HDDS_XJ1830_305", "HDDS_XJ2040_1187", "HD_1830_305",
                       "HD_2040_1187", "PD_1830_305", "PD_2040_1187", "SID_1830_305", "SID_2040_1187"}));
    EXPECT_EQ(column("SELECT soundertype || '_' || serialnumber || ' ' || no_of_heads FROM detected_echosounders "
                     "ORDER BY soundertype DESC"),
              (Strings{"2040_1187 3", "1830_305 2"}));
    EXPECT_EQ(storedMap(), (Strings{"XJ2040_1187 2040 1187 0 0", "XJ1830_305 1830 305 0 0"}));

    // Announced to the processing-unit side; the multicast groups stored and
    // sent to the CCU, once each.
    EXPECT_EQ(sender.sentTo(PuSide), (Strings{"$ORHYX,456,XJ2040_1187,\n\r", "$ORHYX,456,XJ1830_305,\n\r"}));
    // The multiport unit gets multisocket 1 and a slave address. The compact unit gets 0 and an
    // empty slave address, and the same flag ends its 473 sentence to the CCU.
    EXPECT_EQ(column("SELECT p.soundertype || ' ' || d.pu_mcast_ip_enabled || ' ' || d.pu_mcast_ip_value || ' ' || "
                     "d.pu_mcast_port_value || ' ' || d.multisocket || ' ' || d.pu_ip || ' ' || d.pu_slave_ip "
                     "FROM distr_dgm_newfmt d, dds_parameters p WHERE p.id = d.dds_id ORDER BY p.soundertype DESC"),
              (Strings{"2040 1 239.192.10.21 6021 1 192.168.10.21 192.168.10.22",
                       "1830 1 239.192.10.31 6020 0 192.168.10.31 "}));
    EXPECT_EQ(sender.sentTo(Ccu), (Strings{"$ORHYX,473,2040,1187,239.192.10.21,6021,1,\n\r",
                                           "$ORHYX,473,1830,305,239.192.10.31,6020,0,\n\r"}));

    // The first unit is current; the operator GUI hears of both.
    EXPECT_EQ(map().currentSounder(), (tagSEchosounderId{2040, 1187}));
    EXPECT_EQ(processActiveSounder(), (tagSEchosounderId{2040, 1187}));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].type, 2040);
    EXPECT_EQ(updates[0].serial, 1187);
    EXPECT_EQ(updates[0].page, QStringLiteral("PAGE 2040_1187"));
    // The status gives the names joined by ':' twice, separated by a comma.
    EXPECT_EQ(updates[0].status, QStringLiteral("XJ2040_1187:XJ1830_305,XJ2040_1187:XJ1830_305"));
    // 414 is raised when autostart is off; the autostart test below gets 413 with it on.
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("414 ")}));
    EXPECT_TRUE(sender.sentTo(OperatorGui).empty());
    EXPECT_TRUE(detection().guiReportTimer().isActive());
    // With GUIREPORT unset the report timer runs every 10 s.
    EXPECT_EQ(detection().guiReportTimer().interval(), 10000);

    // The modular unit goes; the compact one is now known.
    sender.clear();
    messages.clear();
    detect({compact()});
    // The remaining unit's group is sent again. The missing unit is reported gone with sentence 19
    // to both the CCU and the operator GUI, using its short name.
    EXPECT_EQ(sender.sentTo(Ccu), (Strings{"$ORHYX,473,1830,305,239.192.10.31,6020,0,\n\r",
                                           "$ORHYX,19,2040_1187:\n\r"}));
    EXPECT_EQ(sender.sentTo(OperatorGui), Strings{"$ORHYX,19,2040_1187:\n\r"});
    EXPECT_TRUE(sender.sentTo(PuSide).empty());
    // Message 588 carries the missing unit's name split at the underscore; the same text goes out
    // as a level-13 alert. The current sounder moves to the unit still present, and the stored map
    // drops the missing one.
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("414 "), QStringLiteral("588 XJ2040 1187")}));
    EXPECT_EQ(alerts, std::vector<QString>{QStringLiteral("13 text 588 XJ2040 1187")});
    EXPECT_EQ(map().currentSounder(), (tagSEchosounderId{1830, 305}));
    EXPECT_EQ(storedMap(), Strings{"XJ1830_305 1830 305 0 0"});
    // Known units are not registered again.
    EXPECT_EQ(column("SELECT count(*) FROM process WHERE processname = 'DDS_XJ1830_305'"), Strings{"1"});

    // Nothing left: no current sounder.
    detect({});
    EXPECT_TRUE(map().empty());
    EXPECT_EQ(map().currentSounder(), tagSEchosounderId{});
    EXPECT_EQ(processActiveSounder(), tagSEchosounderId{});
    // With no units the update still goes out, with type 0 and the status reduced to a lone comma.
    EXPECT_EQ(updates.back().type, 0);
    EXPECT_EQ(updates.back().status, QStringLiteral(","));
}

TEST_F(DetectionTest, KnownUnitKeepsItsRunningStatesAndLogsTheLoggingToken)
{
    detect({modular(), compact()});
    // Set to 1 so the check below can show that a known unit keeps its own water-column flag.
    ASSERT_EQ(tokens().setToken("INITIAL_WCOL_LOGGING", 1), 0);
    changeAndSave(2040, 1187, [](tagSESounderStat &r) {
        r.started = true;
        r.pinging = true;
        r.pingStatus = true;
        r.logging = true;
        r.wcol_logging = false;
        r.trans = 1;
    });

    // The list changes (the compact unit reports itself started).
    std::string started = compact();
    // "STARTED=0" is nine characters; setting it to 1 makes the list differ, so detection runs
    // over known units.
    started.replace(started.find("STARTED=0"), 9, "STARTED=1");
    detect({modular(), started});

    const tagSESounderStat *r = map().record(tagSEchosounderId{2040, 1187});
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->started);
    EXPECT_TRUE(r->pinging);
    EXPECT_TRUE(r->pingStatus);
    EXPECT_TRUE(r->logging);
    EXPECT_FALSE(r->wcol_logging); // the old record's, not INITIAL_WCOL_LOGGING
    EXPECT_EQ(r->trans, 1);
    // The last value handed to the remember-pinging hook is the current unit's pinging state. The
    // logging token follows the current unit's logging.
    EXPECT_EQ(rememberedPinging.back(), true);
    EXPECT_EQ(tokens().getTokValueInt("MAIN_W_LOGGING_STATUS_ON_OFF"), 1);
    EXPECT_EQ(storedMap(), (Strings{"XJ2040_1187 2040 1187 1 1", "XJ1830_305 1830 305 0 0"}));
    EXPECT_TRUE(sender.sentTo(OperatorGui).empty());
}

TEST_F(DetectionTest, UnitThatRestartedUnderARunningSounderIsResetAndReportedGone)
{
    detect({modular(), compact()});
    changeAndSave(1830, 305, [](tagSESounderStat &r) {
        r.started = true;
        r.logging = true;
    });
    std::string modularOff = modular();
    // "MULTIPORT: ON" is thirteen characters. The modular line changes, while the compact line
    // still reports STARTED=0 under a record stored as started.
    modularOff.replace(modularOff.find("MULTIPORT: ON"), 13, "MULTIPORT: OFF");
    sender.clear();
    detect({modularOff, compact()}); // the compact unit still says STARTED=0

    // The mismatch is handled by resetting the record and reporting the unit gone to the operator
    // GUI only. The logging token drops to 0.
    EXPECT_EQ(sender.sentTo(OperatorGui), Strings{"$ORHYX,19,1830_305:\n\r"});
    const tagSESounderStat *r = map().record(tagSEchosounderId{1830, 305});
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->started);
    EXPECT_FALSE(r->logging);
    EXPECT_FALSE(r->pu_drop_status);
    EXPECT_EQ(tokens().getTokValueInt("MAIN_W_LOGGING_STATUS_ON_OFF"), 0);
}

TEST_F(DetectionTest, OnlyUsableRegistrableSupportedUnitsEnterTheMap)
{
    detect({modular()});
    sender.clear();
    messages.clear();

    const std::string mismatch = "NAME=XJ2040_OTHER~~TYPE=2040~~SYSTEM_ID=1187~~STARTED=1~~IP=10.0.0.1";
    const std::string unregistrable =
        "NAME=XJ7010_4~~TYPE=7010~~SYSTEM_ID=4~~STARTED=1~~SYSTEM_DESC=CPU: 3.0.0, System: Single";
    const std::string unsupported =
        "NAME=XJ2045_8~~TYPE=2045~~SYSTEM_ID=8~~STARTED=1~~SYSTEM_DESC=CPU: 2.2.9 build 3, MULTIPORT: ON";
    const std::string hostile = "NAME=XJ3020_1,239.9.9.9,1~~TYPE=3020~~SYSTEM_ID=1~~STARTED=1";
    const std::string noSerial = "NAME=XJ3020_X~~TYPE=3020~~STARTED=1";
    const std::string twice = "NAME=XJ3020_2~~TYPE=3020~~SYSTEM_ID=2~~STARTED=1~~IP=10.0.0.2";
    // The configured modular sounder under another NAME comes first: after
    // the real one it would only be the same unit twice.
    detect({mismatch, modular(), unregistrable, unsupported, hostile, noSerial, twice, twice});

    Strings keys;
    for (const auto &entry : map().records())
        keys.push_back(sounderIdText(entry.second->id()));
    EXPECT_EQ(keys, (Strings{"2040_1187", "3020_2"}));
    // 804 is the only message added to the 414 of detection.
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("414 "), QStringLiteral("804 ")}));
    // Registered once; nothing of the others reached the database.
    EXPECT_EQ(column("SELECT processname FROM process WHERE pid >= 1000 AND processname LIKE '%3020%' ORDER BY pid"),
              (Strings{"DDS_XJ3020_2", "HDDS_XJ3020_2", "PD_3020_2", "HD_3020_2", "SID_3020_2"}));
    EXPECT_EQ(column("SELECT count(*) FROM process WHERE processname LIKE '%7010%' OR processname LIKE '%2045%' "
                     "OR processname LIKE '%239%'"),
              Strings{"0"});
    EXPECT_EQ(column("SELECT soundertype || '_' || serialnumber FROM detected_echosounders ORDER BY soundertype"),
              (Strings{"2040_1187", "3020_2"}));
    // Only the newly registered unit is announced to the processing-unit side.
    EXPECT_EQ(sender.sentTo(PuSide), Strings{"$ORHYX,456,XJ3020_2,\n\r"});
    // Headless, the unsupported unit is logged, never shown in a box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DetectionTest, UnsupportedUnitIsShownInABoxOnARealDisplay)
{
    // With a display platform set, the unsupported unit produces a critical box titled "Error"
    // instead of only a log line. The map stays empty.
    env.set("QT_QPA_PLATFORM", "xcb");
    detect({"NAME=XJ2045_8~~TYPE=2045~~SYSTEM_ID=8~~STARTED=1~~SYSTEM_DESC=CPU: 2.2.9 build 3"});
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral(
                         "Error: Unsupported PU: The XJ2045_8 with CPU version 2.2.9 is not supported by this HYX "
                         "version")});
    EXPECT_TRUE(map().empty());
}

TEST_F(DetectionTest, DeveloperWorkstationTakesOnlyItsOwnUnits)
{
    // With the developer token set to 3, only the unit with serial 104 is kept of a list that also
    // holds serial 1187.
    ASSERT_EQ(tokens().setToken("PELMAR_DEVELOPER", 3), 0);
    detect({modular(), "NAME=XJ3020_104~~TYPE=3020~~SYSTEM_ID=104~~STARTED=1"});
    ASSERT_EQ(map().size(), 1u);
    EXPECT_EQ(map().record(0)->serialnumber, 104);
}

TEST_F(DetectionTest, AutoStartHandsNotStartedUnitsToTheExternalGuiRequests)
{
    ASSERT_EQ(tokens().setToken("AUTOSTART_SOUNDERS", 1), 0);
    detect({modular(), compact()});
    EXPECT_TRUE(detection().autoStartOn());
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("413 ")}));
    // The modular unit is new, so not yet started in the executive's view either.
    EXPECT_EQ(requests, (Strings{"$ORHYX,450,default,452,XJ2040_1187,0", "$ORHYX,450,default,452,XJ1830_305,0"}));

    // Started sounders are left alone.
    changeAndSave(2040, 1187, [](tagSESounderStat &r) { r.started = true; });
    requests.clear();
    detect({modular()});
    EXPECT_TRUE(requests.empty());

    // Nothing starts while the first sounder of the map runs in logging-only
    // mode; only a dummy keeps that mode through a detection.
    changeAndSave(2040, 1187, [](tagSESounderStat &r) {
        r.started = false;
        r.dummy_es = true;
        r.logging_only_mode = true;
    });
    detect({modular(), compact()});
    EXPECT_TRUE(requests.empty());
    ASSERT_NE(map().record(1), nullptr);
    EXPECT_EQ(map().record(1)->soundertype, 1830);

    // Never on Orvalen's own machines.
    env.set("userdomain", "ORVALEN-LAB");
    messages.clear();
    detect({modular()});
    EXPECT_FALSE(detection().autoStartOn());
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("414 ")}));
}

TEST_F(DetectionTest, DummySoundersStayWithoutAUnit)
{
    detect({compact()});
    changeAndSave(1830, 305, [](tagSESounderStat &r) { r.dummy_es = true; });
    sender.clear();
    // An empty list removes no dummy record: it stays current, and nothing reports it gone to the
    // CCU.
    detect({});
    EXPECT_EQ(map().size(), 1u);
    EXPECT_TRUE(sender.sentTo(Ccu).empty());
    EXPECT_EQ(map().currentSounder(), (tagSEchosounderId{1830, 305}));
}

TEST_F(DetectionTest, UnreadableConfigurationLeavesTheStoredMapAsItWas)
{
    detect({modular()});
    // Renaming the table makes the configuration unreadable. Detection of an empty list then
    // reports nothing gone and leaves the stored map as it was.
    sqlOnFile(dbFile(), "ALTER TABLE dds_parameters RENAME TO dds_parameters_gone;");
    sender.clear();
    detect({});
    EXPECT_TRUE(sender.sent().empty()); // nothing reported gone
    EXPECT_EQ(storedMap(), Strings{"XJ2040_1187 2040 1187 0 0"});
}

} // namespace
