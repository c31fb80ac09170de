// Statements, cursors and texts shared by sounder registration and deletion.
#include "db/CDBregistrationSteps.h"

#include "db/CDBoperations.h"
#include "db/CDBstatement.h"
#include "db/CDBstatementCache.h"

#include <sqlite3.h>

#include <cstring>
#include <unordered_map>

#include <cstdarg>
#include <cstdio>

namespace registration {

void writeMessage(const char *text)
{
    // Writes the text as it is. Callers supply any line ends.
    std::fputs(text, stderr);
}

// Measures first on a copy of the argument list, because a `va_list` can be walked only once. It
// then writes into a buffer with room for the terminator and trims that off. Example: `"id = %d"`
// with 42 measures 7, writes into 8, and returns `"id = 42"`. A length of zero or a formatting
// error gives an empty string.
std::string formatSql(const char *pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&text[0], text.size(), pattern, args);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    return text;
}

// The row's value is thrown away. A row and no row both give 0, and a failure gives -1.
int runStatement(CDBoperations &ops, const std::string &sql)
{
    int unused = 0;
    return ops.execScalar(sql, unused) < 0 ? -1 : 0;
}

int runStatementBound(CDBoperations &ops, const std::string &sql, const char *param, int value)
{
    int unused = 0;
    return ops.execScalarBindInt(sql, param, value, unused) < 0 ? -1 : 0;
}

// Turns each `%d` and each quoted `'%s'` into a `?` parameter. Example: `"WHERE a = %d AND b =
// '%s';"` gives `"WHERE a = ? AND b = ?;"`. An unquoted `%s` is copied as it is.
std::string parameterText(const char *pattern)
{
    std::string text;
    text.reserve(std::strlen(pattern));
    for (const char *p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            text += '?';
            ++p;
        } else if (std::strncmp(p, "'%s'", 4) == 0) {
            text += '?';
            p += 3;
        } else {
            text += *p;
        }
    }
    return text;
}

// Builds the readable text for error messages by putting the values into the same places that
// `parameterText` turns into `?`, in order. Placeholders left after the values run out stay as
// written.
std::string shownText(const char *pattern, SqlValues values)
{
    std::string text;
    const CSqlValue *value = values.begin();
    for (const char *p = pattern; *p; ++p) {
        const bool number = p[0] == '%' && p[1] == 'd';
        const bool quoted = !number && std::strncmp(p, "'%s'", 4) == 0;
        if ((number || quoted) && value != values.end()) {
            text += value->isText() ? "'" + quoteDoubled(value->text()) + "'" : std::to_string(value->number());
            ++value;
            p += number ? 1 : 3;
        } else {
            text += *p;
        }
    }
    return text;
}

namespace {

// The "?" text of a pattern, made once: the patterns are the procedures'
// own texts, whose storage lasts as long as the program.
const std::string &parameterTextOf(const char *pattern)
{
    // Keyed by the pattern's address, not its text. Equal texts at different addresses are each
    // converted once. Each thread keeps its own map.
    thread_local std::unordered_map<const char *, std::string> made;
    auto found = made.find(pattern);
    if (found == made.end())
        found = made.emplace(pattern, parameterText(pattern)).first;
    return found->second;
}

// Prepared once per handle (the cache keeps it), bound and stepped once.
int stepPattern(CDBoperations &ops, const char *pattern, SqlValues values, int &out)
{
    sqlite3 *db = ops.directHandle();
    // With no handle, the call reports no row instead of an error.
    if (!db)
        return 0;
    // The statement comes from the handle's statement cache, keyed by the `?` form of the pattern.
    CDBstatementCache::CLease lease(ops.directStatements(), db, parameterTextOf(pattern));
    if (lease.prepareResult() != SQLITE_OK) {
        std::fprintf(stderr, "Can't prepare SQLite statement %s: %s\n", shownText(pattern, values).c_str(),
                     sqlite3_errmsg(db));
        return -1;
    }
    sqlite3_stmt *statement = lease.get();
    if (!statement)
        return 0;
    int index = 0;
    for (const CSqlValue &value : values) {
        ++index;
        // Parameters are numbered from 1. `SQLITE_STATIC` needs each text to stay valid until the
        // step below, which it does because `values` outlives this call.
        const int rc = value.isText() ? sqlite3_bind_text(statement, index, value.text().c_str(),
                                                          static_cast<int>(value.text().size()), SQLITE_STATIC)
                                      : sqlite3_bind_int(statement, index, value.number());
        if (rc != SQLITE_OK) {
            std::fprintf(stderr, "Can't execute SQLite statement %s: %s\n", shownText(pattern, values).c_str(),
                         sqlite3_errmsg(db));
            return -1;
        }
    }
    // Steps once, so only the first column of the first row is read.
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        out = sqlite3_column_int(statement, 0);
        return 1;
    }
    if (rc == SQLITE_DONE)
        return 0;
    std::fprintf(stderr, "Can't execute SQLite statement %s: %s\n", shownText(pattern, values).c_str(),
                 sqlite3_errmsg(db));
    return -1;
}

} // namespace

