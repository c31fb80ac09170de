/*
 * Checks how a unit list sentence becomes items. The list starts after the second comma and is
 * split on "$$$", with empty items and the line end dropped. Each item is then read by text search
 * for its name, its MULTIPORT state and its STARTED key, and reportsStarted judges the STARTED
 * value.
 */
#include "protocol/PuList.h"

#include "protocol/ExactBytes.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace std::string_view_literals;

namespace protocol {

// kMultiPort is indexed by the enumerator's integer value, so it must follow MultiPortState's
// order from Unknown.
void PrintTo(const tagPuListItem &item, std::ostream *os)
{
    static const char *const kMultiPort[] = {"Unknown", "On", "Off"};
    *os << "{text \"" << item.text << "\", name \"" << item.name << "\", multiport "
        << kMultiPort[static_cast<int>(item.multiPort)] << ", started " << item.started << ", STARTED value "
        << (item.startedValue ? '"' + *item.startedValue + '"' : std::string("absent")) << '}';
}

namespace {

// Arguments follow the item's field order; the by-text table passes an empty text and fills it
// from the row before comparing.
tagPuListItem item(std::string text, std::string name, MultiPortState multiPort, bool started,
                   std::optional<std::string> startedValue)
{
    return {std::move(text), std::move(name), multiPort, started, std::move(startedValue)};
}

// Splitting only after the second comma keeps "CPU: 2.1, MULTIPORT: ON" whole, and the last item
// loses the "\n\r".
TEST(PuList, SplitsTheListAfterTheSecondComma)
{
    const std::string_view sentence =
        "$ORHYX,12,NAME=XJ3_100~~STARTED=1~~SYSTEM_DESC=CPU: 2.1, MULTIPORT: ON"
        "$$$NAME=XJ3_200~~STARTED=0~~SYSTEM_DESC=CPU: 2.0, MULTIPORT:OFF\n\r";
    const std::vector<tagPuListItem> expected = {
        item("NAME=XJ3_100~~STARTED=1~~SYSTEM_DESC=CPU: 2.1, MULTIPORT: ON", "XJ3_100", MultiPortState::On, true,
             "1"),
        item("NAME=XJ3_200~~STARTED=0~~SYSTEM_DESC=CPU: 2.0, MULTIPORT:OFF", "XJ3_200", MultiPortState::Off, false,
             "0"),
    };
    EXPECT_EQ(parsePuList(ExactBytes(sentence).view()), expected);
}

// A "$$" that is not a full separator stays in the name ("A$$"). A zero byte is kept, giving the
// three-character name "A\0B", so the name is taken by length and not as a C string.
TEST(PuList, DropsEmptyItemsAndTheDatagramEnd)
{
    struct Row { const char *legend; std::string_view sentence; std::vector<std::string> names; };
    const Row rows[] = {
        {"empty items around and between", "$ORHYX,12,$$$$$$NAME=A$$$$$$NAME=B$$$\n\r", {"A", "B"}},
        {"name in the last pair keeps no line end", "$ORHYX,12,IP=1~~NAME=A\n\r", {"A"}},
        {"line ends alone make no item", "$ORHYX,12,$$$\n\r", {}},
        {"empty list", "$ORHYX,12,\n\r", {}},
        {"no list at all", "$ORHYX,12\n\r", {}},
        {"empty datagram", "", {}},
        {"unterminated separator", "$ORHYX,12,NAME=A$$", {"A$$"}},
        {"zero byte inside an item", "$ORHYX,12,NAME=A\0B~~X=1"sv, {std::string("A\0B", 3)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        std::vector<std::string> names;
        for (const tagPuListItem &parsed : parsePuList(ExactBytes(row.sentence).view()))
            names.push_back(parsed.name);
        EXPECT_EQ(names, row.names);
    }
}

// The name is the text after the first "NAME=", even inside MODEL_NAME. "MULTIPORT:ON", with or
// without a blank, is searched before OFF and is case-sensitive. started holds whenever the text
// contains "STARTED=1", so "10" counts but " 1 " does not. The value comes from the first part
// naming STARTED in any case, and reportsStarted holds when that value opens, after blanks, with a
// number other than 0: true for "-1", "2" and "1 (auto)", false for "0", "yes" and "".
TEST(PuList, ReadsEachItemByTextSearch)
{
    using M = MultiPortState;
    struct Row { const char *legend; std::string_view text; tagPuListItem expected; bool reportsStarted; };
    const Row rows[] = {
        {"name first", "NAME=XJ3_1~~STARTED=1", item("", "XJ3_1", M::Unknown, true, "1"), true},
        {"name last", "IP=10.0.0.1~~NAME=XJ3_1", item("", "XJ3_1", M::Unknown, false, std::nullopt), false},
        {"no name", "IP=10.0.0.1", item("", "", M::Unknown, false, std::nullopt), false},
        {"empty name", "NAME=~~IP=1", item("", "", M::Unknown, false, std::nullopt), false},
        {"first NAME= wins, even inside another key", "MODEL_NAME=M~~NAME=X",
         item("", "M", M::Unknown, false, std::nullopt), false},
        {"multiport on with blank", "NAME=A~~SYSTEM_DESC=MULTIPORT: ON", item("", "A", M::On, false, std::nullopt), false},
        {"multiport on without blank", "NAME=A~~SYSTEM_DESC=MULTIPORT:ON", item("", "A", M::On, false, std::nullopt), false},
        {"multiport off with blank", "NAME=A~~SYSTEM_DESC=MULTIPORT: OFF", item("", "A", M::Off, false, std::nullopt), false},
        {"multiport off without blank", "NAME=A~~SYSTEM_DESC=MULTIPORT:OFF", item("", "A", M::Off, false, std::nullopt), false},
        {"multiport is case-sensitive", "NAME=A~~SYSTEM_DESC=multiport: on", item("", "A", M::Unknown, false, std::nullopt), false},
        {"on is looked for first", "NAME=A~~X=MULTIPORT:OFF, MULTIPORT:ON", item("", "A", M::On, false, std::nullopt), false},
        {"started 0", "NAME=A~~STARTED=0", item("", "A", M::Unknown, false, "0"), false},
        {"started 10 contains STARTED=1", "NAME=A~~STARTED=10", item("", "A", M::Unknown, true, "10"), true},
        {"started 2 is started by key but not by text", "NAME=A~~STARTED=2", item("", "A", M::Unknown, false, "2"), true},
        {"key in lower case", "NAME=A~~started=1", item("", "A", M::Unknown, false, "1"), true},
        {"first part with STARTED decides the key", "NAME=A~~PU_STARTED_AT=0~~STARTED=1",
         item("", "A", M::Unknown, true, "0"), false},
        {"STARTED part without =", "NAME=A~~STARTED", item("", "A", M::Unknown, false, ""), false},
        {"blank around the value", "NAME=A~~STARTED= 1 ", item("", "A", M::Unknown, false, " 1 "), true},
        {"value not a number", "NAME=A~~STARTED=yes", item("", "A", M::Unknown, false, "yes"), false},
        {"negative value is not 0", "NAME=A~~STARTED=-1", item("", "A", M::Unknown, false, "-1"), true},
        {"value with trailing text", "NAME=A~~STARTED=1 (auto)", item("", "A", M::Unknown, true, "1 (auto)"), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        // The rows leave text empty, and the parsed item always holds its whole input, so the
        // expected text is set from the row.
        tagPuListItem expected = row.expected;
        expected.text = std::string(row.text);
        const tagPuListItem parsed = parsePuListItem(ExactBytes(row.text).view());
        EXPECT_EQ(parsed, expected);
        EXPECT_EQ(parsed.reportsStarted(), row.reportsStarted);
    }
}

// Items differing only in multiport, started or name compare unequal.
TEST(PuList, ItemsCompareByEveryField)
{
    const tagPuListItem a = parsePuListItem("NAME=A~~STARTED=1~~D=MULTIPORT: ON");
    EXPECT_EQ(a, parsePuListItem("NAME=A~~STARTED=1~~D=MULTIPORT: ON"));
    EXPECT_NE(a, parsePuListItem("NAME=A~~STARTED=1~~D=MULTIPORT: OFF"));
    EXPECT_NE(a, parsePuListItem("NAME=A~~STARTED=0~~D=MULTIPORT: ON"));
    EXPECT_NE(a, parsePuListItem("NAME=B~~STARTED=1~~D=MULTIPORT: ON"));
}

} // namespace
} // namespace protocol
