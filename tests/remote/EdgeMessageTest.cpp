// The edge message both ways: the CBOR map's keys in ascending order, the
// names with drives and network paths, payload bytes unchanged through both
// layers of Base64, and bodies that are refused.
#include "remote/EdgeMessage.h"

#include <QCborStreamReader>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Walks the top-level CBOR map and collects its keys in the order they are stored. Every key and
// value is expected to be text, read in chunks until readString stops returning Ok, so this suits
// only maps of text pairs.
QStringList keysInOrder(const QByteArray &cbor)
{
    QStringList keys;
    QCborStreamReader reader(cbor);
    EXPECT_TRUE(reader.isMap());
    reader.enterContainer();
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        for (int part = 0; part < 2; ++part) {
            EXPECT_TRUE(reader.isString());
            QString text;
            for (auto chunk = reader.readString(); chunk.status == QCborStreamReader::Ok; chunk = reader.readString())
                text += chunk.data;
            if (part == 0)
                keys << text;
        }
    }
    return keys;
}

TEST(EdgeMessage, FiveTextKeysInAscendingOrder)
{
    // makeHyxData writes exactly these five keys in ascending order.
    EXPECT_EQ(keysInOrder(remote::makeHyxData("edgeMainApp_S.dat", "V1", "abc")),
              (QStringList{"Data", "MessageType", "MetaData", "SourcePath", "VesselID"}));
}

struct tagNameCase
{
    const char *name;
    const char *messageType;
    const char *sourcePath;
};

TEST(EdgeMessage, NamesWithAFolderTravelAsTheirFileName)
{
    // A name with a drive, a root or a network share is split at its last '\' or '/' into
    // MessageType and SourcePath, and the "@1:2" suffix stays on the type. "relative/x.7z" travels
    // whole with an empty SourcePath, while "data//double.asvp" splits at its last slash and keeps
    // "data/". UTF-8 names survive the trip.
    const tagNameCase cases[] = {
        {"edgeMainApp_S.dat", "edgeMainApp_S.dat", ""},
        {"C:\\hyxdata\\xyz\\x.7z", "x.7z", "C:\\hyxdata\\xyz"},
        {"c:/hyxdata/grid/a_3.tiff@1:2", "a_3.tiff@1:2", "c:/hyxdata/grid"},
        {"//server/share/cast.asvp", "cast.asvp", "//server/share"},
        {"\\\\server\\share\\cast.asvp", "cast.asvp", "\\\\server\\share"},
        {"data//double.asvp", "double.asvp", "data/"},
        {"/var/lib/Orvalen Marine/xyz/x.7z", "x.7z", "/var/lib/Orvalen Marine/xyz"},
        {"relative/x.7z", "relative/x.7z", ""},
        {"noextension", "noextension", ""},
        {"C:\\M\xc3\xa5ling\\\xc3\xb8.asvp", "\xc3\xb8.asvp", "C:\\M\xc3\xa5ling"},
    };
    for (const tagNameCase &c : cases) {
        const QByteArray body = remote::edgeRequestBody(remote::makeHyxData(QString::fromUtf8(c.name), "V", "x"), "/T");
        const auto upload = remote::decodeEdgeRequestBody(body);
        ASSERT_TRUE(upload) << c.name;
        EXPECT_EQ(upload->messageType, QString::fromUtf8(c.messageType)) << c.name;
        EXPECT_EQ(upload->sourcePath, QString::fromUtf8(c.sourcePath)) << c.name;
        EXPECT_EQ(upload->metaData, "");
    }
}

