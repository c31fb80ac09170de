// A sounder started, pinging on the line counter, logging and stopped, as the
// real executive does it between the simulated CCU with its processing unit,
// the sonar controller's ping sentences, the web server's page commands and
// the operator GUI.
#include "integration/ExecutiveFixture.h"
#include "integration/StartedUnit.h"

#include <QSettings>

namespace {

using Control = ExecutiveFixture;

bool anyLineContains(const CProgramRun &run, const QByteArray &part)
{
    for (const QByteArray &line : run.lines())
        if (line.contains(part))
            return true;
    return false;
}

TEST_F(Control, ASounderIsStartedPingsOnTheLineCounterAndStops)
{
    // A one-second line, so the counter advances within the test.
    sqliteColumn(databaseFile(), "UPDATE integer_values SET value = 1 WHERE id = (SELECT value_id FROM "
                                 "token_value WHERE token = 'MAIN_W_LINE_CNT_TIMEOUT')");
    const QString units = m_folder.path() + "/units.txt";
    ASSERT_TRUE(writeStartedUnit(units));
    auto web = listen({"4817"}, "web");
    auto corvane = startExecutive({"-debug", "1"});
    auto ccu = program("corvane-sim", "ccu");
    ASSERT_TRUE(ccu->start({"ccu", "--sounders", units, "--interval", "500", "--pu-status", "300"}));
    ASSERT_TRUE(ccu->waitForErr("holding the CCU role")) << ccu->err().toStdString();
    const auto ccuGot = [&](const QByteArray &start, int count = 1) {
        const bool ok = waitUntil([&] { return countLines(*ccu, start) >= count; }, CProgramRun::generousMs);
        EXPECT_TRUE(ok) << start.toStdString() << "\n"
                        << ccu->out().toStdString();
        return ok;
    };

    // The unit's start (39, posted by the hub) is confirmed to the CCU, and
    // the CCU's own 13 answers it.
    ASSERT_TRUE(ccuGot("4001 $ORHYX,13,2040_1187;XJ2040_1187:"));
    // The first reports of a started unit only settle its state; a toggle
    // is meant to come after them.
    ASSERT_TRUE(waitForSettledStart(*corvane));

    // The sonar controller switches pinging on: 21 to the CCU; the unit
    // follows and its status releases the ping button, which the web server
    // sees as enabled and pinging.
    send("14814", "$ORHYX,10458,XJ2040_1187\\n\\r");
    ASSERT_TRUE(ccuGot("4001 $ORHYX,21,2040_1187:9999,0"));
    EXPECT_TRUE(waitUntil(
        [&] {
            return anyLineContains(
                *web, R"({"id":"MAIN_W_BUTT_PING","label":"Ping ON","enabled":"1","show":"1","status":"4")");
        },
        CProgramRun::generousMs))
        << web->out().toStdString();

    // Each new line of a sounder that only pings tells the CCU again.
    EXPECT_TRUE(ccuGot("4001 $ORHYX,21,2040_1187:9999,0", 3));

    send("14814", "$ORHYX,10457,XJ2040_1187\\n\\r");
    EXPECT_TRUE(ccuGot("4001 $ORHYX,22,2040_1187:0"));
    // The line counter stops with the last pinging sounder.
    // Every 21 the counter would send goes to the CCU on the socket that
    // carried the 22, so none is still on its way. The counter's one-second
    // line would run out twice while the unit reports eight times (every
    // 300 ms), counted in the executive's own trace.
    const int lines = countLines(*ccu, "4001 $ORHYX,21,");
    ASSERT_TRUE(waitUntil(
        [&] {
            const QByteArray err = corvane->err();
            const int off = err.indexOf("$ORHYX,10457,");
            return off >= 0 && err.mid(off).count("datagram received: $ORHYX,616,") >= 8;
        },
        CProgramRun::generousMs))
        << corvane->err().toStdString();
    EXPECT_EQ(countLines(*ccu, "4001 $ORHYX,21,"), lines);

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    ccu->terminate();
    ccu->finish();
}

TEST_F(Control, LoggingSendsTheLineAndTheSurveyStoreKeepsTheNextOne)
{
    const QString units = m_folder.path() + "/units.txt";
    ASSERT_TRUE(writeStartedUnit(units));
    const QString survey = m_root + "/Orvalen Marine/ohyx/SurveyInfo.ini";
    {
        QSettings store(survey, QSettings::IniFormat);
        store.setValue("XJ2040_1187/CurrentSurvey", "S1");
        store.setValue("XJ2040_1187/CurrLine", 41);
    }
    auto web = listen({"4817"}, "web");
    auto corvane = startExecutive({"-debug", "1"});
    auto ccu = program("corvane-sim", "ccu");
    ASSERT_TRUE(ccu->start({"ccu", "--sounders", units, "--interval", "500", "--pu-status", "300"}));
    ASSERT_TRUE(ccu->waitForErr("holding the CCU role")) << ccu->err().toStdString();
    const auto ccuGot = [&](const QByteArray &start) {
        const bool ok = waitUntil([&] { return countLines(*ccu, start) >= 1; }, CProgramRun::generousMs);
        EXPECT_TRUE(ok) << start.toStdString() << "\n"
                        << ccu->out().toStdString();
        return ok;
    };
    ASSERT_TRUE(ccuGot("4001 $ORHYX,13,2040_1187;XJ2040_1187:"));
    ASSERT_TRUE(waitForSettledStart(*corvane));

    // Logging on from the web page: 20 with the line padded to four digits.
    EXPECT_EQ(program("corvane-sim", "page")->run(
                  {"page", "COMMAND=DOLOG,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"}),
              0);
    ASSERT_TRUE(ccuGot("4001 $ORHYX,20,2040_1187:0041,0"));

    // A new line from the operator GUI: the next number.
    EXPECT_EQ(program("corvane-sim", "gui")->run({"gui", "default,458,XJ2040_1187"}), 0);
    ASSERT_TRUE(ccuGot("4001 $ORHYX,20,2040_1187:0042,0"));

    // Pinging off through the operator GUI stops the sounder and ends the line.
    EXPECT_EQ(program("corvane-sim", "gui")->run({"gui", "default,453,XJ2040_1187"}), 0);
    ASSERT_TRUE(ccuGot("4001 $ORHYX,22,2040_1187:0"));

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    ccu->terminate();
    ccu->finish();
    EXPECT_EQ(QSettings(survey, QSettings::IniFormat).value("XJ2040_1187/CurrLine").toInt(), 43);
}

} // namespace
