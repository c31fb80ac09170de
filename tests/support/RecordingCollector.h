#pragma once

#include "remote/CSkyvaneConnector.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Stands in for the remote file collector: keeps every upload handed to it,
// in order; the folder and interval settings are taken and forgotten.
class RecordingCollector : public CSkyvaneConnector
{
public:
    struct Sent
    {
        QString name;
        QString vesselId;
        QByteArray data;
        remote::EdgeClass cls;
    };
    std::vector<Sent> sent;

    void setVesselId(const QString &) override {}
    void setFolder(int, const QString &) override {}
    void removeFolder(int, const QString &) override {}
    void setTerrainFolder(const QString &) override {}
    void setTerrainInterval(int) override {}
    void writeDecimationDefaults() override {}
    void sendData(const QString &name, const QString &vesselId, const QByteArray &data,
                  remote::EdgeClass cls = remote::EdgeClass::Event) override
    {
        sent.push_back({name, vesselId, data, cls});
    }
};
