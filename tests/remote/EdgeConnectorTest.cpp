// The uploader against the simulated service over real HTTP: what the service
// receives, the batch and terrain numbering, kill traffic, has-error and the
// error levels, and the service's faults.
#include "remote/RemoteFixture.h"

#include <QTcpServer>

#include <set>

namespace {

using EdgeConnector = RemoteFixture;

TEST_F(EdgeConnector, AnUploadArrivesWithItsTopicVesselAndPayload)
{
    // The edge(...) argument is the path the service sees as the target.
    auto connector = edge("/api/upload");
    QList<qint64> transfered;
    QObject::connect(connector.get(), &CEdgeConnector::edgeFileTransfered, [&](const QString &, qint64 progress) {
        transfered << progress;
    });
    // The length is passed explicitly so that the zero byte doesn't end the payload.
    const QByteArray payload("$ORHYX,812,S1,\xff\x00 binary", 22);
    EXPECT_TRUE(connector->sendDataToSkyvane("edgePUBroadcast_S1.dat", 0, "V1", payload, 7));
    // The check runs straight after the call, so the progress signal must already have fired by
    // then; its value is the last argument, 7, plus payload.size().
    EXPECT_EQ(transfered, QList<qint64>{7 + payload.size()});
    ASSERT_TRUE(waitForDone(1));
    EXPECT_TRUE(m_done[0].delivered);
    const sim::tagEdgeArrival arrival = m_service.arrivals().at(0);
    EXPECT_EQ(arrival.target, "/api/upload");
    // The vessel id doesn't go into this topic, even though one was given.
    EXPECT_EQ(arrival.topic, "/HYXBinary/PU_Bcast");
    EXPECT_EQ(arrival.messageType, "edgePUBroadcast_S1.dat");
    EXPECT_EQ(arrival.vesselId, "V1");
    EXPECT_EQ(arrival.payload, payload.toStdString());
    EXPECT_EQ(connector->errorCount(), 0);
}

TEST_F(EdgeConnector, BatchesAreNumberedAndTerrainFilesCarryTheSequence)
{
    // A non-zero second argument numbers the upload within a batch of that size as "@index:count".
    // The 0-sized uploads in between don't advance it, and a new size starts again at 1, so n1.dat
    // becomes "@1:2".
    auto connector = edge();
    // A single upload between the files of a batch leaves its numbering alone.
    EXPECT_TRUE(connector->sendDataToSkyvane("g1.dat", 3, "", "x"));
    EXPECT_TRUE(connector->sendDataToSkyvane("edgeMainApp_S.dat", 0, "", "x"));
    EXPECT_TRUE(connector->sendDataToSkyvane("g2.dat", 3, "", "x"));
    EXPECT_TRUE(connector->sendDataToSkyvane("edgePUStatus_S.dat", 0, "", "x"));
    EXPECT_TRUE(connector->sendDataToSkyvane("g3.dat", 3, "", "x"));
    EXPECT_TRUE(connector->sendDataToSkyvane("n1.dat", 2, "", "x"));
    // The terrain sequence is static state shared by all connectors, so the test sets it right
    // before the terrain files. After 511 the next file gets 0 and the sequence then reads 1. The
    // folder of "C:\grid\b.tiff" is dropped from the name.
    CEdgeConnector::setTerrainSequence(511);
    EXPECT_TRUE(connector->sendDataToSkyvane("a.tiff", 0, "", "x"));
    EXPECT_TRUE(connector->sendDataToSkyvane("C:\\grid\\b.tiff", 0, "", "x"));
    EXPECT_EQ(CEdgeConnector::terrainSequence(), 1);
    ASSERT_TRUE(waitForArrivals(8));

    std::map<std::string, std::string> topics; // message type -> topic
    std::set<std::string> keys;
    for (const sim::tagEdgeArrival &arrival : m_service.arrivals()) {
        topics[arrival.messageType] = arrival.topic;
        keys.insert(arrival.key);
    }
    const std::map<std::string, std::string> expected{
        {"g1.dat@1:3", ""}, {"g2.dat@2:3", ""}, {"g3.dat@3:3", ""}, {"n1.dat@1:2", ""},
        {"edgeMainApp_S.dat", "/HYXBinary/HYX_Status"}, {"edgePUStatus_S.dat", "/HYXBinary/PU_Status"},
        {"a_511.tiff", "/HYXBinary/Terrain/p511"}, {"b_0.tiff", "/HYXBinary/Terrain/p0"},
    };
    EXPECT_EQ(topics, expected);
    EXPECT_EQ(keys.size(), 8u); // one key each, none empty
    EXPECT_EQ(keys.count(""), 0u);
}

TEST_F(EdgeConnector, KillTrafficSkipsUploadsAndReportsThemDone)
{
    auto connector = edge();
    // Uploads made while the switch is set still return true, but only the one made after clearing
    // it reaches the service.
    connector->setKillNetworkTraffic(true);
    EXPECT_TRUE(connector->getKillNetworkTraffic());
    EXPECT_TRUE(connector->sendDataToSkyvane("edgeMainApp_S.dat", 0, "", "killed"));
    connector->setKillNetworkTraffic(false);
    EXPECT_TRUE(connector->sendDataToSkyvane("edgeMainApp_S.dat", 0, "", "sent"));
    ASSERT_TRUE(waitForDone(1));
    ASSERT_EQ(arrived(), 1u);
    EXPECT_EQ(m_service.arrivals()[0].payload, "sent");
}

TEST_F(EdgeConnector, AfterANetworkErrorUploadsWaitAndGoOutInOrderOnceReset)
{
    auto connector = edge();
    // The service refuses only the first request, so the retry after the reset succeeds.
    m_service.setFailFirst(1);
    int raised = 0;
    QObject::connect(connector.get(), &CEdgeConnector::edgeErrorRaised, [&] { ++raised; });
    EXPECT_TRUE(connector->sendDataToSkyvane("edgePUBroadcast_S.dat", 0, "", "one"));
    ASSERT_TRUE(waitForDone(1));
    EXPECT_FALSE(m_done[0].delivered);
    EXPECT_TRUE(connector->hasError());
    EXPECT_EQ(raised, 1);
    // Kept while the error stands, not sent.
    EXPECT_TRUE(connector->sendDataToSkyvane("edgePUBroadcast_S.dat", 0, "", "two"));
    EXPECT_TRUE(connector->sendDataToSkyvane("edgePUBroadcast_S.dat", 0, "", "three"));
    // A fixed 200 ms pause, with a condition that never holds, to show that nothing leaves while
    // the error stands.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(arrived(), 1u);
    connector->resetHasError();
    ASSERT_TRUE(waitForArrivals(4));
    std::vector<std::string> payloads;
    std::set<std::string> keys;
    for (const sim::tagEdgeArrival &arrival : m_service.arrivals()) {
        payloads.push_back(arrival.payload);
        keys.insert(arrival.key);
    }
    // The refused one again, under its key, then the others in their order.
    EXPECT_EQ(payloads, (std::vector<std::string>{"one", "one", "two", "three"}));
    EXPECT_EQ(keys.size(), 3u);
    // The retry reuses the refused upload's key, so four arrivals carry three distinct keys.
    EXPECT_EQ(m_service.arrivals()[0].key, m_service.arrivals()[1].key);
    EXPECT_TRUE(waitFor([&] { return connector->outbox()->items().isEmpty(); }));
}

TEST_F(EdgeConnector, FiveErrorsGiveLevelThreeAndOneDeliveryLevelTwo)
{
    auto connector = edge();
    QList<int> levels;
    QString lastText;
    QObject::connect(connector.get(), &CEdgeConnector::edgeConnectorStatus, [&](const QString &text, int level) {
        levels << level;
        lastText = text;
    });
    m_service.setFailFirst(5);
    EXPECT_TRUE(connector->sendDataToSkyvane("edgeMainApp_S.dat", 0, "", "x"));
    // The same upload is tried again at each reset, until it is taken.
    for (std::size_t i = 1; i <= 6; ++i) {
        ASSERT_TRUE(waitForDone(i));
        connector->resetHasError();
    }
    // Five failures in a row reach level 3. The delivery on the sixth try leaves errorCount at 4
    // and level 2, and the four later deliveries bring the level down to 1 with the connected
    // text.
    EXPECT_EQ(levels, (QList<int>{2, 2, 2, 2, 3, 2}));
    EXPECT_EQ(connector->errorCount(), 4);
    EXPECT_TRUE(lastText.startsWith("Mapping Cloud Connector are experiencing some errors.\nLatest error.\n"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(connector->sendDataToSkyvane("edgeMainApp_S.dat", 0, "", "x"));
        ASSERT_TRUE(waitForDone(7 + i));
    }
    EXPECT_EQ(levels.last(), 1);
    EXPECT_EQ(lastText, "Connected and sending data to Mapping Cloud Connector.");
}

TEST_F(EdgeConnector, EveryFaultOfTheServiceEndsTheUploadUndelivered)
{
    // A port that refuses: a server that was there and is gone.
    quint16 refusingPort = 0;
    {
        // The server goes out of scope at the closing brace, so its port has no listener and
        // connections to it are refused.
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
        refusingPort = gone.serverPort();
    }
    struct tagFault
    {
        const char *legend;
        sim::EEdgeAnswer answer;
        bool refuse;
    };
    const tagFault faults[] = {
        {"refused", sim::EEdgeAnswer::Ok, true},
        {"500", sim::EEdgeAnswer::Error, false},
        {"closed mid-answer", sim::EEdgeAnswer::Close, false},
        {"stalled", sim::EEdgeAnswer::Stall, false},
        {"redirected", sim::EEdgeAnswer::Redirect, false},
    };
    for (const tagFault &fault : faults) {
        m_done.clear();
        m_service.setAnswer(fault.answer);
        // A fresh connector for each fault, so errorCount starts again at 0. m_done is cleared
        // above for the same reason.
        auto connector = edge();
        // Keeps the stalled case short: the timeout ends the attempt after 300 ms.
        connector->setTransferTimeout(300);
        if (fault.refuse)
            connector->setHostPort(refusingPort);
        EXPECT_TRUE(connector->sendDataToSkyvane("x.7z", 0, "", "data")) << fault.legend;
        ASSERT_TRUE(waitForDone(1)) << fault.legend;
        EXPECT_FALSE(m_done[0].delivered) << fault.legend;
        EXPECT_EQ(m_done[0].name, "x.7z") << fault.legend;
        EXPECT_TRUE(connector->hasError()) << fault.legend;
        EXPECT_EQ(connector->errorCount(), 1) << fault.legend;
        EXPECT_EQ(connector->outbox()->items().size(), 1) << fault.legend; // kept for the next attempt
    }
}

TEST_F(EdgeConnector, FilesAreReadFromTheirOffset)
{
    auto connector = edge();
    QFile file(m_folder.filePath("cast.asvp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    // Offset 4 of "0123456789" sends "456789". Offset 10 is the file's size and sends nothing, and
    // a missing file sends nothing too, yet both calls return true.
    EXPECT_TRUE(connector->sendFileToSkyvane(file.fileName(), "V", {}, 4));
    EXPECT_TRUE(connector->sendFileToSkyvane(file.fileName(), "V", {}, 10)); // nothing left
    EXPECT_TRUE(connector->sendFileToSkyvane(m_folder.filePath("vanished.asvp"), "V", {}));
    ASSERT_TRUE(waitForDone(1));
    ASSERT_EQ(arrived(), 1u);
    EXPECT_EQ(m_service.arrivals()[0].payload, "456789");
    EXPECT_EQ(m_service.arrivals()[0].topic, "/HYXBinary/asvp");
}

} // namespace

namespace {

TEST_F(EdgeConnector, WhatWaitedBeforeARestartGoesOutAfterItUnderTheSameKeys)
{
    const QString outboxPath = m_folder.filePath("edge-outbox.db");
    QFile file(m_folder.filePath("x.7z"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("points");
    file.close();
    QStringList keys;
    {
        // The service is down: nothing is taken.
        auto down = edge();
        ASSERT_TRUE(down->openOutbox(outboxPath));
        // Port 1 keeps the first connector from reaching the service, so both items stay in the
        // outbox file.
        down->setHostPort(1);
        EXPECT_TRUE(down->sendDataToSkyvane("edgePUBroadcast_S.dat", 0, "V1", "event"));
        CEdgeConnector::tagSend archive;
        archive.name = archive.path = file.fileName();
        archive.vesselId = "V1";
        archive.cls = remote::EdgeClass::File;
        archive.renameWhenSent = true;
        // renameWhenSent makes delivery rename x.7z to x_sent.7z, which is checked at the end.
        EXPECT_EQ(down->queue(archive), CEdgeConnector::EQueued::Queued);
        ASSERT_TRUE(waitForDone(1));
        for (const remote::tagOutboxItem &item : down->outbox()->items())
            keys << item.key;
    } // the program ends (or is killed) here
    auto up = edge();
    // Opening the same outbox file is enough to start sending what waited, with no new call.
    ASSERT_TRUE(up->openOutbox(outboxPath));
    ASSERT_TRUE(waitForArrivals(2));
    ASSERT_TRUE(waitFor([&] { return up->outbox()->items().isEmpty(); }));
    QStringList arrivedKeys;
    for (const sim::tagEdgeArrival &arrival : m_service.arrivals())
        arrivedKeys << QString::fromStdString(arrival.key);
    // The keys and their order on arrival equal those stored before the first connector was
    // destroyed.
    EXPECT_EQ(arrivedKeys, keys);
    EXPECT_EQ(m_service.arrivals()[1].payload, "points");
    EXPECT_TRUE(QFile::exists(m_folder.filePath("x_sent.7z")));
}

TEST_F(EdgeConnector, AFileGoesOutStreamedFromDiskWhole)
{
    // A little over 3 MiB of patterned bytes, large enough that a payload cut short or reordered
    // would show.
    QByteArray bytes(3 * 1024 * 1024 + 1, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((unsigned(i) * 7919u) >> 3);
    QFile file(m_folder.filePath("points.7z"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    auto connector = edge();
    EXPECT_TRUE(connector->sendFileToSkyvane(file.fileName(), "V1", {}));
    ASSERT_TRUE(waitForDone(1));
    EXPECT_TRUE(m_done[0].delivered);
    ASSERT_EQ(arrived(), 1u);
    EXPECT_TRUE(m_service.arrivals()[0].payload == bytes.toStdString());
    // The message type is the file name without its folder.
    EXPECT_EQ(m_service.arrivals()[0].messageType, "points.7z");
}

} // namespace
