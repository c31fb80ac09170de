/*
 * Keeps uploads bound for an edge service in a COutbox and posts them over HTTP as JSON, one
 * QNetworkReply per outbox item. queue names and numbers each item, stores it and schedules pump
 * for the next event-loop pass; pump picks the oldest items that may start, and post sends each
 * one. managerFinished removes an item answered with 2xx through delivered, or else raises the
 * error flag, which stops pump until resetHasError is called. The outbox starts in memory, and
 * openOutbox can swap in a file-backed one before the first upload. The latest error text, the
 * batch counter and the terrain sequence are shared by every instance.
 */
#include "remote/CEdgeConnector.h"

#include "remote/CEdgeFileBody.h"
#include "remote/EdgeMessage.h"
#include "remote/EdgeTypes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <log4cplus/loggingmacros.h>

#include <algorithm>

namespace {

using remote::EdgeClass;
using remote::tagOutboxItem;

// The status counter stays within 0..10, so even after a long outage ten successes bring the
// status back to connected.
constexpr int MaxErrorCount = 10;
// More than four counted errors raise the status level from 2 to 3.
constexpr int ManyErrors = 4;
// Terrain uploads are numbered 0..511 and then wrap around.
constexpr int TerrainSequenceCount = 512;
// These dynamic properties are set on each reply: the name the caller knows, and whether its error
// was already counted.
const char *const NameProperty = "edgeName";
const char *const ErrorSeenProperty = "edgeErrorSeen";

// Shared by every instance of the process, as the upload's numbering is.
QString g_latestError;
int g_batchCounter = 0;
int g_terrainSequence = 0;

QString replyName(const QObject *reply) { return reply->property(NameProperty).toString(); }

// Example: "/data/a.b.7z" becomes "/data/a.b_sent.7z", because completeBaseName drops only the
// last suffix.
QString sentArchiveName(const QString &path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_sent.7z");
}

} // namespace

