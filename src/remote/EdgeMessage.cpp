#include "remote/EdgeMessage.h"

#include "platform/JsonReader.h"
#include "remote/EdgeTypes.h"

#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace remote {

namespace {

bool hasFolderPath(const QString &name)
{
    static const QRegularExpression drivePath(QStringLiteral("([a-zA-Z]:[\\\\/]|[\\\\/]{2})"));
    return name.startsWith(QLatin1Char('/')) || drivePath.match(name).hasMatch();
}

std::optional<QByteArray> strictBase64(const QString &text)
{
    const QByteArray::FromBase64Result result
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// Nesting deeper than any upload has: a body that nests further is not one.
constexpr int MaxCborDepth = 16;

// Qt reserves what a CBOR string or container says it holds before reading
// it: 85 bytes that claim a text of 1.7 GB cost seconds and hundreds of
// megabytes. Every length is held against what is left before QCborValue
// reads any of it.
bool lengthsFit(QCborStreamReader &reader, qint64 size, int depth)
{
    QByteArray chunk;
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        if (reader.isString() || reader.isByteArray()) {
            for (;;) {
                const qsizetype length = reader.currentStringChunkSize();
                if (length > size - reader.currentOffset())
                    return false;
                chunk.resize(int(std::max<qsizetype>(length, 0)));
                const auto read = reader.readStringChunk(chunk.data(), chunk.size());
                if (read.status == QCborStreamReader::EndOfString)
                    break;
                if (read.status == QCborStreamReader::Error)
                    return false;
            }
        } else if (reader.isContainer()) {
            if (depth >= MaxCborDepth)
                return false;
            if (reader.isLengthKnown() && reader.length() > quint64(size - reader.currentOffset()))
                return false;
            if (!reader.enterContainer() || !lengthsFit(reader, size, depth + 1) || !reader.leaveContainer())
                return false;
        } else if (!reader.next()) {
            return false;
        }
    }
    return reader.lastError() == QCborError::NoError;
}

bool lengthsFit(const QByteArray &cbor)
{
    QCborStreamReader reader(cbor);
    return lengthsFit(reader, cbor.size(), 0);
}

} // namespace

qint64 base64Length(qint64 bytes) { return (bytes + 2) / 3 * 4; }

QByteArray hyxDataHead(qint64 payloadBytes)
{
    // A map of five pairs, the key "Data", then the head of a text of the
    // payload's Base64 length, as the shortest CBOR form writes it.
    QByteArray head("\xa5\x64" "Data", 6);
    const quint64 length = quint64(base64Length(payloadBytes));
    int extra = 0;
    if (length < 24) {
        head += char(0x60 | length);
    } else {
        const quint8 marker = length <= 0xff ? 0x78 : length <= 0xffff ? 0x79 : length <= 0xffffffffull ? 0x7a : 0x7b;
        extra = marker == 0x78 ? 1 : marker == 0x79 ? 2 : marker == 0x7a ? 4 : 8;
        head += char(marker);
    }
    for (int byte = extra - 1; byte >= 0; --byte)
        head += char((length >> (8 * byte)) & 0xff);
    return head;
}

QByteArray hyxDataTail(const QString &messageName, const QString &vesselId)
{
    QString messageType = messageName;
    QString sourcePath;
    if (hasFolderPath(messageName)) {
        messageType = fileNamePart(messageName);
        sourcePath = messageName.left(messageName.size() - messageType.size() - 1);
    }
    // QCborMap keeps its keys in insertion order: inserted sorted, after "Data".
    QCborMap map;
    map.insert(QStringLiteral("MessageType"), messageType);
    map.insert(QStringLiteral("MetaData"), QString());
    map.insert(QStringLiteral("SourcePath"), sourcePath);
    map.insert(QStringLiteral("VesselID"), vesselId);
    return map.toCborValue().toCbor().mid(1); // the pairs without their map's head
}

QByteArray makeHyxData(const QString &messageName, const QString &vesselId, const QByteArray &data)
{
    return hyxDataHead(data.size()) + data.toBase64() + hyxDataTail(messageName, vesselId);
}

tagBodyFrame edgeBodyFrame(const QString &topic, const QString &key)
{
    // The text of "data" is Base64, which JSON writes as it is: the frame is
    // the document with a marker in its place, cut at the marker.
    static const QString Marker = QStringLiteral("DATA0MARKER");
    QJsonObject properties;
    if (!key.isEmpty())
        properties.insert(QStringLiteral("IdempotencyKey"), key);
    properties.insert(QStringLiteral("Topic"), topic);
    QJsonObject root;
    root.insert(QStringLiteral("data"), Marker);
    root.insert(QStringLiteral("properties"), properties);
    const QByteArray document = QJsonDocument(root).toJson(QJsonDocument::Indented);
    const int at = document.indexOf(Marker.toLatin1());
    return tagBodyFrame{document.left(at), document.mid(at + Marker.size())};
}

QByteArray edgeRequestBody(const QByteArray &hyxData, const QString &topic, const QString &key)
{
    const tagBodyFrame frame = edgeBodyFrame(topic, key);
    return frame.prefix + hyxData.toBase64() + frame.suffix;
}

std::optional<tagEdgeUpload> decodeEdgeRequestBody(const QByteArray &body)
{
    const QJsonDocument document = platform::readJsonDocument(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue data = root.value(QStringLiteral("data"));
    const QJsonValue topic = root.value(QStringLiteral("properties")).toObject().value(QStringLiteral("Topic"));
    if (!data.isString() || !topic.isString())
        return std::nullopt;
    const std::optional<QByteArray> cbor = strictBase64(data.toString());
    if (!cbor)
        return std::nullopt;
    if (!lengthsFit(*cbor))
        return std::nullopt;
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(*cbor, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    const QCborMap map = value.toMap();
    static const char *const Keys[] = {"Data", "MessageType", "MetaData", "SourcePath", "VesselID"};
    for (const char *key : Keys)
        if (!map.value(QLatin1String(key)).isString())
            return std::nullopt;
    const std::optional<QByteArray> payload = strictBase64(map.value(QLatin1String("Data")).toString());
    if (!payload)
        return std::nullopt;
    tagEdgeUpload upload;
    upload.topic = topic.toString();
    upload.key = root.value(QStringLiteral("properties")).toObject().value(QStringLiteral("IdempotencyKey")).toString();
    upload.messageType = map.value(QLatin1String("MessageType")).toString();
    upload.vesselId = map.value(QLatin1String("VesselID")).toString();
    upload.sourcePath = map.value(QLatin1String("SourcePath")).toString();
    upload.metaData = map.value(QLatin1String("MetaData")).toString();
    upload.payload = *payload;
    return upload;
}

} // namespace remote
