// The multicast bookkeeping (sentence 455), the operator's rescan and the
// periodic report to the operator GUI.
#include "DetectionFixture.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// Detects only the modular unit, so its multicast group is stored before each test. The sender is
// then cleared, so the CCU sentences of detection do not mix with those of the test.
class DetectionMcast : public DetectionTest
{
protected:
    void SetUp() override
    {
        DetectionTest::SetUp();
        if (HasFatalFailure())
            return;
        detect({modular()});
        sender.clear();
    }

    // Reads the stored group of serial 1187 as "ip:port" from the distribution row linked to its
    // parameters.
    static Strings storedGroup()
    {
        return column("SELECT d.pu_mcast_ip_value || ':' || d.pu_mcast_port_value FROM distr_dgm_newfmt d, "
                      "dds_parameters p WHERE p.id = d.dds_id AND p.serialnumber = 1187");
    }
};

TEST_F(DetectionMcast, UnchangedGroupsAreNotWrittenAgainUnlessForced)
{
    const struct
    {
        const char *legend;
        const char *sentence;
        bool force;
        bool updated;
        const char *group;     // the stored group afterwards
        const char *toCcu;     // empty: nothing sent
    } cases[] = {
        {"the group detection stored", "$ORHYX,455,XJ2040_1187,239.192.10.21,6021\n\r", false, false,
         "239.192.10.21:6021", ""},
        {"forced", "$ORHYX,455,XJ2040_1187,239.192.10.21,6021", true, true, "239.192.10.21:6021",
         "$ORHYX,473,2040,1187,239.192.10.21,6021,1,\n\r"},
        {"a new group, by name", "$ORHYX,455, XJ2040_1187 ,239.1.2.3,7000\n\r", false, true, "239.1.2.3:7000",
         "$ORHYX,473,2040,1187,239.1.2.3,7000,1,\n\r"},
        {"by the unit's address", "$ORHYX,455,192.168.10.21,239.1.2.4,7001", false, true, "239.1.2.4:7001",
         "$ORHYX,473,2040,1187,239.1.2.4,7001,1,\n\r"},
        {"unknown sounder", "$ORHYX,455,XJ9999_1,239.1.2.9,7009", true, false, "239.1.2.4:7001", ""},
        {"too few fields", "$ORHYX,455,XJ2040_1187,239.1.2.9", true, false, "239.1.2.4:7001", ""},
        {"no group", "$ORHYX,455,XJ2040_1187,,7009", true, false, "239.1.2.4:7001", ""},
        {"a port that is no port", "$ORHYX,455,XJ2040_1187,239.1.2.9,70000", true, false, "239.1.2.4:7001", ""},
        {"quotes are data", "$ORHYX,455,XJ2040_1187,239.1.1.1'); DELETE FROM process;--,7010", false, true,
         "239.1.1.1'); DELETE FROM process;--:7010",
         "$ORHYX,473,2040,1187,239.1.1.1'); DELETE FROM process;--,7010,1,\n\r"},
    };
    // A trailing "\n\r" is optional, spaces around the name are trimmed, and the unit may be named
    // by its processing-unit address instead of its name. Ports above 65535, empty groups, fewer
    // than four fields and unknown units change nothing, even when forced.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        sender.clear();
        EXPECT_EQ(detection().updateMcastInfo(c.sentence, c.force), c.updated);
        EXPECT_EQ(storedGroup(), Strings{c.group});
        EXPECT_EQ(sender.sentTo(Ccu), std::string(c.toCcu).empty() ? Strings{} : Strings{c.toCcu});
    }
    // After the row with quote and semicolon, the modular unit's process row is still there once.
    // The text was stored as it came.
    EXPECT_EQ(column("SELECT count(*) FROM process WHERE processname = 'DDS_XJ2040_1187'"), Strings{"1"});
    // The cache entry for the unit's address still holds the group from the address row, although
    // the quoted row later changed the stored group by name.
    EXPECT_EQ(detection().mcastCache().find(QStringLiteral("192.168.10.21")),
              (CMcastCache::tagEntry{QStringLiteral("239.1.2.4"), QStringLiteral("7001")}));
}

TEST_F(DetectionMcast, OversizedGroupIsCutToTheStoredLimit)
{
    const std::string group(80, '9');
    EXPECT_TRUE(detection().updateMcastInfo(QByteArray::fromStdString("$ORHYX,455,XJ2040_1187," + group + ",7000"),
                                            false));
    // An 80-character group is accepted but stored cut to its first 49 characters.
    EXPECT_EQ(storedGroup(), Strings{group.substr(0, 49) + ":7000"});
}

