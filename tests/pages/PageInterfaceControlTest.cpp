// The page interface as the coordinator of sounder control: the timer
// commands it runs from its queue, and the last line every logging sounder
// counts when the interface ends, before its children are waited for. The
// real page interface on a database made by scripts/make-suite-folder.sh, its
// datagrams into a recording sender.
#include "PageInterfaceFixture.h"

#include "db/CGetToken.h"
#include "platform/DataFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

class PageInterfaceControl : public PageInterfaceFixture
{
protected:
    // A started sounder, current and shown, so that the survey group is its.
    tagSESounderStat &addCurrentSounder()
    {
        tagSESounderStat &r = addSounder(1810, 5);
        EXPECT_EQ(m_page->control().activateSounder(1810, 5, 1), 1);
        return r;
    }
};

TEST_F(PageInterfaceControl, TimerCommandsRunThroughTheQueue)
{
    tagSESounderStat &r = addCurrentSounder();
    r.logging = r.pinging = true;
    r.trans = 1;
    m_sender.clear();

    // The line timer's expiry queues its command and wakes the page service.
    m_page->control().onTimoutIncrLineCnt();
    EXPECT_EQ(m_sender.sentTo(14814), std::vector<std::string>{"$ORHYX,422,CMD_INCR_LINE_CNT_TIMEOUT,\n\r"});
    EXPECT_TRUE(m_sender.sentTo(4001).empty());
    EXPECT_EQ(m_page->onProcessCmd(), 0);
    EXPECT_EQ(m_sender.sentTo(4001), std::vector<std::string>{"$ORHYX,20,1810_5:0008,0\n\r"});
    EXPECT_TRUE(m_page->commandQueue().empty());

    // The restore command releases the buttons of the key it carries.
    m_page->commandQueue().append(tagCmdSpec(1810, 5, -1, "", 102, "CMD_RESTORE_BUTTON_ACCESS_TIMER", "-1"));
    EXPECT_EQ(m_page->onProcessCmd(), 0);
    EXPECT_EQ(r.trans, 1);
    m_page->commandQueue().append(tagCmdSpec(1810, 5, -1, "", 102, "CMD_RESTORE_BUTTON_ACCESS_TIMER",
                                             std::to_string(m_page->statusMap().currentKey())));
    EXPECT_EQ(m_page->onProcessCmd(), 0);
    EXPECT_EQ(r.trans, 0);

    // The rescan time-out ends the rescan; a command nobody handles yet is refused.
    m_page->detection().rescanSounders();
    ASSERT_TRUE(m_page->detection().rescanPending());
    m_page->commandQueue().append(tagCmdSpec(0, 0, -1, "", 103, "CMD_RESCAN_TIMEOUT", "-1"));
    m_page->commandQueue().append(tagCmdSpec(0, 0, -1, "", 105, "CMD_GET_REMAIN_LINE_TIMEOUT", "-1"));
    EXPECT_EQ(m_page->onProcessCmd(), 0);
    EXPECT_FALSE(m_page->detection().rescanPending());
    m_page->commandQueue().append(tagCmdSpec(0, 0, -1, "", 6, "", ""));
    EXPECT_EQ(m_page->onProcessCmd(), 34);
}

TEST_F(PageInterfaceControl, AtTheEndEveryLoggingSounderCountsItsLastLine)
{
    tagSESounderStat &r = addCurrentSounder();
    auto other = std::make_unique<tagSESounderStat>();
    other->name = "XJ3020_7";
    other->soundertype = 3020;
    other->serialnumber = 7;
    other->logging = true;
    m_page->statusMap().insert(std::move(other));
    r.logging = true;

    m_page.reset();

    // Both advance the current sounder's group: 7, then 8 and 9.
    EXPECT_EQ(storedLine(), 9);
}

} // namespace
