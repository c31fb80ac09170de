// The remote file collector against the simulated service: watched folders
// with the rename to "_sent" only after delivery, files that grow, vanish or
// lose their folder, the quarantine, the numbered terrain folder, the terrain
// timer and batches.
#include "remote/RemoteFixture.h"

#include "remote/CSkyvaneConnector.h"
#include "support/MessageCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

// Each test gets an uploader on the simulated service and a collector for vessel V1. The settle,
// quiet and batch times are short, so the waits stay at a few hundred milliseconds; tests that
// need longer set their own.
class SkyvaneConnector : public RemoteFixture
{
protected:
    void SetUp() override
    {
        RemoteFixture::SetUp();
        m_edge = edge();
        // The collector holds the uploader through a shared_ptr. The fixture keeps m_edge as well,
        // so tests can clear its error or set its kill flag directly.
        m_collector = std::make_unique<CSkyvaneConnector>(m_edge, m_folder.filePath("gui.ini"));
        m_collector->setVesselId("V1");
        m_collector->setSettleMs(50);
        m_collector->setQuietMs(100, 200);
        m_collector->setBatchIntervalMs(20);
    }

    // Creates the folder and its parents under the temporary directory and returns the full path.
    // A failed mkpath is only an EXPECT, so the test goes on.
    QString makeFolder(const QString &relative)
    {
        EXPECT_TRUE(QDir(m_folder.path()).mkpath(relative));
        return m_folder.filePath(relative);
    }

    // The default mode truncates the file. Pass Append to grow it the way a writer would.
    static void write(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(mode)) << path.toStdString();
        file.write(bytes);
    }

    // Sets the file's modification time, so the quarantine test can place a change a given number
    // of seconds after a collection.
    static void setModified(const QString &path, qint64 secondsSinceEpoch)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch), QFileDevice::FileModificationTime));
    }

    // Lets the event loop run for a while: for checks that nothing more came.
    static void settleFor(int ms) { waitFor([] { return false; }, ms); }

    std::shared_ptr<CEdgeConnector> m_edge;
    std::unique_ptr<CSkyvaneConnector> m_collector;
};

// In a folder of kind 6, an archive is uploaded with topic /HYXBinary/XYZ7z, the file name as
// message type, the folder as source path and the vessel id. The rename to x_sent.7z marks the
// delivery, and the test waits for it.
TEST_F(SkyvaneConnector, AnArchiveIsSentOnceAndRenamedWhenDelivered)
{
    const QString folder = makeFolder("hyxdata/xyz/Survey1");
    m_collector->setFolder(6, folder);
    EXPECT_TRUE(m_collector->watchedFolders().contains(folder));
    write(folder + "/x.7z", "points");
    // The notification is given directly, so the test does not wait on the file system watcher.
    m_collector->pathChanged(folder);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(folder + "/x_sent.7z"); }));
    EXPECT_FALSE(QFile::exists(folder + "/x.7z"));
    // The rename and a notification with nothing new send nothing more.
    m_collector->pathChanged(folder);
    // The wait leaves time for a wrong second upload to arrive before the count is checked.
    settleFor(300);
    ASSERT_EQ(arrived(), 1u);
    const sim::tagEdgeArrival arrival = m_service.arrivals()[0];
    EXPECT_EQ(arrival.topic, "/HYXBinary/XYZ7z");
    EXPECT_EQ(arrival.messageType, "x.7z");
    EXPECT_EQ(arrival.sourcePath, folder.toStdString());
    EXPECT_EQ(arrival.vesselId, "V1");
    EXPECT_EQ(arrival.payload, "points");
}

TEST_F(SkyvaneConnector, AnUndeliveredFileKeepsItsNameAndGoesOutAfterRecovery)
{
    const QString folder = makeFolder("XYZ");
    m_collector->setFolder(6, folder);
    // The service refuses the first upload only. The uploader then keeps its error, so the file
    // waits under its old name.
    m_service.setFailFirst(1);
    write(folder + "/x.7z", "points");
    m_collector->pathChanged(folder);
    ASSERT_TRUE(waitForDone(1));
    EXPECT_FALSE(m_done[0].delivered);
    settleFor(200);
    EXPECT_TRUE(QFile::exists(folder + "/x.7z"));
    EXPECT_EQ(arrived(), 1u); // refused while the error stands
    // Clearing the uploader's error is enough: the waiting file goes out again with no new
    // notification, and only then is it renamed.
    m_edge->resetHasError();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(folder + "/x_sent.7z"); }));
    EXPECT_EQ(arrived(), 2u);
    EXPECT_EQ(m_service.arrivals()[1].payload, "points");
}

