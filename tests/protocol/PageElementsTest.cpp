/*
 * Checks the page elements: objects of quoted key-value pairs that the encoders write and the
 * readers look up by id. readElement and readElementWithValue take the first object whose text
 * contains the id, fill a tagPageElement and leave absent pairs empty; only the second reads
 * value. Each encoder writes its kind's pairs in a fixed order, with a comma after the object when
 * asked. buildPageReply frames such a list as sentence 401, and buildSounderListReply frames a
 * sounder list as 403. One test joins every encoder's output and reads it back.
 */
#include "protocol/PageElements.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace protocol {

// The fields print in the order found, label, enabled, show, status, msg, value, the same order
// the expected records below use.
void PrintTo(const tagPageElement &e, std::ostream *os)
{
    *os << (e.found ? "found" : "not found") << " label \"" << e.label << "\" enabled \"" << e.enabled
        << "\" show \"" << e.show << "\" status \"" << e.status << "\" msg \"" << e.msg << "\" value \"" << e.value
        << '"';
}

namespace {

// A main-window page as the page builders write it.
const std::string MainPage =
    R"({"id":"MAIN_W_BUTT_START","label":"Start","enabled":"0","show":"1","status":"3","type":"button"},)"
    R"({"id":"MAIN_W_BUTT_PING","label":"Ping off","enabled":"1","show":"1","status":"4","msg":"PU busy","type":"button"},)"
    R"({"id":"MAIN_W_CAPTION","label":"Mode","show":"1","type":"caption"},)"
    R"({"id":"MAIN_W_VALUE_LINE_CNT","label":"Line","enabled":"1","show":"1","type":"text","value":"0012"},)"
    R"({"id":"SURVEY_NAME_TEXT","label":"Survey","enabled":"1","show":"1","type":"text","value":"S1,S0:Old"})";

// An id missing from the page gives a default record with found false and every text empty.
TEST(PageElements, ReadsTheElementWithTheGivenId)
{
    struct Row
    {
        const char *id;
        // This chooses between the two readers, so one id can be checked both ways.
        bool withValue;
        tagPageElement expected;
    };
    const Row rows[] = {
        {"MAIN_W_BUTT_START", false, {true, "Start", "0", "1", "3", "", ""}},
        {"MAIN_W_BUTT_PING", false, {true, "Ping off", "1", "1", "4", "PU busy", ""}},
        {"MAIN_W_CAPTION", false, {true, "Mode", "", "1", "", "", ""}},
        {"MAIN_W_VALUE_LINE_CNT", true, {true, "Line", "1", "1", "", "", "0012"}},
        // The plain reader leaves the value alone.
        {"MAIN_W_VALUE_LINE_CNT", false, {true, "Line", "1", "1", "", "", ""}},
        {"SURVEY_NAME_TEXT", true, {true, "Survey", "1", "1", "", "", "S1,S0:Old"}},
        {"MAIN_W_BUTT_LOG", true, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        // A value with ',' and ':' in it, "S1,S0:Old", comes back whole.
        EXPECT_EQ(row.withValue ? readElementWithValue(MainPage, row.id) : readElement(MainPage, row.id),
                  row.expected);
    }
}

// The match is on the id's text anywhere in the page, not on an "id" pair.
TEST(PageElements, TheFirstOccurrenceOfTheIdDecides)
{
    // The id named in an earlier label finds that earlier element.
    const std::string page = R"({"id":"HELP","label":"Press B1","enabled":"1","show":"1","type":"button"},)"
                             R"({"id":"B1","label":"Start","enabled":"0","show":"0","type":"button"})";
    // "B1" appears first in HELP's label, so HELP's fields come back, with enabled "1" rather than
    // B1's "0".
    const tagPageElement e = readElement(page, "B1");
    EXPECT_TRUE(e.found);
    EXPECT_EQ(e.label, "Press B1");
    EXPECT_EQ(e.enabled, "1");
}

TEST(PageElements, BrokenTextsFindNothingOrLeaveThePairEmpty)
{
    struct Row
    {
        const char *legend;
        std::string page;
        const char *id;
        tagPageElement expected;
    };
    // In "value cut by the brace", the object ends at the first '}'. The quote left open after
    // enabled therefore gives an empty enabled instead of reading into B2. A key with no quoted
    // value after it reads as empty, and found stays true.
    const Row rows[] = {
        {"empty page", "", "B1", {}},
        {"empty id", MainPage, "", {}},
        {"no opening brace", R"("id":"B1","label":"x"})", "B1", {}},
        {"no closing brace", R"({"id":"B1","label":"x")", "B1", {}},
        // A quote left open inside the object never reads into the next one.
        {"value cut by the brace", R"({"id":"B1","label":"x","enabled":"1})"
                                   R"(,{"id":"B2","enabled":"0"})",
         "B1", {true, "x", "", "", "", "", ""}},
        {"key without quotes after it", R"({"id":"B1","label":})", "B1", {true, "", "", "", "", "", ""}},
        {"empty values", R"({"id":"B1","label":"","status":""})", "B1", {true, "", "", "", "", "", ""}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(readElementWithValue(row.page, row.id), row.expected);
    }
}

TEST(PageElementEncoding, EachKindWritesItsPairsInOrder)
{
    struct Row
    {
        const char *legend;
        std::string encoded;
        const char *expected;
    };
    // The final bool adds a trailing comma. Status and msg are written only when non-empty, except
    // for select, which writes an empty status as "1". A caption has no enabled pair.
    const Row rows[] = {
        {"button", encodeButton("B1", "Start", "1", "1", "", "", false),
         R"({"id":"B1","label":"Start","enabled":"1","show":"1","type":"button"})"},
        {"button with status and message", encodeButton("B1", "Start", "0", "1", "4", "PU busy", true),
         R"({"id":"B1","label":"Start","enabled":"0","show":"1","status":"4","msg":"PU busy","type":"button"},)"},
        {"button with message only", encodeButton("B1", "", "0", "0", "", "m", false),
         R"({"id":"B1","label":"","enabled":"0","show":"0","msg":"m","type":"button"})"},
        {"caption never writes enabled", encodeCaption("C1", "Mode", "1", "1", false),
         R"({"id":"C1","label":"Mode","show":"1","type":"caption"})"},
        {"caption with comma", encodeCaption("C1", "Mode", "0", "0", true),
         R"({"id":"C1","label":"Mode","show":"0","type":"caption"},)"},
        {"check box", encodeCheckbox("K1", "Append", "1", "1", "0", "", "", false),
         R"({"id":"K1","label":"Append","enabled":"1","show":"1","type":"checkbox","value":"0"})"},
        {"check box with status", encodeCheckbox("K1", "Append", "1", "1", "1", "2", "", true),
         R"({"id":"K1","label":"Append","enabled":"1","show":"1","status":"2","type":"checkbox","value":"1"},)"},
        {"select, empty status written as 1",
         encodeSelect("S1", "Projection", "1", "1", "UTM$Mercator", "UTM", "", "", false),
         R"({"id":"S1","label":"Projection","enabled":"1","show":"1","status":"1","type":"select",)"
         R"("options":"UTM$Mercator","value":"UTM"})"},
        {"select with status and message", encodeSelect("S1", "P", "0", "1", "", "", "7", "none", true),
         R"({"id":"S1","label":"P","enabled":"0","show":"1","status":"7","msg":"none","type":"select",)"
         R"("options":"","value":""},)"},
        {"text, empty status not written", encodeText("T1", "Name", "1", "1", "Survey 1", "", "", false),
         R"({"id":"T1","label":"Name","enabled":"1","show":"1","type":"text","value":"Survey 1"})"},
        {"text with status", encodeText("T1", "", "0", "1", "0012", "1", "", true),
         R"({"id":"T1","label":"","enabled":"0","show":"1","status":"1","type":"text","value":"0012"},)"},
        // Nothing is escaped: a value goes out byte for byte.
        {"values as given", encodeText("T1", "a,b:{c}", "1", "1", "x\\y&z", "", "", false),
         R"({"id":"T1","label":"a,b:{c}","enabled":"1","show":"1","type":"text","value":"x\y&z"})"},
    };
    // Each encoding is compared as a whole string, so any change in pair order fails here.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(row.encoded, row.expected);
    }
}

