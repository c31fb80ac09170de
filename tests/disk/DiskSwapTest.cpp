// Disk-swap management over a table of disks: the task's requests and
// reports, the hand-over to the GUI thread, the next raw-data disk and the
// move of the raw-data root.
#include "disk/CDiskManager.h"
#include "disk/CDoDiskCheck.h"
#include "disk/CRawDiskSwitch.h"
#include "disk/DiskTable.h"
#include "messages/MessageNumbers.h"
#include "support/RecordingSender.h"

#include "support/MessageCapture.h"
#include "support/ProgramRun.h"
#include "support/TestPrograms.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Bytes in one gigabyte as the tests count it, 2^30, so that a free space given in gigabytes can
// be turned into bytes.
constexpr std::uint64_t GB = 1ULL << 30;

// Builds a listed drive that is always readable and has 500 GB as the last space value; only the
// free space varies, for example freeGb 50 becomes 50 * 2^30 bytes.
disk::tagDriveInfo drive(const char *root, const char *label, double freeGb, EDriveType type = EDriveType::Fixed)
{
    disk::tagDriveInfo d;
    d.root = root;
    d.type = type;
    d.label = QString(label);
    // The product is cast to an integer, so a fractional size such as 50.5 GB loses any part of a
    // byte; the first value marks the space as read.
    d.space = {true, std::uint64_t(freeGb * double(GB)), 500 * GB};
    return d;
}

// The sender the task thread and the test share.
class LockedSender : public IDatagramSender
{
public:
    // Records under the mutex, then notifies once the lock is dropped, so a woken waiter finds the
    // datagram already in the recorder.
    void sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_recorder.sendDatagram(bytes, host, port);
        }
        m_sent.notify_all();
    }
    // Returns the list taken under the mutex, so the test thread can read while the task thread is
    // still sending.
    std::vector<std::string> sentTo(std::uint16_t port)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_recorder.sentTo(port);
    }
    std::vector<RecordingSender::Sent> sent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_recorder.sent();
    }
    // Until a datagram reaches port; the guard only keeps a broken build
    // from hanging the run.
    bool waitForPort(std::uint16_t port)
    {
        // The predicate is checked under the mutex before any wait, so a datagram sent before the
        // call returns true at once; false comes only after 60 s with nothing sent to that port.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_sent.wait_for(lock, std::chrono::seconds(60), [&] { return !m_recorder.sentTo(port).empty(); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_sent;
    RecordingSender m_recorder;
};

// A drive list whose listing hangs, as statvfs on a dead network drive
// does, from the given call on until released.
struct tagHungDrives
{
    // hangFrom counts listings from 1: with 2 the first listing answers at once, and with 1 even
    // the first one blocks.
    explicit tagHungDrives(std::vector<disk::tagDriveInfo> d, int hangFrom)
        : drives(std::move(d))
        , hangFrom(hangFrom)
    {
    }
    std::vector<disk::tagDriveInfo> list()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Calls before hangFrom return the drives at once; the count is kept under the mutex
        // because the task thread and the test thread both touch it.
        if (++calls < hangFrom)
            return drives;
        // Hanging is set and announced before the wait, so waitUntilHanging wakes; the wait gives
        // the mutex up so release() can take it.
        hanging = true;
        changed.notify_all();
        // Once released stays true, this and every later listing return at once.
        changed.wait(lock, [this] { return released; });
        return drives;
    }
    bool waitUntilHanging()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // False only if no listing reached hangFrom within 60 s.
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return hanging; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The flag is set under the mutex so a listing that is just starting its wait cannot
            // miss the wake-up.
            released = true;
        }
        changed.notify_all();
    }

    const std::vector<disk::tagDriveInfo> drives;
    const int hangFrom;
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    bool hanging = false;
    bool released = false;
};

