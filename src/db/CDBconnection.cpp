/*
 * Wraps one ODBC connection: the setters store the data source name, user and password, and open
 * then allocates an environment handle, sets ODBC 3 behaviour, allocates a connection handle, sets
 * timeouts and connects. Each failing step records the driver's first diagnostic record and frees
 * whatever handles were allocated, so a failed open leaves no handle behind. m_connected alone
 * decides whether the destructor disconnects and whether connectionHandle returns the handle. A
 * second open on a connected object returns 0 without reconnecting, so new settings take effect
 * only on a fresh object.
 */
#include "db/CDBconnection.h"

#include "db/OdbcInstallerPin.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace {
// Longest diagnostic text kept; longer driver messages are cut to this many characters.
constexpr std::size_t DiagnosticTextMax = 100;
// Applied both to the login and to later requests on the connection.
constexpr SQLUINTEGER TimeoutSeconds = 10;
}

CDBconnection::~CDBconnection()
{
    if (m_connected) {
        m_lastResult = SQLDisconnect(m_dbc);
        if (!SQL_SUCCEEDED(m_lastResult)) {
            // The driver refuses to disconnect while a transaction is open:
            // commit it so that nothing written through this connection is lost.
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT);
            // The second attempt's result is kept in m_lastResult, but the handles are freed below
            // whether or not it succeeded.
            m_lastResult = SQLDisconnect(m_dbc);
        }
        m_connected = false;
    }
    freeHandles();
}

// The text is copied into the member; on a null text the previous value stays.
int CDBconnection::setDataSource(const char *text)
{
    if (!text)
        return -1;
    m_dataSource = text;
    return 0;
}

int CDBconnection::setUser(const char *text)
{
    if (!text)
        return -1;
    m_user = text;
    return 0;
}

int CDBconnection::setPassword(const char *text)
{
    if (!text)
        return -1;
    m_password = text;
    return 0;
}

int CDBconnection::open()
{
    if (m_connected)
        return 0;

    db::pinOdbcInstaller();
    SQLHENV env = SQL_NULL_HENV;
    // The handle is stored in m_env only once allocation succeeded, so freeHandles never frees a
    // handle that was never allocated.
    m_lastResult = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    if (!SQL_SUCCEEDED(m_lastResult))
        return -1;
    m_env = env;

    // ODBC requires the version attribute to be set on the environment before a connection handle
    // can be allocated from it.
    m_lastResult = SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                 reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)), 0);
    if (!SQL_SUCCEEDED(m_lastResult)) {
        readDiagnostic(SQL_HANDLE_ENV, env);
        freeHandles();
        return -1;
    }

    SQLHDBC dbc = SQL_NULL_HDBC;
    m_lastResult = SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!SQL_SUCCEEDED(m_lastResult)) {
        readDiagnostic(SQL_HANDLE_ENV, env);
        freeHandles();
        return -1;
    }
    m_dbc = dbc;

    // Drivers that do not know a timeout attribute refuse it; connecting
    // without it is still right, so the results are not checked.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(TimeoutSeconds)), 0);
    SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(TimeoutSeconds)), 0);

    // The strings are passed null-terminated with SQL_NTS; an unset user or password goes as an
    // empty string.
    m_lastResult = SQLConnect(dbc,
                              reinterpret_cast<SQLCHAR *>(const_cast<char *>(m_dataSource.c_str())), SQL_NTS,
                              reinterpret_cast<SQLCHAR *>(const_cast<char *>(m_user.c_str())), SQL_NTS,
                              reinterpret_cast<SQLCHAR *>(const_cast<char *>(m_password.c_str())), SQL_NTS);
    if (!SQL_SUCCEEDED(m_lastResult)) {
        readDiagnostic(SQL_HANDLE_DBC, dbc);
        // Both handles go, not only the environment: a connection handle left
        // behind would leak and could be disconnected later although it never
        // connected.
        freeHandles();
        return -1;
    }
    m_connected = true;
    return 0;
}

// Only the first diagnostic record is read; if even that fails, all three diagnostic fields are
// cleared so no stale reason from an earlier failure remains.
void CDBconnection::readDiagnostic(int handleType, void *handle)
{
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(static_cast<SQLSMALLINT>(handleType), handle, 1, state, &native,
                                       text, sizeof text, &length);
    if (!SQL_SUCCEEDED(rc)) {
        m_sqlState.clear();
        m_nativeError = 0;
        m_diagnosticText.clear();
        return;
    }
    m_sqlState = reinterpret_cast<const char *>(state);
    m_nativeError = native;
    const char *message = reinterpret_cast<const char *>(text);
    // strnlen stops at the terminator or at DiagnosticTextMax, whichever comes first.
    m_diagnosticText.assign(message, strnlen(message, DiagnosticTextMax));
}

// The connection handle is freed before its environment, as ODBC requires, and each member is set
// to null, so a second call, such as the destructor's after a failed open, does nothing.
void CDBconnection::freeHandles()
{
    if (m_dbc) {
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
    }
    if (m_env) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = nullptr;
    }
}
