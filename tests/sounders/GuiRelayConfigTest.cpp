// The GUI configuration record and its sentence, the sounders' ports, the
// ping-status delay and the settings read from gui.ini.
#include "sounders/relays/CGuiConfig.h"
#include "sounders/relays/CGuiConfigSettings.h"
#include "sounders/relays/CMainAppUpdatePingDelay.h"
#include "sounders/model/PortPlan.h"

#include "logging/CaptureAppender.h"
#include "support/EnvironmentGuard.h"
#include "support/ManualClock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <ostream>

// Tests the free helpers behind the GUI relay: buildGuiConf turns a tagGuiConfig into one $GUICONF
// sentence, initialLineCountMinutes turns a line interval in seconds into minutes, portBase and
// sounderPorts work out a sounder's three ports, CPingStatusDelay times against an injected
// ManualClock, and the gui.ini readers pick values out of an INI file. Every test builds its
// inputs and checks the outputs, with no shared fixture. The one exception is the log4cplus
// appender, which is attached for a single test and detached at its end. This PrintTo overload
// lets gtest print a tagSounderPorts as ping display/sonar input/sonar command when an equality
// check fails.
void PrintTo(const tagSounderPorts &p, std::ostream *os)
{
    *os << p.pingDisplay << '/' << p.sonarInput << '/' << p.sonarCommand;
}