// Runs what the GUI thread would do while a drive hangs; true when it was
// done before the drive was released. The guard only keeps the old fault
// from hanging the run: the answer is the order, never a duration.
bool doneWhileHung(tagHungDrives &hung, const std::function<void()> &gui)
{
    // The mutex, condition and flag live on this stack frame, so the worker thread must be joined
    // before the function returns.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // The GUI work runs on its own thread, so that a call that blocks on the hung listing blocks
    // only that thread and not the check below.
    std::thread thread([&] {
        gui();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_all();
    });
    bool beforeRelease = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // True when the GUI work finished within the guard while the drive was still hung; false
        // means it was still running when the guard ran out.
        beforeRelease = finished.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
    }
    // The drive is released before the join: a GUI call that is stuck on the hung listing would
    // otherwise never finish, and the join would never return.
    hung.release();
    thread.join();
    return beforeRelease;
}

// Holds a manager over a drive list the test owns, with the task's raised messages and all sent
// datagrams recorded.
struct SwapRig
{
    std::vector<disk::tagDriveInfo> drives;
    std::vector<std::pair<int, QStringList>> taskMessages;
    LockedSender sender;
    std::unique_ptr<CDiskManager> manager;

    // The lambdas hold this, so a rig must stay where it was built and not be copied or moved; the
    // drive lister returns the current drives vector at each call. Tests that leave start false
    // run the task's steps themselves.
    explicit SwapRig(std::vector<disk::tagDriveInfo> d, bool start = false)
        : drives(std::move(d))
    {
        tagDiskTaskSettings settings;
        settings.limitGb = 100;
        // A pass time of 20 ms keeps the tests that do start the task thread quick.
        settings.passMs = 20;
        manager = std::make_unique<CDiskManager>(
            settings, sender, [this] { return drives; },
            [this](int n, const QStringList &a) { taskMessages.push_back({n, a}); }, start);
    }
    // The first pass of the thread: a check, then the queue.
    void firstPass(const std::vector<QByteArray> &requests = {})
    {
        // Same order as the thread: the table is refreshed before the queued requests are handled,
        // so a request finds its disk already in the table.
        CDoDiskCheck &task = manager->task();
        task.refreshTable();
        for (const QByteArray &r : requests)
            task.queueRequest(r);
        task.pass();
    }
    // Hand-overs are read from port 4002, where the task sends the sentence the GUI side takes
    // with takeHandedOver.
    std::vector<std::string> handOvers() { return sender.sentTo(4002); }
};

// Letters have moved since the last table: E: was RAW1 and is now D:.
TEST(DiskTable, RefreshKeepsDataDisksAndCarriesStatesByLabel)
{
    disk::DiskTable previous;
    previous["E:\\"].label = "RAW1";
    previous["E:\\"].state = 1;
    const std::vector<disk::tagDriveInfo> drives = {
        drive("C:\\", "SYSTEM", 300),
        drive("D:\\", "RAW1", 50), // moved letters: the state follows the label
        drive("F:\\", "RAW2", 200),
        drive("G:\\", "MUSIC", 400),
        drive("H:\\", "RAW3", 400, EDriveType::CdRom),
        drive("I:\\", "", 400),
        drive("J:\\", "RAW4", 400, EDriveType::Remote),
        drive("K:\\", "RAW5", 400, EDriveType::Removable),
    };
    // A RAW disk whose space cannot be read is still kept in the table.
    disk::tagDriveInfo unreadable = drive("L:\\", "RAW6", 0);
    unreadable.space.ok = false;
    std::vector<disk::tagDriveInfo> all = drives;
    all.push_back(unreadable);

    // Base label "RAW", limit 100 GB, and RAW5 as the label to mark full. D: has 50 GB, under the
    // limit, so it is full 1; F: has 200 GB, so it is full 0; F: had no earlier state and starts
    // at 3.
    const disk::DiskTable table = disk::refreshTable(previous, all, "RAW", 100, "RAW5");
    QStringList roots;
    for (const auto &e : table)
        roots << e.first;
    // The table iterates by root, so the expected list is in letter order. G:, the optical H: and
    // the unlabelled I: are dropped.
    EXPECT_EQ(roots, (QStringList{"C:\\", "D:\\", "F:\\", "J:\\", "K:\\", "L:\\"}));
    EXPECT_EQ(table.at("D:\\").state, 1);
    EXPECT_EQ(table.at("D:\\").full, 1);
    EXPECT_EQ(table.at("F:\\").state, 3);
    EXPECT_EQ(table.at("F:\\").full, 0);
    EXPECT_EQ(table.at("K:\\").full, 1); // the test aid marks it full
    EXPECT_EQ(table.at("L:\\").full, 1); // unreadable counts as full
    // Free space comes back in gigabytes: 200 * 2^30 bytes reads as 200.0.
    EXPECT_DOUBLE_EQ(table.at("F:\\").free, 200.0);
}

