#include "remote/EdgeMessage.h"

#include "platform/JsonReader.h"
#include "remote/EdgeTypes.h"

#include <QCborMap>
#include <QCborValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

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

} // namespace

QByteArray makeHyxData(const QString &messageName, const QString &vesselId, const QByteArray &data)
{
    QString messageType = messageName;
    QString sourcePath;
    if (hasFolderPath(messageName)) {
        messageType = fileNamePart(messageName);
        sourcePath = messageName.left(messageName.size() - messageType.size() - 1);
    }
    // QCborMap keeps its keys in insertion order: inserted sorted.
    QCborMap map;
    map.insert(QStringLiteral("Data"), QString::fromLatin1(data.toBase64()));
    map.insert(QStringLiteral("MessageType"), messageType);
    map.insert(QStringLiteral("MetaData"), QString());
    map.insert(QStringLiteral("SourcePath"), sourcePath);
    map.insert(QStringLiteral("VesselID"), vesselId);
    return map.toCborValue().toCbor();
}

QByteArray edgeRequestBody(const QByteArray &hyxData, const QString &topic)
{
    QJsonObject properties;
    properties.insert(QStringLiteral("Topic"), topic);
    QJsonObject root;
    root.insert(QStringLiteral("data"), QString::fromLatin1(hyxData.toBase64()));
    root.insert(QStringLiteral("properties"), properties);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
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
    upload.messageType = map.value(QLatin1String("MessageType")).toString();
    upload.vesselId = map.value(QLatin1String("VesselID")).toString();
    upload.sourcePath = map.value(QLatin1String("SourcePath")).toString();
    upload.metaData = map.value(QLatin1String("MetaData")).toString();
    upload.payload = *payload;
    return upload;
}

} // namespace remote
