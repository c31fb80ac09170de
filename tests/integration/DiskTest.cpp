// Disk space as the real executive measures it: small tmpfs file systems in
// the test's own mount namespace stand for the raw-data and grid drives. The
// raw drive runs low (826 at the operator GUI), fills up while a sounder logs
// (853, and the CCU is told to go on without logging), and gets room again.
#include "integration/ExecutiveFixture.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

const QByteArray StartedUnit =
    "IP=192.168.10.21~~PU_MODE=SINGLE~~NAME=XJ2040_1187~~TYPE=2040~~SYSTEM_ID=1187~~STARTED=1"
    "~~DATA_MACST_IP=239.192.10.21~~DATA_MACST_PORT=6021~~SYSTEM_DESC=CPU: 2.3.1 build 114, Atr: RS_422, "
    "System: Dual RX+Swath, SONARHEAD: TX_cnt: 1, TX: sn_4412 Shallow water;0.7deg, RX_cnt: 1, "
    "RX: sn_5120;0.7deg, MULTIPORT: OFF\n";

// The executive checks every minute once space is short; the test makes
// that every second, so that a check follows each change within moments.
const char *const CheckEveryMs = "1000";

int countContaining(const CProgramRun &run, const QByteArray &part)
{
    int n = 0;
    for (const QByteArray &line : run.lines())
        n += line.contains(part);
    return n;
}

bool mountTmpfs(const QString &folder, const char *options, unsigned long flags = 0)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mount("tmpfs", path.constData(), "tmpfs", flags, options) == 0)
        return true;
    ADD_FAILURE() << "mount " << path.constData() << " " << options << ": " << std::strerror(errno);
    return false;
}

// Two drives of the given tmpfs sizes in the test's folder, and the survey
// settings' raw-data and grid roots.
class Disk : public ExecutiveFixture
{
protected:
    bool mountDrives(const char *firstSize, const char *secondSize)
    {
        m_first = m_folder.path() + "/drive1";
        m_second = m_folder.path() + "/drive2";
        return QDir().mkpath(m_first) && QDir().mkpath(m_second) && mountTmpfs(m_first, firstSize)
               && mountTmpfs(m_second, secondSize);
    }
    void TearDown() override
    {
        for (const QString &drive : {m_first, m_second})
            if (!drive.isEmpty())
                ::umount2(QFile::encodeName(drive).constData(), MNT_DETACH);
    }
    QString surveyInfoPath() const { return m_root + "/Orvalen Marine/ohyx/SurveyInfo.ini"; }
    bool writeSurveyRoots(const QByteArray &raw, const QByteArray &grid)
    {
        QFile file(surveyInfoPath());
        return file.open(QIODevice::WriteOnly)
               && file.write("[Common]\nRawDataRoot=" + raw + "\nGridDataRoot=" + grid + "\n") > 0;
    }
    void setIntegerToken(const char *token, int value)
    {
        sqliteColumn(databaseFile(), QString("UPDATE integer_values SET value = %1 WHERE id = (SELECT value_id FROM "
                                             "token_value WHERE token = '%2')")
                                         .arg(value)
                                         .arg(token));
    }

    QString m_first;
    QString m_second;
};

// Writes size bytes for real, so that tmpfs counts them as used.
bool fill(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1 << 20, 'x');
    for (qint64 written = 0; written < size; written += block.size())
        if (file.write(block) != block.size())
            return false;
    return true;
}

