// The disk family's layouts as contracts: each sentence is written from its
// documented layout (the talker "$ORHYX" field 0, the id field 1) and must be
// read or built with every value at its own place.
#include "disk/CDiskManager.h"
#include "disk/CDoDiskCheck.h"
#include "disk/DiskSentences.h"
#include "support/RecordingSender.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QByteArray joined(const QStringList &fields)
{
    return fields.join(QLatin1Char(',')).toLatin1();
}

TEST(DiskLayoutTest, FileSizesFollowTheSounderAddress)
{
    // After the id and its ",": the sounder address (type "_" serial, then
    // ":" or ","), then two sizes separated by "," and ended by ",", "\n" or "\r".
    const struct
    {
        QByteArray datagram;
        std::optional<disk::tagFileSizes> sizes;
    } cases[] = {
        {joined({"$ORHYX", "751", "2040_101:100", "4000000000", "\n\r"}), {{100, 4000000000ULL}}},
        {joined({"$ORHYX", "751", "2040_101", "7", "8\n\r"}), {{7, 8}}},
        {joined({"$ORHYX", "751", "2040_101:7", "8\r"}), {{7, 8}}},
        {joined({"$ORHYX", "751", "7", "8", ""}), std::nullopt}, // no address
    };
    for (const auto &c : cases) {
        const std::optional<disk::tagFileSizes> read = disk::parseFileSizes(c.datagram);
        ASSERT_EQ(bool(read), bool(c.sizes)) << c.datagram.constData();
        if (read) {
            EXPECT_EQ(read->first, c.sizes->first) << c.datagram.constData();
            EXPECT_EQ(read->second, c.sizes->second) << c.datagram.constData();
        }
    }
}

TEST(DiskLayoutTest, DiskUsageFollowsTheSounderAddress)
{
    // After the id and its ",": the sounder address, then root, label,
    // state, full code, limit, free and total, the last ended by ",", "\n" or "\r".
    const struct
    {
        QByteArray datagram;
    } cases[] = {
        {joined({"$ORHYX", "753", "2040_101:D:\\", "RAW1", "2", "1", "100", "50.5", "500", "\n\r"})},
        {joined({"$ORHYX", "753", "2040_101", "D:\\", "RAW1", "2", "1", "100", "50.5", "500\n\r"})},
        {joined({"$ORHYX", "753", "2040_101:D:\\", "RAW1", "2", "1", "100", "50.5", "500\r"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.datagram.constData());
        const disk::tagDiskUsage usage = disk::parseDiskUsage(c.datagram);
        ASSERT_EQ(usage.result, disk::tagDiskUsage::EResult::Valid);
        EXPECT_EQ(usage.record.root, "D:\\");
        EXPECT_EQ(usage.record.label, "RAW1");
        EXPECT_EQ(usage.record.state, 2);
        EXPECT_EQ(usage.record.full, 1);
        EXPECT_DOUBLE_EQ(usage.record.limit, 100.0);
        EXPECT_DOUBLE_EQ(usage.record.free, 50.5);
        EXPECT_DOUBLE_EQ(usage.record.total, 500.0);
    }
}

TEST(DiskLayoutTest, TheReportTheHandOverAndTheRequestIds)
{
    // "$ORHYX,754,%d," with the number of disks, then for each
    // "%s,%s,%d,%d,%.2f,%.2f,%.2f," then "\n\r"; backslashes become "/".
    disk::DiskTable table;
    table["D:\\"] = disk::parseDiskUsage("$ORHYX,753,1_2:D:\\,RAW1,1,0,100,150.125,500,").record;
    table["E:\\"] = disk::parseDiskUsage("$ORHYX,753,1_2:E:\\,RAW2,2,1,100,50,500,").record;
    const QString expected = QString::asprintf("$ORHYX,754,%d,", 2)
                             + QString::asprintf("%s,%s,%d,%d,%.2f,%.2f,%.2f,", "D:/", "RAW1", 1, 0, 100.0, 150.125,
                                                 500.0)
                             + QString::asprintf("%s,%s,%d,%d,%.2f,%.2f,%.2f,", "E:/", "RAW2", 2, 1, 100.0, 50.0, 500.0)
                             + "\n\r";
    const QByteArray report = disk::diskReport(table);
    EXPECT_EQ(report, expected.toLatin1());
    const QList<QByteArray> fields = report.split(',');
    EXPECT_EQ(fields[0], "$ORHYX");
    EXPECT_EQ(fields[1], "754");
    EXPECT_EQ(fields[2], "2");
    EXPECT_EQ(fields[3], "D:/");
    EXPECT_EQ(fields[10], "E:/");

    // "$ORHYX,758," followed by the 8-byte handle: field 2.
    const QByteArray handOver = disk::handOverSentence(0x1234abcdu);
    EXPECT_EQ(handOver, "$ORHYX,758,1234abcd");
    EXPECT_EQ(handOver.split(',').at(2).size(), 8);
    EXPECT_EQ(disk::parseHandOver(handOver), 0x1234abcdu);

    // The task's id: the number between the first "," and the next ",", "\n" or "\r".
    const struct
    {
        QByteArray datagram;
        std::optional<int> id;
    } ids[] = {
        {"$ORHYX,757,\n\r", 757}, {"$ORHYX,757\n\r", 757}, {"$ORHYX,753,2040_101:D:\\", 753}, {"$ORHYX,,757", std::nullopt},
    };
    for (const auto &i : ids)
        EXPECT_EQ(disk::sentenceId(i.datagram), i.id) << i.datagram.constData();
}

TEST(DiskLayoutTest, ARequestForTheReportIsAnsweredWithTheTable)
{
    tagDiskTaskSettings settings;
    RecordingSender sender;
    disk::tagDriveInfo d;
    d.root = "D:\\";
    d.type = EDriveType::Fixed;
    d.label = QStringLiteral("RAW1");
    d.space = {true, 150ULL << 30, 500ULL << 30};
    CDiskManager manager(settings, sender, [d] { return std::vector<disk::tagDriveInfo>{d}; }, {}, false);
    manager.task().refreshTable();
    manager.task().handleRequest("$ORHYX,757,\n\r");
    EXPECT_EQ(sender.sentTo(4817),
              std::vector<std::string>{"$ORHYX,754,1,D:/,RAW1,3,0,100.00,150.00,500.00,\n\r"});
}

} // namespace
