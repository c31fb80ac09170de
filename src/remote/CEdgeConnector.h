#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <log4cplus/logger.h>

class QNetworkAccessManager;

// Uploads one buffer or file at a time to the edge connector service: a POST
// of the edge message (EdgeMessage.h) under the topic of its name. Uploads run
// asynchronously on the owner's event loop, several may be in flight, and
// their outcome becomes a status text with a level for the operator.
class CEdgeConnector : public QObject
{
    Q_OBJECT

public:
    explicit CEdgeConnector(QObject *parent = nullptr);
    ~CEdgeConnector() override;

    // The values every instance shares: the batch counter of numbered
    // uploads and the terrain sequence number (0 to 511).
    static int terrainSequence();
    static void setTerrainSequence(int number);
    static void resetSharedState();

    int errorCount() const { return m_errorCount; }
    bool hasError() const { return m_hasError; }
    // A request that sends nothing and gets no answer for this long is
    // given up (a stalled service must not hold an upload for ever).
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }

public slots:
    bool sendDataToSkyvane(const QString &fileName, int numFiles, const QString &vesselId, const QByteArray &data,
                           qint64 iSeek = 0);
    bool sendFileToSkyvane(const QString &filePath, const QString &vesselId, const QByteArray &data,
                           qint64 iSeek = 0);

    void setHost(const QString &address) { m_host = address; }
    void setHostPort(int port) { m_port = port; }
    void setEdgePath(const QString &path) { m_edgePath = path; }
    void setEdgeAttribute(const QString &id, const QString &value) { m_attributes.insert(id, value); }
    void clearEdgeAttributes() { m_attributes.clear(); }
    void setKillNetworkTraffic(bool flag) { m_killNetworkTraffic = flag; }
    bool getKillNetworkTraffic() const { return m_killNetworkTraffic; }
    void resetHasError();

    void managerFinished(QNetworkReply *reply);
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void networkError(QNetworkReply::NetworkError code);

signals:
    void edgeTransferProgress(qint64 sent, qint64 total, const QString &fileName);
    void edgeFileTransfered(const QString &fileName, qint64 iProgress);
    void edgeUploadFinished(const QString &fileName);
    void edgeConnectorStatus(const QString &strStatus, int level);
    // Once an upload has its answer: delivered when the service took it
    // (a 2xx answer), under the name it was handed in with.
    void edgeUploadDone(const QString &fileName, bool delivered);
    // A network error set has-error: uploads are refused until it is reset.
    void edgeErrorRaised();

private:
    void updateStatus(bool success, const QString &errorText);
    // Once per reply: has-error set, the error counted and logged.
    void raiseError(QNetworkReply *reply, QNetworkReply::NetworkError code);

    QNetworkAccessManager *m_manager;
    QString m_host;
    int m_port = 0;
    QString m_edgePath;
    QMap<QString, QString> m_attributes;
    bool m_killNetworkTraffic = false;
    bool m_hasError = false;
    int m_errorCount = 0;
    int m_transferTimeoutMs = 30000;
    log4cplus::Logger m_logger;
};
