/*
 * Tests how the hub handles the $ORHYX,12 unit list by feeding built lists through HubBench and
 * checking the GUI page calls, outgoing sends, trace lines and Qt messages. Each list goes to the
 * GUI, and started units are posted back as 39 on every receipt. The hub compares each list with
 * the previous one by the set of unit name, multi-port state and started state. A changed list
 * runs sounder detection and sends the 207 address sentence, and an unchanged one only counts up
 * until the periodic resend.
 */
#include "app/HubBench.h"

#include "logging/TraceCategories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Joins the items with "$$$" after the 12 header and ends with "\n\r", so {"x","y"} gives
// "$ORHYX,12,x$$$y\n\r" and an empty list gives "$ORHYX,12,\n\r".
std::string puList(const std::vector<std::string> &items)
{
    std::string list = "$ORHYX,12,";
    for (std::size_t i = 0; i < items.size(); ++i)
        list += (i ? "$$$" : "") + items[i];
    return list + "\n\r";
}

// The default rest reports multi-port on and not started, so the default item is never posted as
// started.
std::string item(const std::string &name, const std::string &rest = "MULTIPORT: ON~~STARTED=0")
{
    return "IP=10.0.0.1~~NAME=" + name + "~~" + rest;
}

const std::string Pu207 = "127.0.0.1:5055 $ORHYX,207,10.0.0.5,10.0.0.6,\n\r";

std::size_t countOf(const std::vector<std::string> &texts, const std::string &prefix)
{
    // compare with a length past the end of a shorter text just compares what is there and gives
    // non-zero, so short texts are not counted.
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string &t) { return t.compare(0, prefix.size(), prefix) == 0; });
}

// Even with STARTED=1 nothing is posted and detection does not run: without the database only
// sendQaMainappRT is called.
TEST(DatagramHubPuList, WithoutTheDatabaseTheListOnlyReachesTheGui)
{
    HubBench bench;
    bench.page.addresses << "10.0.0.5";
    bench.hub.setDatabaseAvailable(false);
    const std::string list = puList({item("ALPHA", "STARTED=1")});
    bench.feed(list);
    EXPECT_EQ(bench.page.calls, std::vector<std::string>{"sendQaMainappRT(" + list + ")"});
    EXPECT_TRUE(bench.sends().empty());
    EXPECT_TRUE(bench.qtMessages().empty());
}

// An unchanged list still sends the addresses every twelfth time, so a
// listener that missed them catches up.
TEST(DatagramHubPuList, SameListSendsAddressesOnFirstAndEveryTwelfthReceipt)
{
    HubBench bench;
    bench.page.addresses << "10.0.0.5" << "10.0.0.6";
    const std::string list = puList({item("ALPHA"), item("BETA", "MULTIPORT:OFF~~STARTED=0")});
    std::vector<int> with207;
    for (int receipt = 1; receipt <= 23; ++receipt) {
        // Cleared each time so sends() holds only this receipt's datagrams.
        bench.clearRecords();
        bench.feed(list);
        if (bench.sends() == std::vector<std::string>{Pu207})
            with207.push_back(receipt);
        else
            EXPECT_TRUE(bench.sends().empty()) << "receipt " << receipt;
        EXPECT_EQ(countOf(bench.page.calls, "onDetectedSounders("), receipt == 1 ? 1u : 0u) << "receipt " << receipt;
        EXPECT_EQ(bench.page.calls.back(), "sendQaMainappRT(" + list + ")");
    }
    // The address sentence goes out on receipts 1, 12 and 23, eleven receipts apart.
    EXPECT_EQ(with207, (std::vector<int>{1, 12, 23}));
}

