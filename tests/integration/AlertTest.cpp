// Alerts end to end with the real executive: a message it raises is stored,
// announced with sentence 32, read by the check and shown at the operator GUI
// and the web server; a processing unit's message reaches both; the
// operator's answer with the disable flag keeps that message away, and both
// peers are told of the answer.
#include "integration/ExecutiveFixture.h"

#include <QCryptographicHash>

namespace {

using Alerts = ExecutiveFixture;

QList<QByteArray> alertLines(const CProgramRun &listener, const QByteArray &part)
{
    QList<QByteArray> found;
    for (const QByteArray &line : listener.lines())
        if (line.contains(" alert level ") && line.contains(part))
            found << line;
    return found;
}

bool waitForAlert(const CProgramRun &listener, const QByteArray &part)
{
    return waitUntil([&] { return !alertLines(listener, part).isEmpty(); }, CProgramRun::generousMs);
}

TEST_F(Alerts, RaisedAndPeerMessagesReachTheGuiAndTheWebServerAndAnswersDisableThem)
{
    // The executive's start-up cannot start the suite's programs here (none
    // is installed), which it reports with message 404 or 441; made
    // answerable so that the operator can switch them off.
    sqliteColumn(databaseFile(), "UPDATE messages SET type = 11, typeLogging = 11 WHERE number IN (404, 441, 442)");
    auto gui = listen({"25035"}, "gui");
    auto web = listen({"4817"}, "web");
    auto corvane = startExecutive();

    ASSERT_TRUE(waitForAlert(*gui, "\"HYX Message\": Not able to start the sound speed process. (441) [id 441, answerable]"))
        << gui->out().toStdString() << corvane->err().toStdString();
    EXPECT_TRUE(waitForAlert(*web, "(441) [id 441, answerable]")) << web->out().toStdString();
    // Stored as arrived on the way.
    EXPECT_FALSE(sqliteColumn(databaseFile(), "SELECT count(*) FROM arrivedMessages WHERE number = 441").contains("0"));

    // A processing unit's message, both forms.
    EXPECT_EQ(program("corvane-sim", "pu")->run({"pu-message", "--title", "PU 1", "3", "Depth lost"}), 0);
    EXPECT_EQ(program("corvane-sim", "pu2")->run({"pu-message", "--tagged", "XJ2040_101", "1", "Ping stopped"}), 0);
    const QByteArray digest = QCryptographicHash::hash("Depth lost", QCryptographicHash::Md5).toHex();
    for (const auto *listener : {gui.get(), web.get()}) {
        EXPECT_TRUE(waitForAlert(*listener, "alert level 3 \"PU 1\": Depth lost [id " + digest + "]"))
            << listener->out().toStdString();
        EXPECT_TRUE(waitForAlert(*listener, "alert level 2 \"HYX Message\": (O-Controller) Ping stopped"))
            << listener->out().toStdString();
    }

    // The operator switches 441 off.
    EXPECT_EQ(program("corvane-sim", "answer")->run({"alert-answer", "--disable", "441", "1"}), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return sqliteColumn(databaseFile(), "SELECT type || ' ' || number FROM disabled_popup_mess")
                   == QStringList{"11 441"};
        },
        CProgramRun::generousMs))
        << corvane->err().toStdString();
    // Both are told it was answered, so neither keeps showing it.
    for (const auto *listener : {gui.get(), web.get()})
        EXPECT_TRUE(waitUntil([&] { return listener->out().contains(" alert answered [id 441, answer 1]"); },
                              CProgramRun::generousMs))
            << listener->out().toStdString();

    // Another suite process records 441 and 413 and announces them: only
    // 413 is shown.
    const int before441 = alertLines(*gui, "[id 441").size();
    sqliteColumn(databaseFile(),
                 "INSERT INTO arrivedMessages(dateYYYYMMDD, millisecSinceMidnight, number) "
                 "SELECT CAST(strftime('%Y%m%d', 'now') AS INTEGER), "
                 "CAST((julianday('now') - julianday('now', 'start of day')) * 86400000 AS INTEGER) + n, number "
                 "FROM (SELECT 441 AS number, 0 AS n UNION ALL SELECT 413, 1)");
    send("4002", "$ORHYX,32\\n\\r");
    EXPECT_TRUE(waitForAlert(*gui, "Automatic start of echo sounders is on. (413) [id 413]")) << gui->out().toStdString();
    EXPECT_TRUE(waitForAlert(*web, "(413) [id 413]")) << web->out().toStdString();
    EXPECT_EQ(alertLines(*gui, "[id 441").size(), before441) << gui->out().toStdString();

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
}

} // namespace
