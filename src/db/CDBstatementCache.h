#pragma once

// Statements of the direct handle prepared once and run again with new
// values: SQLite spends most of a short statement's time parsing it, and the
// registration of a processing unit's list runs the same few hundred
// statements for every unit. Internal to src/db.

#include <cstddef>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class CDBstatementCache
{
public:
    // Beyond this many texts the cache starts afresh: statements formatted
    // with their values inline would otherwise pile up without end.
    static constexpr std::size_t MaxStatements = 256;

    CDBstatementCache() = default;
    ~CDBstatementCache();
    CDBstatementCache(const CDBstatementCache &) = delete;
    CDBstatementCache &operator=(const CDBstatementCache &) = delete;

    // Finalizes every statement; the handle they belong to is about to close
    // or to be replaced.
    void clear();
    std::size_t size() const { return m_entries.size(); }

    // One use of a statement: reset and unbound when it goes, so that it holds
    // no lock and no caller's text between uses. A text already in use (a
    // statement run while another instance of it is still stepping) is
    // prepared apart and finalized after its use.
    class CLease
    {
    public:
        CLease(CDBstatementCache &cache, sqlite3 *db, const std::string &sql);
        ~CLease();
        CLease(const CLease &) = delete;
        CLease &operator=(const CLease &) = delete;

        // The statement, or null: then prepareResult() tells SQLITE_OK for a
        // text with nothing to run (blanks, a comment) or the prepare error.
        sqlite3_stmt *get() const { return m_statement; }
        int prepareResult() const { return m_prepareResult; }

    private:
        bool *m_busy = nullptr; // the cache entry's flag; null for a statement of our own
        sqlite3_stmt *m_statement = nullptr;
        int m_prepareResult = 0;
    };

private:
    struct Entry
    {
        sqlite3_stmt *statement = nullptr;
        bool busy = false;
    };
    void evictIdle();

    sqlite3 *m_db = nullptr;
    std::unordered_map<std::string, Entry> m_entries;
};