TEST(DiskTable, NextRawDiskTakesTheLowestNumberAndRefusesTheRest)
{
    disk::DiskTable table;
    // Writes or overwrites the entry for a root, so a second put for the same root changes its
    // full code.
    const auto put = [&table](const char *root, const char *label, int full) {
        tagDiskStat d;
        d.root = root;
        d.label = label;
        d.full = full;
        table[root] = d;
    };
    put("D:\\", "RAW7", 0);
    put("E:\\", "RAW2", 0);
    tagDiskStat none;
    // With no current disk, RAW2 on E: beats RAW7 on D: because 2 is lower than 7.
    EXPECT_EQ(disk::pickRawDisk(table, none, "RAW"), "E:\\");

    tagDiskStat current;
    current.label = "RAW2";
    EXPECT_EQ(disk::pickRawDisk(table, current, "RAW"), "D:\\"); // never the current label
    put("D:\\", "RAW7", 1);
    // E: holds the current label and D: is now full, so no disk is left.
    EXPECT_EQ(disk::pickRawDisk(table, current, "RAW"), ""); // not free
    put("F:\\", "RAWX", 0);
    put("G:\\", "DATA1", 0);
    EXPECT_EQ(disk::pickRawDisk(table, current, "RAW"), ""); // no digit after the base, no base
    put("H:\\", "RAW12", 0);
    put("I:\\", "RAW1", 0);
    EXPECT_EQ(disk::pickRawDisk(table, current, "RAW"), "H:\\"); // 12 counts as 1; first in root order
}

// Each case pairs a raw-data root, the old and new drive, the moved root expected (none when it
// cannot move) and whether the root was found to have no drive.
TEST(DiskTable, MovedRawRoot)
{
    const struct
    {
        const char *root, *oldLocation, *newLocation;
        std::optional<QString> moved;
        bool noDrive;
    } cases[] = {
        {"D:/hyxdata/raw/", "D:\\", "E:\\", QString("E:/hyxdata/raw/"), false},
        {"d:\\hyxdata\\Raw", "D:\\", "E:\\", QString("e:/hyxdata/Raw/"), false},
        {"D://hyxdata\\\\raw//", "D:", "F:/", QString("F:/hyxdata/raw/"), false},
        {"D:/hyxdata/raw/", "X:\\", "E:\\", std::nullopt, false},
        {"/hyxdata/raw/", "D:\\", "E:\\", std::nullopt, true},
        {"D:/hyxdata/raw/", "", "E:\\", QString("E:D:/hyxdata/raw/"), false}, // empty old drive: at the start
    };
    for (const auto &c : cases) {
        // noDrive is reset for each case, so a true left over from an earlier case cannot pass for
        // this one.
        bool noDrive = false;
        EXPECT_EQ(disk::movedRawRoot(c.root, c.oldLocation, c.newLocation, &noDrive), c.moved) << c.root;
        EXPECT_EQ(noDrive, c.noDrive) << c.root;
    }
}

