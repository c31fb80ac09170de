// Remote operation with the real executive on a vessel set up for it and the
// simulated edge connector service: a peer's 812 arrives as an upload whose
// payload is the datagram's, a profile dropped into the watched folder arrives
// once, and after the service answered errors the uploads resume by
// themselves.
#include "integration/ExecutiveFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSettings>
#include <QThread>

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
    for (const QByteArray &line : edge.lines())
        if (line.startsWith("edge upload ") && line.contains(part))
            found << line;
    return found;
}

QByteArray md5(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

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

} // namespace
