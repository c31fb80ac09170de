// Remote operation with the real executive on a vessel set up for it and the
// simulated edge connector service: a peer's 812 arrives as an upload whose
// payload is the datagram's, a profile dropped into the watched folder arrives
// once, and after the service answered errors the uploads resume by
// themselves.
#include "integration/ExecutiveFixture.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QDir>
#include <QSettings>
#include <QThread>

#include <sqlite3.h>

namespace {

using Remote = ExecutiveFixture;

constexpr int EdgePort = 8085;

void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QList<QByteArray> uploads(const CProgramRun &edge, const QByteArray &part)
{
    QList<QByteArray> found;
    static const QRegularExpression key(" key \\S+");
    for (const QByteArray &line : edge.lines())
        if (line.startsWith("edge upload ") && QString::fromUtf8(line).remove(key).toUtf8().contains(part))
            found << line;
    return found;
}

QByteArray md5(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

// The events and files of the test waiting in the executive's edge outbox
// (its own status and alerts come and go), read beside it.
int waitingInOutbox(const QString &path)
{
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM items WHERE topic IN "
                                   "('/HYXBinary/PU_Full', '/HYXBinary/PU_UpdXML', '/HYXBinary/asvp')", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// One upload line of the simulated service: "... key K MessageType M ... payload ... md5 H answer A".
struct tagUpload
{
    QByteArray topic, key, messageType, md5, answer;
};

QList<tagUpload> parseUploads(const CProgramRun &edge)
{
    static const QRegularExpression line(
        "^edge upload \\d+: topic (\\S*) key (\\S+) MessageType (\\S+) .* md5 ([0-9a-f]+) answer (.*)$");
    QList<tagUpload> found;
    for (const QByteArray &text : edge.lines()) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
        if (match.hasMatch())
            found << tagUpload{match.captured(1).toUtf8(), match.captured(2).toUtf8(), match.captured(3).toUtf8(),
                               match.captured(4).toUtf8(), match.captured(5).toUtf8()};
    }
    return found;
}

TEST_F(Remote, UploadsArriveAtTheEdgeServiceOnceAndResumeAfterItsErrors)
{
    const QString company = m_root + "/Orvalen Marine/";
    writeFile(m_folder.path() + "/config/Orvalen Marine AS/O-HYX MainApp.conf", "[Application]\nVesselRemote=true\n");
    writeFile(company + "EdgeConnector/appsettings.json",
              "{\"MQTT\": {\"VesselTopicId\": \"V-TEST\"},\n"
              " \"EdgeConnector\": {\"Host\": \"127.0.0.1\", \"Port\": " + QByteArray::number(EdgePort)
                  + ", \"Path\": \"api/upload\"}}\n");
    // A first run: gui.ini has no vessel id until the remote set-up writes it,
    // and the relays must carry it from then on.
    const QString profiles = company + "hyxdata/svp_abscoeff";
    ASSERT_TRUE(QDir().mkpath(profiles));

    auto edge = program("corvane-sim", "edge");
    ASSERT_TRUE(edge->start({"edge", "--port", QString::number(EdgePort)}));
    ASSERT_TRUE(edge->waitForErr("listening on")) << edge->err().toStdString();
    auto gui = listen({"25035"}, "gui");
    auto corvane = startExecutive();
    ASSERT_TRUE(corvane->waitForErr("Remote operation is on: uploads go to HTTP://127.0.0.1:8085/api/upload"))
        << corvane->err().toStdString();
    // The first-run decimation defaults are in gui.ini.
    EXPECT_EQ(QSettings(company + "ohyx/gui.ini", QSettings::IniFormat).value("DECIMATIONS/TERRAIN_INTERVAL").toInt(),
              60);

    // A peer's 812: the payload is everything after the third comma, bytes
    // that are not text included.
    const QByteArray payload("a,b\x01\xff\x80 payload");
    send("14814", "$ORHYX,812,PU1,a,b\\x01\\xff\\x80 payload");
    const QByteArray expected812 = "topic /HYXBinary/PU_Bcast MessageType edgePUBroadcast_PU1.dat VesselID V-TEST payload "
                                   + QByteArray::number(payload.size()) + " bytes md5 " + md5(payload) + " answer 200";
    EXPECT_TRUE(waitUntil([&] { return !uploads(*edge, expected812).isEmpty(); }, CProgramRun::generousMs))
        << edge->out().toStdString() << corvane->err().toStdString();

    // A profile dropped into the watched folder: once, whatever else happens
    // in the folder.
    writeFile(profiles + "/cast.asvp", "SVP 1500 m/s");
    const QByteArray profile = "topic /HYXBinary/asvp MessageType cast.asvp VesselID V-TEST payload 12 bytes md5 "
                               + md5("SVP 1500 m/s");
    EXPECT_TRUE(waitUntil([&] { return !uploads(*edge, profile).isEmpty(); }, CProgramRun::generousMs))
        << edge->out().toStdString() << corvane->err().toStdString();
    writeFile(profiles + "/notes.txt", "not a profile");
    QThread::msleep(3000);
    EXPECT_EQ(uploads(*edge, "MessageType cast.asvp").size(), 1) << edge->out().toStdString();
    EXPECT_EQ(uploads(*edge, "notes.txt").size(), 0);

    // The service comes back answering its first three uploads with 500.
    edge->terminate();
    EXPECT_EQ(edge->finish(), 0);
    auto failing = program("corvane-sim", "edge2");
    ASSERT_TRUE(failing->start({"edge", "--port", QString::number(EdgePort), "--fail-first", "3"}));
    ASSERT_TRUE(failing->waitForErr("listening on")) << failing->err().toStdString();
    // A unit's full descriptor (814) goes out whenever it comes.
    bool resumed = false;
    for (int n = 0; n < 150 && !resumed; ++n) {
        send("14814", "$ORHYX,814,PU1,<full n=\"" + QString::number(n) + "\"/>");
        QThread::msleep(200);
        resumed = !uploads(*failing, "MessageType edgePUFullXml_PU1.xml VesselID V-TEST").isEmpty()
                  && !uploads(*failing, "answer 200").isEmpty();
    }
    EXPECT_TRUE(resumed) << failing->out().toStdString() << corvane->err().toStdString();
    EXPECT_EQ(uploads(*failing, "answer 500").size(), 3) << failing->out().toStdString();
    // The operator GUI heard of the errors (493 in a 450 status sentence).
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const QByteArray &line : gui->lines())
                if (line.contains("$ORHYX,450,493,Mapping Cloud Connector are experiencing some errors."))
                    return true;
            return false;
        },
        CProgramRun::generousMs))
        << gui->out().toStdString();

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    failing->terminate();
    EXPECT_EQ(failing->finish(), 0);
}

