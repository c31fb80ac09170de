/*
 * Checks the sentences the hub builds and the readers for hub sentences. Builders are compared as
 * whole strings, and a built sentence is read back once through sentenceId. The readers get
 * ExactBytes views, so a scan past the last byte is caught. Each table row carries a legend for
 * SCOPED_TRACE.
 */
#include "protocol/HubSentences.h"

#include "protocol/ExactBytes.h"
#include "protocol/Sentence.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace protocol {

// Lets a failing comparison print the name and the payload.
void PrintTo(const tagEdgeRelayParts &parts, std::ostream *os)
{
    *os << "{name \"" << parts.name << "\", payload \"" << parts.payload << "\"}";
}

namespace {

TEST(HubSentences, BuildsTheSentencesTheHubSends)
{
    EXPECT_EQ(sounderStartedSentence("XJ3_100"), "$ORHYX,39,XJ3_100,Sounder started,\n\r");
    // Reading the built sentence back through sentenceId checks that both sides agree on where the
    // id sits.
    EXPECT_EQ(sentenceId(sounderStartedSentence("XJ3_100")), 39);
    EXPECT_EQ(runtimeTextSentence("PU 1 ok"), "$ORHYX,615,PU 1 ok");
    // Even an empty text keeps the comma after 615.
    EXPECT_EQ(runtimeTextSentence(""), "$ORHYX,615,");
}

TEST(HubSentences, ListsOnlyKnownPuAddresses)
{
    struct Row { const char *legend; std::vector<std::string> addresses; std::optional<std::string> expected; };
    // Empty addresses are skipped. When none remains, there is no sentence at all rather than a
    // bare 207.
    const Row rows[] = {
        {"two addresses", {"10.0.0.1", "10.0.0.2"}, "$ORHYX,207,10.0.0.1,10.0.0.2,\n\r"},
        {"empty address skipped", {"", "10.0.0.2", ""}, "$ORHYX,207,10.0.0.2,\n\r"},
        {"no sounder", {}, std::nullopt},
        {"no sounder with an address", {"", ""}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(puAddressSentence(row.addresses), row.expected);
    }
}

TEST(HubSentences, ReadsTheExpiredTimerName)
{
    struct Row { const char *legend; std::string_view sentence; std::optional<std::string> expected; };
    // A 422 sentence with nothing after its comma gives an empty name, while any other sentence
    // gives none. The name ends at a comma, a line end or a carriage return, or at the end of the
    // data.
    const Row rows[] = {
        {"comma after the name", "$ORHYX,422,CMD_RESCAN_TIMEOUT,\n\r", "CMD_RESCAN_TIMEOUT"},
        {"line end after the name", "$ORHYX,422,T1\n\r", "T1"},
        {"carriage return after the name", "$ORHYX,422,T1\r", "T1"},
        {"nothing after the marker", "$ORHYX,422,", ""},
        {"no end at all", "$ORHYX,422,T1", "T1"},
        {"another sentence", "$ORHYX,418,\n\r", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(expiredTimerName(ExactBytes(row.sentence).view()), row.expected);
    }
}

TEST(HubSentences, SplitsEdgeRelaysIntoNameAndWholePayload)
{
    struct Row { const char *legend; std::string_view sentence; std::optional<tagEdgeRelayParts> expected; };
    // The payload is everything after the second field's comma, line end and any commas included.
    // The binary row uses sv and s literals so that its zero byte is kept.
    const Row rows[] = {
        {"payload with commas", "$ORHYX,812,XJ3_1,a,b,c\n\r", tagEdgeRelayParts{"XJ3_1", "a,b,c\n\r"}},
        {"binary payload", "$ORHYX,813,N,\x01\0\xff"sv, tagEdgeRelayParts{"N", "\x01\0\xff"s}},
        {"empty payload", "$ORHYX,814,N,", tagEdgeRelayParts{"N", ""}},
        {"empty name", "$ORHYX,815,,p", tagEdgeRelayParts{"", "p"}},
        {"no payload comma", "$ORHYX,817,N", std::nullopt},
        {"id only", "$ORHYX,818", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(edgeRelayParts(ExactBytes(row.sentence).view()), row.expected);
    }
}

} // namespace
} // namespace protocol
