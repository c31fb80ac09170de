// Shared steps of the catalogue's ODBC operations.
#include "db/CDBcatalogueRows.h"

#include <cstdarg>
#include <cstdio>

namespace catalogue {

std::string formatSql(const char *pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), pattern, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

int fetchFirstRow(CDBstatement &statement)
{
    if (statement.execute() != 0)
        return -1;
    return statement.fetch();
}

int fetchRequiredRow(CDBoperations &owner, CDBstatement &statement)
{
    const int fetched = fetchFirstRow(statement);
    if (fetched == 0) {
        // The fetch's no-data is still the last result: the line reads
        // "505: (SQL_NO_DATA): " and the statement.
        owner.reportFailure(dbstep::Execute, statement.sqlText());
        return -1;
    }
    return fetched < 0 ? -1 : 0;
}

} // namespace catalogue