CEdgeConnector::CEdgeConnector(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_logger(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CEdgeConnector")))
{
    // A redirect is an answer like any other that is not 2xx: not taken.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(m_manager, &QNetworkAccessManager::finished, this, &CEdgeConnector::managerFinished);
    QString note;
    QString error;
    // The in-memory outbox lets the connector queue work without any file; the note and the error
    // of this open are not used.
    m_outbox = remote::COutbox::open(QStringLiteral(":memory:"), &note, &error);
}

CEdgeConnector::~CEdgeConnector()
{
    // Replies still running are ended here, without their answers counting.
    m_manager->disconnect(this);
    // Each reply is disconnected before abort, so its error signal does not reach this object.
    for (QNetworkReply *reply : m_replies.keys()) {
        reply->disconnect(this);
        reply->abort();
    }
}

bool CEdgeConnector::openOutbox(const QString &path)
{
    QString note;
    QString error;
    std::unique_ptr<remote::COutbox> outbox = remote::COutbox::open(path, &note, &error);
    if (!note.isEmpty())
        qWarning().noquote() << note;
    if (!outbox) {
        qWarning().noquote() << "The edge outbox " + path + " cannot be used (" + error
                                    + "); what is bound for the edge service waits in memory only";
        return false;
    }
    // The new outbox is dropped here because the seq values in m_replies refer to items of the
    // current one.
    if (m_outbox && !m_replies.isEmpty())
        return false; // only before the first upload
    if (m_outbox)
        outbox->setLimitBytes(m_outbox->limitBytes());
    m_outbox = std::move(outbox);
    if (!m_outbox->items().isEmpty())
        qInfo().noquote() << QStringLiteral("The edge outbox holds %1 items from before; they are sent first")
                                 .arg(m_outbox->items().size());
    pump();
    return true;
}

int CEdgeConnector::terrainSequence() { return g_terrainSequence; }

void CEdgeConnector::setTerrainSequence(int number)
{
    // Out-of-range numbers are clamped: -3 gives 0 and 600 gives 511.
    g_terrainSequence = std::clamp(number, 0, TerrainSequenceCount - 1);
}

void CEdgeConnector::resetSharedState()
{
    g_latestError.clear();
    g_batchCounter = 0;
    g_terrainSequence = 0;
}

void CEdgeConnector::resetHasError()
{
    m_hasError = false;
    pump();
}

void CEdgeConnector::setKillNetworkTraffic(bool flag)
{
    if (flag == m_killNetworkTraffic)
        return;
    m_killNetworkTraffic = flag;
    qInfo().noquote() << (flag ? "Edge traffic is killed: nothing is sent until the kill switch is reset"
                               : "Edge traffic is on again");
    pump();
}

CEdgeConnector::EQueued CEdgeConnector::queue(const tagSend &send)
{
    // With the kill switch on, file sends report Refused and other sends report Skipped, which
    // sendDataToSkyvane turns into true.
    if (m_killNetworkTraffic)
        return send.cls == EdgeClass::File ? EQueued::Refused : EQueued::Skipped;
    if (!m_outbox)
        return EQueued::Refused;

    tagOutboxItem item;
    item.cls = send.cls;
    item.vesselId = send.vesselId;
    qint64 bytes = send.data.size();
    if (send.cls == EdgeClass::File) {
        const QFileInfo info(send.path);
        if (!info.isFile())
            return EQueued::Refused;
        // With onlyIfChanged, a file already waiting in the outbox, or one delivered with the same
        // size and modification time, is skipped.
        if (send.onlyIfChanged
            && (m_outbox->hasFile(send.path)
                || m_outbox->deliveredAsIs(send.path, info.size(), info.lastModified().toMSecsSinceEpoch())))
            return EQueued::Skipped;
        // Example: a 1000-byte file queued from offset 300 gets an item size of 700; an offset of
        // 1000 or more leaves nothing to send.
        if (send.offset >= info.size())
            return EQueued::Skipped;
        item.path = send.path;
        item.offset = send.offset;
        item.size = info.size() - send.offset;
        item.renameWhenSent = send.renameWhenSent;
        bytes = item.size;
    }

    // Named and numbered now, so that a repeat after a restart is the same
    // message under the same key.
    QString name = send.name;
    // Example: "map.tiff" with sequence 5 becomes "map_5.tiff", and its topic gets "/p5" appended.
    const bool terrain = name.contains(QLatin1String(".tiff"));
    if (terrain)
        name = name.left(name.lastIndexOf(QLatin1Char('.'))) + QLatin1Char('_') + QString::number(g_terrainSequence)
               + QStringLiteral(".tiff");
    item.topic = remote::topicFor(name, send.vesselId);
    if (terrain)
        item.topic += QStringLiteral("/p") + QString::number(g_terrainSequence);
    item.name = name;
    if (send.batchCount > 0) {
        // Batch uploads carry "@index:count" in the item name, such as "log@2:3"; post strips this
        // again for the reply's name.
        item.name += QStringLiteral("@%1:%2").arg(send.batchIndex).arg(send.batchCount);
        LOG4CPLUS_INFO(m_logger, ("Sending " + item.name).toStdString());
    } else {
        LOG4CPLUS_DEBUG(m_logger, ("Sending " + item.name).toStdString());
    }
    if (!m_outbox->enqueue(item, send.data))
        return EQueued::Refused;
    // The sequence advances only after a successful enqueue, so a refused terrain file does not
    // use up a number.
    if (terrain)
        g_terrainSequence = (g_terrainSequence + 1) % TerrainSequenceCount;
    // Progress is reported at queueing time as the offset plus the queued bytes.
    emit edgeFileTransfered(name, send.offset + bytes);
    if (!m_pumpQueued) {
        // Items handed in one after another go out together.
        m_pumpQueued = true;
        // The zero-delay single shot runs pump once on the next event-loop pass, however many
        // items are queued before it.
        QTimer::singleShot(0, this, [this] {
            m_pumpQueued = false;
            pump();
        });
    }
    return EQueued::Queued;
}

bool CEdgeConnector::sendDataToSkyvane(const QString &fileName, int numFiles, const QString &vesselId,
                                       const QByteArray &data, qint64 iSeek)
{
    tagSend send;
    send.name = fileName;
    send.vesselId = vesselId;
    send.data = data;
    send.offset = iSeek; // only told with the progress
    // Example with numFiles 3: three calls get indices 1, 2 and 3, and the counter goes back to 0
    // after the third. A numFiles of 0 gives no batch suffix.
    if (numFiles >= 1) {
        // Only numbered uploads count, so that a single one between the files
        // of a batch does not start the numbering again.
        send.batchIndex = ++g_batchCounter;
        send.batchCount = numFiles;
        if (g_batchCounter >= numFiles)
            g_batchCounter = 0;
    }
    return queue(send) != EQueued::Refused;
}

bool CEdgeConnector::sendFileToSkyvane(const QString &filePath, const QString &vesselId, const QByteArray &,
                                       qint64 iSeek)
{
    // These early returns report true, so a killed, fully sent or unreadable file does not count
    // as a failure.
    if (m_killNetworkTraffic)
        return true;
    QFile file(filePath);
    if (iSeek >= file.size())
        return true;
    // The open handle only checks that the file can be read; it is closed when the function
    // returns.
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "CEdgeConnector::sendFileToSkyvane - WARNING - unable to open file" << file.errorString();
        return true;
    }
    tagSend send;
    send.name = filePath;
    send.vesselId = vesselId;
    send.cls = EdgeClass::File;
    send.path = filePath;
    send.offset = iSeek;
    return queue(send) != EQueued::Refused;
}

void CEdgeConnector::pump()
{
    // resetHasError, setKillNetworkTraffic and openOutbox each call pump again once the condition
    // that stopped it changes.
    if (m_hasError || m_killNetworkTraffic || !m_outbox)
        return;
    // Oldest first; a topic waits behind its own item that is being sent (or
    // could not be), so each topic keeps its order.
    QSet<QString> busyTopics;
    // The topics of items already in flight are busy from the start.
    for (auto it = m_replies.constBegin(); it != m_replies.constEnd(); ++it)
        busyTopics.insert(m_outbox->items().value(it.value()).topic);
    QList<tagOutboxItem> start;
    for (const tagOutboxItem &item : m_outbox->items()) {
        // m_maxInFlight caps the running posts plus the ones newly chosen in this pass.
        if (m_replies.size() + start.size() >= m_maxInFlight)
            break;
        // The reverse lookup by seq keeps an item that is already posted from being posted a
        // second time.
        if (busyTopics.contains(item.topic) || m_replies.key(item.seq, nullptr)) {
            busyTopics.insert(item.topic);
            continue;
        }
        const bool file = item.cls == EdgeClass::File;
        const bool fileStarting = std::any_of(start.begin(), start.end(),
                                              [](const tagOutboxItem &s) { return s.cls == EdgeClass::File; });
        // Only one file upload runs at a time: m_fileInFlight covers a running one, and
        // fileStarting covers one already chosen in this pass.
        if (file && (m_fileInFlight || fileStarting)) {
            busyTopics.insert(item.topic);
            continue;
        }
        busyTopics.insert(item.topic);
        start.append(item);
    }
    // post returns true on each of its paths, a dropped file included, so every chosen item is
    // tried.
    for (const tagOutboxItem &item : start)
        if (!post(item))
            break;
}

bool CEdgeConnector::fileGone(const tagOutboxItem &item)
{
    if (QFileInfo::exists(item.path))
        return false;
    // A missing file whose "_sent.7z" archive exists was delivered and renamed before its outbox
    // entry went away; in both cases the entry is removed.
    if (item.renameWhenSent && QFileInfo::exists(sentArchiveName(item.path)))
        qDebug().noquote() << "Edge outbox: " + item.path + " was taken before the restart";
    else
        qWarning().noquote() << "Edge outbox: " + item.path + " is gone before it could be sent";
    m_outbox->remove(item.seq);
    return true;
}

bool CEdgeConnector::post(const tagOutboxItem &item)
{
    // One leading '/' is dropped because the URL pattern adds its own, so "/upload" and "upload"
    // give the same URL.
    const QString path = m_edgePath.startsWith(QLatin1Char('/')) ? m_edgePath.mid(1) : m_edgePath;
    QNetworkRequest request(QUrl(QStringLiteral("HTTP://%1:%2/%3").arg(m_host).arg(m_port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A stalled post is ended by the transfer timeout and then finishes with an error.
    request.setTransferTimeout(m_transferTimeoutMs);

    QNetworkReply *reply = nullptr;
    if (item.cls == EdgeClass::File) {
        if (fileGone(item))
            return true;
        // The body reads the offset and size that were stored when the item was queued.
        auto *body = new CEdgeFileBody(item.path, item.offset, item.size, item.name, item.vesselId, item.topic,
                                       item.key);
        if (!body->openBody()) {
            // Shortened or unreadable since it was queued: the writer is not
            // done with it; it is queued again when it has settled.
            qWarning().noquote() << "Edge outbox: " + item.path + " cannot be sent as it was queued ("
                                        + body->errorString() + "); dropped from the outbox";
            delete body;
            m_outbox->remove(item.seq);
            return true;
        }
        request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        reply = m_manager->post(request, body);
        // Parenting the body to the reply frees it together with the reply, which managerFinished
        // deletes later.
        body->setParent(reply);
        m_fileInFlight = true;
    } else {
        // A non-file payload is read from the outbox by seq and wrapped with its name and vessel
        // id, before the request body adds the topic and key.
        const QByteArray hyxData = remote::makeHyxData(item.name, item.vesselId, m_outbox->payload(item.seq));
        reply = m_manager->post(request, remote::edgeRequestBody(hyxData, item.topic, item.key));
    }
    // Named without the batch suffix, as the caller knows it.
    const int batch = item.name.lastIndexOf(QLatin1Char('@'));
    // Example: "log@2:3" names the reply "log"; a name whose '@' stands at index 0, or has no ':'
    // after it, is kept whole.
    reply->setProperty(NameProperty, batch > 0 && item.name.indexOf(QLatin1Char(':'), batch) > 0 ? item.name.left(batch)
                                                                                                 : item.name);
    connect(reply, &QNetworkReply::uploadProgress, this, &CEdgeConnector::uploadProgress);
    connect(reply, &QNetworkReply::errorOccurred, this, &CEdgeConnector::networkError);
    m_replies.insert(reply, item.seq);
    // The reply is keyed to the item's seq, so managerFinished can find the item again and clear
    // its in-flight mark.
    m_outbox->setInFlight(item.seq, true);
    return true;
}

void CEdgeConnector::delivered(const tagOutboxItem &item)
{
    if (item.cls == EdgeClass::File) {
        const QFileInfo info(item.path);
        if (item.renameWhenSent) {
            // Renamed before the item is gone: after a crash between the two
            // the archive is known as taken by its new name.
            const QString target = sentArchiveName(item.path);
            // When the rename fails, only a warning is written and the item is still removed.
            if (!QFile::rename(item.path, target))
                qWarning().noquote() << "CSkyvaneConnector: could not rename " + item.path + " to " + target;
        } else {
            // Remembering the path, size and modification time lets a later onlyIfChanged send of
            // an unchanged file be skipped.
            m_outbox->rememberDelivered(item.path, info.size(), info.lastModified().toMSecsSinceEpoch());
        }
    }
    m_outbox->remove(item.seq);
}

void CEdgeConnector::updateStatus(bool success, const QString &errorText)
{
    // Each success lowers the count by one and each failure raises it by one. Example: after 6
    // failures, 2 successes leave 4, which reports level 2; a further failure makes 5 and level 3.
    m_errorCount = std::clamp(m_errorCount + (success ? -1 : 1), 0, MaxErrorCount);
    // An empty error text keeps the previous latest error, which the message shows until the count
    // falls to 0.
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
    // A zero total is skipped because the percentage below divides by it.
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
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    qDebug() << "::networkError" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code)
             << reply->errorString();
    // The same reply may reach raiseError again from managerFinished; the property check there
    // counts its error once.
    raiseError(reply, reply->errorString());
}

void CEdgeConnector::raiseError(QNetworkReply *reply, const QString &errorText)
{
    // A reply's error is counted once, whether it arrives through networkError, managerFinished or
    // both.
    if (reply->property(ErrorSeenProperty).toBool())
        return;
    reply->setProperty(ErrorSeenProperty, true);
    // edgeErrorRaised fires only on the change from no error to error; later errors only update
    // the status.
    const bool raised = !m_hasError;
    m_hasError = true;
    updateStatus(false, errorText);
    if (raised)
        emit edgeErrorRaised();
}

void CEdgeConnector::managerFinished(QNetworkReply *reply)
{
    // deleteLater keeps the reply valid for the rest of this handler.
    reply->deleteLater();
    const auto found = m_replies.find(reply);
    // Replies not held in m_replies, such as those disconnected in the destructor, are ignored.
    if (found == m_replies.end())
        return;
    const qint64 seq = found.value();
    m_replies.erase(found);
    // The item is copied here because delivered removes it from the outbox.
    const tagOutboxItem item = m_outbox->items().value(seq);
    m_outbox->setInFlight(seq, false);
    if (item.cls == EdgeClass::File)
        m_fileInFlight = false;

    const QString name = replyName(reply);
    emit edgeUploadFinished(name);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a 2xx answer is taken: a redirect is not, even with no error.
    const bool taken = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    if (taken) {
        delivered(item);
        updateStatus(true, QString());
    } else {
        raiseError(reply, reply->error() != QNetworkReply::NoError
                              ? reply->errorString()
                              : QStringLiteral("the service answered %1, not taken").arg(status));
    }
    // A file is reported by its path, other data by the reply's name.
    emit edgeUploadDone(item.path.isEmpty() ? name : item.path, taken);
    // Each finished reply frees a slot, so pump runs again; while the error flag is set it starts
    // nothing.
    pump();
}
