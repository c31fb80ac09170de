// The parameter-page service of the real executive: the simulated web server
// asks for the sounder list and pages and switches pinging, and a request the
// executive cannot decode is traced with its message.
#include "integration/ExecutiveFixture.h"

namespace {

using PageService = ExecutiveFixture;

const QByteArray StartedUnit =
    "IP=192.168.10.21~~PU_MODE=SINGLE~~NAME=XJ2040_1187~~TYPE=2040~~SYSTEM_ID=1187~~STARTED=1"
    "~~DATA_MACST_IP=239.192.10.21~~DATA_MACST_PORT=6021~~SYSTEM_DESC=CPU: 2.3.1 build 114, Atr: RS_422, "
    "System: Dual RX+Swath, SONARHEAD: TX_cnt: 1, TX: sn_4412 Shallow water;0.7deg, RX_cnt: 1, "
    "RX: sn_5120;0.7deg, MULTIPORT: OFF\n";

bool hasLine(const CProgramRun &run, const QByteArray &start)
{
    for (const QByteArray &line : run.lines())
        if (line.startsWith(start))
            return true;
    return false;
}

TEST_F(PageService, TheWebServerGetsListsAndPagesAndPingsASounder)
{
    const QString units = m_folder.path() + "/units.txt";
    {
        QFile file(units);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(StartedUnit);
    }
    auto web = listen({"4817"}, "web");
    auto corvane = startExecutive({"-debug", "4"});
    auto ccu = program("corvane-sim", "ccu");
    ASSERT_TRUE(ccu->start({"ccu", "--sounders", units, "--interval", "500"}));
    ASSERT_TRUE(ccu->waitForErr("holding the CCU role")) << ccu->err().toStdString();
    ASSERT_TRUE(waitUntil([&] { return hasLine(*ccu, "4001 $ORHYX,13,2040_1187;XJ2040_1187:"); },
                          CProgramRun::generousMs))
        << ccu->out().toStdString();
    const auto page = [&](const QString &request) {
        EXPECT_EQ(program("corvane-sim", "page")->run({"page", request}), 0) << request.toStdString();
    };
    const auto webGot = [&](const QByteArray &start) {
        const bool ok = waitUntil([&] { return hasLine(*web, start); }, CProgramRun::generousMs);
        EXPECT_TRUE(ok) << start.toStdString() << "\n" << web->out().toStdString();
        return ok;
    };

    // INITIAL: the sounder list, shown by the simulator as a list too.
    page("COMMAND=INITIAL");
    webGot("4817 $ORHYX,403,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=,SOUNDER_TYPE=");
    webGot("4817   2040_1187 XJ2040_1187");

    // REQUEST: the main window of the sounder, as the page's reply.
    page("COMMAND=REQUEST,PAGE_DESCRIPTOR=MAIN_WINDOW,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187");
    webGot("4817 $ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=MAIN_WINDOW,SOUNDER_TYPE=2040,"
           "SOUNDER_SERIAL=1187[{\"id\":\"MAIN_W_BUTT_START\"");
    webGot("4817 page MAIN_WINDOW for 2040_1187:");
    webGot("4817   button MAIN_W_BUTT_PING ");

    // DOPING reaches the CCU as a ping without logging.
    page("COMMAND=DOPING,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187");
    EXPECT_TRUE(waitUntil([&] { return hasLine(*ccu, "4001 $ORHYX,21,2040_1187:9999,0"); }, CProgramRun::generousMs))
        << ccu->out().toStdString();

    // A request the executive cannot decode is traced with its message.
    page("COMMAND=DOPING,SOUNDER_TYPE=abc");
    EXPECT_TRUE(corvane->waitForErr("Datagram decoding error: Sounder type is not numerical."))
        << corvane->err().toStdString();

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    ccu->terminate();
    ccu->finish();
}

} // namespace