TEST(DiskSentences, DiskUsageIsValidatedAndTheReportIsBuilt)
{
    // The zero byte sits in the middle; sizeof minus one drops only the final terminator, so the
    // QByteArray keeps the inner zero and everything after it.
    static const char ZeroInside[] = "$ORHYX,753,1_2:\0eD:\\,RAW1,2,1,100,50,500,";
    using R = disk::tagDiskUsage::EResult;
    const struct
    {
        QByteArray datagram;
        R result;
    } cases[] = {
        {"$ORHYX,753,2040_1187:D:\\,RAW1,1,1,100,50.5,500,\n\r", R::Valid},
        {"$ORHYX,753,2040_1187,D:\\,RAW1,2,0,100,50.5,500\r", R::Valid},
        {"$ORHYX,753,2040_1187:D:\\,RAW1,1,1,0,50.5,500,", R::Invalid},
        {"$ORHYX,753,2040_1187:,RAW1,1,1,100,50.5,500,", R::Invalid},
        {"$ORHYX,753,2040_1187:D:\\,,1,1,100,50.5,500,", R::Invalid},
        {"$ORHYX,753,2040_1187:D:\\,RAW1,3,1,100,50.5,500,", R::Invalid},
        {"$ORHYX,753,2040_1187:D:\\,RAW1,1,x,100,50.5,500,", R::Invalid},
        {"$ORHYX,753,2040_1187:D:\\,RAW1,1,1,100,big,500,", R::Invalid},
        {"$ORHYX,753,2040_1187:D:\\,RAW1,1,1,100,nan,500,", R::Invalid},
        {"$ORHYX,753,2040_1187:D:\\,RAW1,1,1,100,50.5,500", R::SyntaxError},
        {"$ORHYX,753,D:\\,RAW1,1,1,100,50.5,500,", R::SyntaxError},
        {"$ORHYX,753,2040_1187", R::SyntaxError},
        {QByteArray(ZeroInside, sizeof ZeroInside - 1), R::SyntaxError}, // text ends at the zero
        {"$ORHYX,753", R::SyntaxError},
    };
    for (const auto &c : cases)
        EXPECT_EQ(disk::parseDiskUsage(c.datagram).result, c.result) << c.datagram.constData();
    // The record parsed from an empty root holds "Not Defined" as its root.
    EXPECT_EQ(disk::parseDiskUsage(cases[3].datagram).record.root, "Not Defined");

    disk::DiskTable table;
    table["D:\\"] = disk::parseDiskUsage(cases[0].datagram).record;
    table["E:\\"] = disk::parseDiskUsage("$ORHYX,753,1_2:E:\\,RAW2,2,0,100,200,500,").record;
    // Sentence 754 carries the disk count and then each disk in root order, with forward slashes
    // in the root and two decimals in each size.
    EXPECT_EQ(disk::diskReport(table), "$ORHYX,754,2,D:/,RAW1,1,1,100.00,50.50,500.00,"
                                       "E:/,RAW2,2,0,100.00,200.00,500.00,\n\r");
    EXPECT_EQ(disk::diskReport({}), "$ORHYX,754,0,\n\r");

    EXPECT_EQ(disk::sentenceId(QByteArray("$ORHYX,757\n")), 757);
    EXPECT_EQ(disk::sentenceId(QByteArray("$ORHYX,x,")), std::nullopt);
    // A request of 5000 bytes is cut to 999.
    EXPECT_EQ(disk::boundedRequest(QByteArray(5000, 'x')).size(), 999);
    // The hand-over id survives the round trip; a short id and an id with a non-hex digit are both
    // refused.
    EXPECT_EQ(disk::parseHandOver(disk::handOverSentence(0xabcdef12u)), 0xabcdef12u);
    EXPECT_EQ(disk::parseHandOver("$ORHYX,758,1234"), std::nullopt);
    EXPECT_EQ(disk::parseHandOver("$ORHYX,758,1234567z"), std::nullopt);
}