TEST_F(SkyvaneConnector, AnArchiveWaitsWhileTrafficIsKilled)
{
    const QString folder = makeFolder("xyz");
    m_collector->setFolder(6, folder);
    // With traffic killed, the archive is neither sent nor renamed. Lifting the kill sends it with
    // no new notification.
    m_edge->setKillNetworkTraffic(true);
    write(folder + "/x.7z", "points");
    m_collector->pathChanged(folder);
    settleFor(300);
    EXPECT_TRUE(QFile::exists(folder + "/x.7z"));
    EXPECT_EQ(arrived(), 0u);
    m_edge->setKillNetworkTraffic(false);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(folder + "/x_sent.7z"); }));
    EXPECT_EQ(arrived(), 1u);
}

TEST_F(SkyvaneConnector, AFileIsSentWhenItHasStoppedGrowingAndOnlyOnceForOneSize)
{
    const QString folder = makeFolder("hyxdata/svp_abscoeff");
    // A settle time of 200 ms lets the append below land before the size is judged stable, so the
    // upload must carry both halves.
    m_collector->setSettleMs(200);
    m_collector->setFolder(5, folder);
    write(folder + "/cast.asvp", "first half,");
    m_collector->pathChanged(folder);
    write(folder + "/cast.asvp", "second half", QIODevice::Append);
    ASSERT_TRUE(waitForArrivals(1));
    EXPECT_EQ(m_service.arrivals()[0].payload, "first half,second half");
    EXPECT_EQ(m_service.arrivals()[0].topic, "/HYXBinary/asvp");
    // Unchanged size: not new. A profile is not renamed. A listing that
    // starts afresh (the folder under another spelling) does not send it again.
    m_collector->pathChanged(folder);
    m_collector->pathChanged(folder + "/");
    settleFor(500);
    EXPECT_EQ(arrived(), 1u);
    EXPECT_TRUE(QFile::exists(folder + "/cast.asvp"));
}

// The tracks folder is kind 4. The track file is removed before it settles and the .asvp file does
// not belong to this kind, so nothing may go out. A notification for the removed folder must send
// nothing and must not fail either.
TEST_F(SkyvaneConnector, VanishedFilesAndRemovedFoldersSendNothing)
{
    const QString folder = makeFolder("Survey/tracks");
    m_collector->setFolder(4, folder);
    EXPECT_EQ(m_collector->folder(4), folder);
    write(folder + "/line.shipstrack", "track");
    write(folder + "/other.asvp", "not for this folder");
    m_collector->pathChanged(folder);
    ASSERT_TRUE(QFile::remove(folder + "/line.shipstrack"));
    settleFor(300);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    m_collector->pathChanged(folder);
    settleFor(200);
    EXPECT_EQ(arrived(), 0u);
    // Removing the folder from kind 4 leaves that kind with no folder.
    m_collector->removeFolder(4, folder);
    EXPECT_TRUE(m_collector->folder(4).isEmpty());
}

TEST_F(SkyvaneConnector, AFolderNotMadeYetIsReportedOnceAndWatchedOnceItIsMade)
{
    const QString folder = m_folder.filePath("Survey/tracks");
    CMessageCapture log;
    // Three attempts on a folder that does not exist yet must log "cannot watch" only once. Once
    // the folder is made, it is watched without a new warning.
    for (int round = 0; round < 3; ++round)
        m_collector->setFolder(5, folder);
    EXPECT_EQ(log.messages().filter("cannot watch").size(), 1) << log.messages().join('\n').toStdString();
    makeFolder("Survey/tracks");
    m_collector->setFolder(5, folder);
    EXPECT_TRUE(m_collector->watchedFolders().contains(folder));
    EXPECT_EQ(log.messages().filter("cannot watch").size(), 1) << log.messages().join('\n').toStdString();
}

