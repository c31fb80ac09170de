// The traffic table of the debug window, on Qt's offscreen platform: the live
// counters, refreshed while the window is shown, and left alone while hidden.
#include "app/CDebugWindow.h"
#include "app/WidgetApplication.h"
#include "diag/TrafficCounters.h"

#include <QTableWidget>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

using namespace diag;

namespace {

QString cell(const QTableWidget &table, int row, int column)
{
    const QTableWidgetItem *item = table.item(row, column);
    return item ? item->text() : QString();
}

int rowNamed(const QTableWidget &table, const QString &name)
{
    for (int r = 0; r < table.rowCount(); ++r)
        if (cell(table, r, 0) == name)
            return r;
    return -1;
}

void datagram(CTrafficCounters &counters, int sentence, bool relay, std::optional<EDrop> drop)
{
    CTrafficCounters::CScope scope(&counters, 0, tagPeerKey::ipv4(0x7f000001), 16);
    counters.classify(sentence);
    if (relay)
        counters.sent(16, true);
    if (drop)
        counters.drop(*drop);
}

} // namespace

// Shown, the table follows the counters within its refresh: a row per port,
// peer and sentence and the own sends, each with its outcome by column.
// Hidden, it is not refreshed at all.
TEST(DebugWindowTraffic, TheTableFollowsTheCountersWhileShown)
{
    widgetApplication();
    CTrafficCounters counters({14814});
    CDebugWindow window;
    int reads = 0;
    window.setTrafficSource([&] {
        ++reads;
        return counters.snapshot();
    });
    EXPECT_EQ(reads, 0) << "hidden: nothing read";

    window.show();
    datagram(counters, 71, true, std::nullopt);
    datagram(counters, 4711, false, EDrop::UnknownId);
    counters.sent(5, false);
    QTableWidget &table = *window.trafficTable();
    ASSERT_TRUE(processEventsUntil([&] { return rowNamed(table, "sentence 4711") >= 0; }));

    struct tagCase
    {
        QString row;
        QStringList cells; // from "Received" on
    } const cases[] = {
        {"port 14814", {"2", "1", "0", "1", "0", "0", "32", "16"}},
        {"peer 127.0.0.1", {"2", "1", "0", "1", "0", "0", "32", "16"}},
        {"sentence 71", {"1", "1", "0", "0", "0", "0", "16", "16"}},
        {"sentence 4711", {"1", "0", "0", "1", "0", "0", "16", "0"}},
        {"own sends", {"0", "1", "0", "0", "0", "1", "0", "0"}},
    };
    ASSERT_EQ(table.rowCount(), 5);
    for (const tagCase &c : cases) {
        const int r = rowNamed(table, c.row);
        ASSERT_GE(r, 0) << c.row.toStdString();
        QStringList cells;
        for (int column = 1; column < table.columnCount(); ++column)
            cells << cell(table, r, column);
        EXPECT_EQ(cells, c.cells) << c.row.toStdString();
    }

    datagram(counters, 71, true, std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return cell(table, rowNamed(table, "sentence 71"), 1) == "2"; }));

    window.hide();
    const int readsWhenHidden = reads;
    datagram(counters, 71, true, std::nullopt);
    // Two refresh periods pass with the window hidden: the source is not read.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(CDebugWindow::TrafficRefreshMs);
    ASSERT_TRUE(processEventsUntil([&] { return ticks >= 2; }));
    EXPECT_EQ(reads, readsWhenHidden);
    EXPECT_EQ(cell(table, rowNamed(table, "sentence 71"), 1), "2");
}
