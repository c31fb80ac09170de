#pragma once

#include "remote/COutbox.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <log4cplus/logger.h>

#include <memory>

class QNetworkAccessManager;

// Uploads what is bound for the edge connector service: a POST of the edge
// message (EdgeMessage.h) under the topic of its name. Everything handed in is
// first kept in the outbox on disk (COutbox.h) and leaves it only once the
// service has answered 2xx; so an outage or a restart loses nothing, and the
// service recognises a repeat by the item's key. Uploads run asynchronously on
// the owner's event loop, oldest first and in order per topic, one file at a
// time (streamed from disk), and their outcome becomes a status text with a
// level for the operator.
class CEdgeConnector : public QObject
{
    Q_OBJECT

public:
    // Without an outbox (none set) the items wait in one kept in memory: the
    // tests' and a vessel's whose data root cannot hold one.
    explicit CEdgeConnector(QObject *parent = nullptr);
    ~CEdgeConnector() override;

    // The outbox file under the data root; false (and the reason logged) when
    // none can be opened, and the connector keeps what it gets in memory.
    bool openOutbox(const QString &path);
    remote::COutbox *outbox() const { return m_outbox.get(); }

    // The terrain sequence number (0 to 511) that every instance shares.
    static int terrainSequence();
    static void setTerrainSequence(int number);
    static void resetSharedState();

    int errorCount() const { return m_errorCount; }
    bool hasError() const { return m_hasError; }
    // A request that sends nothing and gets no answer for this long is
    // given up (a stalled service must not hold an upload for ever).
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    // Uploads at once; files count as one each but go one at a time.
    void setMaxInFlight(int count) { m_maxInFlight = count < 1 ? 1 : count; }
    int inFlight() const { return int(m_replies.size()); }

    // What the collector hands in. Numbered files of a batch carry their place
    // in it ("@index:count"); with onlyIfChanged a file the service already
    // took as it is now, or one already waiting, is not queued again.
    struct tagSend
    {
        QString name;
        QString vesselId;
        remote::EdgeClass cls = remote::EdgeClass::Event;
        QByteArray data;     // events and status
        QString path;        // files
        qint64 offset = 0;
        int batchIndex = 0;  // 1..batchCount, or 0 when not numbered
        int batchCount = 0;
        bool onlyIfChanged = false;
        bool renameWhenSent = false;
    };
    enum class EQueued
    {
        Queued,
        Skipped, // killed traffic, nothing to send, or the file was sent already
        Refused, // not kept: the caller keeps it (a file waits in its folder)
    };
    EQueued queue(const tagSend &send);

public slots:
    // A buffer, numbered in a batch of numFiles when that is 1 or more. True
    // when it is kept for the service (or skipped while traffic is killed);
    // false only when it cannot be kept.
    bool sendDataToSkyvane(const QString &fileName, int numFiles, const QString &vesselId, const QByteArray &data,
                           qint64 iSeek = 0);
    // The file from offset iSeek to its end, read from disk when it is sent.
    bool sendFileToSkyvane(const QString &filePath, const QString &vesselId, const QByteArray &data,
                           qint64 iSeek = 0);

    void setHost(const QString &address) { m_host = address; }
    void setHostPort(int port) { m_port = port; }
    void setEdgePath(const QString &path) { m_edgePath = path; }
    void setEdgeAttribute(const QString &id, const QString &value) { m_attributes.insert(id, value); }
    void clearEdgeAttributes() { m_attributes.clear(); }
    // Killed: nothing new is kept and nothing waiting is sent until it is
    // switched off again.
    void setKillNetworkTraffic(bool flag);
    bool getKillNetworkTraffic() const { return m_killNetworkTraffic; }
    // After a network error the outbox is held until this is called.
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
    // A network error set has-error: the outbox is held until it is reset.
    void edgeErrorRaised();

private:
    void updateStatus(bool success, const QString &errorText);
    // Once per reply: has-error set, the error counted and logged.
    void raiseError(QNetworkReply *reply, const QString &errorText);
    // Starts what may go now.
    void pump();
    bool post(const remote::tagOutboxItem &item);
    void delivered(const remote::tagOutboxItem &item);
    // A file item whose file has gone: taken already (an archive renamed
    // before a restart) or lost; either way there is nothing to send.
    bool fileGone(const remote::tagOutboxItem &item);

    QNetworkAccessManager *m_manager;
    std::unique_ptr<remote::COutbox> m_outbox;
    QString m_host;
    int m_port = 0;
    QString m_edgePath;
    QMap<QString, QString> m_attributes;
    bool m_killNetworkTraffic = false;
    bool m_hasError = false;
    int m_errorCount = 0;
    int m_transferTimeoutMs = 30000;
    int m_maxInFlight = 4;
    bool m_pumpQueued = false;
    QHash<QNetworkReply *, qint64> m_replies; // reply -> outbox seq
    bool m_fileInFlight = false;
    log4cplus::Logger m_logger;
};