TEST_F(Remote, NothingIsLostAcrossAnOutageAndAKillOfTheProgram)
{
    const QString company = m_root + "/Orvalen Marine/";
    writeFile(m_folder.path() + "/config/Orvalen Marine AS/O-HYX MainApp.conf", "[Application]\nVesselRemote=true\n");
    writeFile(company + "EdgeConnector/appsettings.json",
              "{\"MQTT\": {\"VesselTopicId\": \"V-TEST\"},\n"
              " \"EdgeConnector\": {\"Host\": \"127.0.0.1\", \"Port\": " + QByteArray::number(EdgePort)
                  + ", \"Path\": \"api/upload\"}}\n");
    const QString profiles = company + "hyxdata/svp_abscoeff";
    ASSERT_TRUE(QDir().mkpath(profiles));
    const QString outbox = company + "ohyx/edge-outbox.db";

    // The service is down from the start: the link to shore is gone.
    auto corvane = startExecutive({}, "corvane-1");
    ASSERT_TRUE(corvane->waitForErr("Remote operation is on")) << corvane->err().toStdString();
    QList<QByteArray> offered;
    for (int n = 1; n <= 4; ++n) {
        const QByteArray full = "<full n=\"" + QByteArray::number(n) + "\"/>";
        const QByteArray update = "<update n=\"" + QByteArray::number(n) + "\"/>";
        send("14814", "$ORHYX,814,PU1," + full);
        send("14814", "$ORHYX,815,PU1," + update);
        offered << md5(full) << md5(update);
    }
    writeFile(profiles + "/cast.asvp", "SVP 1500 m/s");
    offered << md5("SVP 1500 m/s");
    // Kept on disk: then the power goes.
    EXPECT_TRUE(waitUntil([&] { return waitingInOutbox(outbox) == 9; }, CProgramRun::generousMs))
        << waitingInOutbox(outbox) << corvane->err().toStdString();
    corvane->kill();
    corvane->finish();

    // Started again, still without the service; more comes meanwhile.
    auto again = startExecutive({}, "corvane-2");
    ASSERT_TRUE(again->waitForErr("items from before; they are sent first")) << again->err().toStdString();
    const QByteArray later = "<full n=\"5\"/>";
    send("14814", "$ORHYX,814,PU1," + later);
    offered << md5(later);
    EXPECT_TRUE(waitUntil([&] { return waitingInOutbox(outbox) == 10; }, CProgramRun::generousMs));

    // The service comes back, refusing its first two uploads.
    auto edge = program("corvane-sim", "edge");
    ASSERT_TRUE(edge->start({"edge", "--port", QString::number(EdgePort), "--fail-first", "2"}));
    ASSERT_TRUE(edge->waitForErr("listening on")) << edge->err().toStdString();
    EXPECT_TRUE(waitUntil([&] { return waitingInOutbox(outbox) == 0; }, CProgramRun::generousMs))
        << edge->out().toStdString() << again->err().toStdString();

    // Every item exactly once by its key, what was taken in its order per topic.
    QMap<QByteArray, QByteArray> md5ByKey;
    QMap<QByteArray, QList<QByteArray>> takenByTopic;
    for (const tagUpload &upload : parseUploads(*edge)) {
        if (upload.topic != "/HYXBinary/PU_Full" && upload.topic != "/HYXBinary/PU_UpdXML"
            && upload.topic != "/HYXBinary/asvp")
            continue; // the executive's own status and configuration
        if (md5ByKey.contains(upload.key)) {
            EXPECT_EQ(md5ByKey.value(upload.key), upload.md5) << "one key, two contents";
        }
        md5ByKey.insert(upload.key, upload.md5);
        if (upload.answer == "200")
            takenByTopic[upload.topic] << upload.md5;
    }
    QList<QByteArray> contents = md5ByKey.values();
    std::sort(contents.begin(), contents.end());
    QList<QByteArray> expected = offered;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected) << edge->out().toStdString();
    const QList<QByteArray> fulls{offered[0], offered[2], offered[4], offered[6], offered[9]};
    const QList<QByteArray> updates{offered[1], offered[3], offered[5], offered[7]};
    EXPECT_EQ(takenByTopic.value("/HYXBinary/PU_Full"), fulls) << edge->out().toStdString();
    EXPECT_EQ(takenByTopic.value("/HYXBinary/PU_UpdXML"), updates) << edge->out().toStdString();
    EXPECT_EQ(takenByTopic.value("/HYXBinary/asvp").size(), 1);

    again->terminate();
    EXPECT_EQ(again->finish(), 0);
    edge->terminate();
    EXPECT_EQ(edge->finish(), 0);
}

} // namespace