TEST_F(Disk, TheRealProgramWarnsStopsLoggingWhenTheRawDriveIsFullAndRecovers)
{
    // 0.75 GB on the raw drive: below the 1 GB limit, above the 0.5 GB that
    // stops logging. The grid drive has room.
    ASSERT_TRUE(mountDrives("size=768m", "size=2g"));
    const QString raw = m_first;
    const QString grid = m_second;
    ASSERT_TRUE(QDir().mkpath(raw + "/hyxdata/raw") && QDir().mkpath(grid + "/hyxdata/grids"));
    m_environment.insert("CORVANE_DRIVE_MAP", "D=" + raw + ";E=" + grid);
    m_environment.insert("CORVANE_DISK_CHECK_MS", CheckEveryMs);
    ASSERT_TRUE(writeSurveyRoots("D:/hyxdata/raw/", "E:/hyxdata/grids/"));
    setIntegerToken("LOW_DISKSPACE_WARNING_LIMIT", 1);
    const QString units = m_folder.path() + "/units.txt";
    {
        QFile file(units);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(StartedUnit);
    }

    auto gui = listen({"25035"}, "gui");
    auto corvane = startExecutive({"-debug", "1"});
    // The check at start-up finds the raw drive low.
    const auto alertSeen = [&](const QByteArray &part, int waitMs) {
        return waitUntil([&] { return countContaining(*gui, part) > 0; }, waitMs);
    };
    ASSERT_TRUE(alertSeen("Low disk space for raw data in D:/hyxdata/raw/: 0.", CProgramRun::generousMs))
        << gui->out().toStdString() << corvane->err().toStdString();
    EXPECT_EQ(countContaining(*gui, "(827)"), 0);
    EXPECT_EQ(countContaining(*gui, "(853)"), 0);

    // A sounder starts and logs (the sonar controller's R12).
    auto ccu = program("corvane-sim", "ccu");
    ASSERT_TRUE(ccu->start({"ccu", "--sounders", units, "--interval", "500", "--pu-status", "300"}));
    ASSERT_TRUE(ccu->waitForErr("holding the CCU role")) << ccu->err().toStdString();
    ASSERT_TRUE(waitUntil([&] { return countContaining(*ccu, "4001 $ORHYX,13,2040_1187;XJ2040_1187:") > 0; },
                          CProgramRun::generousMs))
        << ccu->out().toStdString();
    ASSERT_TRUE(waitForSettledStart(*corvane));
    send("14814", "$PXR12,XJX=2040,PLL= 3,COM=a test line*\\r\\n");
    ASSERT_TRUE(waitUntil([&] { return countContaining(*ccu, "4001 $ORHYX,20,2040_1187:") > 0; }, CProgramRun::generousMs))
        << ccu->out().toStdString() << corvane->err().toStdString();
    const int pingOnly = countContaining(*ccu, "4001 $ORHYX,21,2040_1187:");

    // 400 MB of raw data leave 0.375 GB: the next check stops logging.
    ASSERT_TRUE(fill(raw + "/hyxdata/raw/line0003.raw", 400LL << 20));
    ASSERT_TRUE(alertSeen("Raw data disk full in D:/hyxdata/raw/: 0.4 GB left. Logging stopped.", CProgramRun::generousMs))
        << gui->out().toStdString() << corvane->err().toStdString();
    EXPECT_TRUE(waitUntil([&] { return countContaining(*ccu, "4001 $ORHYX,21,2040_1187:") > pingOnly; },
                          CProgramRun::generousMs))
        << ccu->out().toStdString();
    // 826 came first.
    const QList<QByteArray> lines = gui->lines();
    int first826 = -1, first853 = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (first826 < 0 && lines[i].contains("(826)"))
            first826 = i;
        if (first853 < 0 && lines[i].contains("(853)"))
            first853 = i;
    }
    EXPECT_LT(first826, first853);
    // The grid drive has room all along.
    EXPECT_EQ(countContaining(*gui, "(827)") + countContaining(*gui, "(854)"), 0) << gui->out().toStdString();

    // Room again: the raw data moved off and the drive grown. The next check
    // sees both drives above the limit and raises nothing more.
    ASSERT_TRUE(QFile::remove(raw + "/hyxdata/raw/line0003.raw"));
    ASSERT_TRUE(mountTmpfs(raw, "size=2g", MS_REMOUNT));
    // Checks are counted in the executive's own log, not waited for by the
    // clock: the count of alerts is taken two checks after the room came
    // back, when the last alert of a short-space check is long delivered, and
    // must stay as it is through two more checks.
    const auto roomyChecks = [&](int count) {
        return waitUntil([&] { return corvane->err().count("rawSpaceGb: 2.000000") >= count; },
                         CProgramRun::generousMs);
    };
    ASSERT_TRUE(roomyChecks(3)) << corvane->err().toStdString();
    const int lowOrFull = countContaining(*gui, "(826)") + countContaining(*gui, "(853)");
    ASSERT_TRUE(roomyChecks(5)) << corvane->err().toStdString();
    EXPECT_EQ(countContaining(*gui, "(826)") + countContaining(*gui, "(853)"), lowOrFull) << gui->out().toStdString();

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    ccu->terminate();
    ccu->finish();
}

