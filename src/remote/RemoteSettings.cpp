/*
 * Reads and writes the remote-operation keys of one INI file, each key addressed as "GROUP/name".
 * No QSettings object outlives a call: every method opens its own on m_path with the checked INI
 * format, so each read sees what earlier calls synced and each write is synced before the call
 * returns. The private readers and writer back the public getters and setters. Getters convert the
 * stored text to int and return their fallback when that fails. Failed syncs are only logged.
 */
#include "remote/RemoteSettings.h"

#include "platform/DataFolders.h"
#include "platform/SettingsIniFormat.h"

#include <QDebug>
#include <QSettings>

namespace remote {

namespace {

constexpr const char *Decimations = "DECIMATIONS";
constexpr const char *RemoteGroup = "REMOTESETTINGS";
constexpr const char *Runtime = "RUNTIME";

// One entry of the DECIMATIONS defaults: the key inside the group and the value written when that
// key is absent.
struct tagDefault
{
    const char *key;
    int value;
};

// Written by writeDecimationDefaults; DEPTHTAIL_NUMBEAMS has no default.
constexpr tagDefault DecimationDefaults[] = {
    {"DEPTHTAIL_ACROSS", 10}, {"DEPTHTAIL_ALONG", 2}, {"POS", 2},           {"HYX_STATUS", 2},
    {"TERRAIN_INTERVAL", 60}, {"PINGDISP_DATA", 2},   {"NUMDISP_DATA", 2}, {"KILL_SWITCH", 0},
};

// Joins group and name with "/", the separator QSettings uses for a group: ("DECIMATIONS", "POS")
// gives "DECIMATIONS/POS".
QString key(const char *group, const char *name)
{
    return QLatin1String(group) + QLatin1Char('/') + QLatin1String(name);
}

// A shared file: replaced whole on every write, and a write that did not land
// is said so.
void syncChecked(QSettings &settings)
{
    settings.sync();
    // The settings object is dropped right after the call, so a write that failed here is not
    // retried; the warning is all that remains.
    if (settings.status() != QSettings::NoError)
        qWarning().noquote() << "CSkyvaneConnector: could not write " + settings.fileName();
}

} // namespace

// A non-empty path is moved in unchanged; only an empty one is replaced by gui.ini under the suite
// data folder.
CRemoteSettings::CRemoteSettings(QString iniPath)
    : m_path(iniPath.isEmpty() ? platform::suiteDataFolder() + QStringLiteral("gui.ini") : std::move(iniPath))
{
}

void CRemoteSettings::writeDecimationDefaults() const
{
    QSettings settings(m_path, platform::checkedIniFormat());
    // FirstRun counts as false when absent. When it is true, every DECIMATIONS key goes, values
    // the operator set among them, so the loop below writes each default anew.
    if (settings.value(key(Runtime, "FirstRun"), false).toBool())
        settings.remove(QLatin1String(Decimations));
    // Only missing keys are written, so existing values survive unless removed above;
    // DEPTHTAIL_NUMBEAMS is not in the table and is left as it is.
    for (const tagDefault &entry : DecimationDefaults)
        if (!settings.contains(key(Decimations, entry.key)))
            settings.setValue(key(Decimations, entry.key), entry.value);
    // One sync covers the removal and all defaults written by the loop.
    syncChecked(settings);
}

int CRemoteSettings::readInt(const char *group, const char *name, int fallback) const
{
    const QSettings settings(m_path, platform::checkedIniFormat());
    bool ok = false;
    // A stored text that is not a number, such as "abc", fails toInt, and the caller's fallback is
    // returned instead of 0.
    const int value = settings.value(key(group, name), fallback).toInt(&ok);
    return ok ? value : fallback;
}

// The inner scope syncs and destroys the writing object before readInt opens its own, so the read
// sees the default just written.
int CRemoteSettings::readWithDefault(const char *group, const char *name, int defaultValue, int fallback) const
{
    {
        QSettings settings(m_path, platform::checkedIniFormat());
        if (!settings.contains(key(group, name))) {
            settings.setValue(key(group, name), defaultValue);
            syncChecked(settings);
        }
    }
    // An absent SENDFILE_QUARANTINE_SEC is written as 30 and read back as 30; a stored "x" is kept
    // in the file and read as the fallback 1.
    return readInt(group, name, fallback);
}

void CRemoteSettings::write(const char *group, const char *name, int value) const
{
    QSettings settings(m_path, platform::checkedIniFormat());
    settings.setValue(key(group, name), value);
    syncChecked(settings);
}

int CRemoteSettings::getSendfileQuarantine() const
{
    return readWithDefault(RemoteGroup, "SENDFILE_QUARANTINE_SEC", 30, 1);
}

int CRemoteSettings::getGEType() const { return readWithDefault(Runtime, "GRIDENGINE", 1, 1); }
// These getters never write an absent key; their fallbacks equal the table's defaults, so an
// absent key reads as its default.
int CRemoteSettings::numDispDecimation() const { return readInt(Decimations, "NUMDISP_DATA", 2); }
int CRemoteSettings::pingDispDecimation() const { return readInt(Decimations, "PINGDISP_DATA", 2); }
int CRemoteSettings::posDecimation() const { return readInt(Decimations, "POS", 2); }
int CRemoteSettings::hyxStatusDecimation() const { return readInt(Decimations, "HYX_STATUS", 2); }
int CRemoteSettings::terrainInterval() const { return readInt(Decimations, "TERRAIN_INTERVAL", 60); }
int CRemoteSettings::killSwitch() const { return readInt(Decimations, "KILL_SWITCH", 0); }

// Each setter writes and syncs at once, creating the key when absent.
void CRemoteSettings::setDepthTailNumBeams(int value) const { write(Decimations, "DEPTHTAIL_NUMBEAMS", value); }
void CRemoteSettings::setDepthTailAcross(int value) const { write(Decimations, "DEPTHTAIL_ACROSS", value); }
void CRemoteSettings::setDepthTailAlong(int value) const { write(Decimations, "DEPTHTAIL_ALONG", value); }
void CRemoteSettings::setNumDispDecimation(int value) const { write(Decimations, "NUMDISP_DATA", value); }
void CRemoteSettings::setPingDispDecimation(int value) const { write(Decimations, "PINGDISP_DATA", value); }
void CRemoteSettings::setPosDecimation(int value) const { write(Decimations, "POS", value); }
void CRemoteSettings::setTerrainInterval(int value) const { write(Decimations, "TERRAIN_INTERVAL", value); }
void CRemoteSettings::resetKillSwitch() const { write(Decimations, "KILL_SWITCH", 0); }

} // namespace remote