int runStatement(CDBoperations &ops, const char *pattern, SqlValues values)
{
    int unused = 0;
    return stepPattern(ops, pattern, values, unused) < 0 ? -1 : 0;
}

namespace {
// The row's value when the statement gave one; "no row" leaves it unavailable.
int keepRow(int result, int row, int &value)
{
    // No row and a failure both leave the value unavailable. Only a failure gives -1.
    value = result == 1 ? row : Unavailable;
    return result < 0 ? -1 : 0;
}
} // namespace

int lookup(CDBoperations &ops, const std::string &sql, int &value)
{
    int row = Unavailable;
    const int result = ops.execScalar(sql, row);
    return keepRow(result, row, value);
}

int lookup(CDBoperations &ops, const char *pattern, SqlValues values, int &value)
{
    int row = Unavailable;
    const int result = stepPattern(ops, pattern, values, row);
    return keepRow(result, row, value);
}

int lookupBound(CDBoperations &ops, const std::string &sql, const char *param, int key, int &value)
{
    int row = Unavailable;
    const int result = ops.execScalarBindInt(sql, param, key, row);
    return keepRow(result, row, value);
}

int lookupBoundText(CDBoperations &ops, const std::string &sql, const char *param, const std::string &key,
                    int &value)
{
    int row = Unavailable;
    const int result = ops.execScalarBindText(sql, param, key, row);
    return keepRow(result, row, value);
}

// Prepared directly on the handle, not from the cache. On a prepare failure it prints the error
// and the suffix, then closes, so the cursor is never open.
CDirectCursor::CDirectCursor(sqlite3 *db, std::string sql, const char *prepareFailureSuffix)
    : m_db(db), m_sql(std::move(sql))
{
    if (!m_db)
        return;
    if (sqlite3_prepare_v2(m_db, m_sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "Can't prepare SQLite statement %s: %s\n", m_sql.c_str(), sqlite3_errmsg(m_db));
        writeMessage(prepareFailureSuffix);
        close();
    }
}

CDirectCursor::~CDirectCursor()
{
    close();
}

int CDirectCursor::next(int &value)
{
    // A cursor that is not open reads as an error, not as the end.
    if (!m_statement)
        return -1;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        value = sqlite3_column_int(m_statement, 0);
        return 1;
    }
    if (rc == SQLITE_DONE)
        return 0;
    std::fprintf(stderr, "Can't execute SQLite statement %s: %s\n", m_sql.c_str(), sqlite3_errmsg(m_db));
    return -1;
}

void CDirectCursor::close()
{
    // `sqlite3_finalize` accepts null, so `close` can run again, as it does from the destructor.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
}

// Returns the arguments trimmed of blanks. When `-logfile` appears, everything after the last
// slash or backslash in the whole string is replaced by `name` plus `suffix`, or after the last
// space when there is no slash. Example: `"-logfile logs/old.txt"` with `s1` and `.log` gives
// `"-logfile logs/s1.log"`. Arguments that are only blanks give an empty string.
std::string rewriteLogFileArgument(const std::string &arguments, const std::string &name, const std::string &suffix)
{
    const char *const blanks = " \t\n\r";
    const std::size_t first = arguments.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = arguments.find_last_not_of(blanks);
    const std::string trimmed = arguments.substr(first, last - first + 1);
    if (trimmed.find("-logfile") == std::string::npos)
        return trimmed;

    std::size_t cut = trimmed.find_last_of("\\/");
    if (cut == std::string::npos)
        cut = trimmed.find_last_of(' ');
    if (cut == std::string::npos)
        return trimmed;
    return trimmed.substr(0, cut + 1) + name + suffix;
}

} // namespace registration
