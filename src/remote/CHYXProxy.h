#pragma once

#include "remote/EdgeSettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CEdgeConnector;
class CSkyvaneConnector;
class QTimer;

// The remote-operations facade: it finds the edge connector service, creates
// the remote file collector with its uploader and hands the collector out.
//
// Remote operation is available when the vessel is set up for it (the
// VesselRemote setting) and the edge connector's settings file names the
// service's "Host" and "Port" (section "EdgeConnector"). The facade decides
// this once, the first time the collector is asked for (the executive asks at
// the end of its remote set-up, after waiting for the settings file); a
// missing, empty or malformed file turns remote operation off with one line
// in the log.
//
// A network error makes the uploader refuse every upload until its error is
// reset. The facade resets it after a delay that doubles with each error in a
// row, up to a limit, and starts again from the first delay once an upload is
// delivered; so a failing service is asked again at a falling rate and a
// recovered one gets the vessel's traffic again without a restart.
class CHYXProxy : public QObject
{
    Q_OBJECT

public:
    // The process-wide facade, or null when the library offers none. The
    // argument is the library's selector; the suite always passes 0.
    static CHYXProxy *instance(int selector);

    // True when the process-wide facade hands out a collector.
    static bool isEnabled();

    // Where a facade of its own (tests) looks: the settings file, the
    // remote-vessel flag and gui.ini.
    struct tagSources
    {
        QString appSettingsPath;               // edgeSettingsPath() when empty
        std::function<bool()> vesselRemote;    // the VesselRemote setting when empty
        QString guiIniPath;                    // gui.ini of the suite data folder when empty
        QString outboxPath;                    // edge-outbox.db of the suite data folder when empty
    };
    explicit CHYXProxy(tagSources sources, QObject *parent = nullptr);
    ~CHYXProxy() override;

    // The one remote file collector of the process, or an empty pointer.
    std::shared_ptr<CSkyvaneConnector> getSkyvaneConnectorInstance() const;
    // Installs the collector (or removes it with an empty pointer); the
    // facade hands it out from then on and creates none of its own.
    void setSkyvaneConnector(std::shared_ptr<CSkyvaneConnector> connector);

    // Turns remote operation off for the rest of the process (the executive
    // found no vessel topic).
    void disableRemoteOperation();

    // What events and status may hold in the edge outbox.
    void setOutboxLimitBytes(qint64 bytes);

    // The delays between a network error and the next attempt.
    void setRetryDelays(int firstMs, int maxMs);
    int nextRetryDelayMs() const { return m_retryDelayMs; }

signals:
    // A status report of the edge connection, delivered on the GUI thread.
    void edgeConnectorStatus(const QString &status, int value);

private:
    CHYXProxy();
    void decide() const;
    void createConnector(const remote::tagEdgeEndpoint &endpoint);
    void scheduleRetry();
    void retryNow();

    tagSources m_sources;
    mutable bool m_decided = false;
    std::shared_ptr<CSkyvaneConnector> m_connector;
    std::shared_ptr<CEdgeConnector> m_edge;
    QTimer *m_retryTimer;
    qint64 m_outboxLimitBytes = 256ll * 1024 * 1024;
    int m_firstRetryMs = 1000;
    int m_maxRetryMs = 60000;
    int m_retryDelayMs = 1000;
};