// Every element except the last ends in a comma, just as in a list a reply frames.
TEST(PageElementEncoding, WhatIsWrittenReadsBack)
{
    // A page of every kind, built the way the page builders build them.
    const std::string page = encodeButton("B1", "Start", "0", "1", "4", "PU busy", true)
                             + encodeCaption("C1", "Mode", "1", "0", true)
                             + encodeCheckbox("K1", "Append", "1", "0", "1", "", "", true)
                             + encodeSelect("S1", "Projection", "0", "1", "UTM$Mercator", "UTM", "", "", true)
                             + encodeText("T1", "Line", "1", "1", "0012", "1", "late", true);
    struct Row
    {
        const char *id;
        tagPageElement expected;
    };
    // C1 reads an empty enabled because captions never write it. S1 reads status "1" because
    // select turns an empty status into "1", and K1 reads an empty status because a check box
    // writes none.
    const Row rows[] = {
        {"B1", {true, "Start", "0", "1", "4", "PU busy", ""}},
        {"C1", {true, "Mode", "", "0", "", "", ""}},
        {"K1", {true, "Append", "1", "0", "", "", "1"}},
        {"S1", {true, "Projection", "0", "1", "1", "", "UTM"}},
        {"T1", {true, "Line", "1", "1", "1", "late", "0012"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(readElementWithValue(page, row.id), row.expected);
    }
}

TEST(PageReply, FramesTheElementListAsSentence401)
{
    struct Row
    {
        const char *legend;
        std::string reply;
        std::string expected;
    };
    // A list of this length makes a sentence of exactly one datagram.
    const std::string header = "$ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=DIR,SOUNDER_TYPE=1,SOUNDER_SERIAL=2";
    // The 4 bytes are '[', ']' and "\n\r". Header, brackets, list and line end then come to
    // exactly PageReplyMax bytes.
    const std::string full(PageReplyMax - header.size() - 4, 'x');
    // Both elements end in a comma. The reply drops the last one and keeps the one between them.
    const std::string two = encodeButton("B1", "Start", "1", "1", "", "", true)
                            + encodeText("T1", "", "0", "1", "7", "", "", true);
    // A list with its trailing comma still fits, because that comma is dropped. One extra 'x' goes
    // over the limit, and the list is replaced by a single caption under the same header.
    const Row rows[] = {
        {"empty list", buildPageReply(-1, "SURVEY", 0, 0, ""),
         "$ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=0,SOUNDER_SERIAL=0[]\n\r"},
        {"the list's trailing comma goes", buildPageReply(-1, "MAIN", 2040, 1187, two),
         "$ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=MAIN,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187["
         R"({"id":"B1","label":"Start","enabled":"1","show":"1","type":"button"},)"
         R"({"id":"T1","label":"","enabled":"0","show":"1","type":"text","value":"7"}])"
         "\n\r"},
        {"a list without one stays", buildPageReply(12, "P", 7, 3, "{}"),
         "$ORHYX,401,SOCKET_DESCRIPTOR=12,PAGE_DESCRIPTOR=P,SOUNDER_TYPE=7,SOUNDER_SERIAL=3[{}]\n\r"},
        // Only the last comma is the list's: a ",]" inside a value is text.
        {"value holding ,]", buildPageReply(-1, "P", 1, 2, R"({"id":"T","value":"a,]b"},)"),
         "$ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=P,SOUNDER_TYPE=1,SOUNDER_SERIAL=2"
         R"([{"id":"T","value":"a,]b"}])"
         "\n\r"},
        {"a list that fills one datagram goes whole", buildPageReply(-1, "DIR", 1, 2, full),
         header + "[" + full + "]\n\r"},
        // Its trailing comma is the list's and does not count.
        {"the same with its trailing comma", buildPageReply(-1, "DIR", 1, 2, full + ","),
         header + "[" + full + "]\n\r"},
        {"one byte more: the failure element answers", buildPageReply(-1, "DIR", 1, 2, full + "x"),
         header + R"([{"id":"PAGE_REPLY_TOO_LARGE","label":"Page answer of 65508 bytes is too large to be sent",)"
                  R"("show":"1","type":"caption"}])" "\n\r"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(row.reply, row.expected);
    }
    // pageReplySize counts the reply the list would make, here one byte over PageReplyMax.
    EXPECT_EQ(pageReplySize(-1, "DIR", 1, 2, full + "x"), PageReplyMax + 1);
}

// An empty list still gives brackets and a line end.
TEST(PageReply, SounderListAnswersInitial)
{
    EXPECT_EQ(buildSounderListReply(-1, "SURVEY", 0, 0, {}),
              "$ORHYX,403,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=0,SOUNDER_SERIAL=0[]\n\r");
    // An item holds the sounder type, the serial and the name. In the reply every pair is quoted
    // and separated by '&', between items too, with no '&' after the last.
    const std::vector<tagSounderListItem> two = {{2, 100, "A"}, {3020, 7, "XJ3020_7"}};
    EXPECT_EQ(buildSounderListReply(-1, "SURVEY", 3020, 7, two),
              "$ORHYX,403,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=3020,SOUNDER_SERIAL=7["
              R"("sounder_type":"2"&"sounder_serial":"100"&"sounder_name":"A"&)"
              R"("sounder_type":"3020"&"sounder_serial":"7"&"sounder_name":"XJ3020_7"])"
              "\n\r");
}

} // namespace
} // namespace protocol