TEST(DiskTask, UsageRequestsUpdateTheTableReportAndHandOver)
{
    const struct
    {
        const char *legend;
        QByteArray request;
        std::optional<int> handedFull; // absent: nothing handed over
        int message;                   // raised by the task, 0 none
    } cases[] = {
        // Another based disk is free: handed over unchanged.
        {"1/1 with a free disk", "$ORHYX,753,1_2:D:\\,RAW1,1,1,100,50,500,", 1, 0},
        {"1/0", "$ORHYX,753,1_2:D:\\,RAW1,1,0,100,150,500,", 0, 0},
        {"2/1 other free", "$ORHYX,753,1_2:D:\\,RAW1,2,1,100,50,500,", 1, 0},
        {"2/0 other free", "$ORHYX,753,1_2:D:\\,RAW1,2,0,100,150,500,", 0, 0},
        {"2/2 is not handed over", "$ORHYX,753,1_2:D:\\,RAW1,2,2,100,50,500,", std::nullopt, 0},
        {"limit 0", "$ORHYX,753,1_2:D:\\,RAW1,1,1,0,50,500,", std::nullopt, msgno::InvalidRawDiskReport},
        {"no separator", "$ORHYX,753,1_2:D:\\", std::nullopt, msgno::RawDiskReportRejected},
    };
    for (const auto &c : cases) {
        // A fresh rig for each case: E: has 300 GB, over the 100 GB limit, so there is always a
        // free other disk.
        SwapRig rig({drive("D:\\", "RAW1", 50), drive("E:\\", "RAW2", 300)});
        rig.firstPass();
        // Snapshots taken so that a rejected request can be shown to change neither the table nor
        // the report count.
        const disk::DiskTable before = rig.manager->task().table();
        const std::size_t reports = rig.sender.sentTo(4817).size();
        rig.manager->task().handleRequest(c.request);

        const std::vector<std::string> handed = rig.handOvers();
        ASSERT_EQ(handed.size(), c.handedFull ? 1u : 0u) << c.legend;
        if (c.handedFull) {
            // The sentence sent on 4002 is what the GUI side passes back to claim the stored
            // status.
            const std::optional<tagDiskStat> r = rig.manager->takeHandedOver(QByteArray::fromStdString(handed[0]));
            ASSERT_TRUE(r) << c.legend;
            EXPECT_EQ(r->full, *c.handedFull) << c.legend;
            // Taken once only.
            EXPECT_FALSE(rig.manager->takeHandedOver(QByteArray::fromStdString(handed[0]))) << c.legend;
        }
        // A rejected request raises exactly one message and sends no report; an accepted one
        // raises nothing and sends exactly one report to 4817.
        if (c.message) {
            ASSERT_EQ(rig.taskMessages.size(), 1u) << c.legend;
            EXPECT_EQ(rig.taskMessages[0].first, c.message) << c.legend;
            EXPECT_EQ(rig.manager->task().table(), before) << c.legend;
            EXPECT_EQ(rig.sender.sentTo(4817).size(), reports) << c.legend;
        } else {
            EXPECT_TRUE(rig.taskMessages.empty()) << c.legend;
            EXPECT_EQ(rig.sender.sentTo(4817).size(), reports + 1) << c.legend;
        }
    }
}

TEST(DiskTask, NoFreeDiskAdjustsTheHandedOverCodeOnly)
{
    const struct
    {
        const char *request;
        int handedFull;
    } cases[] = {
        {"$ORHYX,753,1_2:D:\\,RAW1,1,1,100,50,500,", 2},
        {"$ORHYX,753,1_2:D:\\,RAW1,2,1,100,50,500,", 2},
        {"$ORHYX,753,1_2:D:\\,RAW1,2,0,100,150,500,", 3},
    };
    for (const auto &c : cases) {
        // E: has only 30 GB, under the limit, so no other disk is free.
        SwapRig rig({drive("D:\\", "RAW1", 50), drive("E:\\", "RAW2", 30)});
        // The request goes through firstPass instead of handleRequest, so it is handled in a pass
        // after the table refresh.
        rig.firstPass({c.request});
        ASSERT_EQ(rig.handOvers().size(), 1u) << c.request;
        const std::optional<tagDiskStat> r = rig.manager->takeHandedOver(QByteArray::fromStdString(rig.handOvers()[0]));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->full, c.handedFull) << c.request;
        // Only the handed-over code changes (1 becomes 2, 0 becomes 3); the table keeps the full
        // code from the request.
        EXPECT_EQ(rig.manager->task().table().at("D:\\").full, disk::parseDiskUsage(c.request).record.full);
    }
}

TEST(DiskTask, ARootWrittenWithSlashesIsTheSameDisk)
{
    SwapRig rig({drive("D:\\", "RAW1", 50), drive("E:\\", "RAW2", 300)});
    rig.firstPass({"$ORHYX,753,1_2:d:/,RAW1,2,1,100,40,500,"});
    const disk::DiskTable &table = rig.manager->task().table();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at("D:\\").state, 2);
    EXPECT_EQ(table.at("D:\\").root, "D:\\");
    EXPECT_DOUBLE_EQ(table.at("D:\\").free, 40.0);
}

