/*
 * Reads the edge connector's own appsettings.json: the vessel topic id, any single group/key
 * value, and the service endpoint. Every file goes through platform::readJsonDocument. The
 * endpoint readers give a one-line reason on failure, and the other readers give an empty or
 * invalid value instead.
 */
#include "remote/EdgeSettings.h"

#include "platform/DataFolders.h"
#include "platform/JsonReader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace remote {

namespace {

// The reason pointer is optional. A null pointer means the caller wants no text.
void say(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

std::optional<int> portOf(const QJsonValue &value)
{
    // A JSON number must be whole and within 1 to 65535. For example, 8080 is accepted, while
    // 8080.5 and 0 are rejected.
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number >= 1 && number <= 65535 && std::floor(number) == number)
            return static_cast<int>(number);
        return std::nullopt;
    }
    bool ok = false;
    // Anything that is not a number is read as text. For example, " 443 " gives 443. A boolean, a
    // missing member or a non-numeric text makes toInt fail, which gives nothing.
    const int number = value.toString().trimmed().toInt(&ok);
    return ok && number >= 1 && number <= 65535 ? std::optional<int>(number) : std::nullopt;
}

} // namespace

QString edgeSettingsPath()
{
    return platform::companyDataFolder() + QStringLiteral("EdgeConnector/appsettings.json");
}

QString readVesselTopicId(const QString &appSettingsPath)
{
    QFile file(appSettingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // If the document is not an object, the lookup finds an empty object and the result is empty
    // text.
    const QJsonDocument document = platform::readJsonDocument(file.readAll());
    const QJsonValue value = document.object().value(QStringLiteral("MQTT")).toObject().value(
        QStringLiteral("VesselTopicId"));
    if (value.isString())
        return value.toString();
    // Numbers are written with up to 17 significant digits. For example, 12345 gives "12345".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return QString();
}

QVariant readAppSetting(const QString &group, const QString &key, const QString &path)
{
    if (group.isEmpty() || key.isEmpty())
        return QVariant();
    QFile file(path.isEmpty() ? edgeSettingsPath() : path);
    // An unreadable file gives a valid empty text, unlike the invalid variant returned for the
    // other failures.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QJsonDocument document = platform::readJsonDocument(file.readAll());
    if (!document.isObject())
        return QVariant();
    const QJsonValue section = document.object().value(group);
    if (!section.isObject())
        return QVariant();
    const QJsonValue value = section.toObject().value(key);
    // Both null and missing give an invalid variant. Any other JSON value is converted by
    // toVariant; a number becomes a double.
    if (value.isNull() || value.isUndefined())
        return QVariant();
    return value.toVariant();
}

std::optional<tagEdgeEndpoint> parseEdgeEndpoint(const QByteArray &text, QString *reason)
{
    // Text made only of whitespace gets its own reason before any JSON parsing.
    if (text.trimmed().isEmpty()) {
        say(reason, QStringLiteral("the file is empty"));
        return std::nullopt;
    }
    const QJsonDocument document = platform::readJsonDocument(text);
    if (!document.isObject()) {
        say(reason, QStringLiteral("the file is not a JSON object (or repeats a key)"));
        return std::nullopt;
    }
    const QJsonValue section = document.object().value(QStringLiteral("EdgeConnector"));
    if (!section.isObject()) {
        say(reason, QStringLiteral("it has no section \"EdgeConnector\""));
        return std::nullopt;
    }
    const QJsonObject values = section.toObject();
    // A non-text Host becomes empty text and is rejected like a missing one.
    const QString host = values.value(QStringLiteral("Host")).toString().trimmed();
    if (host.isEmpty()) {
        say(reason, QStringLiteral("\"EdgeConnector\" names no \"Host\""));
        return std::nullopt;
    }
    const std::optional<int> port = portOf(values.value(QStringLiteral("Port")));
    if (!port) {
        say(reason, QStringLiteral("\"EdgeConnector\" names no \"Port\" from 1 to 65535"));
        return std::nullopt;
    }
    tagEdgeEndpoint endpoint;
    endpoint.host = host;
    endpoint.port = static_cast<quint16>(*port);
    // Path is optional. A missing or non-text member leaves it empty.
    endpoint.path = values.value(QStringLiteral("Path")).toString();
    return endpoint;
}

std::optional<tagEdgeEndpoint> readEdgeEndpoint(const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(reason, QStringLiteral("it cannot be read: ") + file.errorString());
        return std::nullopt;
    }
    return parseEdgeEndpoint(file.readAll(), reason);
}

} // namespace remote
