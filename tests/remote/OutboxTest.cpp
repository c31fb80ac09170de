// The outbox file: what waits survives a reopen with its keys and order,
// status is coalesced to the newest, the limit drops status before events,
// an unreadable file is moved aside; and a file's streamed body is byte for
// byte the body the uploader would build in memory.
#include "remote/CEdgeFileBody.h"
#include "remote/COutbox.h"
#include "remote/EdgeMessage.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using remote::COutbox;
using remote::EdgeClass;
using remote::tagOutboxItem;

class Outbox : public ::testing::Test
{
protected:
    std::unique_ptr<COutbox> open()
    {
        QString note;
        QString error;
        auto outbox = COutbox::open(path(), &note, &error);
        EXPECT_TRUE(outbox) << error.toStdString();
        m_note = note;
        return outbox;
    }
    QString path() const { return m_folder.filePath("edge-outbox.db"); }

    static tagOutboxItem item(EdgeClass cls, const char *name, const char *topic = "/HYXBinary/HYX_Status")
    {
        tagOutboxItem item;
        item.cls = cls;
        item.name = name;
        item.topic = topic;
        item.vesselId = "V1";
        return item;
    }

    static QStringList payloads(const COutbox &outbox)
    {
        QStringList found;
        for (const tagOutboxItem &item : outbox.items())
            found << QString::fromLatin1(outbox.payload(item.seq));
        return found;
    }

    QTemporaryDir m_folder;
    QString m_note;
};

TEST_F(Outbox, WhatWaitsSurvivesAReopenWithItsKeysAndOrder)
{
    QStringList keys;
    {
        auto outbox = open();
        tagOutboxItem event = item(EdgeClass::Event, "edgePUBroadcast_S.dat", "/HYXBinary/PU_Bcast");
        tagOutboxItem status = item(EdgeClass::Periodic, "edgeMainApp_S.dat");
        tagOutboxItem file = item(EdgeClass::File, "/data/x.7z", "/HYXBinary/XYZ7z");
        file.path = "/data/x.7z";
        file.size = 12;
        file.renameWhenSent = true;
        ASSERT_TRUE(outbox->enqueue(event, QByteArray("ev\0ent", 6)));
        ASSERT_TRUE(outbox->enqueue(status, "status"));
        ASSERT_TRUE(outbox->enqueue(file));
        for (const tagOutboxItem &waiting : outbox->items())
            keys << waiting.key;
        EXPECT_EQ(outbox->storedBytes(), 12);
    } // a crash here loses nothing: every item was committed on its own
    auto outbox = open();
    ASSERT_EQ(outbox->items().size(), 3);
    QStringList reopened;
    for (const tagOutboxItem &waiting : outbox->items())
        reopened << waiting.key;
    EXPECT_EQ(reopened, keys);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 3);
    const tagOutboxItem file = outbox->items().last();
    EXPECT_EQ(file.cls, EdgeClass::File);
    EXPECT_EQ(file.path, "/data/x.7z");
    EXPECT_TRUE(file.renameWhenSent);
    EXPECT_TRUE(outbox->hasFile("/data/x.7z"));
    EXPECT_EQ(outbox->payload(outbox->items().first().seq), QByteArray("ev\0ent", 6));
    EXPECT_EQ(outbox->storedBytes(), 12);
    // Taken: gone for good, and a new item never reuses a key.
    ASSERT_TRUE(outbox->remove(outbox->items().first().seq));
    tagOutboxItem later = item(EdgeClass::Event, "edgePUFullXml_S.xml");
    ASSERT_TRUE(outbox->enqueue(later, "x"));
    EXPECT_FALSE(keys.contains(later.key));
    EXPECT_EQ(open()->items().size(), 3);
}

TEST_F(Outbox, StatusWaitsAsItsNewestAndTheLimitDropsStatusBeforeEvents)
{
    auto outbox = open();
    for (const char *status : {"s1", "s2", "s3"}) {
        tagOutboxItem waiting = item(EdgeClass::Periodic, "edgeMainApp_S.dat");
        ASSERT_TRUE(outbox->enqueue(waiting, status));
    }
    EXPECT_EQ(payloads(*outbox), QStringList{"s3"});
    EXPECT_EQ(outbox->coalesced(), 2);
    // Being sent, the waiting one stays; the next waits beside it.
    outbox->setInFlight(outbox->items().firstKey(), true);
    tagOutboxItem next = item(EdgeClass::Periodic, "edgeMainApp_S.dat");
    ASSERT_TRUE(outbox->enqueue(next, "s4"));
    EXPECT_EQ(payloads(*outbox), (QStringList{"s3", "s4"}));
    outbox->setInFlight(outbox->items().firstKey(), false);

    // 10 bytes allowed: the oldest status goes first, then the oldest events.
    outbox->setLimitBytes(10);
    tagOutboxItem e1 = item(EdgeClass::Event, "edgePUFullXml_S.xml");
    ASSERT_TRUE(outbox->enqueue(e1, "e1e1"));
    EXPECT_EQ(payloads(*outbox), (QStringList{"s3", "s4", "e1e1"}));
    tagOutboxItem e2 = item(EdgeClass::Event, "edgePUFullXml_S.xml");
    ASSERT_TRUE(outbox->enqueue(e2, "e2e2"));
    EXPECT_EQ(payloads(*outbox), (QStringList{"s4", "e1e1", "e2e2"}));
    EXPECT_EQ(outbox->droppedPeriodic(), 1);
    tagOutboxItem e3 = item(EdgeClass::Event, "edgePUFullXml_S.xml");
    ASSERT_TRUE(outbox->enqueue(e3, "e3e3"));
    EXPECT_EQ(payloads(*outbox), (QStringList{"e2e2", "e3e3"}));
    EXPECT_EQ(outbox->droppedPeriodic(), 2);
    EXPECT_EQ(outbox->droppedEvents(), 1);
    // One alone over the limit is not kept, and counted.
    tagOutboxItem huge = item(EdgeClass::Event, "edgePUFullXml_S.xml");
    EXPECT_FALSE(outbox->enqueue(huge, "eleven byte"));
    EXPECT_EQ(outbox->droppedEvents(), 2);
    // Files are not held in the outbox: the limit leaves them alone.
    tagOutboxItem file = item(EdgeClass::File, "/data/big.7z");
    file.path = "/data/big.7z";
    file.size = 1'000'000;
    EXPECT_TRUE(outbox->enqueue(file));
    EXPECT_EQ(outbox->storedBytes(), 8);
}

