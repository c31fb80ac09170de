#pragma once

#include "db/DbStepCodes.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CDBoperations;

// One ODBC statement of a query object, following the statement pattern:
// allocate, bind, execute, fetch; the handle is freed when the object goes.
// Every failing call is reported through the owner with its step code and the
// statement text, and returns -1.
//
// Statement texts are built as whole strings; text that comes from outside
// (a datagram, a file, the database, the operator) is bound as a parameter
// ("?" in the text) or pasted with quoteDoubled(), never as it is.
class CDBstatement
{
public:
    CDBstatement(CDBoperations &owner, std::string sqlText);
    ~CDBstatement();

    CDBstatement(const CDBstatement &) = delete;
    CDBstatement &operator=(const CDBstatement &) = delete;

    int allocate(); // 506

    // Input parameters, in the order of the "?" marks (508).
    int bindParameter(const std::string &text);
    int bindParameter(std::int32_t value);

    // Result columns, in order (508). The variables must outlive the fetches;
    // NULL values arrive as 0 or "". A text column of bufferSize bytes gives
    // at most bufferSize - 1 characters.
    int bindColumn(std::uint32_t &out);
    int bindColumn(std::int32_t &out);
    int bindColumn(double &out);
    int bindColumn(std::string &out, std::size_t bufferSize);

    // Executes the text directly (505); no data (a DELETE of nothing) is success.
    int execute();
    // The number of result columns (509); with expected >= 0 another count
    // is a failure too, since the bound buffers would not match the row.
    int columnCount(int &count, int expected = -1);
    // 1 with the bound variables filled, 0 at the end of the rows, -1 on
    // failure (505).
    int fetch();

    // Closes the cursor and drops the parameter bindings so that the handle
    // can run the next statement text.
    int reset(std::string nextSqlText);

    const std::string &sqlText() const { return m_sql; }

private:
    struct Parameter
    {
        std::string text;
        std::int32_t number = 0;
        long length = 0; // SQLLEN
    };
    struct Column
    {
        std::vector<char> buffer;
        std::string *text = nullptr;
        std::uint32_t *u32 = nullptr;
        std::int32_t *i32 = nullptr;
        double *real = nullptr;
        long indicator = 0; // SQLLEN
    };

    int bindColumnTo(Column &column, short cType, void *target, long size);
    int fail(int step);

    CDBoperations &m_owner;
    std::string m_sql;
    void *m_handle = nullptr;
    std::deque<Parameter> m_parameters; // a deque keeps the bound addresses stable
    std::deque<Column> m_columns;
};

// Runs one statement without result rows (DELETE, INSERT, UPDATE): allocate,
// execute, free. No affected row is success. 0 or -1.
int execStatement(CDBoperations &owner, const std::string &sqlText);

// The text with every single quote doubled and cut at an embedded zero byte,
// for pasting between single quotes of a statement.
std::string quoteDoubled(const std::string &text);
