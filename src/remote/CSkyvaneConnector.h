#pragma once

#include <QByteArray>
#include <QString>

// The remote file collector. The facade hands out none yet, so callers only
// ever see an empty pointer; the operations the executive calls are declared
// with the signatures they keep.
class CSkyvaneConnector
{
public:
    virtual ~CSkyvaneConnector() = default;
    virtual void setVesselId(const QString &id) = 0;
    virtual void setFolder(int type, const QString &path) = 0;
    virtual void removeFolder(int type, const QString &path) = 0;
    virtual void setTerrainFolder(const QString &path) = 0;
    virtual void setTerrainInterval(int seconds) = 0;
    virtual void writeDecimationDefaults() = 0;
    virtual void sendData(const QString &name, const QString &vesselId, const QByteArray &data) = 0;
};
