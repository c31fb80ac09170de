// The direct SQLite handle of the query object: opening it on the file the
// ODBC driver names, the statements run on it, and the hand-over that keeps
// the ODBC connection from holding the file lock meanwhile.
#include "db/CDBoperations.h"

#include "db/CDBstatementCache.h"

#include <sqlite3.h>

#include <cstdio>

void CDBoperations::openDirectHandleOn(const char *fileName)
{
    sqlite3_initialize();
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(fileName, &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "SQLite specific, %s: Can't open database %s: %s\n", m_instanceName.c_str(), fileName,
                     handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        sqlite3_close(handle);
        return;
    }
    std::fprintf(stderr, "SQLite specific, %s: Opened database %s successfully\n", m_instanceName.c_str(), fileName);
    // Other suite processes write the same file; wait for them rather than fail.
    if (sqlite3_busy_timeout(handle, BusyTimeoutMs) == SQLITE_OK)
        std::fprintf(stderr, "SQLite specific, %s: Setting timeout %dms for database %s\n", m_instanceName.c_str(),
                     BusyTimeoutMs, fileName);
    else
        std::fprintf(stderr, "SQLite specific, %s: Can't set timeout for database %s: %s\n", m_instanceName.c_str(),
                     fileName, sqlite3_errmsg(handle));
    m_direct = handle;
}

void CDBoperations::closeDirectHandle()
{
    // The SQLite library is deliberately not shut down here: the other query
    // object of the process and the ODBC driver keep using it.
    if (m_direct) {
        m_statements->clear();
        sqlite3_close_v2(m_direct);
        m_direct = nullptr;
    }
}

int CDBoperations::runWithDirectHandle(const std::function<int(sqlite3 *)> &operation)
{
    if (!m_direct)
        return 0;
    bool autoCommit = true;
    if (getAutoCommit(autoCommit) != 0)
        return -1;
    if (!autoCommit) {
        // The ODBC transaction may hold the file's write lock: finish it, or
        // the direct handle would wait for this very object.
        if (commitTransaction() != 0 || setAutoCommitOn() != 0)
            return -1;
    }
    const int result = operation(m_direct);
    if (!autoCommit)
        setAutoCommitOff();
    return result;
}

int CDBoperations::stepOnce(const std::string &sqlText, const char *paramName, const std::string *text,
                            const int *number, int &outInt, std::string *outText)
{
    if (!m_direct)
        return 0;

    CDBstatementCache::CLease lease(*m_statements, m_direct, sqlText);
    sqlite3_stmt *statement = lease.get();
    if (lease.prepareResult() != SQLITE_OK) {
        std::fprintf(stderr, "Can't prepare SQLite statement %s: %s\n", sqlText.c_str(), sqlite3_errmsg(m_direct));
        return -1;
    }
    if (!statement)
        return 0; // only blanks or a comment: nothing to run

    // Without a name the value goes to the first parameter, if there is one.
    const bool bind = (text || number) && (paramName || sqlite3_bind_parameter_count(statement) > 0);
    if (bind) {
        // A name the statement lacks gives index 0, which SQLite refuses as
        // out of range: the statement must not run with its parameter unbound,
        // or it would quietly compare with NULL and match nothing.
        const int index = paramName ? sqlite3_bind_parameter_index(statement, paramName) : 1;
        const int rc = text ? sqlite3_bind_text(statement, index, text->c_str(), static_cast<int>(text->size()),
                                                SQLITE_STATIC)
                            : sqlite3_bind_int(statement, index, *number);
        if (rc != SQLITE_OK) {
            std::fprintf(stderr, "Can't execute SQLite statement %s: %s\n", sqlText.c_str(),
                         sqlite3_errmsg(m_direct));
            return -1;
        }
    }
    return stepForScalar(statement, sqlText, outInt, outText);
}

int CDBoperations::stepForScalar(sqlite3_stmt *statement, const std::string &shownSql, int &outInt,
                                 std::string *outText)
{
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        if (outText) {
            const unsigned char *value = sqlite3_column_text(statement, 0);
            *outText = value ? std::string(reinterpret_cast<const char *>(value),
                                           static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)))
                             : std::string();
        } else {
            outInt = sqlite3_column_int(statement, 0);
        }
        return 1;
    }
    if (rc == SQLITE_DONE)
        return 0;
    std::fprintf(stderr, "Can't execute SQLite statement %s: %s\n", shownSql.c_str(), sqlite3_errmsg(m_direct));
    return -1;
}

int CDBoperations::execScalar(const std::string &sqlText, int &out)
{
    return stepOnce(sqlText, nullptr, nullptr, nullptr, out, nullptr);
}

int CDBoperations::execScalarBindText(const std::string &sqlText, const char *paramName, const std::string &value,
                                      int &out)
{
    return stepOnce(sqlText, paramName, &value, nullptr, out, nullptr);
}

int CDBoperations::execScalarBindInt(const std::string &sqlText, const char *paramName, int value, int &out)
{
    return stepOnce(sqlText, paramName, nullptr, &value, out, nullptr);
}

int CDBoperations::querySingleText(std::string &out, const std::string &sqlText, const char *paramName, int value)
{
    out.clear();
    int unused = 0;
    const int result = stepOnce(sqlText, paramName, nullptr, &value, unused, &out);
    if (result != 1)
        out.clear();
    return result;
}

int CDBoperations::execScalarOrDescribe(const std::string &sqlText, std::string *error)
{
    if (!m_direct)
        return -1;
    int value = -1;
    const int result = stepOnce(sqlText, nullptr, nullptr, nullptr, value, nullptr);
    if (result == 1)
        return value;
    if (result < 0 && error)
        *error = "Error exec. SQLite statement: " + sqlText + "\n";
    return -1;
}
