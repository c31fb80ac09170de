#include "remote/EdgeSettings.h"

#include "platform/DataFolders.h"
#include "platform/JsonReader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace remote {

QString edgeSettingsPath()
{
    return platform::companyDataFolder() + QStringLiteral("EdgeConnector/appsettings.json");
}

QString readVesselTopicId(const QString &appSettingsPath)
{
    QFile file(appSettingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QJsonDocument document = platform::readJsonDocument(file.readAll());
    const QJsonValue value = document.object().value(QStringLiteral("MQTT")).toObject().value(
        QStringLiteral("VesselTopicId"));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return QString();
}

} // namespace remote
