// Resource sampling, the plain disk check and the file-size check of 751.
#include "disk/DiskSentences.h"
#include "disk/PlainDiskCheck.h"
#include "disk/ResourceSample.h"
#include "messages/MessageNumbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ResourceSample, MemoryAndLoadFollowTheFormula)
{
    // Used memory is MemTotal minus MemAvailable, so the MemFree line plays no part: 16384000 kB /
    // 1024 = 16000 MB, less 4096000 / 1024 = 4000 MB, leaves 12000 MB.
    const QByteArray meminfo = "MemTotal:       16384000 kB\nMemFree: 1 kB\nMemAvailable:    4096000 kB\n";
    // user nice system idle iowait irq softirq steal
    const QByteArray first = "cpu  100 0 100 700 100 0 0 0\ncpu0 1 2 3 4\n";
    const QByteArray second = "cpu  150 0 150 850 50 0 0 0\n"; // iowait went down: counters are summed

    disk::CResourceSampler sampler("/nonexistent", "/nonexistent");
    // The first sample is measured against the system's start, so the whole cpu line counts:
    // 100+100+700+100 = 1000 jiffies, of which idle 700 plus iowait 100 make 800 idle, giving 20%
    // busy.
    const disk::tagResourceSample a = sampler.sample(meminfo, first);
    EXPECT_EQ(a.totalMb, 16000);
    EXPECT_EQ(a.usedMb, 12000);
    EXPECT_DOUBLE_EQ(a.loadPercent, 20.0); // against the start of the system: 800 idle of 1000
    EXPECT_EQ(a.memAvailText(), "4000 MB");
    EXPECT_EQ(a.memUsedText(), "12000 MB");
    EXPECT_EQ(a.logLine(), "Memory avail.: 16000 MB. Memory used: 12000 MB. CPU usage: 20.0%");

    // Against the previous reading the deltas are user 50, system 50, idle 150 and iowait -50, so
    // 200 passed, of which 100 were idle, giving 50%.
    const disk::tagResourceSample b = sampler.sample(meminfo, second);
    EXPECT_DOUBLE_EQ(b.loadPercent, 50.0); // 100 busy of 200
    EXPECT_EQ(b.cpuLoadText(), "50.0%");

    // No time passed: the whole share.
    EXPECT_DOUBLE_EQ(sampler.sample(meminfo, second).loadPercent, 100.0);
}

// A missing, empty, short, non-numeric or overflowing /proc text yields zero memory and a load
// shown as "-100.0%" instead of a guessed figure.
TEST(ResourceSample, UnreadableOrBrokenFilesGiveNoLoad)
{
    struct Case
    {
        const char *legend;
        std::optional<QByteArray> meminfo;
        std::optional<QByteArray> stat;
    };
    const std::vector<Case> cases = {
        {"unreadable", std::nullopt, std::nullopt},
        {"empty", QByteArray(), QByteArray()},
        {"short cpu line", QByteArray("MemTotal: 10 kB\n"), QByteArray("cpu  1 2 3\n")},
        {"words", QByteArray("MemTotal: x kB\nMemAvailable: 1 kB\n"), QByteArray("cpu  a b c d e\n")},
        {"huge", QByteArray("MemTotal: 99999999999999999999999 kB\nMemAvailable: 1 kB\n"),
         QByteArray("cpu  99999999999999999999999 1 1 1\n")},
    };
    for (const Case &c : cases) {
        // A fresh sampler for each case, so no earlier cpu reading changes the result.
        disk::CResourceSampler sampler("/nonexistent", "/nonexistent");
        const disk::tagResourceSample s = sampler.sample(c.meminfo, c.stat);
        EXPECT_EQ(s.totalMb, 0) << c.legend;
        EXPECT_EQ(s.usedMb, 0) << c.legend;
        EXPECT_EQ(s.cpuLoadText(), "-100.0%") << c.legend;
    }
    // The real files of this machine read.
    disk::CResourceSampler real;
    // The default sampler reads the machine's own files, so only plausible ranges are checked, not
    // exact values.
    const disk::tagResourceSample s = real.sample();
    EXPECT_GT(s.totalMb, 0);
    EXPECT_GE(s.loadPercent, 0.0);
}

// The hooks capture this, and check is declared last so that every field it reads already exists;
// the rig must stay where it was built, since a copy's hooks would still point at the original.
struct PlainCheckRig
{
    std::optional<int> token;
    double rawGb = 500;
    double gridGb = 500;
    bool exists = true;
    std::vector<std::pair<int, QStringList>> messages;
    int stops = 0;
    std::vector<int> restarts;
    QStringList printed;
    CPlainDiskCheck check{hooks()};

