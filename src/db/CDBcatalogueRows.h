#pragma once

// Shared steps of the catalogue's ODBC operations; internal to src/db.

#include "db/CDBoperations.h"
#include "db/CDBstatement.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace catalogue {

// Only numbers are formatted into a statement; text from outside is bound.
std::string formatSql(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

// A text result column and the size of its buffer.
struct TextColumn
{
    std::string &value;
    std::size_t bufferSize;
};

inline int bindOne(CDBstatement &statement, std::uint32_t &value) { return statement.bindColumn(value); }
inline int bindOne(CDBstatement &statement, std::int32_t &value) { return statement.bindColumn(value); }
inline int bindOne(CDBstatement &statement, TextColumn column)
{
    return statement.bindColumn(column.value, column.bufferSize);
}

// Allocates the statement and binds the result columns in order; 0 or -1.
template <typename... Columns>
int prepareColumns(CDBstatement &statement, Columns &&...columns)
{
    if (statement.allocate() != 0)
        return -1;
    return ((bindOne(statement, std::forward<Columns>(columns)) == 0) && ...) ? 0 : -1;
}

// Executes and fetches every row, copying the bound row after each fetch.
// The rows reach the caller only when all of them were read.
template <typename Row>
int collectRows(CDBstatement &statement, const Row &bound, std::vector<Row> &rows)
{
    if (statement.execute() != 0)
        return -1;
    std::vector<Row> collected;
    for (;;) {
        const int fetched = statement.fetch();
        if (fetched < 0)
            return -1;
        if (fetched == 0)
            break;
        collected.push_back(bound);
    }
    rows = std::move(collected);
    return 0;
}

// Executes and fetches one row: 1 with the bound variables filled, 0 without
// a row, -1 on failure.
int fetchFirstRow(CDBstatement &statement);

// As fetchFirstRow, but a missing row is a failure of the operation and is
// reported like one (505 with no data): 0 or -1.
int fetchRequiredRow(CDBoperations &owner, CDBstatement &statement);

} // namespace catalogue
