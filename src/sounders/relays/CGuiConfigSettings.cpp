/*
 * Reads operator GUI settings from gui.ini through QSettings in the platform's INI format,
 * interprets setting texts as flags, and picks the vessel id that remote operation uses.
 */
#include "sounders/relays/CGuiConfigSettings.h"

#include "platform/SettingsIniFormat.h"
#include "platform/DataFolders.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

QString guiIniPath()
{
    return platform::suiteDataFolder() + QStringLiteral("gui.ini");
}

QString readGuiSetting(const QString &iniPath, const QString &group, const QString &key)
{
    // An empty path returns empty without creating a QSettings object.
    if (iniPath.isEmpty())
        return {};
    const QSettings settings(iniPath, platform::checkedIniFormat());
    // QSettings addresses a key inside a group as "group/key".
    const QVariant value = settings.value(group + QLatin1Char('/') + key);
    // An unquoted value with commas reads as a list; the text is what was written.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    // A missing key gives an invalid QVariant, whose string is empty.
    return value.toString();
}

bool settingIsTrue(const QString &value)
{
    // Surrounding spaces are ignored, so " FALSE " is false, while "no" and "00" count as true.
    const QString text = value.trimmed();
    return !text.isEmpty() && text != QLatin1String("0") && text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

QString initialVesselId(int remoteMode, const QString &iniPath)
{
    // In any other mode, the file is never read.
    if (remoteMode == 2) {
        const QString id = readGuiSetting(iniPath, QStringLiteral("REMOTESETTINGS"), QStringLiteral("Vessel_ID"));
        if (!id.isEmpty())
            return id;
    }
    return QStringLiteral("default");
}
