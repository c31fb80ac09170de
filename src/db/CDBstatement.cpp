/*
 * Wraps one ODBC statement handle through allocate, bind, execute, fetch and reset. Each ODBC
 * return code is stored on the owning CDBoperations, and failures are reported there with a step
 * code and the statement text. Parameters and columns are bound to entries of deques, so the
 * addresses handed to the driver stay put while more entries are added. fetch() then copies text
 * buffers out to the caller's strings and zeroes the numeric targets of NULL values.
 * execStatement() runs a row-less statement in one call, and quoteDoubled() prepares outside text
 * for pasting between single quotes.
 */
#include "db/CDBstatement.h"

#include "db/CDBoperations.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <type_traits>

// Parameter::length and Column::indicator are declared long in the header and handed to the driver
// as SQLLEN pointers; with another width the driver would write the wrong number of bytes.
static_assert(sizeof(long) == sizeof(SQLLEN), "indicators are stored as long");

CDBstatement::CDBstatement(CDBoperations &owner, std::string sqlText)
    : m_owner(owner), m_sql(std::move(sqlText))
{
}

CDBstatement::~CDBstatement()
{
    // A failed allocate() leaves m_handle null, so only a handle the driver actually gave out is
    // freed here.
    if (m_handle)
        SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
}

int CDBstatement::fail(int step)
{
    // reportFailure() works from the result already stored with setLastResult(), so each caller
    // stores its return code before calling fail().
    m_owner.reportFailure(step, m_sql);
    return -1;
}

int CDBstatement::allocate()
{
    SQLHDBC dbc = m_owner.connectionHandle();
    if (!dbc) {
        // Never connected: the driver manager would answer the same.
        m_owner.setLastResult(SQL_INVALID_HANDLE);
        return fail(dbstep::Allocate);
    }
    SQLHSTMT handle = SQL_NULL_HSTMT;
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle);
    m_owner.setLastResult(rc);
    if (!SQL_SUCCEEDED(rc))
        return fail(dbstep::Allocate);
    // The handle is kept only after success, so the destructor never frees a handle that was not
    // allocated.
    m_handle = handle;
    return 0;
}

int CDBstatement::bindParameter(const std::string &text)
{
    Parameter &p = m_parameters.emplace_back();
    // The bound text stops at the first zero byte: "ab\0c" is bound as "ab" with length 2.
    // p.length tells the driver the byte count, and an empty text is declared with column size 1
    // and length 0.
    p.text = text.substr(0, strnlen(text.c_str(), text.size()));
    p.length = static_cast<long>(p.text.size());
    // The deque size right after emplace_back is the parameter's 1-based number, so the first
    // bound value fills the first "?".
    const auto number = static_cast<SQLUSMALLINT>(m_parameters.size());
    const SQLRETURN rc = SQLBindParameter(m_handle, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                          p.text.empty() ? 1 : p.text.size(), 0,
                                          const_cast<char *>(p.text.c_str()),
                                          static_cast<SQLLEN>(p.text.size()),
                                          reinterpret_cast<SQLLEN *>(&p.length));
    m_owner.setLastResult(rc);
    return SQL_SUCCEEDED(rc) ? 0 : fail(dbstep::Bind);
}

int CDBstatement::bindParameter(std::int32_t value)
{
    Parameter &p = m_parameters.emplace_back();
    p.number = value;
    const auto number = static_cast<SQLUSMALLINT>(m_parameters.size());
    // The integer is read from p.number at execute time, and a null indicator pointer marks the
    // value as never NULL.
    const SQLRETURN rc = SQLBindParameter(m_handle, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                          &p.number, 0, nullptr);
    m_owner.setLastResult(rc);
    return SQL_SUCCEEDED(rc) ? 0 : fail(dbstep::Bind);
}

int CDBstatement::bindColumnTo(Column &column, short cType, void *target, long size)
{
    // Each bindColumn overload emplaces its Column first, so the size is the 1-based column number
    // in call order.
    const auto number = static_cast<SQLUSMALLINT>(m_columns.size());
    const SQLRETURN rc = SQLBindCol(m_handle, number, cType, target, static_cast<SQLLEN>(size),
                                    reinterpret_cast<SQLLEN *>(&column.indicator));
    m_owner.setLastResult(rc);
    return SQL_SUCCEEDED(rc) ? 0 : fail(dbstep::Bind);
}

int CDBstatement::bindColumn(std::uint32_t &out)
{
    Column &c = m_columns.emplace_back();
    c.u32 = &out;
    return bindColumnTo(c, SQL_C_ULONG, &out, sizeof out);
}