TEST_F(Outbox, AFileThatIsNotOurOutboxIsMovedAsideAndANewOneStarted)
{
    // Junk; and files that open and read but would take no new item: a
    // column renamed (found by fuzzing), a trigger that refuses inserts.
    const struct
    {
        const char *name;
        const char *sql; // run on a good outbox; none: junk
    } cases[] = {
        {"junk", nullptr},
        {"renamed column", "ALTER TABLE items RENAME COLUMN payload TO p"},
        {"trigger", "CREATE TRIGGER no_items BEFORE INSERT ON items BEGIN SELECT RAISE(ABORT, 'no'); END"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &old : QDir(m_folder.path()).entryList(QDir::Files))
            QFile::remove(m_folder.filePath(old));
        if (c.sql) {
            tagOutboxItem waiting = item(EdgeClass::Event, "edgePUFullXml_S.xml");
            ASSERT_TRUE(open()->enqueue(waiting, "old"));
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close(db);
        } else {
            QFile junk(path());
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(8192, '\x5a'));
        }
        auto outbox = open();
        ASSERT_TRUE(outbox);
        EXPECT_TRUE(outbox->items().isEmpty());
        EXPECT_TRUE(m_note.contains("could not be read")) << m_note.toStdString();
        EXPECT_EQ(QDir(m_folder.path()).entryList({"edge-outbox.db.corrupt-*"}).size(), 1);
        tagOutboxItem event = item(EdgeClass::Event, "edgePUFullXml_S.xml");
        EXPECT_TRUE(outbox->enqueue(event, "x"));
    }
}

TEST_F(Outbox, AFileTakenAsItIsNowIsKnownAsDelivered)
{
    auto outbox = open();
    outbox->rememberDelivered("/data/cast.asvp", 12, 1000);
    EXPECT_TRUE(open()->deliveredAsIs("/data/cast.asvp", 12, 1000));
    EXPECT_FALSE(outbox->deliveredAsIs("/data/cast.asvp", 13, 1000));
    EXPECT_FALSE(outbox->deliveredAsIs("/data/cast.asvp", 12, 2000));
    EXPECT_FALSE(outbox->deliveredAsIs("/data/other.asvp", 12, 1000));
}

// Read in pieces of every size, from places in every Base64 group.
QByteArray readInPieces(CEdgeFileBody &body, qint64 piece)
{
    QByteArray all;
    while (!body.atEnd()) {
        const QByteArray part = body.read(piece);
        if (part.isEmpty())
            break;
        all += part;
    }
    return all;
}

TEST(EdgeFileBody, IsTheBodyTheUploaderWouldBuildInMemory)
{
    QTemporaryDir folder;
    for (const int size : {0, 1, 2, 3, 4, 5, 1000, 700001}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + size) & 0xff);
        const QString path = folder.filePath(QString::number(size) + ".7z");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("HEAD" + bytes);
        file.close();
        const QString name = "/survey/xyz/" + QString::number(size) + ".7z";
        const QByteArray expected = remote::edgeRequestBody(remote::makeHyxData(name, "V1", bytes), "/HYXBinary/XYZ7z", "k-1");
        for (const qint64 piece : {qint64(1), qint64(7), qint64(4096), qint64(1) << 30}) {
            CEdgeFileBody body(path, 4, size, name, "V1", "/HYXBinary/XYZ7z", "k-1");
            ASSERT_TRUE(body.openBody()) << body.errorString().toStdString();
            EXPECT_EQ(body.size(), expected.size()) << size;
            if (size > 5000 && piece < 4096)
                continue; // the large one is read in large pieces only
            EXPECT_TRUE(readInPieces(body, piece) == expected) << size << " in pieces of " << piece;
            // Read again from a place inside, as after a failed attempt.
            ASSERT_TRUE(body.seek(expected.size() / 3));
            EXPECT_TRUE(body.readAll() == expected.mid(expected.size() / 3)) << size;
        }
    }
}

TEST(EdgeFileBody, AFileShortenedSinceItWasQueuedIsNotSent)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("cast.asvp");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    CEdgeFileBody body(path, 0, 20, path, "V1", "/HYXBinary/asvp", "k");
    EXPECT_FALSE(body.openBody());
}

} // namespace
