/*
 * Feeds one datagram of each kind to the hub bench and checks the path it takes: the calls made,
 * the trace and log lines written, or none at all. kindCases builds the HubCase records, binary
 * ones through the test-data builders, and the test hands each to expectHubCase.
 */
#include "app/HubBench.h"

#include "logging/TraceCategories.h"
#include "protocol/BinaryDatagrams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testdata::iopDatagram;
using testdata::puDatagram;
using testdata::puMessage;

std::string mnd(std::size_t size, std::uint32_t flagAt20)
{
    // The size is also the length field. The flag at byte 20 takes four bytes, so a datagram under
    // 24 has none: flag 1 relays with 1, while flag 7 or a 22-byte datagram relays with 2.
    std::string bytes = puDatagram("#MND", size, static_cast<std::uint32_t>(size));
    if (size >= 24)
        testdata::putU32(bytes, 20, flagAt20);
    return bytes;
}

// "#IOP" whose datagram ends before the runtime text would begin.
std::string iopCutShort()
{
    std::string bytes = puDatagram("#IOP", 22, 100);
    // A length of 20 is put at byte 20 of a 22-byte datagram that claims 100 in all, so no byte of
    // the text, which starts at byte 26, is there.
    testdata::putU16(bytes, 20, 20);
    return bytes;
}

// The type text ends at a zero byte; a known type behind it does not count.
std::string typeBehindZero()
{
    std::string bytes = puDatagram("#", 16, 16);
    testdata::putText(bytes, 8, "#MND");
    return bytes;
}

// Every #IOP case expects this trace and log line, also those that pass no text to the GUI.
const std::vector<std::string> IopLog = {"#IOP datagram received"};
const TraceLine IopTrace = {TraceExternal, "#IOP datagram received: {T}"};

std::vector<HubCase> kindCases()
{
    // For iopDatagram the second argument is six plus the text length, 6 + 14 for "Ping rate 5
    // Hz", and the third the total length; with the text at byte 26 a total of 26 leaves none, and
    // the shorter of length and datagram end decides where the text is cut. A Q message relays
    // only with type 2040 and serial number 12, the active sounder's; "$GPORH" counts as the
    // talker family through "ORH" at byte 3.
    std::vector<HubCase> cases = {
        {"empty", ""},
        {"another sentence of the talker family", "$GPORH,1,2\n\r", {"sendQaMainappRT({D})"}},
        {"ORH before byte 3 is no talker", "$ORHYX;32\n\r", {}, {}, {}, {"Unknown datagram received: {T}"}},
        {"plan file", "$HYXPLANFILE,C:/plans/a.pln\n\r", {"sendQaMainappRT({D})"}},

        {"#MND numeric display", mnd(24, 1), {"relayToEdge(ALPHA|{D}|1)"}},
        {"#MND other", mnd(24, 7), {"relayToEdge(ALPHA|{D}|2)"}},
        {"#MND cut before byte 24", mnd(22, 1), {"relayToEdge(ALPHA|{D}|2)"}},
        {"#MWC", puDatagram("#MWC", 12, 12), {"relayToEdge(ALPHA|{D}|10)"}},
        {"#XYZ is dropped silently", puDatagram("#XYZ", 12, 12)},
        {"a type behind a zero byte is dropped silently", typeBehindZero()},

        {"#IOP runtime text goes to the GUI as 615", iopDatagram("Ping rate 5 Hz", 6 + 14, 40),
         {"sendQaMainappRT($ORHYX,615,Ping rate 5 Hz)"}, {}, {IopTrace}, {}, IopLog},
        {"#IOP runtime text keeps its 8-bit letters", iopDatagram("Temp 20\xb0", 6 + 8, 40),
         {"sendQaMainappRT($ORHYX,615,Temp 20\xb0)"}, {}, {IopTrace}, {}, IopLog},
        {"#IOP text length beyond the datagram is cut at its end", iopDatagram("abc", 6 + 100, 1000),
         {"sendQaMainappRT($ORHYX,615,abc)"}, {}, {IopTrace}, {}, IopLog},
        {"#IOP text longer than its length is cut to it", iopDatagram("abcdef", 6 + 3, 100),
         {"sendQaMainappRT($ORHYX,615,abc)"}, {}, {IopTrace}, {}, IopLog},
        {"#IOP total length of 26 carries no text", iopDatagram("abc", 6 + 3, 26), {}, {}, {IopTrace}, {}, IopLog},
        {"#IOP length below its header", iopDatagram("abc", 5, 100), {}, {}, {IopTrace}, {}, IopLog},
        {"#IOP datagram ending before byte 26", iopCutShort(), {}, {}, {IopTrace}, {}, IopLog},

        {"Q of the active sounder", puMessage('Q', 2040, 12), {"relayToEdge(ALPHA|{D}|7)"}, {},
         {{TraceXjx | TraceRelayed, "Signal relayed: Q, to 127.0.0.1:25035"}}},
        {"Q of another serial number", puMessage('Q', 2040, 13)},
        {"Q of another type", puMessage('Q', 3020, 12)},
        {"Q too short for its serial number", puMessage('Q', 2040, 12, 15)},
        {"message 127", puMessage(127, 0, 0, 4), {"relayToEdge(ALPHA|{D}|9)"}},
        {"another message letter", puMessage('A', 0, 0, 4), {}, {}, {{TraceXjx, "PU Datagram received: A"}}},
        {"start of text alone", std::string(1, '\x02')},

        {"built-in-test request", "ID_RUN_ALL_BIST\n\r", {}, {}, {},
         {"External Datagram received, but currently not handled: {T}"}},
        {"R00", "$PSR00,1,2\n\r", {"onControllerR00({D})"}},
        {"R10", "$PSR10,1\n\r", {"onControllerR10({D})"}},
        {"R12", "$PSR12,1\n\r", {"onControllerR12({D})"}},
        {"R14", "$PSR14,1\n\r", {"onControllerR14({D})"}},
        {"R20", "$PSR20,1\n\r", {"onControllerR20({D})"}},
        {"R05 is nobody's and silent", "$PSR05,1\n\r"},
        {"letters after the R are silent", "$PSRAB,1\n\r"},
        {"R21 is unknown", "$PSR21,1\n\r", {}, {}, {}, {"Unknown datagram received: {T}"}},
        {"Running is silent", "Running 3 units"},
        {"unknown text", "hello", {}, {}, {}, {"Unknown datagram received: {T}"}},
        {"unknown bytes are quoted up to a zero byte", std::string("ab\0cd", 5), {}, {}, {},
         {"Unknown datagram received: ab"}},
    };
    // Three more binary types share relay kind 11.
    for (const char *type : {"#SVP", "#SOM", "#MPD"})
        cases.push_back({type, puDatagram(type, 12, 12), {"relayToEdge(ALPHA|{D}|11)"}});
    return cases;
}

TEST(DatagramHubClassify, EachKindOfDatagramTakesItsPath)
{
    for (const HubCase &c : kindCases())
        expectHubCase(c);
}

} // namespace