    CPlainDiskCheck::tagHooks hooks()
    {
        CPlainDiskCheck::tagHooks h;
        h.limitToken = [this] { return token; };
        // Doubled separators and a trailing one are collapsed when the folder is reported, as the
        // message test below expects "D:/hyxdata\raw".
        h.rawDataRoot = [] { return QStringLiteral("D://hyxdata\\\\raw\\"); };
        h.gridDataRoot = [] { return QStringLiteral("E:/hyxdata/grids/"); };
        h.folderExists = [this](const QString &) { return exists; };
        // Raw and grid folders are told apart by the leading drive letter, so each case can set
        // the two free-space figures separately.
        h.freeGb = [this](const QString &folder) { return folder.startsWith('D') ? rawGb : gridGb; };
        h.raiseMessage = [this](int number, const QStringList &a) { messages.push_back({number, a}); };
        h.stopLogging = [this] { ++stops; };
        h.restartTimer = [this](int ms) { restarts.push_back(ms); };
        h.printLine = [this](const QString &line) { printed << line; };
        return h;
    }
    std::vector<int> numbers() const
    {
        std::vector<int> out;
        for (const auto &m : messages)
            out.push_back(m.first);
        return out;
    }
};

// The token is clamped into 1..100 GB (0 and -3 give 1, 500 gives 100), and a missing token gives
// 200; the limit is printed once with two decimals.
TEST(PlainDiskCheck, FirstRunLimitFromTheToken)
{
    const struct
    {
        std::optional<int> token;
        double limit;
    } cases[] = {{500, 100}, {std::nullopt, 200}, {0, 1}, {-3, 1}, {10, 10}, {100, 100}};
    for (const auto &c : cases) {
        PlainCheckRig rig;
        rig.token = c.token;
        rig.check.check();
        EXPECT_EQ(rig.check.limit(), c.limit) << c.token.value_or(-999);
        ASSERT_EQ(rig.printed.size(), 1);
        EXPECT_EQ(rig.printed.front(), QString::asprintf("DiskSpace: limit: %.2f \n", c.limit));
        // Only the first run reads it.
        rig.token = 50;
        rig.check.check();
        EXPECT_EQ(rig.check.limit(), c.limit);
    }
}

// Below the limit a folder warns; nearly empty it warns as full and stops logging once per full
// folder, and any warning moves the timer to the 60 s interval once, while plenty of space
// restarts nothing.
TEST(PlainDiskCheck, LowAndFullSpaceWarnStopAndRecover)
{
    const struct
    {
        const char *legend;
        std::optional<int> token;
        double raw, grid;
        std::vector<int> numbers;
        int stops;
        std::vector<int> restarts;
    } cases[] = {
        {"raw nearly full", std::nullopt, 0.3, 500, {msgno::RawDiskFull}, 1, {60000}},
        {"raw low", 10, 5, 500, {msgno::RawSpaceLow}, 0, {60000}},
        {"grid low", 10, 500, 5, {msgno::GridSpaceLow}, 0, {60000}},
        {"grid full", 10, 500, 0.1, {msgno::GridDiskFull}, 1, {60000}},
        {"both low", 10, 5, 6, {msgno::RawSpaceLow, msgno::GridSpaceLow}, 0, {60000}},
        {"both full", 10, 0, 0, {msgno::RawDiskFull, msgno::GridDiskFull}, 2, {60000}},
        {"plenty", 10, 50, 50, {}, 0, {}},
    };
    for (const auto &c : cases) {
        PlainCheckRig rig;
        rig.token = c.token;
        rig.rawGb = c.raw;
        rig.gridGb = c.grid;
        rig.check.check();
        EXPECT_EQ(rig.numbers(), c.numbers) << c.legend;
        EXPECT_EQ(rig.stops, c.stops) << c.legend;
        EXPECT_EQ(rig.restarts, c.restarts) << c.legend;
    }
}

// The message carries the collapsed folder and the free gigabytes as its two arguments.
TEST(PlainDiskCheck, MessagesCarryTheCollapsedFolderAndTheIntervalReturnsAfterAFullEpisode)
{
    PlainCheckRig rig;
    rig.token = 10;
    rig.rawGb = 5;
    rig.check.check();
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0].second.value(0), "D:/hyxdata\\raw");
    EXPECT_DOUBLE_EQ(rig.messages[0].second.value(1).toDouble(), 5.0);
    // Low but never full: the short interval stays when space comes back.
    rig.rawGb = 50;
    rig.check.check();
    EXPECT_EQ(rig.check.intervalMs(), 60000);

    // The timer is restarted only when the interval changes: this full check keeps the 60 s
    // already set, and only the recovery after it returns to 600 s, giving exactly the two
    // restarts checked below.
    rig.rawGb = 0.2;
    rig.check.check();
    EXPECT_TRUE(rig.check.lowSpace());
    rig.rawGb = 50;
    rig.check.check();
    EXPECT_FALSE(rig.check.lowSpace());
    EXPECT_EQ(rig.check.intervalMs(), 600000);
    EXPECT_EQ(rig.restarts, (std::vector<int>{60000, 600000}));

    // A folder that vanished: nothing is checked.
    rig.exists = false;
    rig.rawGb = 0;
    // With the folder reported missing nothing is measured, so the stop count stays at the one
    // from the full episode.
    rig.check.check();
    EXPECT_EQ(rig.stops, 1);
}

