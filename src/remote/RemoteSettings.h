#pragma once

#include <QString>

// The remote-operation settings of the operator GUI's settings file (gui.ini):
// decimations, the send-file quarantine and the grid engine type. Keys and
// defaults are the table in the .cpp; every read of a key that has a default
// writes the default first when the key is absent.
namespace remote {

class CRemoteSettings
{
public:
    // The settings file; gui.ini of the suite data folder when empty.
    explicit CRemoteSettings(QString iniPath = QString());

    const QString &path() const { return m_path; }

    // The defaults of group DECIMATIONS, each written when absent; when
    // RUNTIME/FirstRun is true the whole group is removed first.
    void writeDecimationDefaults() const;

    int getSendfileQuarantine() const;
    int getGEType() const;

    int numDispDecimation() const;
    int pingDispDecimation() const;
    int posDecimation() const;
    int hyxStatusDecimation() const;
    int terrainInterval() const;
    int killSwitch() const;

    void setDepthTailNumBeams(int value) const;
    void setDepthTailAcross(int value) const;
    void setDepthTailAlong(int value) const;
    void setNumDispDecimation(int value) const;
    void setPingDispDecimation(int value) const;
    void setPosDecimation(int value) const;
    void setTerrainInterval(int value) const;
    void resetKillSwitch() const;

private:
    int readInt(const char *group, const char *key, int fallback) const;
    int readWithDefault(const char *group, const char *key, int defaultValue, int fallback) const;
    void write(const char *group, const char *key, int value) const;

    QString m_path;
};

} // namespace remote
