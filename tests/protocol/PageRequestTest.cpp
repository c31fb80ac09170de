// The page request of the web server (sentence 400) turned into command
// records or the code of its first failing check, and the operator GUI's and
// sonar controller's command texts.
#include "protocol/GuiCommandSentence.h"
#include "protocol/PageRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Failures name the record's fields, not its bytes.
void PrintTo(const tagCmdSpec &r, std::ostream *os)
{
    *os << "{" << r.sounderType << "," << r.sounderSerial << "," << r.requestId << ",\"" << r.pageDescriptor
        << "\"," << r.command << ",\"" << r.token << "\",\"" << r.value << "\"}";
}

namespace {

using protocol::decodePageRequest;

// Talker and sentence id 400 that every request in the tables starts with; each case appends only
// its header fields and the optional bracketed pair list.
const std::string P = "$ORHYX,400,";

// Builds an expected record with request id -1, which every decoded record in these tables
// carries; token and value default to empty, as for an empty pair or a command that takes no list.
tagCmdSpec rec(int type, int serial, const std::string &page, int code, const std::string &token = {},
               const std::string &value = {})
{
    return tagCmdSpec(type, serial, -1, page, code, token, value);
}

struct ErrorCase
{
    const char *legend;
    std::string request;
    int error;
};

// Each row breaks one check, and the codes fall in groups: 6 to 10 for the command, 12 to 14 for
// the type, 16 to 18 for the serial, 20 and 21 for the page, and 27 for a page missing where OK,
// NEWVAL or PROMTVAL need one. "COMMAND=,PAGE_DESCRIPTOR" gets 20, not 9, so the page is checked
// before the command's value.
TEST(PageRequest, EveryCheckFailsWithItsCodeAndQueuesNothing)
{
    // Fifty characters is the longest page accepted, so appending 'Q' makes the 51 that must fail
    // with 21.
    const std::string page50(50, 'P');
    // CONFIRMVAL has ten characters and fails with 8, while the nine-character CONFIRVAL in the
    // record table decodes.
    const std::vector<ErrorCase> cases = {
        {"no COMMAND", P + "PAGE_DESCRIPTOR=SURVEY[A=1]", 6},
        {"blank before '='", P + "COMMAND = NEWVAL,PAGE_DESCRIPTOR=SURVEY", 7},
        {"COMMAND without '='", P + "COMMAND", 7},
        {"ten-character command", P + "COMMAND=CONFIRMVAL,PAGE_DESCRIPTOR=X", 8},
        {"command with ']' but no delimiter", P + "COMMAND=OK]PAGE_DESCRIPTOR=X,", 8},
        {"empty command", P + "COMMAND=,PAGE_DESCRIPTOR=X", 9},
        {"lower-case keyword", P + "COMMAND=newval,PAGE_DESCRIPTOR=X", 10},
        {"keyword with trailing blank", P + "COMMAND=OK ,PAGE_DESCRIPTOR=X", 10},
        {"type '=' too far", P + "SOUNDER_TYPE   =1,COMMAND=DOPING", 12},
        {"type of five digits", P + "SOUNDER_TYPE=18101,COMMAND=DOPING", 13},
        {"type without digits", P + "SOUNDER_TYPE=abc,COMMAND=DOPING", 14},
        {"serial '=' missing", P + "COMMAND=DOPING,SOUNDER_SERIAL", 16},
        {"serial of six digits", P + "SOUNDER_SERIAL=123456,COMMAND=DOPING", 17},
        {"serial without digits", P + "SOUNDER_SERIAL=x-y,COMMAND=DOPING", 18},
        {"page '=' too far", P + "PAGE_DESCRIPTOR       =X,COMMAND=OK", 20},
        {"page of 51 characters", P + "PAGE_DESCRIPTOR=" + page50 + "Q,COMMAND=OK", 21},
        {"page check comes before the command's", P + "COMMAND=,PAGE_DESCRIPTOR", 20},
        {"OK without page", P + "COMMAND=OK[A=1]", 27},
        {"NEWVAL with empty page", P + "COMMAND=NEWVAL,PAGE_DESCRIPTOR=[A=1]", 27},
        {"PROMTVAL without page", P + "COMMAND=PROMTVAL", 27},
    };
    for (const ErrorCase &c : cases) {
        const protocol::tagPageRequest got = decodePageRequest(c.request);
        EXPECT_EQ(got.error, c.error) << c.legend;
        // A failing request yields no records, even where its pair list would have parsed.
        EXPECT_TRUE(got.records.empty()) << c.legend;
    }
}

struct RecordCase
{
    const char *legend;
    std::string request;
    std::vector<tagCmdSpec> records;
};

// Header fields may come in any order, and an absent or digitless type or serial becomes 0, though
// "7x" still gives 7. In values '+' becomes a blank, %2C a comma, and a trailing '*' with blanks
// around it is dropped, so "+x+*+*+" ends as "x". The token and the header keep '+' and %2C as
// sent. Each pair, empty ones included, gives one record, and the list runs from after the first
// '[' to the next ']' or the end.
TEST(PageRequest, RequestsGiveTheirRecordsInOrder)
{
    const std::string page50(50, 'P');
    const std::vector<RecordCase> cases = {
        {"no brackets", P + "COMMAND=REQUEST,PAGE_DESCRIPTOR=SURVEY", {rec(0, 0, "SURVEY", 2)}},
        {"header in any order, socket ignored",
         P + "SOCKET_DESCRIPTOR=7,SOUNDER_SERIAL=5,COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=1810[A=1]",
         {rec(1810, 5, "SURVEY", 1, "A", "1")}},
        {"two pairs, the second normalised", P + "COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY[A=1&B=x+y%2Cz]",
         {rec(0, 0, "SURVEY", 1, "A", "1"), rec(0, 0, "SURVEY", 1, "B", "x y,z")}},
        {"further '=' in the value, pair without '='", P + "COMMAND=OK,PAGE_DESCRIPTOR=S[A=b=c&A]",
         {rec(0, 0, "S", 3, "A", "b=c"), rec(0, 0, "S", 3, "A", "")}},
        {"empty pairs kept", P + "COMMAND=CANCEL,PAGE_DESCRIPTOR=S[A=1&&B=2]",
         {rec(0, 0, "S", 4, "A", "1"), rec(0, 0, "S", 4), rec(0, 0, "S", 4, "B", "2")}},
        {"empty list gives one empty pair", P + "COMMAND=INITIAL[]", {rec(0, 0, "", 5)}},
        {"user projection keeps its plus signs",
         P + "COMMAND=NEWVAL,PAGE_DESCRIPTOR=NEW_SURVEY_PROJECTION[SURVEY_TEMPLATE_USERPROJ=+proj=utm+zone=32]",
         {rec(0, 0, "NEW_SURVEY_PROJECTION", 1, "SURVEY_TEMPLATE_USERPROJ", "$proj=utm$zone=32")}},
        // The operator GUI's end mark stays off the value however the value is padded.
        {"a value ending in '*' loses it", P + "COMMAND=NEWVAL,PAGE_DESCRIPTOR=S[A=35.5*&B=a*b&C=+x+*+*+&D=*]",
         {rec(0, 0, "S", 1, "A", "35.5"), rec(0, 0, "S", 1, "B", "a*b"), rec(0, 0, "S", 1, "C", "x"),
          rec(0, 0, "S", 1, "D", "")}},
        {"'+' and %2C in the token and the header", P + "COMMAND=ALERTVAL,PAGE_DESCRIPTOR=a+b%2C[x+y=%2C%2]",
         {rec(0, 0, "a+b%2C", 10, "x+y", ",%2")}},
        {"type with trailing letter, serial leading letter", P + "SOUNDER_TYPE=7x,SOUNDER_SERIAL=x7,COMMAND=DOPING",
         {rec(7, 0, "", 8)}},
        {"empty type and serial", P + "COMMAND=DOLOG,SOUNDER_TYPE=,SOUNDER_SERIAL=[]", {rec(0, 0, "", 9)}},
        {"page of 50 characters", P + "PAGE_DESCRIPTOR=" + page50 + ",COMMAND=CONFIRVAL[A=1]",
         {rec(0, 0, page50, 11, "A", "1")}},
        {"DOPING ignores its list", P + "COMMAND=DOPING[A=1&B=2]", {rec(0, 0, "", 8)}},
        {"DORESCAN decodes", P + "COMMAND=DORESCAN", {rec(0, 0, "", 6)}},
        {"DOSTART decodes", P + "COMMAND=DOSTART,SOUNDER_TYPE=1810,SOUNDER_SERIAL=5", {rec(1810, 5, "", 7)}},
        {"']' without '[' gives an empty record", P + "COMMAND=INITIAL,]", {rec(0, 0, "", 5)}},
        {"padded list", P + "COMMAND=INITIAL[A=1] \r\n", {rec(0, 0, "", 5, "A", "1")}},
        {"unterminated list runs to the end", P + "COMMAND=INITIAL,]x[A=1&B", {rec(0, 0, "", 5, "A", "1"), rec(0, 0, "", 5, "B")}},
        {"unbalanced brackets", P + "COMMAND=INITIAL[[A=1]]", {rec(0, 0, "", 5, "[A", "1")}},
    };
    for (const RecordCase &c : cases) {
        const protocol::tagPageRequest got = decodePageRequest(c.request);
        EXPECT_EQ(got.error, 0) << c.legend;
        // Records are compared whole, so their count, order and every field must match.
        EXPECT_EQ(got.records, c.records) << c.legend;
    }
}

TEST(PageRequest, HugeAndTalkerlessInput)
{
    // The prefix is 44 characters and each "A=1&" adds 4, so the loop stops at exactly 70000 after
    // 17489 pairs; with "B=2]" the request gives 17490 records.
    std::string huge = P + "COMMAND=NEWVAL,PAGE_DESCRIPTOR=S[";
    while (huge.size() < 70000)
        huge += "A=1&";
    huge += "B=2]";
    const protocol::tagPageRequest got = decodePageRequest(huge);
    EXPECT_EQ(got.error, 0);
    ASSERT_GT(got.records.size(), 10000u);
    EXPECT_EQ(got.records.back(), rec(0, 0, "S", 1, "B", "2"));

    // Only the digits after the talker count, up to the first non-digit: text before ORHYX is not
    // checked, "450x" gives 450 and the id needs no comma after it. Another talker, or text
    // shorter than the talker, gives no id.
    EXPECT_EQ(protocol::pageSentenceId("$ORHYX,400,COMMAND=OK"), 400);
    EXPECT_EQ(protocol::pageSentenceId("xxORHYX,450x,a"), 450);
    EXPECT_EQ(protocol::pageSentenceId("$ORHYX,41"), 41);
    EXPECT_EQ(protocol::pageSentenceId("$ABCD,400,COMMAND=OK"), std::nullopt);
    EXPECT_EQ(protocol::pageSentenceId("ORHY"), std::nullopt);
}

TEST(GuiCommandSentence, FieldsValuesAndNames)
{
    using protocol::guiCommandFields;
    // When field 2 already holds the given text, the fields are kept as they are, without the
    // blank before the talker or the line end after the value.
    EXPECT_EQ(guiCommandFields(" $ORHYX,450,default,457,XJ1810_5,12*\n\r", "default"),
              (std::vector<std::string>{"$ORHYX", "450", "default", "457", "XJ1810_5", "12*"}));
    // When field 2 differs, the given text is inserted there and the later fields move up one. The
    // sixth field becomes the line end, what followed it is dropped, and a missing name stays
    // empty.
    EXPECT_EQ(guiCommandFields("$ORHYX,450,1453,XJ1810_5,extra", "v1"),
              (std::vector<std::string>{"$ORHYX", "450", "v1", "1453", "XJ1810_5", "\n\r"}));
    EXPECT_EQ(guiCommandFields("$ORHYX,450,1453", "v1"),
              (std::vector<std::string>{"$ORHYX", "450", "v1", "1453", "", "\n\r"}));
    // A value loses its '*' only together with a following line end; "12*" alone comes back
    // unchanged.
    EXPECT_EQ(protocol::guiCommandValue("12*\n\r"), "12");
    EXPECT_EQ(protocol::guiCommandValue("12*"), "12*");

    using Parts = protocol::tagSounderNameParts;
    // The name is split at its first '_'. The serial is all that follows, so "7_b" stays whole,
    // and the type is what precedes it less its first two characters, empty for "X". Without '_'
    // there is no result.
    EXPECT_EQ(protocol::sounderNameParts("XJ1810_5"), (Parts{"1810", "5"}));
    EXPECT_EQ(protocol::sounderNameParts("XJ2042P_7_b"), (Parts{"2042P", "7_b"}));
    EXPECT_EQ(protocol::sounderNameParts("X_5"), (Parts{"", "5"}));
    EXPECT_EQ(protocol::sounderNameParts("XJ1810"), std::nullopt);
}

TEST(ControllerSentence, Items)
{
    using protocol::controllerLineNumber;
    using protocol::controllerSounderType;
    using protocol::controllerVesselName;
    // Blanks around '=' are allowed, an empty value or a bare XJX gives 0, the first XJX wins, and
    // a sentence without XJX gives nothing.
    EXPECT_EQ(controllerSounderType("$PXR12,XJX = 1810,PLL=12,"), 1810);
    EXPECT_EQ(controllerSounderType("$PXR12,XJX=1810"), 1810);
    EXPECT_EQ(controllerSounderType("$PXR12,XJX=,"), 0);
    EXPECT_EQ(controllerSounderType("$PXR12,PLL=12,"), std::nullopt);
    EXPECT_EQ(controllerSounderType("$PXR12,XJX=1810,XJX=3020,"), 1810);
    EXPECT_EQ(controllerSounderType("$PXR12,XJX"), 0);

    // The PLL value counts only when it is all digits and ended by a comma. Otherwise, or when PLL
    // is absent or has no '=', the result is empty; the first PLL wins.
    EXPECT_EQ(controllerLineNumber("$PXR12,XJX=1,PLL = 12,"), "12");
    EXPECT_EQ(controllerLineNumber("$PXR12,XJX=1,PLL=12A,"), "");
    EXPECT_EQ(controllerLineNumber("$PXR12,XJX=1,PLL=12"), "");
    EXPECT_EQ(controllerLineNumber("$PXR12,XJX=1,"), "");
    EXPECT_EQ(controllerLineNumber("$PXR12,PLL=7,PLL=8,"), "7");
    EXPECT_EQ(controllerLineNumber("$PXR12,PLL,"), "");

    // The PAR1 and PAR2 values are joined with '_', with blanks before ':' dropped, and an empty
    // PAR2 leaves PAR1's value alone. A PAR1 ended by '*' gives an empty name, and only the first
    // PAR1 of the first COM counts. Text with no PAR part, or with no closing '*' or ',', gives
    // nothing.
    EXPECT_EQ(controllerVesselName("$PXR12,XJX=1,COM=PAR1 :Alpha;PAR2 :Beta;*"), "Alpha_Beta");
    EXPECT_EQ(controllerVesselName("$PXR12,COM=PAR2:Beta*"), "Beta");
    EXPECT_EQ(controllerVesselName("$PXR12,COM=PAR1:Alpha*"), std::string());
    EXPECT_EQ(controllerVesselName("$PXR12,COM=PAR1:;PAR2:;,"), std::string());
    EXPECT_EQ(controllerVesselName("$PXR12,COM=PAR1:Al;PAR2:,"), "Al");
    EXPECT_EQ(controllerVesselName("$PXR12,COM=just a note*"), std::nullopt);
    EXPECT_EQ(controllerVesselName("$PXR12,COM=PAR1:Alpha;"), std::nullopt);
    EXPECT_EQ(controllerVesselName("$PXR12,COM=PA*"), std::nullopt);
    EXPECT_EQ(controllerVesselName("$PXR12,COM=*"), std::nullopt);
    EXPECT_EQ(controllerVesselName("$PXR12,XJX=1"), std::nullopt);
    EXPECT_EQ(controllerVesselName("$PXR12,COM=PAR1:A;PAR1:B;*,COM=PAR2:C*"), "A");
    EXPECT_EQ(controllerVesselName("$PXR12,COM=PAR2:Beta"), std::nullopt);
}

} // namespace
