#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The edge connector's message: the payload is Base64 inside a CBOR map, and
// the CBOR is Base64 inside the JSON body of the request. Both directions live
// here so that the simulated service and the tests read exactly what the
// uploader writes.
namespace remote {

// The CBOR map of one upload: "Data" (the payload in Base64), "MessageType",
// "MetaData" (empty), "SourcePath", "VesselID", keys in ascending order. A
// name with a drive ("C:/", "c:\"), a network path ("//", "\") or an absolute
// path of this platform ("/...") travels as its file-name part, its folder in
// "SourcePath".
QByteArray makeHyxData(const QString &messageName, const QString &vesselId, const QByteArray &data);

// The same map in three parts, so that a file's payload can be streamed from
// disk between them: head, the payload's Base64, tail.
QByteArray hyxDataHead(qint64 payloadBytes);
QByteArray hyxDataTail(const QString &messageName, const QString &vesselId);
qint64 base64Length(qint64 bytes);

// The request body: indented JSON with "data" (the CBOR in Base64) and
// "properties" {"IdempotencyKey": key, "Topic": topic}; without a key the
// member is left out.
QByteArray edgeRequestBody(const QByteArray &hyxData, const QString &topic, const QString &key = QString());

// The body around the text of "data".
struct tagBodyFrame
{
    QByteArray prefix;
    QByteArray suffix;
};
tagBodyFrame edgeBodyFrame(const QString &topic, const QString &key);

// What a body carries once unwrapped.
struct tagEdgeUpload
{
    QString topic;
    QString key; // empty when the body has none
    QString messageType;
    QString vesselId;
    QString sourcePath;
    QString metaData;
    QByteArray payload;
};

// Unwraps a request body; nothing when any layer is not what the uploader
// writes (not JSON, a repeated key, a member missing or of another kind, bad
// Base64, not a CBOR map of texts).
std::optional<tagEdgeUpload> decodeEdgeRequestBody(const QByteArray &body);

} // namespace remote
