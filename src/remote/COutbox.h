#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>

#include <memory>

struct sqlite3;

// What waits for the edge connector service, kept on disk so that neither an
// outage of the link nor a restart of the program loses it. One SQLite file
// in WAL mode; every change is one transaction, so an item is either whole in
// the file or not there at all, also after a power cut.
//
// Events (alerts, configuration records, changed broadcasts) and files stay
// until the service has taken them. Periodic status is coalesced: a new item
// replaces the waiting one of the same name and topic, so an outage of hours
// does not replay hours of stale status. The bytes of events and status count
// against a limit; to stay under it the oldest status goes first, then the
// oldest events, each drop counted. A file item holds only its path: the file's
// folder is its store, and it is read from disk when it is sent.
namespace remote {

enum class EdgeClass
{
    Event = 0,
    Periodic = 1,
    File = 2,
};

struct tagOutboxItem
{
    qint64 seq = 0;      // order of arrival, never reused
    QString key;         // the idempotency key the service sees
    EdgeClass cls = EdgeClass::Event;
    QString name;        // the message name as it travels
    QString topic;
    QString vesselId;
    QString path;        // files: where the bytes are
    qint64 offset = 0;   // files: where the bytes start
    qint64 size = 0;     // bytes stored (events and status) or the file's size when queued
    bool renameWhenSent = false; // an archive becomes "<name>_sent.7z" once taken
};

class COutbox
{
public:
    // Opens (or makes) the outbox file. A file that SQLite cannot read or that
    // fails its check is moved aside as "<file>.corrupt-<time>" and a new one
    // made, with the reason in *note; null with the reason in *error when no
    // outbox can be had at all.
    static std::unique_ptr<COutbox> open(const QString &path, QString *note, QString *error);
    ~COutbox();

    COutbox(const COutbox &) = delete;
    COutbox &operator=(const COutbox &) = delete;

    const QString &path() const { return m_path; }

    // Bytes of events and status allowed to wait.
    void setLimitBytes(qint64 bytes) { m_limitBytes = bytes; }
    qint64 limitBytes() const { return m_limitBytes; }

    // Stores one item (its seq and key are assigned here). Status of the same
    // name and topic that is not being sent is replaced; older items are
    // dropped when the limit asks for it. False when the file cannot be
    // written (the item is not stored) or when the item alone is over the
    // limit (dropped and counted).
    bool enqueue(tagOutboxItem &item, const QByteArray &payload = QByteArray());

    // The waiting items in order of arrival, payloads not loaded.
    const QMap<qint64, tagOutboxItem> &items() const { return m_items; }
    QByteArray payload(qint64 seq) const;
    // Taken by the service: gone for good.
    bool remove(qint64 seq);
    // Being sent: a status item in flight is not replaced or dropped.
    void setInFlight(qint64 seq, bool inFlight);

    // A file of that path is waiting.
    bool hasFile(const QString &path) const { return m_filePaths.contains(path); }
    // Files the service has taken, as they were when they were sent, so that a
    // restart or a second look at a folder does not send them again.
    void rememberDelivered(const QString &path, qint64 size, qint64 modifiedMs);
    bool deliveredAsIs(const QString &path, qint64 size, qint64 modifiedMs) const;

    qint64 storedBytes() const { return m_storedBytes; }
    qint64 droppedPeriodic() const { return m_droppedPeriodic; }
    qint64 droppedEvents() const { return m_droppedEvents; }
    qint64 coalesced() const { return m_coalesced; }
    // Tells the drops not yet told, when the last telling is a minute old.
    void flushDropReport();

private:
    COutbox(sqlite3 *db, QString path);
    bool prepareSchema(QString *error);
    bool load(QString *error);
    bool exec(const char *sql) const;
    // Deletes one row inside the running transaction and forgets it.
    bool erase(qint64 seq);
    // Adds to *drops what must go so that bytes more fit beside stored.
    bool makeRoom(qint64 stored, qint64 bytes, QList<qint64> *drops, qint64 *periodic, qint64 *events) const;
    void forget(qint64 seq);
    void reportDrops(qint64 periodic, qint64 events);

    sqlite3 *m_db;
    QString m_path;
    QString m_instance;
    qint64 m_limitBytes = 256ll * 1024 * 1024;
    QMap<qint64, tagOutboxItem> m_items;
    QHash<QString, qint64> m_periodicByName; // name + topic -> seq
    QHash<QString, int> m_filePaths;         // waiting files per path
    QHash<qint64, bool> m_inFlight;
    qint64 m_storedBytes = 0;
    qint64 m_droppedPeriodic = 0;
    qint64 m_droppedEvents = 0;
    qint64 m_coalesced = 0;
    // Drops are told at most once a minute.
    qint64 m_lastDropReportMs = 0;
    qint64 m_unreportedPeriodic = 0;
    qint64 m_unreportedEvents = 0;
};

} // namespace remote