TEST(DatagramHubPuList, ChangeIsNameMultiPortOrStarted)
{
    struct Case
    {
        const char *legend;
        std::vector<std::string> before;
        std::vector<std::string> after;
        bool changed;
    };
    // Order, IP, the blank in "MULTIPORT: ON" and duplicate names do not count as change; adding
    // or dropping a unit, or a different multi-port or started part, does.
    const Case cases[] = {
        {"same units in another order", {item("A"), item("B")}, {item("B"), item("A")}, false},
        {"other fields differ", {item("A")}, {"IP=10.9.9.9~~NAME=A~~MULTIPORT: ON~~STARTED=0"}, false},
        {"multi-port written without blank", {item("A")}, {item("A", "MULTIPORT:ON~~STARTED=0")}, false},
        {"a unit listed twice is still one unit", {item("A")}, {item("A"), item("A")}, false},
        {"a new unit", {item("A")}, {item("A"), item("B")}, true},
        {"a unit has gone", {item("A"), item("B")}, {item("A")}, true},
        {"all units have gone", {item("A")}, {}, true},
        {"multi-port switched off", {item("A")}, {item("A", "MULTIPORT: OFF~~STARTED=0")}, true},
        {"multi-port no longer reported", {item("A")}, {item("A", "STARTED=0")}, true},
        {"unit started", {item("A")}, {item("A", "MULTIPORT: ON~~STARTED=1")}, true},
        {"unit stopped", {item("A", "MULTIPORT: ON~~STARTED=1")}, {item("A")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // TraceExternal turns on the trace category whose "External Datagram received" line
        // appears only for a changed list.
        HubBench bench(TraceExternal);
        bench.page.addresses << "10.0.0.5" << "10.0.0.6";
        bench.feed(puList(c.before));
        // The first list is always new; clearing here leaves only the second list's effects to
        // check.
        bench.clearRecords();
        const std::string after = puList(c.after);
        bench.feed(after);

        EXPECT_EQ(countOf(bench.page.calls, "onDetectedSounders(" + after + "|1)"), c.changed ? 1u : 0u);
        EXPECT_EQ(countOf(bench.sends(), Pu207), c.changed ? 1u : 0u);
        EXPECT_EQ(bench.traceLines(), c.changed ? std::vector<std::string>{"External Datagram received: " + after}
                                                : std::vector<std::string>{});
        // One unchanged receipt leaves the counter at 1, and a change resets it to 0.
        EXPECT_EQ(bench.hub.unchangedListCounter(), c.changed ? 0 : 1);
    }
}

TEST(DatagramHubPuList, AddressSentenceListsOnlyKnownAddresses)
{
    struct Case
    {
        QStringList addresses;
        std::vector<std::string> sends;
    };
    // Empty addresses are dropped; when none remain no 207 goes out at all.
    const Case cases[] = {
        {{}, {}},
        {{"", ""}, {}},
        {{"", "10.0.0.7"}, {"127.0.0.1:5055 $ORHYX,207,10.0.0.7,\n\r"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.addresses.join('|').toStdString());
        HubBench bench;
        bench.page.addresses = c.addresses;
        bench.feed(puList({item("A")}));
        EXPECT_EQ(bench.sends(), c.sends);
        EXPECT_EQ(countOf(bench.page.calls, "onDetectedSounders("), 1u) << "detection runs all the same";
    }
}

// Every started unit is posted back to the executive as 39 on every list,
// changed or not; a unit without a STARTED part is warned about.
TEST(DatagramHubPuList, StartedUnitsArePostedToSelfEveryTime)
{
    HubBench bench;
    // A (STARTED=1) and D (Started=2) are posted, B (0) and E (x) are not, and C, with no STARTED
    // part, gives the one warning.
    const std::string list = puList({item("A", "STARTED=1"), item("B", "STARTED=0"), item("C", "MULTIPORT: ON"),
                                     item("D", "Started=2"), item("E", "STARTED=x")});
    const std::vector<std::string> posted = {"127.0.0.1:14814 $ORHYX,39,A,Sounder started,\n\r",
                                             "127.0.0.1:14814 $ORHYX,39,D,Sounder started,\n\r"};
    // The page has no addresses here, so no 207 is sent and the sends are only the 39 posts,
    // repeated identically on each receipt.
    for (int receipt = 1; receipt <= 3; ++receipt) {
        SCOPED_TRACE(receipt);
        bench.clearRecords();
        bench.feed(list);
        EXPECT_EQ(bench.sends(), posted);
        EXPECT_EQ(bench.qtMessages(), std::vector<std::string>{"#IPI message does not contain STARTED field!"});
    }
}

} // namespace