// Only a whole decimal number from 1 to 600000, surrounding blanks allowed, is accepted, and it
// sets the normal and the short interval alike; zero, negatives, units, exponents and overflow
// give no intervals.
TEST(PlainDiskCheck, TestsShortenBothIntervalsThroughOneSetting)
{
    const struct
    {
        const char *setting;
        std::optional<int> ms;
    } cases[] = {
        {"2000", 2000},  {" 150 ", 150},     {"1", 1},          {"600000", 600000}, {"600001", std::nullopt},
        {"0", std::nullopt}, {"-5", std::nullopt}, {"", std::nullopt}, {"2s", std::nullopt}, {"1e3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto intervals = CPlainDiskCheck::intervalsFromSetting(c.setting);
        ASSERT_EQ(intervals.has_value(), c.ms.has_value()) << c.setting;
        if (!intervals)
            continue;
        EXPECT_EQ(intervals->normalMs, *c.ms) << c.setting;
        EXPECT_EQ(intervals->shortMs, *c.ms) << c.setting;
    }

    // A check made with short intervals uses them for every restart.
    PlainCheckRig rig;
    // Normal 900 ms and short 300 ms replace the 600 s and 60 s used elsewhere, so the restarts
    // below show 300 then 900.
    CPlainDiskCheck check(rig.hooks(), false, {900, 300});
    EXPECT_EQ(check.intervalMs(), 900);
    rig.token = 10;
    rig.rawGb = 0.2;
    check.check();
    EXPECT_EQ(check.intervalMs(), 300);
    rig.rawGb = 50;
    check.check();
    EXPECT_EQ(check.intervalMs(), 900);
    EXPECT_EQ(rig.restarts, (std::vector<int>{300, 900}));
}

// A valid datagram needs the sounder address before the sizes and a closing ",", "\n" or "\r"; a
// sign, an exponent or a missing end makes the whole read fail.
TEST(FileSizeCheck, ReadsTheSizesAndDecidesANewLine)
{
    const struct
    {
        const char *datagram;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> sizes;
        bool newLine; // with no maximum token
    } cases[] = {
        {"$ORHYX,751,2040_1187:100,4000000000,\n\r", {{100, 4000000000ULL}}, true},
        {"$ORHYX,751,2040_1187,0,4000000000\n", {{0, 4000000000ULL}}, false},
        {"$ORHYX,751,2040_1187:3900000001,5\r", {{3900000001ULL, 5}}, true},
        {"$ORHYX,751,2040_1187:3900000000,5,", {{3900000000ULL, 5}}, false},
        {"$ORHYX,751,2040_1187:100,4000000000", std::nullopt, false}, // unended
        {"$ORHYX,751,100,4000000000,", std::nullopt, false},           // no address
        {"$ORHYX,751,2040_1187:1e9,5,", std::nullopt, false},
        {"$ORHYX,751,2040_1187:-1,5,", std::nullopt, false},
        {"$ORHYX,751,2040_1187:", std::nullopt, false},
        {"$ORHYX,751", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const auto &c : cases) {
        const std::optional<disk::tagFileSizes> sizes = disk::parseFileSizes(c.datagram);
        ASSERT_EQ(sizes.has_value(), c.sizes.has_value()) << c.datagram;
        if (!sizes)
            continue;
        EXPECT_EQ(sizes->first, c.sizes->first) << c.datagram;
        EXPECT_EQ(sizes->second, c.sizes->second) << c.datagram;
        // With a maximum of 0, a first size of 3900000001 asks for a new line and 3900000000 does
        // not, and a zero first size never does in these cases.
        EXPECT_EQ(disk::fileTooLarge(*sizes, 0), c.newLine) << c.datagram;
    }
    // With an explicit maximum of 1000, {100, 2000} asks for a new line and {100, 200} does not.
    EXPECT_TRUE(disk::fileTooLarge({100, 2000}, 1000));
    EXPECT_FALSE(disk::fileTooLarge({100, 200}, 1000));
}

} // namespace