TEST(EdgeMessage, PayloadBytesComeBackUnchanged)
{
    QByteArray payload;
    // All 256 byte values, plus quotes, a backslash and CR LF, so no byte is lost to escaping on
    // the way.
    for (int byte = 0; byte < 256; ++byte)
        payload += char(byte);
    payload += QByteArray("$ORHYX,812,S1,\r\n\"quoted\"\\", 24);
    const QByteArray body = remote::edgeRequestBody(remote::makeHyxData("edgePUBroadcast_S1.dat", "V\xc3\xa9", payload),
                                                    "/HYXBinary/PU_Bcast");
    // The body is indented JSON with its two members.
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    EXPECT_TRUE(root.value("data").isString());
    EXPECT_EQ(root.value("properties").toObject().value("Topic").toString(), "/HYXBinary/PU_Bcast");
    // The four-space indent before "data" is what shows the body is indented.
    EXPECT_TRUE(body.contains("\n    \"data\""));

    const auto upload = remote::decodeEdgeRequestBody(body);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->payload, payload);
    EXPECT_EQ(upload->vesselId, QString::fromUtf8("V\xc3\xa9"));
    EXPECT_EQ(upload->topic, "/HYXBinary/PU_Bcast");
    // An empty name, vessel and payload still make a body that decodes, with an empty payload.
    const auto empty = remote::decodeEdgeRequestBody(remote::edgeRequestBody(remote::makeHyxData("", "", ""), ""));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->payload.isEmpty());
}

TEST(EdgeMessage, BodiesThatAreNotTheUploadersAreRefused)
{
    const QByteArray goodCbor = remote::makeHyxData("n", "v", "p").toBase64();
    // Base64 of CBOR, as the data member carries it; the comments give the decoded form.
    const QByteArray mapWithNumber = QByteArray::fromHex("a1644461746101").toBase64(); // {"Data": 1}
    const QByteArray notMap = QByteArray::fromHex("83010203").toBase64();              // [1, 2, 3]
    // Lengths the bytes do not hold (a text of 1.7 GB, a map of 2^64 - 1
    // pairs), refused before anything is reserved for them, and nesting no
    // upload has.
    const QByteArray hugeText = QByteArray::fromHex("a164446174617a684d6574616263").toBase64();
    const QByteArray hugeMap = QByteArray::fromHex("bbffffffffffffffff6444617461").toBase64();
    const QByteArray deep = (QByteArray(20, '\x81') + '\x01').toBase64();
    // Refused in turn: empty text and non-JSON; an array; no properties; data that is not a
    // string; a Topic that is not a string; data given twice; invalid Base64; CBOR cut in half; a
    // Data value that is not text; CBOR that is not a map; the oversized lengths; and the deep
    // nesting.
    const QByteArray cases[] = {
        "",
        "not json",
        "[]",
        "{\"data\": \"" + goodCbor + "\"}",
        "{\"data\": 5, \"properties\": {\"Topic\": \"t\"}}",
        "{\"data\": \"" + goodCbor + "\", \"properties\": {\"Topic\": 5}}",
        "{\"data\": \"" + goodCbor + "\", \"data\": \"" + goodCbor + "\", \"properties\": {\"Topic\": \"t\"}}",
        "{\"data\": \"@@@\", \"properties\": {\"Topic\": \"t\"}}",
        "{\"data\": \"" + goodCbor.left(goodCbor.size() / 2) + "\", \"properties\": {\"Topic\": \"t\"}}",
        "{\"data\": \"" + mapWithNumber + "\", \"properties\": {\"Topic\": \"t\"}}",
        "{\"data\": \"" + notMap + "\", \"properties\": {\"Topic\": \"t\"}}",
        "{\"data\": \"" + hugeText + "\", \"properties\": {\"Topic\": \"t\"}}",
        "{\"data\": \"" + hugeMap + "\", \"properties\": {\"Topic\": \"t\"}}",
        "{\"data\": \"" + deep + "\", \"properties\": {\"Topic\": \"t\"}}",
    };
    for (const QByteArray &body : cases)
        EXPECT_FALSE(remote::decodeEdgeRequestBody(body)) << body.toStdString();
    // The same good CBOR with a text Topic is accepted, so each refusal above comes from its own
    // defect.
    EXPECT_TRUE(remote::decodeEdgeRequestBody("{\"data\": \"" + goodCbor + "\", \"properties\": {\"Topic\": \"t\"}}"));
}

} // namespace
