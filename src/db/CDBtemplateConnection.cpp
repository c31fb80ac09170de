/*
 * Opens a short-lived ODBC connection. open() allocates an environment set to ODBC 3, then a
 * connection handle with a ten-second login timeout, and connects without prompting. Any failure
 * fills m_error from the first diagnostic record and frees whatever was allocated. query() runs
 * one text on a fresh statement handle and reads every column of every row as characters with
 * SQLGetData, in 1024-byte pieces. close() disconnects and frees both handles; open() calls it
 * first, so one object can be opened again.
 */
#include "db/CDBtemplateConnection.h"

#include "db/OdbcInstallerPin.h"

#include <sql.h>
#include <sqlext.h>

namespace {
constexpr const char *User = "hyxuser";
constexpr const char *Password = "quenby5";
constexpr std::size_t ChunkSize = 1024;
}

CDBtemplateConnection::~CDBtemplateConnection()
{
    close();
}

std::string CDBtemplateConnection::connectionText(const std::string &dataSource)
{
    return "DSN=" + dataSource + ";UID=" + User + ";PWD=" + Password;
}

void CDBtemplateConnection::setError(int handleType, void *handle, const std::string &statement)
{
    m_error = tagDbError();
    m_error.statement = statement;
    // Five SQLSTATE characters plus the terminator the driver writes.
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLSMALLINT length = 0;
    // Only the first diagnostic record is kept. A null handle skips the lookup and takes the fixed
    // message instead.
    if (handle && SQL_SUCCEEDED(SQLGetDiagRec(static_cast<SQLSMALLINT>(handleType), handle, 1, state, &native, text,
                                              sizeof text, &length))) {
        m_error.message = reinterpret_cast<const char *>(text);
        m_error.sqlState = reinterpret_cast<const char *>(state);
    } else {
        // The driver manager gives no diagnostic for a handle it could not
        // allocate; the start-up still needs a reason to write.
        m_error.message = "The ODBC driver manager could not allocate a handle";
    }
}

int CDBtemplateConnection::open(const std::string &dataSource)
{
    // Closing first means opening again never leaks the previous handles.
    close();

    db::pinOdbcInstaller();
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        setError(SQL_HANDLE_ENV, nullptr, std::string());
        return -1;
    }
    m_env = env;
    // ODBC requires the version to be set on the environment before a connection handle is
    // allocated from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)), 0);

    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        // The connection handle does not exist yet, so the diagnostic is read from the
        // environment.
        setError(SQL_HANDLE_ENV, env, std::string());
        close();
        return -1;
    }
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(10)), 0);

    const std::string text = connectionText(dataSource);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.c_str())),
                                          SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        setError(SQL_HANDLE_DBC, dbc, std::string());
        // The handle is not stored in m_dbc yet, so close() would not free it; it is freed here.
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        close();
        return -1;
    }
    m_dbc = dbc;
    return 0;
}

int CDBtemplateConnection::query(const std::string &sqlText, std::vector<std::vector<std::string>> &rows)
{
    rows.clear();
    if (!m_dbc) {
        // 08003 is the standard SQLSTATE for a connection that does not exist.
        m_error = tagDbError{"Not connected", sqlText, "08003", ""};
        return -1;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
        setError(SQL_HANDLE_DBC, m_dbc, sqlText);
        return -1;
    }
    auto failed = [&]() {
        setError(SQL_HANDLE_STMT, stmt, sqlText);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        rows.clear();
        return -1;
    };

    SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sqlText.c_str())),
                                 static_cast<SQLINTEGER>(sqlText.size()));
    // SQL_NO_DATA, for example from an UPDATE that matches no row, counts as success with no rows.
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc))
        return failed();
    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)))
        return failed();

    // A statement without a result set has zero columns and is never fetched.
    while (columns > 0 && (rc = SQLFetch(stmt)) != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(rc))
            return failed();
        std::vector<std::string> row;
        for (SQLUSMALLINT column = 1; column <= static_cast<SQLUSMALLINT>(columns); ++column) {
            std::string value;
            char chunk[ChunkSize];
            SQLLEN indicator = 0;
            // Long values come in pieces; each call returns the next one.
            while ((rc = SQLGetData(stmt, column, SQL_C_CHAR, chunk, sizeof chunk, &indicator)) != SQL_NO_DATA) {
                if (!SQL_SUCCEEDED(rc))
                    return failed();
                if (indicator == SQL_NULL_DATA)
                    break;
                const std::size_t piece = (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof chunk))
                                              ? sizeof chunk - 1
                                              : static_cast<std::size_t>(indicator);
                value.append(chunk, piece);
                if (rc == SQL_SUCCESS)
                    break;
            }
            row.push_back(std::move(value));
        }
        rows.push_back(std::move(row));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return 0;
}

void CDBtemplateConnection::close()
{
    if (m_dbc) {
        // A refused disconnect, for example with a transaction still open, is retried once after
        // committing.
        if (!SQL_SUCCEEDED(SQLDisconnect(m_dbc))) {
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT);
            SQLDisconnect(m_dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
    }
    if (m_env) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = nullptr;
    }
}

bool probeDataSource(const std::string &dataSource, tagDbError &error)
{
    CDBtemplateConnection connection;
    // The connection closes when the object goes out of scope at either return.
    if (connection.open(dataSource) != 0) {
        error = connection.error();
        return false;
    }
    return true;
}
