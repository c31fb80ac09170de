/*
 * Checks how the hub dispatches "$ORHYX" sentences by their numeric id: the handler or signal each
 * id reaches, which ids are relayed to the CCU, and the trace lines that go with each. The second
 * test makes chosen handlers fail through the bench page's result table and checks that each error
 * is traced under its own trace category only.
 */
#include "app/HubBench.h"

#include "logging/TraceCategories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The CCU send expected for id 5 and for every id relayed unchanged below.
const std::string Ccu = "127.0.0.1:4001 {D}";

// Built in one list; the loops below add the ids that share a handler, a relay or a status key.
std::vector<HubCase> sentenceCases()
{
    // Twelve prefix characters, sixty letters and the two-byte line end make 74 bytes, so the
    // expected trace holds the prefix and 38 letters.
    const std::string unknownLong = "$ORHYX,9999," + std::string(60, 'x') + "\n\r";
    // Ids are read from the field after "$ORHYX,": a six-digit 104571 dispatches as 10457, while
    // letters give the unknown-datagram trace with the whole 14-byte sentence, under the 50-byte
    // cut. A case can expect several calls: 5 is both sent to the CCU and handled, and 616 is
    // handled and sent on to the GUI. Sentence 39 appears twice, the final false running it
    // without the database, when nothing is called. A 401 goes on to the GUI only with a mounting
    // angle; 354 passes in silence, and 32 reaches socketMessage with no comma after the id.
    std::vector<HubCase> cases = {
        {"1 goes to the GUI and refreshes the web interface", "$ORHYX,1,ALPHA,2040,12\n\r",
         {"sendQaMainappRT({D})", "signal activeSounderChanged()"}},
        {"5 is relayed to the CCU, then handled", "$ORHYX,5,2040_12:PING\n\r",
         {"onSounderAddressedCommand({D}|{N})"},
         {Ccu},
         {{TraceExternalGui, "External GUI datagram received: {T}"},
          {TraceRelayed, "ORHYX_5received and relayed to CCU."}}},
        {"13", "$ORHYX,13,2040_12;ALPHA:\n\r", {"onStartedSounders({D}|{N})"}, {},
         {{TraceExternal, "Datagram received: {T}"}}},
        {"24 reaches the processing-unit side before the program quits", "$ORHYX,24,\n\r",
         {"fnRelayToPUSide({D})", "signal sigDie()"}},
        {"30", "$ORHYX,30,abc\n\r", {"relayToEdge(ALPHA|{D}|13)"}, {},
         {{TraceRelayed, "ORHYX_30 received and relayed to external GUI."}}},
        {"31", "$ORHYX,31,x\n\r", {"sendQaMainappRT({D})"}, {},
         {{TraceExternal, "External Datagram received: {T}"}}},
        {"33", "$ORHYX,33,x\n\r", {"sendQaMainappRT({D})"}, {},
         {{TraceExternal, "External Datagram received: {T}"}}},
        {"32 without a comma after the id", "$ORHYX,32\n\r", {"signal socketMessage({D})"}, {},
         {{TraceExternal, "External Datagram received: {T}"}}},
        {"470", "$ORHYX,470,1,2,3,4,5\n\r", {"signal socketMessage({D})"}, {},
         {{TraceExternal, "External Datagram received: {T}"}}},
        {"499", "$ORHYX,499,x\n\r", {"signal socketMessage({D})"}, {},
         {{TraceExternal, "External Datagram received: {T}"}}},
        {"39 with the database", "$ORHYX,39,ALPHA,Sounder started,\n\r", {"onSounderStarted({D}|{N})"}, {},
         {{TraceExternal, "Datagram received: {T}"}}},
        {"39 without the database is ignored", "$ORHYX,39,ALPHA,Sounder started,\n\r", {}, {}, {}, {}, {}, false},
        {"41", "$ORHYX,41,x\n\r", {"decodeDatagram({D}|{N})"}, {},
         {{TraceExternal, "External Datagram received: {T}"}}},
        {"350", "$ORHYX,350,x\n\r", {"decodeDatagram({D}|{N})"}, {}, {{TraceExternal, "Datagram recieved: {T}"}}},
        {"495", "$ORHYX,495,x\n\r", {"decodeDatagram({D}|{N})"}, {},
         {{TraceExternal, "Datagram from CCU received: {T}"}}},
        {"43", "$ORHYX,43,x\n\r", {"sendToExternalGui({D}|0|0)"}, {},
         {{TraceExternal, "External Datagram received: {T}"}}},
        {"47", "$ORHYX,47,\n\r", {"startSsvProcess()"}, {},
         {{TraceExternal, "External GUI report of SSV parameter change: {T}"}}},
        {"354 is ignored", "$ORHYX,354,x\n\r"},
        {"357", "$ORHYX,357,\n\r", {"generateNewLine()"}, {},
         {{TraceExternal, "External GUI datagram received: {T}"}}},
        {"400", "$ORHYX,400,GET,/index\n\r", {"decodeDatagram({D}|0)"}, {},
         {{TraceHtml, "External Datagram received: {T}"}}, {"from srv {T}"}},
        {"401 from the controller", "$ORHYX,401,RUNT_PARAM_PU_SCOPE=1\n\r", {}, {},
         {{TraceExternal, "O-Controller datagram received: {T}"}}},
        {"401 with a mounting angle goes on to the GUI", "$ORHYX,401,RUNT_PARAM_PU_ANGLE_X=1.5\n\r",
         {"sendQaMainappRT({D})"}, {}, {{TraceExternal, "O-Controller datagram received: {T}"}}},
        {"418", "$ORHYX,418,\n\r", {"onProcessCmd()"}, {}, {{TraceInternal, "Process input datagram..."}}},
        {"422", "$ORHYX,422,CMD_RESCAN_TIMEOUT,\n\r", {"onProcessCmd()"}, {},
         {{TraceTiming, "Timer expired: CMD_RESCAN_TIMEOUT"}}},
        {"450", "$ORHYX,450,1,2\n\r", {"decodeDatagram({D}|0)"}, {},
         {{TraceExternalGui, "External GUI datagram received: {T}"}}, {},
         {"External GUI datagram received:{T}"}},
        {"451", "$ORHYX,451,1,2\n\r", {"decodeDatagram({D}|0)"}, {},
         {{TraceExternalGui, "External GUI datagram received: {T}"}}},
        {"455", "$ORHYX,455,ALPHA,239.1.1.1,5000", {"updateMcastInfo({D}|0)"}, {},
         {{TraceExternal, "External Datagram received: {T}"}}},
        {"616 is handled and also goes to the GUI", "$ORHYX,616,x\n\r",
         {"onPUStatus({D}|{N})", "sendQaMainappRT({D})"}, {},
         {{TraceExternal, "External GUI datagram received: {T}"}}},
        {"751", "$ORHYX,751,C:/hyxdata/raw/a.all\n\r", {"signal fileSizeCheckRequested({D})"}, {}, {},
         {"File size check {T}"}},
        {"753", "$ORHYX,753,x\n\r", {"signal diskManagerRequest({D})"}},
        {"757", "$ORHYX,757,x\n\r", {"signal diskManagerRequest({D})"}},
        {"758", "$ORHYX,758,x\n\r", {"signal diskStatusReceived({D})"}},
        {"10457", "$ORHYX,10457,ALPHA\n\r", {"onPingSentence({D}|{N})"}, {},
         {{TraceExternal, "Ping on/off from ctrl: {T}"}}},
        {"10458", "$ORHYX,10458,ALPHA\n\r", {"onPingSentence({D}|{N})"}, {},
         {{TraceExternal, "Ping on/off from ctrl: {T}"}}},
        {"an id of six digits is cut to its first five", "$ORHYX,104571,x\n\r", {"onPingSentence({D}|{N})"}, {},
         {{TraceExternal, "Ping on/off from ctrl: {T}"}}},
        {"an unknown id is traced with its first 50 bytes", unknownLong, {}, {},
         {{TraceAny, "Unknown datagram received: " + unknownLong.substr(0, 50)}}},
        {"letters in place of the id", "$ORHYX,ABC,1\n\r", {}, {},
         {{TraceAny, "Unknown datagram received: $ORHYX,ABC,1\n\r"}}},
    };

    // The three status-map ids share one reload.
    for (const int id : {412, 414, 416}) {
        cases.push_back({std::to_string(id), "$ORHYX," + std::to_string(id) + ",x\n\r", {"reloadESStatusMap()"}, {},
                         {{TraceExternal, "External Datagram received: {T}"}}});
    }
    // Relayed to the CCU with no local call; the trace line names the id.
    for (const int id : {71, 72, 150, 151, 155, 156, 160, 161, 170, 171, 173, 174, 176, 177}) {
        cases.push_back({std::to_string(id) + " is relayed to the CCU unchanged",
                         "$ORHYX," + std::to_string(id) + ",2040_12:1\n\r", {}, {Ccu},
                         {{TraceRelayed, "ORHYX_" + std::to_string(id) + "received and relayed to CCU."}}});
    }
    // Each status id has its own key. The value field " 2 \t", with blanks and a tab around it,
    // still reaches sendStatusItem as 2.
    const std::pair<int, const char *> statusKeys[] = {{152, "ATH_STATUS"}, {157, "PPP_STATUS"},
                                                       {162, "RTCM_STATUS"}, {172, "SRH_STATUS"},
                                                       {182, "OMB_STATUS"}, {183, "SPO_STATUS"}};
    for (const auto &[id, key] : statusKeys) {
        cases.push_back({std::to_string(id) + " sets " + key, "$ORHYX," + std::to_string(id) + ", 2 \t,x\n\r",
                         {std::string("sendStatusItem(") + key + "|2|0)"}});
    }
    return cases;
}

