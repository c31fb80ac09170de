// The parameter-page service of the real executive: the simulated web server
// asks for the sounder list and pages and switches pinging, and a request the
// executive cannot decode is traced with its message.
#include "integration/ExecutiveFixture.h"
#include "integration/StartedUnit.h"

namespace {

using PageService = ExecutiveFixture;

TEST_F(PageService, TheWebServerGetsListsAndPagesAndPingsASounder)
{
    auto web = listen({"4817"}, "web");
    auto corvane = startExecutive({"-debug", "4"});
    auto ccu = program("corvane-sim", "ccu");
    ASSERT_TRUE(startCcuWithStartedUnit(*ccu, m_folder.path() + "/units.txt"))
        << ccu->err().toStdString() << ccu->out().toStdString();
    const auto page = [&](const QString &request) { sendPage(request); };
    const auto webGot = [&](const QByteArray &start) { return waitForLine(*web, start); };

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
    EXPECT_TRUE(waitUntil([&] { return countLines(*ccu, "4001 $ORHYX,21,2040_1187:9999,0") > 0; }, CProgramRun::generousMs))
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
