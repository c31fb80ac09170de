// The page service's queue: first in, first out, one run drains everything
// queued before and during it, and the run's code is that of its last
// failing record.
#include "pages/CommandQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the code and value vary between records, since the handlers here look at nothing else.
tagCmdSpec command(int code, const char *value = "")
{
    return tagCmdSpec(1, 2, -1, "", code, "", value);
}

TEST(CommandQueue, ARunDrainsTheQueueInOrderWithRecordsQueuedOnTheWay)
{
    CCommandQueue queue;
    std::vector<std::string> seen;
    // The handler appends while the run is going; the new record is served after "second", so one
    // run drains it in FIFO order.
    queue.setHandler(104, [&](const tagCmdSpec &c) {
        seen.push_back(c.value);
        if (c.value == "first")
            queue.append(command(104, "queued during the run"));
        return 0;
    });
    queue.append(command(104, "first"));
    queue.append(command(104, "second"));
    EXPECT_EQ(queue.run(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "queued during the run"}));
    EXPECT_TRUE(queue.empty());
    // A later run finds nothing to do.
    EXPECT_EQ(queue.run(), 0);
}

// Handlers 1 and 8 return 0, 2 returns 30 and 3 returns 31, while an unregistered code yields
// IllegalCommand. Tracing {2,3,1}: 30, then 31, and the success after them leaves 31. Tracing
// {2,999,8}: 30, IllegalCommand, then clearing handler 8 resets the code to 0.
TEST(CommandQueue, TheRunsCodeIsTheLastFailure)
{
    const struct
    {
        const char *legend;
        std::vector<int> codes;
        int expected;
    } rows[] = {
        {"all succeed", {1, 1}, 0},
        {"unknown command", {999}, CCommandQueue::IllegalCommand},
        {"the last failure wins", {2, 3, 1}, 31},
        {"a clearing command forgets earlier failures", {2, 999, 8}, 0},
        {"a failure after a clearing command", {8, 2}, 30},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        CCommandQueue queue;
        queue.setHandler(1, [](const tagCmdSpec &) { return 0; });
        queue.setHandler(2, [](const tagCmdSpec &) { return 30; });
        queue.setHandler(3, [](const tagCmdSpec &) { return 31; });
        // The third argument, true, marks 8 as a clearing command.
        queue.setHandler(8, [](const tagCmdSpec &) { return 0; }, true);
        for (int code : row.codes)
            queue.append(command(code));
        EXPECT_EQ(queue.run(), row.expected);
        EXPECT_TRUE(queue.empty());
    }
}

TEST(CommandQueue, RecordsLeaveTheQueueBeforeTheirHandlerRuns)
{
    CCommandQueue queue;
    // Starting at 99 makes the check fail if the handler never runs.
    std::size_t sizeSeen = 99;
    queue.setHandler(105, [&](const tagCmdSpec &) {
        sizeSeen = queue.size();
        return 0;
    });
    queue.append(command(105));
    queue.run();
    EXPECT_EQ(sizeSeen, 0u);
    // After the run, takeFront on the drained queue gives an empty optional.
    EXPECT_FALSE(queue.takeFront().has_value());
}

} // namespace
