/*
 * Sets up the query object and keeps its ODBC state. The constructor only builds the translator,
 * the debug file and the statement cache. connect then opens the ODBC connection, builds the
 * translation tables, seeds the message index the repetition filter reads, and finally opens the
 * direct SQLite handle on the file the driver names. ODBC calls store their result in
 * m_lastResult, which checkLastResult turns into a step-prefixed error text and debug-file lines;
 * the autocommit and transaction calls report SQL_INVALID_HANDLE without a connection.
 */
#include "db/CDBoperations.h"

#include "db/CDBconnection.h"
#include "db/CDBdebugFile.h"
#include "db/CDBstatement.h"
#include "db/CDBstatementCache.h"
#include "db/CTranslateChar.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Keeps the first InstanceNameMax characters; name must not be null.
std::string cutName(const char *name)
{
    std::string kept(name);
    if (kept.size() > CDBoperations::InstanceNameMax)
        kept.resize(CDBoperations::InstanceNameMax);
    return kept;
}

constexpr std::size_t ErrorTextMax = 199; // the prefix of one failure, as the 200-byte text held it
constexpr std::size_t DatabaseNameBuffer = 1000;
// The language connect sets for the object; the message index query also reads language 3 only.
constexpr int MessageLanguage = 3;
constexpr int RepetitionWindowMs = 10000;

} // namespace

CDBoperations::CDBoperations(const std::string &instanceName)
    : m_translator(std::make_unique<CTranslateChar>("translate.bin")),
      m_instanceName(cutName(instanceName.c_str())),
      m_debugFile(std::make_unique<CDBdebugFile>()),
      m_statements(std::make_unique<CDBstatementCache>())
{
}

CDBoperations::~CDBoperations()
{
    // m_dbc belongs to the connection just destroyed, so it is cleared before the direct handle is
    // closed.
    m_connection.reset();
    m_dbc = nullptr;
    closeDirectHandle();
}

bool CDBoperations::isConnected() const
{
    return m_dbc != nullptr;
}

int CDBoperations::connect(const char *dataSource, const char *user, const char *password,
                           const char *instanceName)
{
    if (!dataSource || !user || !password)
        return -1;

    // A second connect starts afresh rather than leaking the first connection.
    closeDirectHandle();
    // The old connection is destroyed when m_connection is replaced. Until open succeeds, m_dbc
    // stays null and isConnected is false.
    m_dbc = nullptr;
    m_connection = std::make_unique<CDBconnection>();
    m_connection->setDataSource(dataSource);
    m_connection->setUser(user);
    m_connection->setPassword(password);
    if (m_connection->open() != 0) {
        m_lastResult = m_connection->lastResult();
        return -1;
    }

    m_dbc = m_connection->connectionHandle();
    if (!m_dbc)
        return -1;

    if (instanceName)
        m_instanceName = cutName(instanceName);

    CTranslateChar::buildTables();
    m_language = MessageLanguage;

    // A failure here returns -1 with the ODBC connection still open, and without the repetition
    // window or the direct handle.
    if (loadMessageIndex() != 0)
        return -1;

    m_messages.repetitionWindowMs = RepetitionWindowMs;
    openDirectHandle();
    return 0;
}

// Both maps are cleared first, so a reconnect forgets earlier raises. Each catalogue number then
// gets last raise 0, which insertArrivedMessage reads as never raised, and a cached text of one
// space.
int CDBoperations::loadMessageIndex()
{
    m_messages.lastRaise.clear();
    m_messages.textCache.clear();

    CDBstatement statement(*this, "SELECT number FROM messages WHERE lang=3 ORDER BY number");
    std::int32_t number = 0;
    if (statement.allocate() != 0 || statement.bindColumn(number) != 0 || statement.execute() != 0)
        return -1;
    for (;;) {
        const int fetched = statement.fetch();
        if (fetched < 0)
            return -1;
        if (fetched == 0)
            return 0;
        m_messages.lastRaise[number] = 0;
        m_messages.textCache[number] = " ";
    }
}

void CDBoperations::openDirectHandle()
{
    char name[DatabaseNameBuffer] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetInfo(m_dbc, SQL_DATABASE_NAME, name, sizeof name, &length);
    // The result is kept in m_lastResult even when the direct handle is then skipped.
    m_lastResult = rc;
    // A truncated or missing name cannot be opened; ODBC alone still serves.
    if (rc != SQL_SUCCESS || length < 0 || static_cast<std::size_t>(length) >= sizeof name)
        return;
    name[length] = '\0';
    openDirectHandleOn(name);
}

int CDBoperations::checkLastResult(int step, const std::string &sqlText)
{
    if (m_lastResult == SQL_SUCCESS || m_lastResult == SQL_SUCCESS_WITH_INFO || m_lastResult == SQL_NO_DATA)
        return 0;
    reportFailure(step, sqlText);
    return -1;
}

// With step 505 the prefix is "505: (SQL_NO_DATA): " for no data and "505 (-1): " for a result of
// -1. The error text keeps only this prefix; the statement text goes to the debug file alone.
void CDBoperations::reportFailure(int step, const std::string &sqlText)
{
    char prefix[64];
    if (m_lastResult == SQL_NO_DATA)
        std::snprintf(prefix, sizeof prefix, "%d: (SQL_NO_DATA): ", step);
    else
        std::snprintf(prefix, sizeof prefix, "%d (%d): ", step, m_lastResult);
    m_errorText.assign(prefix, std::min(ErrorTextMax, std::char_traits<char>::length(prefix)));

    writeDebugFile(m_errorText);
    if (!sqlText.empty())
        writeDebugFile(sqlText);
    writeDebugFile("\n");
}

void CDBoperations::writeDebugFile(const std::string &text)
{
    m_debugFile->write(m_instanceName, text);
}

const std::string &CDBoperations::debugFilePath() const
{
    return m_debugFile->path();
}

void CDBoperations::setDirectErrorText(const std::string &text)
{
    m_directErrorText = text.substr(0, DirectErrorMax);
}

int CDBoperations::getAutoCommit(bool &on)
{
    SQLULEN value = SQL_AUTOCOMMIT_ON;
    // Without a connection, the SQL_INVALID_HANDLE result is reported through checkLastResult and
    // on is left unchanged.
    const SQLRETURN rc = m_dbc ? SQLGetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, &value, 0, nullptr)
                               : SQL_INVALID_HANDLE;
    m_lastResult = rc;
    if (checkLastResult(dbstep::Execute, "") != 0)
        return -1;
    on = value == SQL_AUTOCOMMIT_ON;
    return 0;
}

int CDBoperations::setAutoCommit(bool on)
{
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    // ODBC takes an integer attribute value in the pointer argument itself, hence the cast of the
    // value.
    m_lastResult = m_dbc ? SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0)
                         : SQL_INVALID_HANDLE;
    return checkLastResult(dbstep::Execute, "");
}

int CDBoperations::setAutoCommitOn()
{
    return setAutoCommit(true);
}

int CDBoperations::setAutoCommitOff()
{
    return setAutoCommit(false);
}

int CDBoperations::commitTransaction()
{
    // Ends the transaction of every statement on this ODBC connection; the direct handle is not
    // touched.
    m_lastResult = m_dbc ? SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT) : SQL_INVALID_HANDLE;
    return checkLastResult(dbstep::Execute, "");
}

int CDBoperations::rollbackTransaction()
{
    m_lastResult = m_dbc ? SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK) : SQL_INVALID_HANDLE;
    return checkLastResult(dbstep::Execute, "");
}