// One quarantine row: the time of the last collection (0 for none), how many seconds after it the
// file was changed, whether a 30 s quarantine is on, and whether the file should be collected.
struct tagQuarantineCase
{
    const char *legend;
    qint64 collectedAt; // 0: never collected
    qint64 modifiedAfter;
    bool quarantine;
    bool collected;
};

TEST_F(SkyvaneConnector, TheQuarantineKeepsAFileBackForItsSeconds)
{
    const QString folder = makeFolder("grid");
    const QString path = QDir(folder).absoluteFilePath("a.tiff");
    write(path, "grid");
    // An hour in the past keeps every modification time below earlier than now. Only the gap to
    // the collection decides: changed 10 or 30 s after a collection, the file is held back; 40 s
    // after, it is collected.
    const qint64 base = QDateTime::currentSecsSinceEpoch() - 3600;
    const tagQuarantineCase cases[] = {
        {"10 s after its collection", base, 10, true, false},
        {"30 s after", base, 30, true, false},
        {"40 s after", base, 40, true, true},
        {"never collected", 0, 0, true, true},
        {"quarantine off", base, 10, false, true},
    };
    for (const tagQuarantineCase &c : cases) {
        // Each row gets a fresh collection, so no row's recorded collection carries over to the
        // next.
        CFileCollection collection;
        if (c.collectedAt)
            collection.setCollectedTime(path, c.collectedAt);
        setModified(path, (c.collectedAt ? c.collectedAt : base) + c.modifiedAfter);
        CFileCollection::tagRequest request;
        request.folder = folder;
        request.filter = "*.tiff";
        // 30 s when the quarantine is on, -1 when it is off.
        request.quarantineSeconds = c.quarantine ? 30 : -1;
        EXPECT_EQ(collection.getAllFileData(request, QDateTime::currentSecsSinceEpoch()).contains(path), c.collected)
            << c.legend;
    }
    // The collector reads the quarantine from gui.ini, writing its default.
    EXPECT_EQ(m_collector->getSendfileQuarantine(), 30);
}

// Among zMedian/3, zMedian/12 and zMedian/notes, 12 is picked. The folders are compared as
// numbers: as text, "3" would sort after "12", and "notes" is ignored.
TEST_F(SkyvaneConnector, TheTerrainFolderIsTheHighestNumberedOne)
{
    makeFolder("Survey/Terrain/zMedian/3");
    makeFolder("Survey/Terrain/zMedian/12");
    makeFolder("Survey/Terrain/zMedian/notes");
    m_collector->setTerrainFolder(m_folder.filePath("Survey"));
    EXPECT_EQ(m_collector->terrainFolder(), m_folder.filePath("Survey/Terrain/zMedian/12"));
    EXPECT_TRUE(m_collector->watchedFolders().contains(m_collector->terrainFolder()));

    // No numbered folder: folder 0, which does not exist, changes nothing,
    // and being asked again at every status round warns once.
    makeFolder("Other/Terrain/zMedian/notes");
    CMessageCapture log;
    for (int round = 0; round < 3; ++round)
        m_collector->setTerrainFolder(m_folder.filePath("Other"));
    // A survey with no numbered folder leaves the earlier terrain folder chosen.
    EXPECT_EQ(m_collector->terrainFolder(), m_folder.filePath("Survey/Terrain/zMedian/12"));
    EXPECT_EQ(log.messages().filter("folder does not exist").size(), 1) << log.messages().join('\n').toStdString();
}

TEST_F(SkyvaneConnector, TheTerrainTimerCollectsOnlyWhileItsIntervalIsSet)
{
    const QString terrain = makeFolder("Survey/Terrain/zMedian/1");
    m_collector->setTerrainFolder(m_folder.filePath("Survey"));
    write(terrain + "/a.tiff", "grid a");

    // With interval 0 the timer is off, and even a direct transfer sends nothing.
    m_collector->setTerrainInterval(0);
    EXPECT_FALSE(m_collector->terrainTimerActive());
    m_collector->transferFileDataInternal();
    settleFor(200);
    EXPECT_EQ(arrived(), 0u);

    m_collector->setTerrainInterval(3600);
    // Setting the same interval twice must leave the timer running, and still only one upload
    // arrives below.
    m_collector->setTerrainInterval(3600);
    EXPECT_TRUE(m_collector->terrainTimerActive());
    m_collector->transferFileDataInternal();
    m_collector->transferFileDataInternal(); // within the quarantine: not again
    ASSERT_TRUE(waitForDone(1));
    settleFor(200);
    ASSERT_EQ(arrived(), 1u);
    // The first file of the terrain folder gets index 0, so a.tiff goes out as a_0.tiff on topic
    // /HYXBinary/Terrain/p0.
    EXPECT_EQ(m_service.arrivals()[0].messageType, "a_0.tiff");
    EXPECT_EQ(m_service.arrivals()[0].topic, "/HYXBinary/Terrain/p0");

    m_collector->setTerrainInterval(0);
    EXPECT_FALSE(m_collector->terrainTimerActive());
}

