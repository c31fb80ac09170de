// The capture file on a real disk: every datagram handed over from several
// threads is written or counted as dropped, in each thread's order; the file
// rotates by size and keeps a bounded number of old ones; an earlier
// capture is kept, a file that cannot be made is said so.
#include "diag/CCapture.h"

#include "diag/AllocationCount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace diag;

namespace {

pcapng::tagUdpPacket packetFor(const std::string &payload, std::uint16_t port)
{
    pcapng::tagUdpPacket p;
    p.source = {127, 0, 0, 1};
    p.destination = {127, 0, 0, 1};
    p.sourcePort = port;
    p.destinationPort = 14814;
    p.payload = payload;
    p.timeNs = CCapture::nowNs();
    return p;
}

pcapng::tagReadFile readCapture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return pcapng::readFile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

class Capture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const char *name = "corvane.pcapng") const { return m_dir.filePath(name); }

    CCapture::tagSettings settings(std::uint64_t rotateBytes = 1u << 30, int keep = 3) const
    {
        CCapture::tagSettings s;
        s.path = path().toStdString();
        s.rotateBytes = rotateBytes;
        s.keep = keep;
        s.ringBytes = 256 * 1024;
        return s;
    }

    QTemporaryDir m_dir;
};

} // namespace

// Three threads hand over datagrams at once, big ones included: each is in
// the file or counted as dropped (never both, never neither), and each
// thread's datagrams keep their order.
TEST_F(Capture, EveryDatagramIsWrittenOrCountedAndEachThreadKeepsItsOrder)
{
    CCapture capture(settings());
    std::string error;
    ASSERT_TRUE(capture.start(error)) << error;

    constexpr int Threads = 3;
    constexpr int PerThread = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&capture, t] {
            for (int i = 0; i < PerThread; ++i) {
                std::string payload = "$ORHYX,400," + std::to_string(t) + "," + std::to_string(i) + ",";
                if (i % 50 == 0)
                    payload.append(60000, 'x'); // a few that fill the ring fast
                capture.record(packetFor(payload, std::uint16_t(40000 + t)));
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    capture.stop();

    const CCapture::tagStats stats = capture.stats();
    EXPECT_EQ(stats.captured + stats.dropped, std::uint64_t(Threads * PerThread));
    EXPECT_EQ(stats.error, "");
    const pcapng::tagReadFile read = readCapture(path());
    EXPECT_TRUE(read.sectionOk);
    EXPECT_TRUE(read.complete);
    ASSERT_EQ(read.packets.size(), stats.captured);
    std::map<std::uint16_t, int> last;
    for (const pcapng::tagReadPacket &p : read.packets) {
        const std::string head = p.payload.substr(0, p.payload.find(',', 13));
        const int index = std::stoi(head.substr(head.rfind(',') + 1));
        const auto seen = last.find(p.sourcePort);
        EXPECT_TRUE(seen == last.end() || index > seen->second) << head;
        last[p.sourcePort] = index;
    }
}

// Handing a datagram over is one copy into the ring: no allocation.
TEST_F(Capture, HandingOverDoesNotAllocate)
{
    CCapture capture(settings());
    std::string error;
    ASSERT_TRUE(capture.start(error)) << error;
    const std::string payload = "$ORHYX,12,abc\n\r";
    {
        CAllocationCount allocations;
        for (int i = 0; i < 200; ++i)
            capture.record(packetFor(payload, 1));
        EXPECT_EQ(allocations.count(), 0u);
    }
    capture.stop();
    EXPECT_EQ(capture.stats().captured + capture.stats().dropped, 200u);
}

// A small size limit: the capture rotates, keeps the limit's count of old
// files, each one a whole file of its own with its own header, and what is
// kept, read oldest first, is the newest part of what was sent, in order.
// A capture already there when the next one starts is kept as FILE.1.
TEST_F(Capture, RotationKeepsTheNewestFilesEachWholeAndAnEarlierCapture)
{
    {
        QFile earlier(path());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier capture");
    }
    constexpr int Keep = 2;
    CCapture capture(settings(2000, Keep));
    std::string error;
    ASSERT_TRUE(capture.start(error)) << error;
    EXPECT_EQ(QFile(path() + ".1").size(), qint64(std::strlen("an earlier capture")));
    constexpr int Sent = 300;
    for (int i = 0; i < Sent; ++i) {
        capture.record(packetFor("$ORHYX,616," + std::to_string(i) + ",", 4002));
        // One at a time, so that none is dropped and the files hold the end.
        while (capture.stats().captured + capture.stats().dropped < std::uint64_t(i + 1))
            std::this_thread::yield();
    }
    capture.stop();
    const CCapture::tagStats stats = capture.stats();
    EXPECT_EQ(stats.dropped, 0u);
    EXPECT_GT(stats.rotations, 3u);

    const QStringList files = QDir(m_dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"corvane.pcapng", "corvane.pcapng.1", "corvane.pcapng.2"}));
    std::vector<int> kept;
    for (const QString &name : {path() + ".2", path() + ".1", path()}) {
        const pcapng::tagReadFile read = readCapture(name);
        EXPECT_TRUE(read.sectionOk) << name.toStdString();
        EXPECT_TRUE(read.complete) << name.toStdString();
        EXPECT_LE(QFile(name).size(), 2000 + 100) << name.toStdString();
        for (const pcapng::tagReadPacket &p : read.packets)
            kept.push_back(std::stoi(p.payload.substr(11)));
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), Sent - 1);
    for (std::size_t i = 1; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], kept[i - 1] + 1) << i;
}

// A folder that does not exist: start says why, nothing runs, and what is
// handed over is counted as dropped.
TEST_F(Capture, AFileThatCannotBeMadeIsSaidAndNothingIsWritten)
{
    CCapture::tagSettings s = settings();
    s.path = path("missing/folder/capture.pcapng").toStdString();
    CCapture capture(s);
    std::string error;
    EXPECT_FALSE(capture.start(error));
    EXPECT_NE(error.find("Cannot create " + s.path), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(capture.isRunning());
    capture.record(packetFor("$ORHYX,23,\n\r", 1));
    EXPECT_EQ(capture.stats().dropped, 1u);
    EXPECT_EQ(capture.stats().error, error);
}
