// The page's renderer: element lists and sounder lists as HTML, sentence
// text only ever as text.
#include "corvane-sim/SimHtml.h"

#include "protocol/AlertSentences.h"
#include "protocol/PageElements.h"
#include "protocol/PageRequest.h"
#include "protocol/Sentence.h"

#include <gtest/gtest.h>

namespace {

// Wraps an element list in a page reply with the same header every time: page MAIN_WINDOW, sounder
// type 2040, serial 1187. That is the header kOpen expects.
std::string page(const std::string &elements)
{
    return protocol::buildPageReply(-1, "MAIN_WINDOW", 2040, 1187, elements);
}

// The renderer shows the page token MAIN_WINDOW as the title "Main window". The sounder type and
// serial appear only as data attributes. Each expected element string sits between this div and
// its closing tag.
const std::string kOpen = R"(<div class="page" data-page="MAIN_WINDOW" data-title="Main window" data-type="2040" data-serial="1187">)";

// One row per case: a label for SCOPED_TRACE, the raw element list as the executive would send it,
// and the exact HTML expected between the page's opening and closing div.
struct tagCase
{
    const char *name;
    std::string elements;
    std::string html; // between the page's opening and closing div
};

// Each row renders one element list inside the fixed page header and compares the whole result. An
// element the renderer cannot place is dropped entirely (expected html ""), never shown raw. That
// happens when a stray quote shifts the key/value pairs so no "type" is found, or when the kind is
// unknown, such as "iframe".
TEST(SimHtml, ElementListsRenderAsControlsWithTheirTextEscaped)
{
    // Text and attribute values are escaped, with single quotes as &#39;. An 8-bit byte becomes a
    // numeric reference to its own value, so 0xC6 gives &#198;. Bytes 0x01 and 0x7F give &#xFFFD;,
    // while a tab passes through. When a key repeats, only its first value is used. In a select,
    // options split on commas, and the one equal to the value is marked selected. Flags map "0" to
    // disabled or hidden and a checkbox value "1" to checked. A list cut mid-object keeps the
    // objects already complete.
    const tagCase cases[] = {
        {"button enabled and shown", protocol::encodeButton("START", "Start", "1", "1", "4", "", true),
            R"(<div class="element" data-kind="button"><button type="button" data-id="START" data-status="4">Start</button></div>)"},
        {"button disabled, hidden, message with markup",
            protocol::encodeButton("PING", "Ping", "0", "0", "", "Busy & <waiting>", true),
            R"(<div class="element" data-kind="button" hidden><button type="button" data-id="PING" data-status="" disabled>Ping</button><span class="msg">Busy &amp; &lt;waiting&gt;</span></div>)"},
        {"caption holding a script tag", protocol::encodeCaption("C", "<script>alert(1)</script>", "1", "1", false),
            R"(<div class="element" data-kind="caption"><span class="caption" data-id="C" data-status="">&lt;script&gt;alert(1)&lt;/script&gt;</span></div>)"},
        {"checkbox checked", protocol::encodeCheckbox("LOG", "Log", "1", "1", "1", "", "", false),
            R"(<div class="element" data-kind="checkbox"><label><input type="checkbox" data-id="LOG" data-status="" checked> Log</label></div>)"},
        {"checkbox unchecked and disabled", protocol::encodeCheckbox("LOG", "Log", "0", "1", "0", "", "", false),
            R"(<div class="element" data-kind="checkbox"><label><input type="checkbox" data-id="LOG" data-status="" disabled> Log</label></div>)"},
        {"select with markup and 8-bit options",
            protocol::encodeSelect(
                "P", "Projections", "1", "1", "UTM32,<b>x</b>,\xC6r\xF8", "\xC6r\xF8", "", "", false),
            R"(<div class="element" data-kind="select"><label>Projections <select data-id="P" data-status="1"><option value="UTM32">UTM32</option><option value="&lt;b&gt;x&lt;/b&gt;">&lt;b&gt;x&lt;/b&gt;</option><option value="&#198;r&#248;" selected>&#198;r&#248;</option></select></label></div>)"},
        {"text value breaking out of its attribute",
            protocol::encodeText("NAME", "Survey \xE9t\xE9", "1", "1", "' onfocus='alert(1)' x=", "", "", false),
            R"(<div class="element" data-kind="text"><label>Survey &#233;t&#233; <input type="text" data-id="NAME" data-status="" value="&#39; onfocus=&#39;alert(1)&#39; x="></label></div>)"},
        {"double quote in a label misaligns the pairs: no kind, left out",
            R"({"id":"T","label":"a" onclick="x","enabled":"1","show":"1","type":"text","value":"v"})", ""},
        {"pairs smuggled in by a label: the first of a key counts, all are text",
            R"({"id":"T","label":"a","type":"caption","label":"<b>","msg":"<b onclick=x>"})",
            R"(<div class="element" data-kind="caption"><span class="caption" data-id="T" data-status="">a</span><span class="msg">&lt;b onclick=x&gt;</span></div>)"},
        {"control bytes",
            protocol::encodeCaption("C",
                "a\x01"
                "b\x7f"
                "c\td",
                "1", "1", false),
            "<div class=\"element\" data-kind=\"caption\"><span class=\"caption\" "
            "data-id=\"C\" data-status=\"\">"
            "a&#xFFFD;b&#xFFFD;c\td</span></div>"},
        {"unknown kind left out", R"({"id":"X","label":"<i>","type":"iframe"})", ""},
        {"the survey page's start caption with the button the suite's page has",
            protocol::encodeCaption("SURVEY_START_NEW_SURVEY", "Bay <1>", "1", "1", false),
            R"(<div class="element" data-kind="caption"><span class="title">Current survey</span><span class="caption">Bay &lt;1&gt;</span><button type="button" data-id="SURVEY_START_NEW_SURVEY" data-status="">Start new survey</button></div>)"},
        {"list cut mid-object keeps the whole ones",
            protocol::encodeButton("A", "A", "1", "1", "", "", true) + R"({"id":"B","label":"<scr)",
            R"(<div class="element" data-kind="button"><button type="button" data-id="A" data-status="">A</button></div>)"},
    };
    for (const tagCase &c : cases) {
        // Every case shares one EXPECT_EQ, so the trace is what tells a failing row apart.
        SCOPED_TRACE(c.name);
        // The comparison is exact, so extra whitespace or a change in attribute order fails the
        // test as surely as a missed escape.
        EXPECT_EQ(sim::pageReplyHtml(page(c.elements)), kOpen + c.html + "</div>");
    }
}

// A batched reply carries the page once per change: each control is shown
// once, where it first stood, as the last change left it.
TEST(SimHtml, AnElementRepeatedInABatchReplacesItsEarlierSelf)
{
    // PROJ comes first, then NAME. This is the order both must keep in the output.
    const std::string survey = protocol::encodeCaption("PROJ", "Mercator", "1", "1", false)
        + protocol::encodeText("NAME", "New Survey name", "1", "1", "", "", "", false);
    // The batch repeats NAME and then PROJ with new text. It also adds two captions with an empty
    // id, to show that empty ids are not merged.
    const std::string batch = survey + protocol::encodeText("NAME", "Line 7", "1", "1", "Line 7", "", "", false)
        + protocol::encodeCaption("PROJ", "UTM32", "1", "1", false) + protocol::encodeCaption("", "a", "1", "1", false)
        + protocol::encodeCaption("", "b", "1", "1", false);
    EXPECT_EQ(sim::pageReplyHtml(page(batch)),
        kOpen
            + R"(<div class="element" data-kind="caption"><span class="caption" data-id="PROJ" data-status="">UTM32</span></div>)"
            + R"(<div class="element" data-kind="text"><label>Line 7 <input type="text" data-id="NAME" data-status="" value="Line 7"></label></div>)"
            + R"(<div class="element" data-kind="caption"><span class="caption" data-id="" data-status="">a</span></div>)"
            + R"(<div class="element" data-kind="caption"><span class="caption" data-id="" data-status="">b</span></div>)"
            + "</div>");
}

TEST(SimHtml, SounderListsAndOtherDatagrams)
{
    // The sounder whose type and serial match the reply's header (2040/1187) gets the extra class
    // "active". The second name is escaped like element text, and its trailing byte 0xB0 becomes
    // &#176;.
    EXPECT_EQ(sim::pageReplyHtml(protocol::buildSounderListReply(
                  -1, "", 2040, 1187, {{2040, 1187, "XJ2040_1187"}, {3020, 7, "<img src=x onerror=alert(1)>\xB0"}})),
        R"(<div class="sounders"><button type="button" class="sounder active" data-type="2040" data-serial="1187">XJ2040_1187</button>)"
        R"(<button type="button" class="sounder" data-type="3020" data-serial="7">&lt;img src=x onerror=alert(1)&gt;&#176;</button></div>)");
    // An empty sounder list still yields its container div, not nullopt.
    EXPECT_EQ(sim::pageReplyHtml(protocol::buildSounderListReply(-1, "", 0, 0, {})), R"(<div class="sounders"></div>)");
    // A cut header keeps only what it says.
    EXPECT_EQ(sim::pageReplyHtml("$ORHYX,401,PAGE_DESCRIPTOR=\"><x[{\"id\":\"A\",\"lab"),
        R"(<div class="page" data-page="&quot;&gt;&lt;x" data-title="&quot;&gt;&lt;x" data-type="" data-serial=""></div>)");
    // A 470 sentence is not a page reply, so nothing is rendered even though a bracketed list
    // follows.
    EXPECT_EQ(sim::pageReplyHtml("$ORHYX,470,[x]"), std::nullopt);
    // A 401 sentence with no bracketed element list gives nullopt rather than an empty page.
    EXPECT_EQ(sim::pageReplyHtml("$ORHYX,401,no list"), std::nullopt);
}

TEST(SimHtml, AlertsArePopUpsWithTheirAnswersOnlyWhenAwaited)
{
    // At level 12 the pop-up carries Yes (answer 1) and No (answer 0) buttons and a "do not show
    // again" checkbox. The id's double quote is escaped inside the attribute, and the title and
    // text are escaped as element text.
    EXPECT_EQ(
        sim::alertHtml(protocol::buildAlertSentence(12, "Disk <full>", "C: at 99%, <script>x</script>", 1000, "a\"1")),
        R"(<div class="alert" data-id="a&quot;1" data-level="12"><p class="title">Disk &lt;full&gt;</p>)"
        R"(<p class="text">C: at 99%, &lt;script&gt;x&lt;/script&gt;</p><button type="button" data-answer="1">Yes)"
        R"(</button><button type="button" data-answer="0">No</button><label><input type="checkbox" )"
        R"(class="disable"> do not show again</label></div>)");
    // At level 2 there are no answer buttons, and an empty title falls back to "HYX Message". Byte
    // 0xE4 becomes &#228;.
    EXPECT_EQ(sim::alertHtml(protocol::buildAlertSentence(2, "", "W\xE4rme", 1000, "7")),
        R"(<div class="alert" data-id="7" data-level="2"><p class="title">HYX Message</p><p class="text">)"
        R"(W&#228;rme</p></div>)");
    // A 470 sentence with too few fields is not turned into an alert.
    EXPECT_EQ(sim::alertHtml("$ORHYX,470,1,2,3"), std::nullopt);
    // A page reply is never taken for an alert.
    EXPECT_EQ(sim::alertHtml("$ORHYX,401,[]"), std::nullopt);
}

// What the browser asks for, read back by the executive's own decoders.
TEST(SimHtml, BrowserActionsBecomeTheRequestsTheExecutiveDecodes)
{
    // A tab-separated browser message paired with the single record that decodePageRequest must
    // read back from the generated sentence.
    struct tagAction
    {
        const char *message;
        tagCmdSpec record;
    };
    // As decoded: open gives field 2. Clicks on START, PING and LOG give 7, 8 and 9 with empty id
    // and value. LINE_CNT gives 1 with its id and value "1". A set gives 1 with its id and value.
    // A leading "+" comes back as "$".
    const tagAction actions[] = {
        {"open\tMAIN_WINDOW\t2040\t1187", {2040, 1187, -1, "MAIN_WINDOW", 2, "", ""}},
        {"click\tMAIN_WINDOW\t2040\t1187\tMAIN_W_BUTT_START", {2040, 1187, -1, "MAIN_WINDOW", 7, "", ""}},
        {"click\tMAIN_WINDOW\t2040\t1187\tMAIN_W_BUTT_PING", {2040, 1187, -1, "MAIN_WINDOW", 8, "", ""}},
        {"click\tMAIN_WINDOW\t2040\t1187\tMAIN_W_BUTT_LOG", {2040, 1187, -1, "MAIN_WINDOW", 9, "", ""}},
        {"click\tMAIN_WINDOW\t2040\t1187\tMAIN_W_BUTT_LINE_CNT",
            {2040, 1187, -1, "MAIN_WINDOW", 1, "MAIN_W_BUTT_LINE_CNT", "1"}},
        // Blanks and commas in a typed value as the executive decodes them;
        // the browser's UTF-8 goes out as Latin-1.
        {"set\tSURVEY\t0\t0\tSURVEY_NEW_SURVEY_NAME\tLine 1, [x=y% \xC3\xA9",
            {0, 0, -1, "SURVEY", 1, "SURVEY_NEW_SURVEY_NAME", "Line 1, [x=y% \xE9"}},
        {"set\tSURVEY\t0\t0\tSURVEY_TEMPLATE_USERPROJ\t+proj=utm",
            {0, 0, -1, "SURVEY", 1, "SURVEY_TEMPLATE_USERPROJ", "$proj=utm"}},
    };
    for (const tagAction &action : actions) {
        SCOPED_TRACE(action.message);
        // Each message must produce a sentence that decodes without error into exactly the one
        // expected record.
        const std::optional<std::string> sentence = sim::browserActionSentence(action.message);
        ASSERT_TRUE(sentence);
        const protocol::tagPageRequest request = protocol::decodePageRequest(*sentence);
        ASSERT_EQ(request.error, 0);
        EXPECT_EQ(request.records, std::vector<tagCmdSpec> {action.record});
    }
    // "sounders" takes no fields and becomes the INITIAL command.
    EXPECT_EQ(sim::browserActionSentence("sounders"), "$ORHYX,400,COMMAND=INITIAL");

    // The answer fields are id, answer and disable. They are read back through the executive's
    // alert decoders to confirm that they round-trip.
    const std::optional<std::string> answer = sim::browserActionSentence("answer\tab12\t1\t0");
    ASSERT_TRUE(answer);
    const auto decoded = protocol::decodeAlertAnswerSentence(*answer);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(protocol::decodeAlertResponse(protocol::splitFields(decoded->value)),
        (protocol::tagAlertResponse {"ab12", 1, 0}));

    // Refused inputs: empty or unknown verbs, extra or missing fields, commas or brackets in
    // names, a six-digit or non-numeric number, & or = in ids, an answer other than 0 or 1, and &,
    // ], +, a %-escape or a newline inside a typed value.
    for (const char *refused : {"", "open\tMAIN,WINDOW\t1\t1", "open\tP[\t1\t1", "open\tP\t123456\t1", "open\tP\t1x\t1",
             "click\tP\t1\t1\tA&B", "set\tP\t1\t1\tA=\tv", "set\tP\t1\t1\tA", "answer\ta,b\t1\t0",
             "set\tP\t1\t1\tN\ta&b", "set\tP\t1\t1\tN\ta]b", "set\tP\t1\t1\tN\ta+b", "set\tP\t1\t1\tN\ta%2cb",
             "set\tP\t1\t1\tN\ta\nb", "answer\ta\t2\t0", "open\tP\t1\t1\textra", "reboot"}) {
        SCOPED_TRACE(refused);
        // Nothing is sent for any of these. They must yield nullopt rather than a partial
        // sentence.
        EXPECT_EQ(sim::browserActionSentence(refused), std::nullopt);
    }

    // LOG and a survey started or continued are followed by the main window
    // asked for again.
    for (const char *changing : {"click\tMAIN_WINDOW\t2040\t1187\tMAIN_W_BUTT_LOG",
             "click\tSURVEY\t2040\t1187\tSURVEY_START_NEW_SURVEY",
             "set\tSURVEY\t2040\t1187\tSURVEY_CONTINUE_SURVEY\tBay_North"})
        EXPECT_EQ(sim::browserFollowUpSentence(changing),
            "$ORHYX,400,COMMAND=REQUEST,PAGE_DESCRIPTOR=MAIN_WINDOW,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187")
            << changing;
    // No follow-up for other buttons, for open, or for setting other ids. None either for LOG with
    // a bad serial or a CONTINUE whose value is refused, since those actions produce no sentence
    // at all.
    for (const char *alone : {"click\tMAIN_WINDOW\t2040\t1187\tMAIN_W_BUTT_LINE_CNT",
             "click\tMAIN_WINDOW\t2040\t1187\tMAIN_W_BUTT_PING", "click\tMAIN_WINDOW\t2040\t1187\tMAIN_W_BUTT_START",
             "click\tMAIN_WINDOW\t2040\t1x\tMAIN_W_BUTT_LOG", "open\tMAIN_WINDOW\t2040\t1187",
             "set\tSURVEY\t2040\t1187\tSURVEY_NEW_SURVEY_NAME\tBay",
             "set\tSURVEY\t2040\t1187\tSURVEY_CONTINUE_SURVEY\ta&b"})
        EXPECT_EQ(sim::browserFollowUpSentence(alone), std::nullopt) << alone;
}

} // namespace
