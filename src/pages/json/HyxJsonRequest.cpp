#include "pages/json/HyxJsonRequest.h"

#include "platform/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonArray>

#include <algorithm>
#include <utility>
#include <vector>

namespace hyxjson {

namespace {

using Key = std::pair<const char *, QJsonValue::Type>;

const std::vector<Key> SurveySettingsKeys = {
    {"name", QJsonValue::String},       {"comment", QJsonValue::String},  {"projection", QJsonValue::String},
    {"appendvessel", QJsonValue::Bool}, {"commonroot", QJsonValue::String}, {"rawdatafilestruct", QJsonValue::String},
    {"rawroot", QJsonValue::String},    {"gridroot", QJsonValue::String},
};

const std::vector<Key> CustomProjectionKeys = {
    {"utmzone", QJsonValue::Double},  {"utmsouth", QJsonValue::Bool},    {"userdef", QJsonValue::Bool},
    {"userdefstring", QJsonValue::String}, {"projname", QJsonValue::String},
};

QString typeName(QJsonValue::Type type)
{
    switch (type) {
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    default:
        return QStringLiteral("a string");
    }
}

QString checkKeys(const QJsonObject &object, const std::vector<Key> &keys, QStringList &unknown)
{
    QString error;
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const Key &key : keys) {
            if (it.key() != QLatin1String(key.first))
                continue;
            known = true;
            if (it.value().type() != key.second && error.isEmpty())
                error = QStringLiteral("Wrong type of \"%1\": must be %2").arg(it.key(), typeName(key.second));
        }
        if (!known)
            unknown.append(it.key());
    }
    return error;
}

QByteArray sentence(const QString &method, const QString &id, const QByteArray &document)
{
    return "$ORHYX,401," + method.toUtf8() + ',' + id.toUtf8() + ',' + document;
}

} // namespace

std::optional<tagRequest> decodeRequest(const QByteArray &datagram)
{
    // Counted as every sentence is: the talker is field 0, the sentence id
    // field 1; the method and the request id follow.
    const QList<QByteArray> fields = datagram.split(',');
    if (fields.size() < 4)
        return std::nullopt;
    // A GET may end the sentence with its line end, which is no part of the
    // request id the reply names.
    return tagRequest{QString::fromUtf8(fields[2]), QString::fromUtf8(fields[3]).trimmed()};
}

std::optional<QJsonObject> postObject(const QByteArray &datagram, QString &error)
{
    const int start = datagram.indexOf('{');
    if (start < 0) {
        error = QStringLiteral("no JSON object");
        return std::nullopt;
    }
    const QByteArray text = datagram.mid(start);
    if (platform::repeatsJsonKey(text)) {
        error = QStringLiteral("repeated key");
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = parse.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    // Qt keeps a key with a run of NUL characters but may not find it
    // again, so the checks of the keys could not be trusted; no page sends
    // one.
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().contains(QChar(0))) {
            error = QStringLiteral("key with a NUL character");
            return std::nullopt;
        }
    }
    return object;
}

QString checkSurveySettings(const QJsonObject &object, QStringList &unknown)
{
    return checkKeys(object, SurveySettingsKeys, unknown);
}

QString checkCustomProjection(const QJsonObject &object, QStringList &unknown)
{
    return checkKeys(object, CustomProjectionKeys, unknown);
}

QByteArray responseDocument(bool success, const QString &description, const QJsonObject &object)
{
    QJsonObject response;
    response.insert(QStringLiteral("status"), success ? QStringLiteral("200") : QStringLiteral("500"));
    response.insert(QStringLiteral("description"), description);
    response.insert(QStringLiteral("respons"), QJsonArray{object});
    return QJsonDocument(response).toJson(QJsonDocument::Indented);
}

QByteArray replySentence(const QString &method, const QString &id, bool success, const QString &description,
                         const QJsonObject &object)
{
    QByteArray reply = sentence(method, id, responseDocument(success, description, object));
    if (reply.size() <= DatagramMax)
        return reply;
    // The web page gets a reason it can show instead of nothing at all.
    const QByteArray tooLarge =
        responseDocument(false, QStringLiteral("Reply too large for one datagram (%1 bytes)").arg(reply.size()), {});
    const int room = DatagramMax - int(sentence(method, QString(), tooLarge).size());
    // A character cut in half comes back as one replacement of up to 3 bytes.
    return sentence(method, QString::fromUtf8(id.toUtf8().left(std::max(room - 3, 0))), tooLarge);
}

} // namespace hyxjson