int CDBstatement::bindColumn(std::int32_t &out)
{
    Column &c = m_columns.emplace_back();
    c.i32 = &out;
    return bindColumnTo(c, SQL_C_SLONG, &out, sizeof out);
}

int CDBstatement::bindColumn(double &out)
{
    Column &c = m_columns.emplace_back();
    c.real = &out;
    return bindColumnTo(c, SQL_C_DOUBLE, &out, sizeof out);
}

int CDBstatement::bindColumn(std::string &out, std::size_t bufferSize)
{
    Column &c = m_columns.emplace_back();
    c.text = &out;
    // A size of 0 becomes 1 so the driver still has room for the terminator; such a column always
    // arrives as "".
    c.buffer.assign(bufferSize > 0 ? bufferSize : 1, '\0');
    return bindColumnTo(c, SQL_C_CHAR, c.buffer.data(), static_cast<long>(c.buffer.size()));
}

int CDBstatement::execute()
{
    // SQLExecDirect prepares and runs the text in one call, and the explicit length means the text
    // needs no terminator of its own.
    const SQLRETURN rc = SQLExecDirect(m_handle, reinterpret_cast<SQLCHAR *>(const_cast<char *>(m_sql.c_str())),
                                       static_cast<SQLINTEGER>(m_sql.size()));
    m_owner.setLastResult(rc);
    return m_owner.checkLastResult(dbstep::Execute, m_sql);
}

int CDBstatement::columnCount(int &count, int expected)
{
    SQLSMALLINT columns = 0;
    const SQLRETURN rc = SQLNumResultCols(m_handle, &columns);
    m_owner.setLastResult(rc);
    if (!SQL_SUCCEEDED(rc))
        return fail(dbstep::ColumnCount);
    count = columns;
    // A column count other than the expected one is stored as SQL_ERROR, so the report shows a
    // failure even though the call itself succeeded.
    if (expected >= 0 && columns != expected) {
        m_owner.setLastResult(SQL_ERROR);
        return fail(dbstep::ColumnCount);
    }
    return 0;
}

int CDBstatement::fetch()
{
    const SQLRETURN rc = SQLFetch(m_handle);
    m_owner.setLastResult(rc);
    // SQL_NO_DATA marks the end of the rows, so it returns 0 and nothing is reported.
    if (rc == SQL_NO_DATA)
        return 0;
    if (!SQL_SUCCEEDED(rc))
        return fail(dbstep::Execute);
    // Text is copied up to the first zero inside the buffer: with bufferSize 8 and a value
    // "abcdefghij", the driver truncates and terminates it, and the caller gets "abcdefg". For a
    // NULL numeric value the target is set to 0, so it never keeps the previous row's value.
    for (Column &c : m_columns) {
        const bool isNull = c.indicator == SQL_NULL_DATA;
        if (c.text)
            *c.text = isNull ? std::string() : std::string(c.buffer.data(), strnlen(c.buffer.data(), c.buffer.size()));
        else if (isNull && c.u32)
            *c.u32 = 0;
        else if (isNull && c.i32)
            *c.i32 = 0;
        else if (isNull && c.real)
            *c.real = 0.0;
    }
    return 1;
}

int CDBstatement::reset(std::string nextSqlText)
{
    m_sql = std::move(nextSqlText);
    // The cursor is closed, then the parameters are reset, then the columns are unbound; each step
    // runs only if the one before it succeeded.
    SQLRETURN rc = SQLFreeStmt(m_handle, SQL_CLOSE);
    if (SQL_SUCCEEDED(rc))
        rc = SQLFreeStmt(m_handle, SQL_RESET_PARAMS);
    if (SQL_SUCCEEDED(rc))
        rc = SQLFreeStmt(m_handle, SQL_UNBIND);
    m_owner.setLastResult(rc);
    m_parameters.clear();
    m_columns.clear();
    return SQL_SUCCEEDED(rc) ? 0 : fail(dbstep::Execute);
}

int execStatement(CDBoperations &owner, const std::string &sqlText)
{
    // The statement handle is freed by the destructor on either return.
    CDBstatement statement(owner, sqlText);
    if (statement.allocate() != 0)
        return -1;
    return statement.execute();
}

std::string quoteDoubled(const std::string &text)
{
    std::string result;
    result.reserve(text.size() + 8);
    // Each quote is doubled and the text stops at a zero byte: "it's" becomes "it''s".
    for (const char c : text) {
        if (c == '\0')
            break;
        if (c == '\'')
            result += '\'';
        result += c;
    }
    return result;
}
