/*
 * Keeps prepared SQLite statements, keyed by their exact text, for one database handle. A CLease
 * borrows the cached statement when its entry is idle, or prepares the statement and caches it. On
 * destruction, a lease resets and unbinds a cached statement for reuse, or finalizes a statement
 * that was prepared apart. Each entry's busy flag is what tells a lent statement from a free one.
 */
#include "db/CDBstatementCache.h"

#include <sqlite3.h>

CDBstatementCache::~CDBstatementCache()
{
    clear();
}

void CDBstatementCache::clear()
{
    for (auto &entry : m_entries)
        sqlite3_finalize(entry.second.statement);
    m_entries.clear();
    m_db = nullptr;
}

void CDBstatementCache::evictIdle()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.busy) {
            ++it;
        } else {
            sqlite3_finalize(it->second.statement);
            it = m_entries.erase(it);
        }
    }
}

CDBstatementCache::CLease::CLease(CDBstatementCache &cache, sqlite3 *db, const std::string &sql)
{
    // Statements belong to the handle that prepared them.
    if (cache.m_db != db) {
        cache.clear();
        cache.m_db = db;
    }
    const auto found = cache.m_entries.find(sql);
    // A busy entry is not lent twice; the text is prepared again as a statement of the lease's
    // own.
    if (found != cache.m_entries.end() && !found->second.busy) {
        found->second.busy = true;
        m_busy = &found->second.busy;
        m_statement = found->second.statement;
        m_prepareResult = SQLITE_OK;
        return;
    }
    m_prepareResult = sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr);
    if (m_prepareResult != SQLITE_OK) {
        // A failed text is prepared again next time: the table it lacked
        // may be there by then.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return;
    }
    // A blank text prepares to null and is not cached. When a busy entry already exists, the new
    // statement stays the lease's and is finalized after use.
    if (!m_statement || found != cache.m_entries.end())
        return;
    // Only idle entries are erased; the busy flags that live leases point at stay in place.
    if (cache.m_entries.size() >= MaxStatements)
        cache.evictIdle();
    Entry &entry = cache.m_entries[sql];
    entry.statement = m_statement;
    entry.busy = true;
    m_busy = &entry.busy;
}

CDBstatementCache::CLease::~CLease()
{
    if (!m_statement)
        return;
    if (!m_busy) {
        sqlite3_finalize(m_statement);
        return;
    }
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    *m_busy = false;
}