TEST_F(Disk, WithDiskSwapTheTaskReportsTheDisksAndHandsDecisionsToTheGuiThread)
{
    // Two raw-data disks that say their labels; the raw-data root names a
    // drive that is not there, so the start-up moves it to the free one.
    ASSERT_TRUE(mountDrives("size=64m", "size=2g"));
    m_environment.insert("CORVANE_DRIVE_MAP", "D=" + m_first + ",fixed,RAW1;E=" + m_second + ",fixed,RAW2");
    ASSERT_TRUE(writeSurveyRoots("G:/hyxdata/raw/", "E:/hyxdata/grids/"));
    setIntegerToken("DISK_SWAP_MANAGEMENT", 1);
    setIntegerToken("LOW_DISKSPACE_WARNING_LIMIT", 1);

    auto gui = listen({"25035"}, "gui");
    auto web = listen({"4817"}, "web");
    auto corvane = startExecutive();
    const auto seen = [](const CProgramRun &run, const QByteArray &part) {
        return waitUntil([&] { return countContaining(run, part) > 0; }, CProgramRun::generousMs);
    };

    EXPECT_TRUE(seen(*gui, "Raw data logging moved to disk E:\\. (841)")) << gui->out().toStdString();
    // The listener shows a backslash doubled.
    EXPECT_TRUE(seen(*web, "$ORHYX,755,2,Raw data logging moved to disk E:\\\\. (841)")) << web->out().toStdString();
    {
        QFile file(surveyInfoPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("RawDataRoot=E:/hyxdata/raw/"));
    }
    // The task's first check, at once: D: is full at a 1 GB limit, E: free.
    EXPECT_TRUE(seen(*web, "$ORHYX,754,2,D:/,RAW1,3,1,1.00,0.06,0.06,E:/,RAW2,3,0,1.00,2.00,2.00,"))
        << web->out().toStdString();

    // A sounder reports its raw disk nearly full; the task hands that over
    // and the GUI thread announces the change to come.
    send("14814", "$ORHYX,753,2040_1187:D:/,RAW1,2,1,1,0.05,0.06,\\n\\r");
    EXPECT_TRUE(seen(*gui, "Raw data disk D:/ (RAW1) will be replaced at the next ping or line change. (833)"))
        << gui->out().toStdString() << corvane->err().toStdString();
    EXPECT_TRUE(seen(*web, "$ORHYX,755,2,Raw data disk D:/ (RAW1) will be replaced")) << web->out().toStdString();
    // The disk reported as "D:/" is the table's "D:\\": one entry.
    EXPECT_TRUE(seen(*web, "$ORHYX,754,2,D:/,RAW1,2,1,1.00,0.05,0.06,E:/,RAW2,3,0,")) << web->out().toStdString();

    // A report with a limit of 0 is refused by the task with its own message list.
    send("14814", "$ORHYX,753,2040_1187:D:/,RAW1,2,1,0,0.05,0.06,\\n\\r");
    EXPECT_TRUE(seen(*gui, "Invalid raw data disk report: root D:/ label RAW1 state 2 full code 1 limit 0.0 GB"))
        << gui->out().toStdString();

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
}

} // namespace