TEST(DiskTask, ReportsQueueBoundAndUnknownRequests)
{
    SwapRig rig({drive("D:\\", "RAW1", 50), drive("E:\\", "RAW2", 300)});
    // A report request, an unknown sentence and an over-long one made only of commas.
    rig.firstPass({"$ORHYX,757,\n\r", "$ORHYX,999,", QByteArray(5000, ',')});
    const std::vector<std::string> reports = rig.sender.sentTo(4817);
    ASSERT_EQ(reports.size(), 1u); // the 757 only: the check of the first pass is not run here
    // States are 3 from the fresh table; D: with 50 GB is full 1 and E: with 300 GB is full 0.
    EXPECT_EQ(reports[0], "$ORHYX,754,2,D:/,RAW1,3,1,100.00,50.00,500.00,E:/,RAW2,3,0,100.00,300.00,500.00,\n\r");

    CDoDiskCheck &task = rig.manager->task();
    // Sixty requests are queued, but only 51 are kept.
    for (int i = 0; i < 60; ++i)
        task.queueRequest("$ORHYX,757,");
    EXPECT_EQ(task.queued(), 51u);
}

TEST(DiskSwitch, HandOversActOnTheGuiThread)
{
    const struct
    {
        int state, full;
        int message; // 0 none
        bool acts;
    } cases[] = {
        {1, 1, 0, true},
        {1, 2, msgno::NoFreeRawDiskNearlyFull, true},
        {2, 0, msgno::RawDiskWillChange, true},
        {2, 1, msgno::RawDiskWillChange, true},
        {2, 2, msgno::NoFreeRawDisk, true},
        {2, 3, msgno::NoOtherFreeDisk, true},
        {1, 0, 0, false},
        {3, 1, 0, false},
    };
    for (const auto &c : cases) {
        std::vector<int> raised;
        std::vector<QByteArray> notices;
        int pending = 0;
        CRawDiskSwitch::tagHooks hooks;
        // raiseMessage records only the numbers; messageText joins the number and arguments so
        // that the notice's text can be checked.
        hooks.raiseMessage = [&](int n, const QStringList &) { raised.push_back(n); };
        hooks.messageText = [](int n, const QStringList &a) { return QString::number(n) + ":" + a.join('|'); };
        hooks.sendNotice = [&](const QByteArray &s) { notices.push_back(s); };
        hooks.setPendingDiskSwitch = [&] { ++pending; };
        // No manager is given, so only the hooks are used.
        CRawDiskSwitch diskSwitch(nullptr, hooks);
        tagDiskStat r;
        r.root = "D:\\";
        r.label = "RAW1";
        r.state = c.state;
        r.full = c.full;
        diskSwitch.act(r);
        // Each case either acts, setting the pending switch once and keeping the status as
        // current, or changes nothing.
        EXPECT_EQ(pending, c.acts ? 1 : 0) << c.state << c.full;
        EXPECT_EQ(diskSwitch.currentStatus() == r, c.acts) << c.state << c.full;
        EXPECT_EQ(raised, c.message ? std::vector<int>{c.message} : std::vector<int>{}) << c.state << c.full;
        if (c.message) {
            ASSERT_EQ(notices.size(), 1u);
            // The notice is sentence 755 with field 2 and the message text, whose arguments begin
            // with the root and the label.
            EXPECT_TRUE(notices[0].startsWith("$ORHYX,755,2," + QByteArray::number(c.message) + ":D:\\|RAW1"))
                << notices[0].constData();
        }
        // Without a manager there is never a disk to move to.
        EXPECT_FALSE(diskSwitch.nextRawDataLocation());
    }
}

