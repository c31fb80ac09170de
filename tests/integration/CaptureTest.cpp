// The real executive with "-capture": what it received and what it sent, as
// tshark reads the file back, with the ports each datagram went between.
#include "integration/ExecutiveFixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Capture = ExecutiveFixture;

struct tagCaptured
{
    int sourcePort = 0;
    int destinationPort = 0;
    QByteArray payload;
};

// "tshark -r FILE -T fields -e udp.srcport -e udp.dstport -e data.data":
// one datagram a line, the payload in hexadecimal.
QList<tagCaptured> readWithTshark(const QString &tshark, const QString &file, QString *error)
{
    QProcess process;
    process.start(tshark, {"-r", file, "-T", "fields", "-e", "udp.srcport", "-e", "udp.dstport", "-e", "data.data"});
    if (!process.waitForFinished(CProgramRun::generousMs) || process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    QList<tagCaptured> packets;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3)
            continue;
        packets.push_back({fields[0].toInt(), fields[1].toInt(), QByteArray::fromHex(QByteArray(fields[2]).replace(":", ""))});
    }
    return packets;
}

int countOf(const QList<tagCaptured> &packets, int destinationPort, const QByteArray &payload)
{
    return int(std::count_if(packets.begin(), packets.end(), [&](const tagCaptured &p) {
        return p.destinationPort == destinationPort && p.payload == payload && p.sourcePort != 0;
    }));
}

QString describe(const QList<tagCaptured> &packets)
{
    QString text;
    for (const tagCaptured &p : packets)
        text += QStringLiteral("%1 -> %2 %3\n").arg(p.sourcePort).arg(p.destinationPort).arg(QString::fromLatin1(p.payload));
    return text;
}

} // namespace

// Sentences from the GUI's side, one relayed to the CCU, one nobody knows;
// then the executive ends. The capture holds each datagram in, each relay
// out with the source port the CCU saw, and the farewells of the shutdown.
TEST_F(Capture, TsharkShowsTheSentencesInAndOutWithTheirPorts)
{
    const QString tshark = QStandardPaths::findExecutable("tshark");
    if (tshark.isEmpty())
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh installs it): the capture cannot be read back";

    const QString file = m_folder.path() + "/corvane.pcapng";
    auto listener = listen({"4001", "4817"});
    auto corvane = startExecutive({"-capture", file});
    EXPECT_TRUE(corvane->err().contains("Capturing every datagram in and out to " + file.toLocal8Bit()))
        << corvane->err().toStdString();

    send("14814", "$ORHYX,71,1,2,\\n\\r");
    ASSERT_TRUE(waitForLine(*listener, "4001 $ORHYX,71,1,2,"));
    send("14814", "$ORHYX,4711,x,\\n\\r");
    send("4002", "$ORHYX,150,CCU side,\\n\\r");
    ASSERT_TRUE(waitForLine(*listener, "4001 $ORHYX,150,CCU side,"));

    corvane->terminate();
    ASSERT_EQ(corvane->finish(), 0) << corvane->err().toStdString();

    QString error;
    const QList<tagCaptured> packets = readWithTshark(tshark, file, &error);
    ASSERT_FALSE(packets.isEmpty()) << error.toStdString();
    const QString all = describe(packets);

    struct tagCase
    {
        const char *legend;
        int destinationPort;
        QByteArray payload;
    } const cases[] = {
        {"in from the GUI's side", 14814, "$ORHYX,71,1,2,\n\r"},
        {"relayed to the CCU", 4001, "$ORHYX,71,1,2,\n\r"},
        {"an id nobody handles", 14814, "$ORHYX,4711,x,\n\r"},
        {"in on the CCU port", 4002, "$ORHYX,150,CCU side,\n\r"},
        {"relayed from there", 4001, "$ORHYX,150,CCU side,\n\r"},
        {"farewell to the web server", 4817, "$ORHYX,24,\n\r"},
    };
    for (const tagCase &c : cases)
        EXPECT_EQ(countOf(packets, c.destinationPort, c.payload), 1) << c.legend << "\n" << all.toStdString();

    // Both relays left the one output socket: the CCU sees one source port.
    QList<int> relaySources;
    for (const tagCaptured &p : packets)
        if (p.destinationPort == 4001 && (p.payload == "$ORHYX,71,1,2,\n\r" || p.payload == "$ORHYX,150,CCU side,\n\r"))
            relaySources << p.sourcePort;
    ASSERT_EQ(relaySources.size(), 2) << all.toStdString();
    EXPECT_EQ(relaySources[0], relaySources[1]);
    // Nothing the executive sent came back as received: the 4001 datagrams
    // are outbound only, the 14814 ones inbound only.
    EXPECT_EQ(std::count_if(packets.begin(), packets.end(), [](const tagCaptured &p) { return p.sourcePort == 14814; }),
              0)
        << all.toStdString();
}

// A capture file that cannot be made does not stop the executive: it says
// why and runs on.
TEST_F(Capture, AFileThatCannotBeMadeIsSaidAndTheExecutiveRunsOn)
{
    const QString file = m_folder.path() + "/no/such/folder/corvane.pcapng";
    auto listener = listen({"4001"});
    auto corvane = startExecutive({"-capture", file});
    EXPECT_TRUE(corvane->err().contains("No capture: Cannot create " + file.toLocal8Bit() + ": No such file or directory"))
        << corvane->err().toStdString();
    send("14814", "$ORHYX,71,still relayed,\\n\\r");
    EXPECT_TRUE(waitForLine(*listener, "4001 $ORHYX,71,still relayed,"));
    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
}

// The suite switches the capture on with a token, read at start when the
// command line asks for none.
TEST_F(Capture, TheSuitesTokenSwitchesTheCaptureOn)
{
    const QString file = m_folder.path() + "/from-token.pcapng";
    sqliteColumn(databaseFile(), "INSERT INTO varchar_values(id, value) VALUES (9901, '" + file + "')");
    sqliteColumn(databaseFile(),
                 "INSERT INTO token_value(token, value_id, description_id) VALUES ('DIAG_CAPTURE_FILE', 9901, 0)");
    ASSERT_EQ(sqliteColumn(databaseFile(), "SELECT value_id FROM token_value WHERE token = 'DIAG_CAPTURE_FILE'"),
              QStringList{"9901"});

    auto listener = listen({"4001"});
    auto corvane = startExecutive();
    EXPECT_TRUE(corvane->err().contains("Capturing every datagram in and out to " + file.toLocal8Bit()))
        << corvane->err().toStdString();
    send("14814", "$ORHYX,71,from the token,\\n\\r");
    ASSERT_TRUE(waitForLine(*listener, "4001 $ORHYX,71,from the token,"));
    corvane->terminate();
    ASSERT_EQ(corvane->finish(), 0);

    // The payloads are in the file as they were sent: in, and relayed out.
    QFile capture(file);
    ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
    EXPECT_EQ(capture.readAll().count("$ORHYX,71,from the token,\n\r"), 2);
}
