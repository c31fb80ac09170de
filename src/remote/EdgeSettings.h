#pragma once

#include <QString>

// The edge connector's own settings file ("appsettings.json").
namespace remote {

// The file under the data root: <PROGRAMDATA>/Orvalen Marine/EdgeConnector/appsettings.json.
QString edgeSettingsPath();

// The value "VesselTopicId" of the section "MQTT"; empty when the file, the
// section or the value is missing or the file is not JSON. Numbers are given
// as their text.
QString readVesselTopicId(const QString &appSettingsPath);

} // namespace remote
