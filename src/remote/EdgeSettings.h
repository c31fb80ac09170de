#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The edge connector's own settings file ("appsettings.json").
namespace remote {

// The file under the data root: <PROGRAMDATA>/Orvalen Marine/EdgeConnector/appsettings.json.
QString edgeSettingsPath();

// The value "VesselTopicId" of the section "MQTT"; empty when the file, the
// section or the value is missing or the file is not JSON. Numbers are given
// as their text.
QString readVesselTopicId(const QString &appSettingsPath);

// A value of the settings file (edgeSettingsPath() when path is empty):
// invalid for an empty group or key; an empty text when the file is missing
// or unreadable; the member key of the object member group of the root
// object when it is there and not null; invalid otherwise (not JSON, a
// repeated key, no such member).
QVariant readAppSetting(const QString &group, const QString &key, const QString &path = QString());

// Where the edge connector service listens: section "EdgeConnector", keys
// "Host", "Port" (a number or its text, 1 to 65535) and "Path" (optional).
struct tagEdgeEndpoint
{
    QString host;
    quint16 port = 0;
    QString path;
};

// The endpoint of the settings text, or nothing with the reason (one line for
// the log) when the text does not name one.
std::optional<tagEdgeEndpoint> parseEdgeEndpoint(const QByteArray &text, QString *reason = nullptr);

// The same for a file: a missing or unreadable file is a reason too.
std::optional<tagEdgeEndpoint> readEdgeEndpoint(const QString &path, QString *reason = nullptr);

} // namespace remote
