#pragma once

#include "remote/CFileCollection.h"
#include "remote/COutbox.h"
#include "remote/RemoteSettings.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

class CEdgeConnector;
class CWatchedFolders;
class QTimer;

// The remote file collector: decides which files leave the vessel through the
// edge connector. It watches folders for new files, collects terrain grids on
// a timer or on request, sends collected files in paced batches, and keeps the
// remote-operation settings of gui.ini. The operations the rest of the program
// calls are virtual, so that tests can stand in a recorder.
class CSkyvaneConnector : public QObject
{
    Q_OBJECT

public:
    // Without an edge connector every send is skipped. gui.ini of the suite
    // data folder when guiIniPath is empty.
    explicit CSkyvaneConnector(std::shared_ptr<CEdgeConnector> edge = nullptr, const QString &guiIniPath = QString(),
                               QObject *parent = nullptr);
    ~CSkyvaneConnector() override;

    virtual void setVesselId(const QString &id);
    virtual void setFolder(int type, const QString &path);
    virtual void removeFolder(int type, const QString &path);
    virtual void setTerrainFolder(const QString &path);
    virtual void setTerrainInterval(int seconds);
    virtual void writeDecimationDefaults();
    // A buffer under a name; status (periodic) waits coalesced with the
    // newer status of its name, anything else is kept until it is taken.
    virtual void sendData(const QString &name, const QString &vesselId, const QByteArray &data,
                          remote::EdgeClass cls = remote::EdgeClass::Event);

    void transferAllGrids2(int age);
    void sendFolderFiles(const QString &folder, const QString &filter);
    void sendFile(const QString &path);
    // Path to size: the files are read from disk when they are sent.
    QMap<QString, qint64> getAllFileData(const QString &folder, const QString &filter, bool quarantine,
                                         bool terrainOnly, int ageMinutes);

    // A value of the edge connector's settings file (EdgeSettings.h).
    static QVariant readAppSetting(const QString &group, const QString &key, const QString &path = QString());

    const QString &vesselId() const { return m_vesselId; }
    const QString &terrainFolder() const { return m_terrainFolder; }
    QString folder(int type) const { return m_folders.value(type); }
    QStringList watchedFolders() const;
    bool terrainTimerActive() const;
    const remote::CRemoteSettings &settings() const { return m_settings; }
    CEdgeConnector *edgeConnector() const { return m_edge.get(); }
    CFileCollection &collection() { return m_collection; }
    // How often a new file in a watched folder is looked at, and how long it
    // must stay unchanged (a profile or track; an archive).
    void setSettleMs(int ms);
    void setQuietMs(int fileMs, int archiveMs);
    // How often gui.ini is looked at for the kill switch.
    void setKillSwitchPollMs(int ms);
    // Reads the kill switch of gui.ini now and applies it.
    void applyKillSwitch();
    void setBatchIntervalMs(int ms) { m_batchIntervalMs = ms; }
    // Collection kind 4 (the type-4 folder) on the terrain timer.
    void enableCollection(int kind, bool on);

public slots:
    void pathChanged(const QString &path);
    void transferFileDataInternal();
    void sendBatch(int num);
    int getGEType() const { return m_settings.getGEType(); }
    int getSendfileQuarantine() const { return m_settings.getSendfileQuarantine(); }

signals:
    void relayedEdgeConnectorStatus(const QString &strStatus, int level);

private:
    // A file by its path; true when it is kept or there is nothing to send.
    bool sendPath(const QString &path, bool onlyIfChanged, int batchIndex = 0, int batchCount = 0);
    void startBatch(QMap<QString, qint64> files);
    void pollKillSwitch();

    std::shared_ptr<CEdgeConnector> m_edge;
    remote::CRemoteSettings m_settings;
    QString m_vesselId;
    QMap<int, QString> m_folders; // kinds 1, 2 and 4
    QString m_terrainFolder;
    QString m_missingTerrainFolder; // warned about already
    QSet<int> m_collections;
    CWatchedFolders *m_watched;
    CFileCollection m_collection;
    QTimer *m_terrainTimer;
    QTimer *m_batchTimer;
    QTimer *m_killSwitchTimer;
    qint64 m_guiIniModifiedMs = -1;
    QMap<QString, qint64> m_sendQueue;
    int m_batchSize = 0;
    int m_batchIndex = 0; // the collector numbers its own batches
    int m_batchIntervalMs = 500;
    bool m_batchHeld = false; // told once while a batch file waits
};
