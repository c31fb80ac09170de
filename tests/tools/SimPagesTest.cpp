// The simulator's web server and operator GUI: the requests it types and the
// readable form of the executive's page replies.
#include "corvane-sim/SimPages.h"

#include "protocol/PageElements.h"
#include "protocol/PageRequest.h"

#include <gtest/gtest.h>

namespace {

// pageRequestSentence puts "$ORHYX,400," in front of a bare field list and returns text that
// already starts with it unchanged. guiCommandSentence does the same with "$ORHYX,450,". The last
// check runs a built request through the protocol's own decoder.
TEST(SimPages, RequestsAreWhatTheExecutiveDecodes)
{
    EXPECT_EQ(sim::pageRequestSentence("COMMAND=INITIAL"), "$ORHYX,400,COMMAND=INITIAL");
    // An already built sentence is not prefixed a second time.
    EXPECT_EQ(sim::pageRequestSentence("$ORHYX,400,COMMAND=OK"), "$ORHYX,400,COMMAND=OK");
    EXPECT_EQ(sim::guiCommandSentence("default,454,XJ2040_1187"), "$ORHYX,450,default,454,XJ2040_1187");

    const protocol::tagPageRequest request = protocol::decodePageRequest(
        sim::pageRequestSentence("COMMAND=REQUEST,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"));
    // Asserted, so a failed decode stops here and its records are never compared.
    ASSERT_EQ(request.error, 0);
    // The four fields come back as a single record: type 2040, serial 1187 and page SURVEY.
    EXPECT_EQ(request.records, std::vector<tagCmdSpec>{tagCmdSpec(2040, 1187, -1, "SURVEY", 2, "", "")});
}

// readablePageReply turns a page reply into a header "page NAME for TYPE_SERIAL:" with one
// indented line per element. A label with a blank is quoted ("Ping ON") and one without is not
// (Line). A text's value keeps its leading zeros (0007).
TEST(SimPages, RepliesReadAsElementLists)
{
    const std::string elements = protocol::encodeButton("B1", "Ping ON", "1", "1", "4", "", true)
        + protocol::encodeText("T1", "Line", "0", "1", "0007", "", "", true);
    const std::string page = protocol::buildPageReply(-1, "SURVEY", 2040, 1187, elements);
    EXPECT_EQ(sim::readablePageReply(page),
              "page SURVEY for 2040_1187:\n"
              "  button B1 label=\"Ping ON\" enabled=1 show=1 status=4\n"
              "  text T1 label=Line enabled=0 show=1 value=0007");
    // A reply with no elements reads as the header alone, with no trailing newline.
    EXPECT_EQ(sim::readablePageReply(protocol::buildPageReply(-1, "X", 0, 0, "")), "page X for 0_0:");

    // A sounder list reply reads as "sounders, active TYPE_SERIAL:" followed by one "TYPE_SERIAL
    // NAME" line per sounder, in the order given.
    EXPECT_EQ(sim::readablePageReply(protocol::buildSounderListReply(-1, "", 2040, 1187,
                                                                     {{2040, 1187, "XJ2040_1187"}, {3020, 7, "B"}})),
              "sounders, active 2040_1187:\n  2040_1187 XJ2040_1187\n  3020_7 B");
    // An empty list still gets a line of its own, "(none)".
    EXPECT_EQ(sim::readablePageReply(protocol::buildSounderListReply(-1, "", 0, 0, {})),
              "sounders, active 0_0:\n  (none)");
    // Anything that is not a page or list reply reads as nothing: another sentence id, a 401
    // carrying a settings JSON reply, or a 401 without a page descriptor.
    EXPECT_EQ(sim::readablePageReply("$ORHYX,470,x"), std::nullopt);
    EXPECT_EQ(sim::readablePageReply(R"($ORHYX,401,GET,survey_settings,{"respons":[{}],"status":"200"})"),
              std::nullopt);
    EXPECT_EQ(sim::readablePageReply("$ORHYX,401,page\n\r"), std::nullopt);
    // Cut replies still read.
    EXPECT_EQ(sim::readablePageReply("$ORHYX,401,PAGE_DESCRIPTOR=P[{\"id\":\"A\",\"lab"), "page P for _:");
}

// CWebPageClient asks for the sounder list at start. It keeps asking on each period while the list
// names no active sounder (0_0). Once a list names an active sounder, it asks once for that
// sounder's MAIN_WINDOW page.
TEST(SimPages, TheWebServerAsksForTheListThenTheActiveMainWindow)
{
    sim::CWebPageClient client;
    EXPECT_EQ(client.onStart(), std::vector<std::string>{"$ORHYX,400,COMMAND=INITIAL"});
    // A list whose active sounder is 0_0 gives nothing to request.
    EXPECT_TRUE(client.onDatagram(protocol::buildSounderListReply(-1, "", 0, 0, {})).empty());
    EXPECT_EQ(client.onPeriod(), std::vector<std::string>{"$ORHYX,400,COMMAND=INITIAL"});
    EXPECT_EQ(client.onDatagram(protocol::buildSounderListReply(-1, "", 2040, 1187, {{2040, 1187, "A"}})),
              std::vector<std::string>{"$ORHYX,400,COMMAND=REQUEST,PAGE_DESCRIPTOR=MAIN_WINDOW,SOUNDER_TYPE=2040,"
                                       "SOUNDER_SERIAL=1187"});
    // After the main window request, the period sends nothing more.
    EXPECT_TRUE(client.onPeriod().empty());
    // The same active sounder again, even with an empty list, does not ask a second time.
    EXPECT_TRUE(client.onDatagram(protocol::buildSounderListReply(-1, "", 2040, 1187, {})).empty());
}

} // namespace