namespace {

TEST(GuiConfig, SentenceCarriesEveryFieldInOrderEndedByCrLf)
{
    tagGuiConfig initial;
    initial.lineCountMinutes = initialLineCountMinutes(1800);
    // A default record with 1800 seconds gives 30 line-count minutes. Empty lists and names become
    // empty fields, and the ports stay 0. The command port is still written with a "localhost:"
    // prefix.
    EXPECT_EQ(buildGuiConf(initial), "$GUICONF,default,,,,0,0,localhost:0,-5,-7,-7,0,30,,,,\r\n");

    tagGuiConfig c;
    c.vesselId = "V7";
    // Name lists are joined with ':', so {"B","C"} becomes "B:C".
    c.notReadySounderNames = QStringList{"B", "C"};
    c.allSounderNames = QStringList{"A", "B", "C"};
    // The "%1" must come out unchanged, so the builder must not run further arg() substitutions
    // over text that already holds a name.
    c.currentSounderName = "A%1"; // names are never taken for format markers
    c.pingDisplayPort = 31592;
    c.sonarInputPort = 31591;
    c.sonarCommandPort = 31589;
    c.pingStatusCode = 4;
    c.loggingStatusCode = -6;
    c.wcolStatusCode = 8;
    c.lineNumber = 12;
    c.lineCountMinutes = 5;
    c.extraList = QStringList{"x", "y"};
    c.surveyGridFolder = "C:\\hyxdata\\grids\\S1";
    c.multicastText = "239.1.1.1:6020:1";
    c.puAddress = "10.0.0.5";
    EXPECT_EQ(buildGuiConf(c), "$GUICONF,V7,B:C,A:B:C,A%1,31592,31591,localhost:31589,4,-6,8,12,5,x:y,"
                               "C:\\hyxdata\\grids\\S1,239.1.1.1:6020:1,10.0.0.5\r\n");
}

TEST(GuiConfig, LineCountMinutesFollowTheInterval)
{
    // Whole minutes are taken by truncation, so 59 seconds gives 0. Zero or negative seconds fall
    // back to 30. A result too big for the field is capped at 32767.
    const struct
    {
        int seconds;
        int minutes;
    } rows[] = {{1800, 30}, {600, 10}, {59, 0}, {0, 30}, {-60, 30}, {100000000, 32767}};
    for (const auto &row : rows)
        EXPECT_EQ(initialLineCountMinutes(row.seconds), row.minutes) << row.seconds;
}

TEST(PortPlan, PortBasesByFamilyPlanAndKind)
{
    // Each row gives a sounder type, serial, port kind and expected port. An unknown type and a
    // large serial both check that the result wraps modulo 65536.
    const struct
    {
        const char *legend;
        int type;
        int serial;
        int kind;
        int port;
    } rows[] = {
        {"compact dual ping display", 1830, 305, PORT_KIND_PING_DISPLAY, 14310},
        {"compact dual command", 1830, 305, PORT_KIND_SONAR_COMMAND, 14307},
        {"type without a plan uses its number", 2040, 1187, PORT_KIND_PING_DISPLAY, 31592},
        {"type with a plan", 7010, 12, PORT_KIND_SONAR_COMMAND, 50114},
        {"unknown type wraps at 65536", 9000, 1, PORT_KIND_PING_DISPLAY, 34470},
        {"large serial wraps", 1830, 70000, PORT_KIND_SONAR_INPUT, 18468},
    };
    for (const auto &row : rows)
        EXPECT_EQ(portBase(row.type, row.serial, row.kind), row.port) << row.legend;
}

TEST(PortPlan, TailMovesTheDataPortsOnly)
{
    // Tail 2 adds 200 to the ping display and sonar input ports (14310→14510, 14309→14509), and
    // the sonar command port stays at its base.
    EXPECT_EQ(sounderPorts(1830, 305, 0), (tagSounderPorts{14310, 14309, 14307}));
    EXPECT_EQ(sounderPorts(1830, 305, 2), (tagSounderPorts{14510, 14509, 14307}));
    // Tail 1 on 2040/1187 moves 31592 to 31692 and 31591 to 31691, while the command port 31589
    // does not change.
    EXPECT_EQ(sounderPorts(2040, 1187, 1), (tagSounderPorts{31692, 31691, 31589}));
    // Serial 51500: base 65505 + 100 passes the top and wraps.
    EXPECT_EQ(sounderPorts(1830, 51500, 1).pingDisplay, 69);
}

TEST(PingStatusDelay, EndsOnlyAfterMoreThanTheDelay)
{
    ManualClock clock;
    // The delay is active as soon as it is constructed, and it measures from the clock's current
    // time.
    CPingStatusDelay delay(clock, 10000);
    EXPECT_TRUE(delay.active());
    clock.advance(10000);
    // After exactly 10000 ms the delay has not expired, because expiry needs strictly more time
    // than the delay.
    EXPECT_FALSE(delay.clearIfExpired());
    EXPECT_TRUE(delay.active());
    clock.advance(1);
    EXPECT_TRUE(delay.clearIfExpired());
    EXPECT_FALSE(delay.active());
    // clearIfExpired reports the end only once. Later calls return false until restart().
    EXPECT_FALSE(delay.clearIfExpired());

    // restart() makes the delay active again, measured from the clock's time now.
    delay.restart();
    EXPECT_TRUE(delay.active());
    clock.advance(10001);
    EXPECT_TRUE(delay.clearIfExpired());
}

TEST(PingStatusDelay, TakenFromDelaypingingInSeconds)
{
    // The static initializer keeps log4cplus set up for the rest of the process. The capture
    // appender is attached to the "CCorvaneHTMLIF" logger, because delayFromEnvironment logs
    // there.
    static log4cplus::Initializer initializer;
    // Ownership of the raw appender passes to the SharedAppenderPtr given to addAppender.
    auto *log = new CaptureAppender;
    log4cplus::Logger logger = log4cplus::Logger::getInstance("CCorvaneHTMLIF");
    logger.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
    logger.addAppender(log4cplus::SharedAppenderPtr(log));

    // An unset, non-numeric or negative DELAYPINGING falls back to 10 s, with the default message.
    // "0" is accepted as a real zero delay.
    const struct
    {
        const char *value; // null: unset
        qint64 ms;
        const char *logged;
    } rows[] = {
        {nullptr, 10000, "Ping start delay is 10 sec"},
        {"3", 3000, "Setting ping start delay to 3 sec"},
        {"0", 0, "Setting ping start delay to 0 sec"},
        {"abc", 10000, "Ping start delay is 10 sec"},
        {"-2", 10000, "Ping start delay is 10 sec"},
    };
    for (const auto &row : rows) {
        // The guard is scoped to one row, so each row's change to DELAYPINGING is undone before
        // the next row.
        CEnvironmentGuard env;
        if (row.value)
            env.set("DELAYPINGING", row.value);
        else
            env.unset("DELAYPINGING");
        // The event count is taken first so the checks below look only at the message this row
        // logged.
        const std::size_t before = log->events().size();
        EXPECT_EQ(CPingStatusDelay::delayFromEnvironment(), row.ms) << (row.value ? row.value : "unset");
        ASSERT_GT(log->events().size(), before);
        EXPECT_EQ(log->events().back().message, row.logged);
    }
    // Detaches the appender so later tests do not log into an object that belongs to this test.
    logger.removeAppender(log4cplus::SharedAppenderPtr(log));
}

TEST(GuiSettings, ValuesAndTheVesselId)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("gui.ini");
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The [OTHER] section also has an empty Vessel_ID. This checks that a lookup reads only the
    // section it is asked for.
    file.write("[REMOTESETTINGS]\nVessel_ID=NORTH-7\nCreateXYZ=true\nNote=a,b\n[OTHER]\nVessel_ID=\n");
    file.close();

    EXPECT_EQ(readGuiSetting(ini, "REMOTESETTINGS", "Vessel_ID"), "NORTH-7");
    EXPECT_EQ(readGuiSetting(ini, "REMOTESETTINGS", "Note"), "a,b");
    // A missing key and a missing file both give an empty string, not an error.
    EXPECT_EQ(readGuiSetting(ini, "REMOTESETTINGS", "Missing"), "");
    EXPECT_EQ(readGuiSetting(dir.filePath("none.ini"), "REMOTESETTINGS", "Vessel_ID"), "");

    // The vessel id is read from gui.ini only when the remote mode is non-zero. Otherwise, or when
    // the file is missing, it is "default".
    EXPECT_EQ(initialVesselId(2, ini), "NORTH-7");
    EXPECT_EQ(initialVesselId(0, ini), "default");
    EXPECT_EQ(initialVesselId(2, dir.filePath("none.ini")), "default");

    // "true" is matched without regard to case, and "1" and "yes" also count as true. An empty
    // string, "0" and "false" in any case do not.
    for (const char *text : {"true", "1", "TRUE", "yes"})
        EXPECT_TRUE(settingIsTrue(text)) << text;
    for (const char *text : {"", "0", "false", "False"})
        EXPECT_FALSE(settingIsTrue(text)) << text;
}

} // namespace
