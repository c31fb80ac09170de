/*
 * Keeps the items waiting for the edge service in one SQLite file and mirrors every row in memory:
 * the item map, the status index by name and topic, the per-path file counts and the byte total.
 * open makes or repairs the file, prepareSchema checks it and load rebuilds the memory side from
 * it. enqueue first works out in memory what must be replaced or dropped, then deletes and inserts
 * in one transaction, and changes the memory side only after the commit, so a failed write leaves
 * both sides as they were. Drop counts are gathered and told as warnings at most once a minute.
 */
#include "remote/COutbox.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

namespace remote {

namespace {

// How long, in milliseconds, flushDropReport waits after one drop warning before it gives the
// next.
constexpr qint64 DropReportIntervalMs = 60000;

// Every statement is IF NOT EXISTS, so the schema runs on each open. AUTOINCREMENT keeps SQLite
// from reusing a seq even after the highest row is deleted, which the keys built from instance and
// seq depend on.
const char *const Schema = R"(
CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS items(
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    class INTEGER NOT NULL,
    name TEXT NOT NULL,
    topic TEXT NOT NULL,
    vessel TEXT NOT NULL,
    path TEXT NOT NULL DEFAULT '',
    offset INTEGER NOT NULL DEFAULT 0,
    size INTEGER NOT NULL,
    rename INTEGER NOT NULL DEFAULT 0,
    payload BLOB);
CREATE TABLE IF NOT EXISTS delivered(path TEXT PRIMARY KEY, size INTEGER NOT NULL, modified INTEGER NOT NULL);
)";

// A prepared statement that finalises itself.
class CStatement
{
public:
    // A failed prepare leaves the statement null: ok() is then false and step() returns
    // SQLITE_ERROR, so callers can test either one.
    CStatement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    // sqlite3_finalize on a null statement does nothing, so a failed prepare needs no special case
    // here.
    ~CStatement() { sqlite3_finalize(m_statement); }
    CStatement(const CStatement &) = delete;
    CStatement &operator=(const CStatement &) = delete;

    bool ok() const { return m_statement != nullptr; }
    sqlite3_stmt *get() const { return m_statement; }
    void bind(int index, const QString &text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes now, which is needed because utf8 is
        // destroyed when bind returns.
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_statement, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }
    void bindBlob(int index, const QByteArray &bytes)
    {
        sqlite3_bind_blob(m_statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
    int step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_ERROR; }
    QString text(int column) const
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        // The byte count comes from sqlite3_column_bytes, asked after column_text, so the UTF-8
        // length is taken as stored rather than up to a terminating zero.
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }

private:
    sqlite3_stmt *m_statement = nullptr;
};

// Status is coalesced per topic and name. The newline keeps topic "a" with name "bc" apart from
// topic "ab" with name "c".
QString coalesceKey(const tagOutboxItem &item) { return item.topic + QLatin1Char('\n') + item.name; }

// Events and status carry their bytes in the payload column and count against the limit. A file
// item stores only its path.
bool storesBytes(EdgeClass cls) { return cls != EdgeClass::File; }

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Every table, index and trigger of a database with its text, in one string.
QString schemaOf(sqlite3 *db)
{
    QString text;
    // Sorting by type and name gives two databases with the same objects the same string, whatever
    // order the objects were created in.
    CStatement read(db, "SELECT type, name, tbl_name, ifnull(sql, '') FROM sqlite_master ORDER BY type, name");
    while (read.step() == SQLITE_ROW) {
        for (int column = 0; column < 4; ++column)
            text += read.text(column) + '\n';
    }
    return text;
}

// The schema this program makes, as SQLite keeps it.
QString expectedSchema()
{
    // Built once, by running Schema on an in-memory database, so the comparison uses SQLite's own
    // stored text for our tables and not the text as written here.
    static const QString schema = [] {
        sqlite3 *db = nullptr;
        QString text;
        if (sqlite3_open(":memory:", &db) == SQLITE_OK && sqlite3_exec(db, Schema, nullptr, nullptr, nullptr) == SQLITE_OK)
            text = schemaOf(db);
        sqlite3_close(db);
        return text;
    }();
    return schema;
}

sqlite3 *openFile(const QString &path, QString *error)
{
    sqlite3 *db = nullptr;
    // NOMUTEX puts the connection in SQLite's multi-thread mode: it must not be used from two
    // threads at once.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    // A lock held by another connection is waited on for up to 5 s before a statement gives up
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

} // namespace

COutbox::COutbox(sqlite3 *db, QString path)
    : m_db(db)
    , m_path(std::move(path))
{
}

COutbox::~COutbox() { sqlite3_close(m_db); }

std::unique_ptr<COutbox> COutbox::open(const QString &path, QString *note, QString *error)
{
    // The parent folder is made first, because SQLite creates the file but not its folders.
    QDir().mkpath(QFileInfo(path).path());
    // The first attempt uses the file as it is. If that fails and the file exists, it is moved
    // aside and the second attempt makes a fresh one. A failure with no file to move, or a failure
    // on the fresh file, ends with *error set.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString why;
        if (sqlite3 *db = openFile(path, &why)) {
            std::unique_ptr<COutbox> outbox(new COutbox(db, path));
            if (outbox->prepareSchema(&why) && outbox->load(&why))
                return outbox;
        }
        if (attempt == 1 || !QFileInfo::exists(path)) {
            *error = why;
            return nullptr;
        }
        // What cannot be read is kept for a look, not sent: a new outbox
        // starts beside it.
        const QString aside = path + QStringLiteral(".corrupt-")
                              + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmss"));
        // The WAL and shared-memory side files move with the main file, so the new outbox cannot
        // pick up the old log. Their renames are not checked because they may not exist.
        for (const char *suffix : {"-wal", "-shm"})
            QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
        // If the main file cannot be moved, a second attempt would only open the same bad file
        // again.
        if (!QFile::rename(path, aside)) {
            *error = why + QStringLiteral("; it could not be moved aside");
            return nullptr;
        }
        *note = QStringLiteral("the edge outbox %1 could not be read (%2); it is kept as %3 and a new one started")
                    .arg(path, why, aside);
    }
    return nullptr;
}