TEST_F(DetectionTest, RescanGivesUpFailedStartsAndAsksTheCcuForANewList)
{
    detect({modular(), compact()});
    // The modular unit gets a failed start: started, logging, ping error 2 and error 1. The
    // compact unit pings normally and is made current.
    changeAndSave(2040, 1187, [](tagSESounderStat &r) {
        r.started = true;
        r.initSounderStart = true;
        r.pinging = true;
        r.logging = true;
        r.ping_error = 2;
        r.error = 1;
    });
    changeAndSave(1830, 305, [](tagSESounderStat &r) {
        r.started = true;
        r.pinging = true;
    });
    ASSERT_TRUE(map().selectActiveSounder(1830, 305));
    diskSwitch = true;
    sender.clear();

    // The rescan returns the current sounder's page. It stops only the failed unit with sentence
    // 22, then asks the CCU for a new list with sentence 23.
    EXPECT_EQ(detection().rescanSounders(), QStringLiteral("PAGE 1830_305"));
    // Sentence 22 stops the failed sounder, not the current one.
    EXPECT_EQ(sender.sentTo(Ccu), (Strings{"$ORHYX,22,2040_1187:1\n\r", "$ORHYX,23,\n\r"}));
    const tagSESounderStat *failed = map().record(tagSEchosounderId{2040, 1187});
    EXPECT_FALSE(failed->started || failed->initSounderStart || failed->pinging || failed->logging);
    EXPECT_EQ(failed->ping_error, 0);
    EXPECT_TRUE(map().record(tagSEchosounderId{1830, 305})->pinging);
    EXPECT_EQ(lineCounterStops, 0);
    // The failed unit's record is reset and a level-11 alert with message 1100 is raised. The line
    // counter keeps running while the current unit still pings.
    EXPECT_EQ(alerts, std::vector<QString>{QStringLiteral("11 text 1100 ")});
    EXPECT_TRUE(detection().rescanPending());
    EXPECT_TRUE(detection().rescanTimer().isActive());
    EXPECT_TRUE(detection().rescanTimer().isSingleShot());
    // The rescan stays pending under a single-shot 20 s timer until a new list arrives.
    EXPECT_EQ(detection().rescanTimer().interval(), 20000);

    // With no sounder pinging any more the line counter stops.
    map().record(tagSEchosounderId{1830, 305})->pinging = false;
    // A second rescan with no pinging sounder calls the stop-line-counter hook once.
    detection().rescanSounders();
    EXPECT_EQ(lineCounterStops, 1);

    // The time-out queues command 103 and wakes the hub on the own port.
    sender.clear();
    detection().onTimoutRescan();
    EXPECT_EQ(queued, std::vector<QString>{QStringLiteral("103 CMD_RESCAN_TIMEOUT")});
    // Port 14814 is where the expiry sends sentence 422 with the command name.
    EXPECT_EQ(sender.sentTo(14814), Strings{"$ORHYX,422,CMD_RESCAN_TIMEOUT,\n\r"});

    // A new list ends the rescan.
    detect({modular(), compact()});
    EXPECT_FALSE(detection().rescanPending());
    EXPECT_FALSE(detection().rescanTimer().isActive());
}

TEST_F(DetectionTest, GuiReportRepeatsTheMainWindowUpdate)
{
    detect({compact()});
    ASSERT_EQ(updates.size(), 1u);
    detection().onTimoutGuiReport();
    ASSERT_EQ(updates.size(), 2u);
    // The repeated report carries the current sounder's page and the status string that detection
    // built, unchanged.
    EXPECT_EQ(updates[1].page, QStringLiteral("PAGE 1830_305"));
    EXPECT_EQ(updates[1].status, QStringLiteral("XJ1830_305,XJ1830_305"));
}

TEST_F(DetectionTest, GuiReportPeriodComesFromGuireport)
{
    const struct
    {
        const char *value; // null: unset
        int intervalMs;
    } cases[] = {{nullptr, 10000}, {"3", 3000}, {"0", 10000}, {"-2", 10000}, {"soon", 10000}};
    for (const auto &c : cases) {
        if (c.value)
            env.set("GUIREPORT", c.value);
        else
            env.unset("GUIREPORT");
        // A fresh sender set and detection with default hooks for each case, so no timer from an
        // earlier case carries over.
        CRelaySenders relays(sender, nullptr, nullptr);
        CSounderDetection fresh(map(), relays, db(), tokens(), {});
        CStderrCapture quiet;
        fresh.onDetectedSounders(QByteArray::fromStdString(sim::puListSentence({compact()})), true);
        EXPECT_TRUE(fresh.guiReportTimer().isActive()) << (c.value ? c.value : "unset");
        EXPECT_EQ(fresh.guiReportTimer().interval(), c.intervalMs) << (c.value ? c.value : "unset");
    }
}

} // namespace