TEST_F(SkyvaneConnector, ATerrainFileTheServiceDidNotTakeIsCollectedAgain)
{
    const QString terrain = makeFolder("Survey/Terrain/zMedian/1");
    m_collector->setTerrainFolder(m_folder.filePath("Survey"));
    m_collector->setTerrainInterval(3600);
    write(terrain + "/a.tiff", "grid a");
    // The first upload is refused. After the error is cleared, an immediate second transfer
    // delivers the same file, so a file the service did not take is not held back as already
    // collected.
    m_service.setFailFirst(1);
    m_collector->transferFileDataInternal();
    ASSERT_TRUE(waitForDone(1));
    EXPECT_FALSE(m_done[0].delivered);
    m_edge->resetHasError();
    m_collector->transferFileDataInternal();
    ASSERT_TRUE(waitForDone(2));
    EXPECT_TRUE(m_done[1].delivered);
    EXPECT_EQ(m_service.arrivals()[1].payload, "grid a");
}

TEST_F(SkyvaneConnector, GridsOnRequestGoOutAsANumberedBatchWithIndexAndProjection)
{
    const QString terrain = makeFolder("Survey/Terrain/zMedian/2");
    makeFolder("Survey/Terrain/other");
    const QString tracks = makeFolder("Survey/tracks");
    m_collector->setTerrainFolder(m_folder.filePath("Survey"));
    m_collector->setFolder(4, tracks);
    for (const char *name : {"a.tiff", "b.tiff", "c.tiff"})
        write(terrain + "/" + name, name);
    write(m_folder.filePath("Survey/GridIndex.properties"), "index");
    write(m_folder.filePath("Survey/hyx_projv6.txt"), "projection");
    write(m_folder.filePath("Survey/Terrain/other/skipped.tiff"), "not zMedian");

    // For the survey folder, the listing holds the .tiff files of the numbered zMedian folder plus
    // GridIndex.properties and hyx_projv6.txt. The .tiff under Terrain/other is skipped.
    const auto files = m_collector->getAllFileData(m_folder.filePath("Survey"), "*.tiff", false, true, 0);
    QStringList names;
    for (const QString &path : files.keys())
        names << QFileInfo(path).fileName();
    names.sort();
    EXPECT_EQ(names, (QStringList{"GridIndex.properties", "a.tiff", "b.tiff", "c.tiff", "hyx_projv6.txt"}));

    // A batch numbers each file n of the total after its index. For example, b.tiff has index 1
    // and is the 2nd of 3, giving "b_1.tiff@2:3".
    m_collector->transferAllGrids2(60);
    ASSERT_TRUE(waitForArrivals(3));
    settleFor(200);
    QStringList messages;
    for (const sim::tagEdgeArrival &arrival : m_service.arrivals())
        messages << QString::fromStdString(arrival.messageType);
    messages.sort(); // parallel connections: the order of arrival is free
    EXPECT_EQ(messages, (QStringList{"a_0.tiff@1:3", "b_1.tiff@2:3", "c_2.tiff@3:3"}));
}

TEST_F(SkyvaneConnector, WithoutAnUploaderNothingIsSentAndNothingBreaks)
{
    // With a null uploader, every call below, including adding and removing a kind 9 folder, must
    // run without sending anything. The archive keeps its name.
    CSkyvaneConnector alone(nullptr, m_folder.filePath("gui.ini"));
    const QString folder = makeFolder("xyz");
    alone.setSettleMs(20);
    alone.setFolder(6, folder);
    alone.setFolder(9, folder);
    alone.removeFolder(9, folder);
    write(folder + "/x.7z", "points");
    alone.pathChanged(folder);
    alone.sendData("edgeMainApp_S.dat", "V", "x");
    alone.sendFile(folder + "/x.7z");
    settleFor(200);
    EXPECT_TRUE(QFile::exists(folder + "/x.7z"));
    EXPECT_EQ(arrived(), 0u);
}

} // namespace

