// The field layout of every sentence the executive reads, as its peers write
// it: the talker "$ORHYX" is field 0, the sentence id field 1, and each reader
// takes its fields by that count. One table per family of readers, each fed
// whole sentences in the layout the peers send.
#include "protocol/ControlSentences.h"
#include "protocol/HubSentences.h"
#include "protocol/PuList.h"
#include "protocol/Sentence.h"
#include "protocol/SounderAddress.h"
#include "sounders/detection/McastCache.h"
#include "sounders/status/StatusSentence.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace protocol;

// The fields the hub and its handlers take by number, through the one field
// reader they share: blanks and line ends around a field are not part of it.
TEST(SentenceLayout, FieldsAreCountedFromTheTalker)
{
    struct Case
    {
        const char *legend;
        const char *sentence;
        std::size_t field;
        const char *value; // nullptr: the sentence has no such field
    };
    for (const Case &c : {
             Case{"the talker", "$ORHYX,24,\n\r", 0, "$ORHYX"},
             Case{"the id", "$ORHYX,24,\n\r", 1, "24"},
             Case{"the id without a comma after it", "$ORHYX,32\n\r", 1, "32"},
             Case{"152: the status value", "$ORHYX,152,2\n\r", 2, "2"},
             Case{"183: the status value", "$ORHYX,183, 1 ,\n\r", 2, "1"},
             Case{"471: the sub-command", "$ORHYX,471,2,XJ2040_1187\n\r", 2, "2"},
             Case{"471 2: the sounder name", "$ORHYX,471,2,XJ2040_1187\n\r", 3, "XJ2040_1187"},
             Case{"471 3: the type", "$ORHYX,471,3,2040,1187,1,7;MND;0;0;224.1.1.1:5000,\n\r", 3, "2040"},
             Case{"471 3: the serial", "$ORHYX,471,3,2040,1187,1,7;MND;0;0;224.1.1.1:5000,\n\r", 4, "1187"},
             Case{"471 3: the row count", "$ORHYX,471,3,2040,1187,1,7;MND;0;0;224.1.1.1:5000,\n\r", 5, "1"},
             Case{"471 3: the first row", "$ORHYX,471,3,2040,1187,1,7;MND;0;0;224.1.1.1:5000,\n\r", 6,
                  "7;MND;0;0;224.1.1.1:5000"},
             Case{"816: the kind", "$ORHYX,816,7,XJ2040_1187,5\n\r", 2, "7"},
             Case{"816: the sounder name", "$ORHYX,816,7,XJ2040_1187,5\n\r", 3, "XJ2040_1187"},
             Case{"816: the value", "$ORHYX,816,7,XJ2040_1187,5\n\r", 4, "5"},
             Case{"812: the name", "$ORHYX,812,XJ2040_1187,{\"a\":1}", 2, "XJ2040_1187"},
             Case{"455: the sounder name", "$ORHYX,455,XJ2040_1187,239.192.10.21,6021", 2, "XJ2040_1187"},
             Case{"616: the sounder name", "$ORHYX,616,XJ2040_1187,XJ status=PINGING\n\r", 2, "XJ2040_1187"},
             Case{"39: the sounder name", "$ORHYX,39,XJ2040_1187,Sounder started,\n\r", 2, "XJ2040_1187"},
             Case{"10457: the sounder name", "$ORHYX,10457,XJ2040_1187\n\r", 2, "XJ2040_1187"},
             Case{"JSON settings: the method", "$ORHYX,0,GET,survey_settings", 2, "GET"},
             Case{"JSON settings: the request id", "$ORHYX,0,POST,survey_settings,{\"name\":\"A\"}", 3,
                  "survey_settings"},
             Case{"152 without its field", "$ORHYX,152\n\r", 2, nullptr},
         }) {
        SCOPED_TRACE(c.legend);
        const std::optional<std::string> field = sentenceField(c.sentence, c.field);
        ASSERT_EQ(field.has_value(), c.value != nullptr);
        if (field) {
            EXPECT_EQ(trimBlanks(*field), c.value);
        }
    }
}