TEST(DiskSwitch, ChangesAndStartupChoice)
{
    // E: is RAW7, F: is RAW2 and G: is an optical drive labelled RAW3.
    SwapRig rig({drive("C:\\", "SYSTEM", 300), drive("E:\\", "RAW7", 300), drive("F:\\", "RAW2", 300),
                 drive("G:\\", "RAW3", 300, EDriveType::CdRom)});
    // The raw-data root starts on G:, written in lower case.
    QString root = "g:/hyxdata/raw/";
    std::vector<int> raised;
    QString errors;
    CRawDiskSwitch::tagHooks hooks;
    hooks.raiseMessage = [&](int n, const QStringList &) { raised.push_back(n); };
    hooks.rawDataRoot = [&] { return root; };
    hooks.setRawDataRoot = [&](const QString &r) { root = r; };
    hooks.errorLine = [&](const QString &line) { errors += line; };
    CRawDiskSwitch diskSwitch(rig.manager.get(), hooks);

    // G: is an optical drive: the lowest free based disk is chosen.
    diskSwitch.chooseStartupDisk();
    EXPECT_EQ(root, "F:/hyxdata/raw/");
    EXPECT_EQ(raised, std::vector<int>{msgno::RawDiskMoved});
    // F: is a fixed drive: it stays.
    diskSwitch.chooseStartupDisk();
    EXPECT_EQ(root, "F:/hyxdata/raw/");
    EXPECT_EQ(raised.size(), 1u);

    tagDiskStat status;
    status.label = "RAW2";
    // With RAW2 current, E: is the only other free RAW disk.
    EXPECT_EQ(diskSwitch.nextRawDisk(status), "E:\\");
    diskSwitch.changeRawDisk("F:\\", "E:\\");
    EXPECT_EQ(root, "E:/hyxdata/raw/");

    // A root with no drive gives the move no old location, so the root stays and an error line is
    // written.
    root = "/hyxdata/raw";
    diskSwitch.changeRawDisk("F:\\", "E:\\");
    EXPECT_EQ(root, "/hyxdata/raw");
    EXPECT_EQ(errors, "\n#####Changing raw data disk error. A current location was not found\n");
}

TEST(DiskManager, AHungDriveNeverHoldsUpTheGuiThread)
{
    // The first check lists at once; the second hangs.
    auto hung = std::make_shared<tagHungDrives>(
        std::vector<disk::tagDriveInfo>{drive("D:\\", "RAW1", 50), drive("E:\\", "RAW2", 300)}, 2);
    tagDiskTaskSettings settings;
    settings.limitGb = 100;
    settings.passMs = 1;
    // A 1 ms interval makes the second check come at once, so the thread soon hangs.
    settings.intervalMs = 1; // every other pass checks
    settings.guiWaitMs = 0;  // a GUI call that had to wait would fail at once
    LockedSender sender;
    // The lister holds the shared_ptr, so the hung list lives as long as the manager's copy of the
    // lambda.
    CDiskManager manager(settings, sender, [hung] { return hung->list(); }, {});
    // From here the task thread is blocked inside a listing.
    ASSERT_TRUE(hung->waitUntilHanging());

    bool queued = false;
    QString next, startup;
    // Every call here must return before the drive is released.
    EXPECT_TRUE(doneWhileHung(*hung, [&] {
        queued = manager.queueRequest("$ORHYX,753,1_2:D:\\,RAW1,1,1,100,50,500,\n\r");
        next = manager.nextRawDisk(tagDiskStat());
        // The start-up choice cannot learn the drives: the raw-data disk stays.
        startup = manager.rawDiskFor("G:");
    }));
    EXPECT_TRUE(queued);
    EXPECT_EQ(next, "E:\\"); // from the table of the first check
    // With no drive list to hand, rawDiskFor gives back the location it was passed.
    EXPECT_EQ(startup, "G:");

    // Once the drive answers, the request is handled.
    ASSERT_TRUE(sender.waitForPort(4002));
    const std::optional<tagDiskStat> r = manager.takeHandedOver(QByteArray::fromStdString(sender.sentTo(4002)[0]));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->label, "RAW1");
}

TEST(DiskManager, StoppingDoesNotWaitForAHungDrive)
{
    // hangFrom 1: the very first listing hangs.
    auto hung = std::make_shared<tagHungDrives>(std::vector<disk::tagDriveInfo>{drive("D:\\", "RAW1", 50)}, 1);
    LockedSender sender;
    auto manager = std::make_unique<CDiskManager>(tagDiskTaskSettings(), sender, [hung] { return hung->list(); },
                                                  CDiskManager::MessageRaiser());
    ASSERT_TRUE(hung->waitUntilHanging());
    // Destroying the manager must finish while the listing is still blocked.
    EXPECT_TRUE(doneWhileHung(*hung, [&] { manager.reset(); }));
}