namespace {

TEST_F(SkyvaneConnector, TheKillSwitchOfGuiIniTakesEffectWhileRunningBothWays)
{
    const QString folder = makeFolder("hyxdata/svp_abscoeff");
    m_collector->setFolder(5, folder);
    // Writes KILL_SWITCH to gui.ini and has the collector apply it. The sync is needed because
    // this QSettings is still in scope when applyKillSwitch reads the file.
    const auto setKillSwitch = [&](int value) {
        QSettings ini(m_folder.filePath("gui.ini"), QSettings::IniFormat);
        ini.setValue("DECIMATIONS/KILL_SWITCH", value);
        ini.sync();
        m_collector->applyKillSwitch();
    };
    setKillSwitch(1);
    // Kill switch 1 sets the uploader's kill flag. Both the periodic status and the new profile
    // then wait, and nothing arrives.
    EXPECT_TRUE(m_edge->getKillNetworkTraffic());
    m_collector->sendData("edgeMainApp_S.dat", "V1", "status while killed", remote::EdgeClass::Periodic);
    write(folder + "/cast.asvp", "profile");
    m_collector->pathChanged(folder);
    settleFor(500);
    EXPECT_EQ(arrived(), 0u);
    // Reset by the executive (816 kind 15 writes 0): the waiting file goes,
    // the status of the killed time does not.
    setKillSwitch(0);
    ASSERT_TRUE(waitForArrivals(1));
    settleFor(300);
    // Only the profile arrives: the status sent while traffic was killed is not delivered after
    // the reset.
    ASSERT_EQ(arrived(), 1u);
    EXPECT_EQ(m_service.arrivals()[0].payload, "profile");
}

TEST_F(SkyvaneConnector, AWriterThatPausesIsNotSentHalfAFile)
{
    const QString folder = makeFolder("hyxdata/svp_abscoeff");
    // With a 5 s quiet window, a 1.5 s pause by the writer must not send the first half. The
    // single upload carries the whole file after the append.
    m_collector->setQuietMs(5000, 5000);
    m_collector->setFolder(5, folder);
    write(folder + "/cast.asvp", "first half,");
    m_collector->pathChanged(folder);
    settleFor(1500); // the writer thinks, for over a second
    write(folder + "/cast.asvp", "second half", QIODevice::Append);
    m_collector->pathChanged(folder);
    ASSERT_TRUE(waitForArrivals(1));
    settleFor(300);
    ASSERT_EQ(arrived(), 1u);
    EXPECT_EQ(m_service.arrivals()[0].payload, "first half,second half");
}

TEST_F(SkyvaneConnector, ABatchHeldByTheKillSwitchKeepsItsNumbering)
{
    const QString terrain = makeFolder("Survey/Terrain/zMedian/1");
    m_collector->setTerrainFolder(m_folder.filePath("Survey"));
    for (const char *name : {"a.tiff", "b.tiff", "c.tiff"})
        write(terrain + "/" + name, name);
    // The batch is formed while traffic is killed and must hold all three files. After the kill is
    // lifted, they keep their numbering 1:3 to 3:3, and the live status in between keeps its plain
    // name.
    m_edge->setKillNetworkTraffic(true);
    m_collector->transferAllGrids2(60);
    settleFor(300);
    EXPECT_EQ(arrived(), 0u);
    m_edge->setKillNetworkTraffic(false);
    // Live traffic between the batch's files leaves the numbers alone.
    m_collector->sendData("edgePUStatus_S.dat", "V1", "status");
    ASSERT_TRUE(waitForArrivals(4));
    QStringList messages;
    for (const sim::tagEdgeArrival &arrival : m_service.arrivals())
        messages << QString::fromStdString(arrival.messageType);
    messages.sort();
    EXPECT_EQ(messages, (QStringList{"a_0.tiff@1:3", "b_1.tiff@2:3", "c_2.tiff@3:3", "edgePUStatus_S.dat"}));
}

} // namespace
