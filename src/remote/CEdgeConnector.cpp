#include "remote/CEdgeConnector.h"

#include "remote/EdgeMessage.h"
#include "remote/EdgeTypes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <log4cplus/loggingmacros.h>

#include <algorithm>

namespace {

constexpr int MaxErrorCount = 10;
constexpr int ManyErrors = 4;
constexpr int TerrainSequenceCount = 512;
const char *const NameProperty = "edgeName";
const char *const SourceNameProperty = "edgeSourceName";
const char *const ErrorSeenProperty = "edgeErrorSeen";

// Shared by every instance of the process, as the upload's numbering is.
QString g_latestError;
int g_batchCounter = 0;
int g_terrainSequence = 0;

QString replyName(const QObject *reply)
{
    return reply->property(NameProperty).toString();
}

} // namespace

CEdgeConnector::CEdgeConnector(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_logger(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CEdgeConnector")))
{
    connect(m_manager, &QNetworkAccessManager::finished, this, &CEdgeConnector::managerFinished);
}

CEdgeConnector::~CEdgeConnector() = default;

int CEdgeConnector::terrainSequence() { return g_terrainSequence; }

void CEdgeConnector::setTerrainSequence(int number)
{
    g_terrainSequence = std::clamp(number, 0, TerrainSequenceCount - 1);
}

void CEdgeConnector::resetSharedState()
{
    g_latestError.clear();
    g_batchCounter = 0;
    g_terrainSequence = 0;
}

void CEdgeConnector::resetHasError() { m_hasError = false; }

bool CEdgeConnector::sendDataToSkyvane(const QString &fileName, int numFiles, const QString &vesselId,
                                       const QByteArray &data, qint64 iSeek)
{
    if (m_hasError)
        return false;
    if (m_killNetworkTraffic)
        return true;

    const QString path = m_edgePath.startsWith(QLatin1Char('/')) ? m_edgePath.mid(1) : m_edgePath;
    QNetworkRequest request(QUrl(QStringLiteral("HTTP://%1:%2/%3").arg(m_host).arg(m_port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(m_transferTimeoutMs);

    QString name = fileName;
    const bool terrain = name.contains(QLatin1String(".tiff"));
    if (terrain)
        name = name.left(name.lastIndexOf(QLatin1Char('.'))) + QLatin1Char('_') + QString::number(g_terrainSequence)
               + QStringLiteral(".tiff");

    QString messageName = name;
    if (numFiles < 1) {
        g_batchCounter = 0;
        LOG4CPLUS_DEBUG(m_logger, ("Sending " + messageName).toStdString());
    } else {
        ++g_batchCounter;
        messageName += QStringLiteral("@%1:%2").arg(g_batchCounter).arg(numFiles);
        LOG4CPLUS_INFO(m_logger, ("Sending " + messageName).toStdString());
        if (g_batchCounter >= numFiles)
            g_batchCounter = 0;
    }

    const QByteArray hyxData = remote::makeHyxData(messageName, vesselId, data);
    if (hyxData.isEmpty()) {
        qWarning().noquote() << "CEdgeConnector::makeHyxData(): Hyxdata is empty";
        qWarning().noquote() << "CEdgeConnector::sendDataToSkyvane(): Sending empty body";
    }

    QString topic = remote::topicFor(name, vesselId);
    if (terrain) {
        topic += QStringLiteral("/p") + QString::number(g_terrainSequence);
        g_terrainSequence = (g_terrainSequence + 1) % TerrainSequenceCount;
    }

    QNetworkReply *reply = m_manager->post(request, remote::edgeRequestBody(hyxData, topic));
    reply->setProperty(NameProperty, name);
    reply->setProperty(SourceNameProperty, fileName);
    connect(reply, &QNetworkReply::uploadProgress, this, &CEdgeConnector::uploadProgress);
    connect(reply, &QNetworkReply::errorOccurred, this, &CEdgeConnector::networkError);

    emit edgeFileTransfered(name, iSeek + data.size());
    return true;
}

bool CEdgeConnector::sendFileToSkyvane(const QString &filePath, const QString &vesselId, const QByteArray &,
                                       qint64 iSeek)
{
    if (m_hasError)
        return false;
    if (m_killNetworkTraffic)
        return true;
    QFile file(filePath);
    if (iSeek >= file.size())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "CEdgeConnector::sendFileToSkyvane - WARNING - unable to open file" << file.errorString();
        return true;
    }
    if (iSeek != 0 && !file.seek(iSeek)) {
        qDebug() << "CEdgeConnector::sendFileToSkyvane - WARNING - could not seek in" << filePath << iSeek
                 << file.errorString();
        return true;
    }
    return sendDataToSkyvane(filePath, 0, vesselId, file.readAll(), 0);
}

void CEdgeConnector::updateStatus(bool success, const QString &errorText)
{
    m_errorCount = std::clamp(m_errorCount + (success ? -1 : 1), 0, MaxErrorCount);
    if (!errorText.isEmpty())
        g_latestError = errorText;
    if (m_errorCount == 0) {
        emit edgeConnectorStatus(QCoreApplication::translate("CEdgeConnector",
                                                             "Connected and sending data to Mapping Cloud Connector."),
                                 1);
        return;
    }
    emit edgeConnectorStatus(
        QCoreApplication::translate("CEdgeConnector",
                                    "Mapping Cloud Connector are experiencing some errors.\nLatest error.\n%1")
            .arg(g_latestError),
        m_errorCount > ManyErrors ? 3 : 2);
}

void CEdgeConnector::uploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (bytesTotal == 0 || !reply)
        return;
    const QString name = replyName(reply);
    emit edgeTransferProgress(bytesSent, bytesTotal, name);
    const qint64 percent = bytesSent * 100 / bytesTotal;
    qDebug() << "CEdgeConnector::uploadProgress - INFO - file:" << name << "sent:" << bytesSent
             << "of total:" << bytesTotal << "P:" << percent << "%";
    // The status counts an upload as done only when the service has answered
    // it (managerFinished): all bytes sent is not yet taken.
}

void CEdgeConnector::networkError(QNetworkReply::NetworkError code)
{
    if (auto *reply = qobject_cast<QNetworkReply *>(sender()))
        raiseError(reply, code);
}

void CEdgeConnector::raiseError(QNetworkReply *reply, QNetworkReply::NetworkError code)
{
    if (reply->property(ErrorSeenProperty).toBool())
        return;
    reply->setProperty(ErrorSeenProperty, true);
    const bool raised = !m_hasError;
    m_hasError = true;
    qDebug() << "::networkError" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code)
             << reply->errorString();
    updateStatus(false, reply->errorString());
    if (raised)
        emit edgeErrorRaised();
}

void CEdgeConnector::managerFinished(QNetworkReply *reply)
{
    const QString name = replyName(reply);
    emit edgeUploadFinished(name);
    const bool delivered = reply->error() == QNetworkReply::NoError;
    if (delivered)
        updateStatus(true, QString());
    else
        raiseError(reply, reply->error()); // an error that came without its signal
    emit edgeUploadDone(reply->property(SourceNameProperty).toString(), delivered);
    reply->deleteLater();
}