TEST(DiskReport, AnAddressWhoseHostCannotBeResolvedSendsNothingAndSaysSo)
{
    const struct
    {
        const char *address;
        std::uint16_t port;
        std::optional<disk::tagReportTarget> target;
    } cases[] = {
        {"localhost:4817", 0, disk::tagReportTarget{"127.0.0.1", 4817}},
        {"LOCALHOST:4817", 0, disk::tagReportTarget{"127.0.0.1", 4817}},
        {":4900", 0, disk::tagReportTarget{"127.0.0.1", 4900}},
        {"10.1.2.3:4817", 0, disk::tagReportTarget{"10.1.2.3", 4817}},
        {"10.1.2.3", 4817, disk::tagReportTarget{"10.1.2.3", 4817}},
        {"nohost.invalid:4817", 0, std::nullopt},
        {"nohost.invalid", 4817, std::nullopt},
        {"localhost", 0, std::nullopt},
        {"localhost:99999", 0, std::nullopt},
        {"::1:4817", 0, std::nullopt}, // the senders speak IPv4
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(disk::resolveReportAddress(c.address, c.port), c.target);
        RecordingSender sender;
        CMessageCapture log;
        // sendTextTo returns true exactly when the address resolves, and then sends once to the
        // resolved host and port.
        EXPECT_EQ(sendTextTo(sender, "$ORHYX,755,2,x\n\r", c.address, c.port), bool(c.target));
        if (c.target) {
            ASSERT_EQ(sender.sent().size(), 1u);
            EXPECT_EQ(sender.sent()[0].host, c.target->host);
            EXPECT_EQ(sender.sent()[0].port, c.target->port);
        } else {
            EXPECT_TRUE(sender.sent().empty());
            EXPECT_TRUE(log.contains("nothing sent"));
        }
    }

    // The task reports nothing to an address it cannot resolve, and says so.
    tagDiskTaskSettings settings;
    settings.reportAddress = "nohost.invalid:4817";
    LockedSender sender;
    // The task thread is not started; the test calls the refresh and the request itself.
    CDiskManager manager(settings, sender, [] { return std::vector<disk::tagDriveInfo>{drive("D:\\", "RAW1", 50)}; },
                         {}, false);
    CMessageCapture log;
    manager.task().refreshTable();
    // A report request to an address that cannot be resolved sends nothing and writes the reason
    // to the log.
    manager.task().handleRequest("$ORHYX,757,");
    EXPECT_TRUE(sender.sent().empty());
    EXPECT_TRUE(log.contains("Disk reports are not sent until the next check: the host cannot be resolved"));
}

TEST(DiskManager, TheTaskThreadChecksAtOnceAndStops)
{
    SwapRig rig({drive("D:\\", "RAW1", 50), drive("E:\\", "RAW2", 300)}, true);
    ASSERT_TRUE(rig.manager->taskRunning());
    // Queueing is accepted while the task runs.
    EXPECT_TRUE(rig.manager->queueRequest("$ORHYX,753,1_2:D:\\,RAW1,1,1,100,50,500,\n\r"));
    // The request's report follows its hand-over: both are waited for, on
    // a bound that only keeps a broken build from hanging the run.
    ASSERT_TRUE(waitUntil([&] { return !rig.handOvers().empty() && rig.sender.sentTo(4817).size() >= 2; },
                          CProgramRun::generousMs))
        << rig.handOvers().size() << " hand-overs, " << rig.sender.sentTo(4817).size() << " reports";
    ASSERT_EQ(rig.handOvers().size(), 1u);
    // The table now comes from the thread's own check.
    EXPECT_EQ(rig.manager->nextRawDisk(tagDiskStat()), "E:\\");

    // The pause between passes is cut short by the stop.
    rig.manager->task().stop();
    EXPECT_FALSE(rig.manager->taskRunning());
    // A stopped task is reported and its requests are not taken.
    EXPECT_FALSE(rig.manager->queueRequest("$ORHYX,757,"));
}

} // namespace