// Every sentence case is checked through the same expectHubCase as the classify cases.
TEST(DatagramHubDispatch, EachSentenceIdReachesItsHandlerWithItsTraceLines)
{
    for (const HubCase &c : sentenceCases())
        expectHubCase(c);
}

// A handler's failure is turned into its text and traced; the datagram is not
// retried and what follows the handler still happens.
TEST(DatagramHubDispatch, HandlerErrorsAreTracedWithTheirText)
{
    // One failing handler: the sentence that reaches it, the name the bench page knows it by, the
    // error line expected last, and the trace category of that line.
    struct Case
    {
        std::string datagram;
        std::string failing;
        std::string line;
        std::uint8_t bits;
    };
    // The 17 set in the page's results below comes back in this text.
    const std::string decoding = "Datagram decoding error: error text 17";
    const Case cases[] = {
        {"$ORHYX,5,2040_12:PING\n\r", "onSounderAddressedCommand", decoding, TraceAny},
        {"$ORHYX,41,x\n\r", "decodeDatagram", decoding, TraceAny},
        {"$ORHYX,350,x\n\r", "decodeDatagram", decoding, TraceAny},
        {"$ORHYX,495,x\n\r", "decodeDatagram", decoding, TraceAny},
        {"$ORHYX,357,\n\r", "generateNewLine", decoding, TraceAny},
        {"$ORHYX,400,GET\n\r", "decodeDatagram", decoding, TraceHtml},
        {"$ORHYX,418,\n\r", "onProcessCmd", "Datagram processing error: error text 17", TraceInternal},
        {"$ORHYX,422,T,\n\r", "onProcessCmd", "Timer datagram processing error: error text 17", TraceAny},
        {"$ORHYX,450,1\n\r", "decodeDatagram", decoding, TraceAny},
        {"$ORHYX,451,1\n\r", "decodeDatagram", decoding, TraceAny},
        {"$ORHYX,616,x\n\r", "onPUStatus", decoding, TraceAny},
        {"$ORHYX,10457,A\n\r", "onPingSentence", decoding, TraceAny},
        {"$ORHYX,10458,A\n\r", "onPingSentence", decoding, TraceAny},
    };
    for (const Case &c : cases) {
        // Each case runs once with only its category bits set and once with every other bit of the
        // low byte; the error line must be the last trace line in the first run and must not be
        // the last in the second.
        for (const int mask : {int(c.bits), 0xff & ~c.bits}) {
            SCOPED_TRACE(c.datagram + " with trace mask " + std::to_string(mask));
            HubBench bench(mask);
            // A result stored under the handler's name makes the bench page fail that call with
            // the number.
            bench.page.results[c.failing] = 17;
            bench.feed(c.datagram);
            const std::vector<std::string> lines = bench.traceLines();
            const bool traced = !lines.empty() && lines.back() == c.line;
            EXPECT_EQ(traced, mask == c.bits) << (lines.empty() ? "" : lines.back());
            // 616 is the one failing case that also goes to the GUI after its handler, and that
            // call must still be the last one made.
            if (c.failing == "onPUStatus") {
                EXPECT_EQ(bench.page.calls.back(), "sendQaMainappRT(" + c.datagram + ")");
            }
        }
    }
}

} // namespace