bool COutbox::exec(const char *sql) const
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool COutbox::prepareSchema(QString *error)
{
    // FULL: a committed item survives a power cut, not only a crash.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") || !exec(Schema)) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    CStatement check(m_db, "PRAGMA quick_check");
    // quick_check returns a single row "ok" for a sound file; otherwise its first row describes a
    // problem, and that row goes into the error.
    if (check.step() != SQLITE_ROW || check.text(0) != QLatin1String("ok")) {
        *error = check.ok() ? QStringLiteral("quick_check: ") + check.text(0) : QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    // A file whose tables read but differ from ours (a changed column, a
    // trigger) would take no new item: only our own layout is used.
    if (schemaOf(m_db) != expectedSchema()) {
        *error = QStringLiteral("its tables are not those of an edge outbox");
        return false;
    }
    // The instance id is stored in the file once and read back on every later open, so keys stay
    // the same across restarts.
    CStatement read(m_db, "SELECT value FROM meta WHERE name = 'instance'");
    if (read.step() == SQLITE_ROW) {
        m_instance = read.text(0);
    } else {
        // Keys stay unique across outboxes: a new file gets a new instance.
        m_instance = QUuid::createUuid().toString(QUuid::WithoutBraces);
        CStatement write(m_db, "INSERT INTO meta(name, value) VALUES('instance', ?)");
        write.bind(1, m_instance);
        if (write.step() != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
    }
    if (m_instance.isEmpty()) {
        *error = QStringLiteral("no instance id");
        return false;
    }
    return true;
}

bool COutbox::load(QString *error)
{
    CStatement read(m_db, "SELECT seq, class, name, topic, vessel, path, offset, size, rename FROM items ORDER BY seq");
    if (!read.ok()) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    int rc;
    while ((rc = read.step()) == SQLITE_ROW) {
        tagOutboxItem item;
        item.seq = read.integer(0);
        const qint64 cls = read.integer(1);
        // Rows with an unknown class or a non-positive seq are skipped: they stay in the file but
        // never enter memory, so they are never sent.
        if (cls < 0 || cls > 2 || item.seq <= 0)
            continue; // not written by this program: never sent
        item.cls = static_cast<EdgeClass>(cls);
        item.name = read.text(2);
        item.topic = read.text(3);
        item.vesselId = read.text(4);
        item.path = read.text(5);
        // Negative offsets and sizes are clamped to zero, so the byte total and the counts built
        // from them cannot go below zero.
        item.offset = std::max<qint64>(0, read.integer(6));
        item.size = std::max<qint64>(0, read.integer(7));
        item.renameWhenSent = read.integer(8) != 0;
        // The same key form that enqueue uses, so after a restart an item reaches the service
        // under the key it already had.
        item.key = m_instance + QLatin1Char('-') + QString::number(item.seq);
        if (item.cls == EdgeClass::File && item.path.isEmpty())
            continue;
        if (storesBytes(item.cls))
            m_storedBytes += item.size;
        // Rows are read in seq order, so if two rows share a name and topic, the later one ends up
        // in the index.
        if (item.cls == EdgeClass::Periodic)
            m_periodicByName.insert(coalesceKey(item), item.seq);
        if (item.cls == EdgeClass::File)
            ++m_filePaths[item.path];
        m_items.insert(item.seq, item);
    }
    // A read error partway through discards the items read so far, and open then gives up on this
    // object.
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        m_items.clear();
        return false;
    }
    return true;
}

// Changes memory only; callers delete the row first. The status index entry is removed only while
// it still points at this seq, so a newer status that has taken its place is not lost.
void COutbox::forget(qint64 seq)
{
    const auto found = m_items.find(seq);
    if (found == m_items.end())
        return;
    if (storesBytes(found->cls))
        m_storedBytes -= found->size;
    if (found->cls == EdgeClass::Periodic) {
        const QString key = coalesceKey(*found);
        if (m_periodicByName.value(key) == seq)
            m_periodicByName.remove(key);
    }
    // File paths are reference counted; the entry goes at zero so that hasFile turns false.
    if (found->cls == EdgeClass::File && --m_filePaths[found->path] <= 0)
        m_filePaths.remove(found->path);
    m_inFlight.remove(seq);
    m_items.erase(found);
}

// Runs inside enqueue's transaction, or by itself in autocommit when called from remove.
bool COutbox::erase(qint64 seq)
{
    CStatement remove(m_db, "DELETE FROM items WHERE seq = ?");
    remove.bind(1, seq);
    return remove.step() == SQLITE_DONE;
}

// The map is ordered by seq, so the oldest items are taken first, and all status is taken before
// any event. Items in flight or already chosen are skipped, and the loop stops as soon as the new
// item fits. Example: limit 100, stored 90, new 30; dropping a 15-byte status gives 75 + 30 = 105,
// still over, and dropping a 10-byte status gives 95, which fits. The result is false when even
// every droppable item would not make room.
bool COutbox::makeRoom(qint64 stored, qint64 bytes, QList<qint64> *drops, qint64 *periodic, qint64 *events) const
{
    for (const EdgeClass cls : {EdgeClass::Periodic, EdgeClass::Event}) {
        for (auto it = m_items.constBegin(); it != m_items.constEnd() && stored + bytes > m_limitBytes; ++it) {
            if (it->cls != cls || m_inFlight.value(it->seq) || drops->contains(it->seq))
                continue;
            drops->append(it->seq);
            stored -= it->size;
            ++(cls == EdgeClass::Periodic ? *periodic : *events);
        }
    }
    return stored + bytes <= m_limitBytes;
}

bool COutbox::enqueue(tagOutboxItem &item, const QByteArray &payload)
{
    // For stored classes the size is the payload length; a file item keeps the size its caller
    // gave.
    if (storesBytes(item.cls))
        item.size = payload.size();
    QList<qint64> drops;
    qint64 periodic = 0;
    qint64 events = 0;
    if (storesBytes(item.cls)) {
        // An item larger than the whole limit could never fit: it is counted as dropped, and
        // nothing waiting is touched.
        if (item.size > m_limitBytes) {
            reportDrops(item.cls == EdgeClass::Periodic ? 1 : 0, item.cls == EdgeClass::Event ? 1 : 0);
            return false;
        }
        if (item.cls == EdgeClass::Periodic) {
            const auto waiting = m_periodicByName.constFind(coalesceKey(item));
            // A waiting status of the same name and topic is replaced. One in flight is kept, and
            // the new item is stored beside it.
            if (waiting != m_periodicByName.constEnd() && !m_inFlight.value(*waiting))
                drops.append(*waiting);
        }
        qint64 stored = m_storedBytes;
        for (qint64 seq : drops)
            stored -= m_items.value(seq).size;
        // Room is made from the outbox as it is once the replaced status is gone.
        if (!makeRoom(stored, item.size, &drops, &periodic, &events)) {
            reportDrops(periodic + (item.cls == EdgeClass::Periodic ? 1 : 0),
                        events + (item.cls == EdgeClass::Event ? 1 : 0));
            return false;
        }
    }

    // IMMEDIATE takes the write lock at once, so the deletes and the insert commit together or not
    // at all.
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    for (qint64 seq : drops)
        ok = ok && erase(seq);
    CStatement insert(m_db, "INSERT INTO items(class, name, topic, vessel, path, offset, size, rename, payload) "
                            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (ok && insert.ok()) {
        insert.bind(1, qint64(item.cls));
        insert.bind(2, item.name);
        insert.bind(3, item.topic);
        insert.bind(4, item.vesselId);
        insert.bind(5, item.path);
        insert.bind(6, item.offset);
        insert.bind(7, item.size);
        insert.bind(8, qint64(item.renameWhenSent ? 1 : 0));
        if (storesBytes(item.cls))
            insert.bindBlob(9, payload);
        ok = insert.step() == SQLITE_DONE;
    } else {
        ok = false;
    }
    // On any failure the transaction is rolled back. Memory is still untouched at this point, so
    // both sides stay in agreement.
    if (!ok || !exec("COMMIT")) {
        exec("ROLLBACK");
        return false;
    }
    item.seq = sqlite3_last_insert_rowid(m_db);
    item.key = m_instance + QLatin1Char('-') + QString::number(item.seq);
    // The first drop is a replacement only if the index holds it under this item's name and topic.
    // It is then counted as coalesced, not as dropped.
    const bool replaced = item.cls == EdgeClass::Periodic && !drops.isEmpty()
                          && m_periodicByName.value(coalesceKey(item)) == drops.first();
    if (replaced) {
        ++m_coalesced;
        forget(drops.takeFirst());
    }
    for (qint64 seq : drops)
        forget(seq);
    if (storesBytes(item.cls))
        m_storedBytes += item.size;
    if (item.cls == EdgeClass::Periodic)
        m_periodicByName.insert(coalesceKey(item), item.seq);
    if (item.cls == EdgeClass::File)
        ++m_filePaths[item.path];
    m_items.insert(item.seq, item);
    // Called even with zero counts, so a pending report older than a minute is told now;
    // flushDropReport returns at once when there is nothing to tell.
    reportDrops(periodic, events);
    return true;
}

// Returns an empty array for an unknown seq and for file items, whose payload column is null.
QByteArray COutbox::payload(qint64 seq) const
{
    CStatement read(m_db, "SELECT payload FROM items WHERE seq = ?");
    read.bind(1, seq);
    if (read.step() != SQLITE_ROW)
        return QByteArray();
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(read.get(), 0));
    return QByteArray(bytes, sqlite3_column_bytes(read.get(), 0));
}

bool COutbox::remove(qint64 seq)
{
    const bool ok = erase(seq);
    if (ok)
        forget(seq);
    return ok;
}

// Only enqueue's replacement and makeRoom look at this mark.
void COutbox::setInFlight(qint64 seq, bool inFlight)
{
    if (inFlight)
        m_inFlight.insert(seq, true);
    else
        m_inFlight.remove(seq);
}

void COutbox::rememberDelivered(const QString &path, qint64 size, qint64 modifiedMs)
{
    // OR REPLACE keeps one row per path, holding the size and time of the latest delivery.
    CStatement write(m_db, "INSERT OR REPLACE INTO delivered(path, size, modified) VALUES(?, ?, ?)");
    write.bind(1, path);
    write.bind(2, size);
    write.bind(3, modifiedMs);
    if (write.step() != SQLITE_DONE)
        qWarning().noquote() << "Edge outbox: could not note " + path + " as sent: " + QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool COutbox::deliveredAsIs(const QString &path, qint64 size, qint64 modifiedMs) const
{
    CStatement read(m_db, "SELECT size, modified FROM delivered WHERE path = ?");
    read.bind(1, path);
    // Both size and modification time must match, so a file changed since it was sent counts as
    // new.
    return read.step() == SQLITE_ROW && read.integer(0) == size && read.integer(1) == modifiedMs;
}

void COutbox::reportDrops(qint64 periodic, qint64 events)
{
    m_droppedPeriodic += periodic;
    m_droppedEvents += events;
    m_unreportedPeriodic += periodic;
    m_unreportedEvents += events;
    flushDropReport();
}

void COutbox::flushDropReport()
{
    if (m_unreportedPeriodic + m_unreportedEvents == 0)
        return;
    const qint64 now = nowMs();
    // The first report goes out at once. Later ones wait a minute, and counts gather in the
    // meantime: 3 drops, then 4 drops 20 s later, give one warning of 7 when the minute is up.
    if (m_lastDropReportMs != 0 && now - m_lastDropReportMs < DropReportIntervalMs)
        return;
    m_lastDropReportMs = now;
    // The limit is shown in whole MB by integer division; 256 MB prints as 256.
    qWarning().noquote() << QStringLiteral("Edge outbox full (%1 MB): dropped %2 status and %3 event items to make room")
                                .arg(m_limitBytes / (1024 * 1024))
                                .arg(m_unreportedPeriodic)
                                .arg(m_unreportedEvents);
    m_unreportedPeriodic = 0;
    m_unreportedEvents = 0;
}

} // namespace remote