// The hub's own readers (the datagram hub): the edge relays' name and payload,
// the timer of 422 and the unit list of 12.
TEST(SentenceLayout, TheHubsReaders)
{
    const std::optional<tagEdgeRelayParts> relay = edgeRelayParts("$ORHYX,813,XJ2040_1187,{\"a\":1,\"b\":2}");
    ASSERT_TRUE(relay);
    EXPECT_EQ(relay->name, "XJ2040_1187");
    EXPECT_EQ(relay->payload, "{\"a\":1,\"b\":2}");
    EXPECT_FALSE(edgeRelayParts("$ORHYX,813,XJ2040_1187"));

    EXPECT_EQ(expiredTimerName("$ORHYX,422,CMD_RESCAN_TIMEOUT,\n\r"), std::optional<std::string>("CMD_RESCAN_TIMEOUT"));

    // After the second comma: the list itself may hold commas.
    const std::vector<tagPuListItem> items =
        parsePuList("$ORHYX,12,IP=192.168.10.21~~NAME=XJ2040_1187~~STARTED=1~~SYSTEM_DESC=CPU: 2.3.1, MULTIPORT: OFF"
                    "$$$NAME=XJ1830_305~~STARTED=0\n\r");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "XJ2040_1187");
    EXPECT_TRUE(items[0].reportsStarted());
    EXPECT_EQ(items[0].multiPort, MultiPortState::Off);
    EXPECT_EQ(items[1].name, "XJ1830_305");
    EXPECT_FALSE(items[1].reportsStarted());

    // 39 as the hub posts it is read back by the start confirmation.
    EXPECT_EQ(startedSounderName(sounderStartedSentence("XJ2040_1187")), "XJ2040_1187");
}

// Sounder control: 5 and 13 from the CCU are read by their character
// positions, 39 and the controller's 10457/10458 by their fields.
TEST(SentenceLayout, SounderControlReaders)
{
    EXPECT_EQ(addressedSounder("$ORHYX,5,2040_1187:Bay North\n\r"), (tagControlSounder{2040, 1187}));
    EXPECT_FALSE(addressedSounder("$ORHYX,5,"));

    EXPECT_EQ(startedSounders("$ORHYX,13,2040_1187:1830_305\n\r"),
              (std::vector<tagControlSounder>{{2040, 1187}, {1830, 305}}));

    EXPECT_EQ(startedSounderName("$ORHYX,39,XJ2040_1187,Sounder started,\n\r"), "XJ2040_1187");
    EXPECT_EQ(startedSounderName("$ORHYX,39,XJ2040_1187\n\r"), "XJ2040_1187");

    struct Ping
    {
        const char *sentence;
        bool valid;
        bool on;
        const char *name;
    };
    for (const Ping &p : {
             Ping{"$ORHYX,10457,XJ2040_1187\n\r", true, false, "XJ2040_1187"},
             Ping{"$ORHYX,10458, XJ2040_1187 ,\n\r", true, true, "XJ2040_1187"},
             Ping{"$ORHYX,10459,XJ2040_1187\n\r", false, false, ""},
         }) {
        SCOPED_TRACE(p.sentence);
        const std::optional<tagPingRequest> request = pingRequest(p.sentence);
        ASSERT_EQ(request.has_value(), p.valid);
        if (!request)
            continue;
        EXPECT_EQ(request->on, p.on);
        EXPECT_EQ(request->name, p.name);
    }

    // The CCU's sounder address: type "_" serial, then ":" and the parameters.
    const std::optional<tagSounderAddress> address = parseSounderAddress("2040_1187:Bay North");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->soundertype, 2040);
    EXPECT_EQ(address->serialnumber, 1187);
}

// Detection and the status map: the multicast update 455 and the unit's
// status 616, each naming its sounder in field 2.
TEST(SentenceLayout, DetectionAndStatusReaders)
{
    const std::optional<tagMcastUpdate> update = parseMcastUpdate("$ORHYX,455,XJ2040_1187,239.192.10.21,6021");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->name, "XJ2040_1187");
    EXPECT_EQ(update->address, "239.192.10.21");
    EXPECT_EQ(update->port, "6021");
    EXPECT_FALSE(parseMcastUpdate("$ORHYX,455,XJ2040_1187,239.192.10.21"));

    SounderStatusRecords records;
    auto record = std::make_unique<tagSESounderStat>();
    record->soundertype = 2040;
    record->serialnumber = 1187;
    record->name = "XJ2040_1187";
    records.emplace(0, std::move(record));
    const std::optional<tagPuStatusReport> report =
        parseSounderStatus("$ORHYX,616,XJ2040_1187,XJ status=PINGING\n\r", records, true);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->id, (tagSEchosounderId{2040, 1187}));
    EXPECT_EQ(report->pingState, 1);
}

} // namespace
