#pragma once

// Shared steps of echo-sounder registration and deletion on the direct
// handle; internal to src/db. Every message goes to the standard error stream
// and nowhere else: the suite's operators read these procedures' traces there.

#include <string>

class CDBoperations;
struct sqlite3;
struct sqlite3_stmt;

namespace registration {

// An id or port that has not been read or drawn.
constexpr int Unavailable = -1;

constexpr bool available(int value) { return value != Unavailable; }
template <typename... Values>
constexpr bool allAvailable(Values... values)
{
    return (available(values) && ...);
}

constexpr const char *AbortedMessage = "\n#####Instantiation of echo sounder aborted due to error!\n";
constexpr const char *ContinueMessage = "\n#####Instantiation of echo sounder error, continues processing!\n";
constexpr const char *VariablesMessage =
    "\n#####Instantiation of echo sounder error: New variables not generated. Continues processing!\n";
constexpr const char *DeleteContinueMessage = "\n#####Echo sounder delete error, continues processing!\n";
constexpr const char *DistrInternalMessage =
    "\n#####Instantiation of echo sounder: error in distr_internal_dgm table, continues processing!\n";

void writeMessage(const char *text);

// Numbers only are formatted into a statement; a text from a datagram or the
// database goes in through quoteDoubled() or a bound parameter.
std::string formatSql(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

// One statement stepped once; 0, or -1 after the direct handle's prepare or
// execute message.
int runStatement(CDBoperations &ops, const std::string &sql);
int runStatementBound(CDBoperations &ops, const std::string &sql, const char *param, int value);

// Column 0 of the first row as an integer, Unavailable without a row; 0, or
// -1 when the statement failed (value Unavailable).
int lookup(CDBoperations &ops, const std::string &sql, int &value);
int lookupBound(CDBoperations &ops, const std::string &sql, const char *param, int key, int &value);
int lookupBoundText(CDBoperations &ops, const std::string &sql, const char *param, const std::string &key,
                    int &value);

// The integers of column 0 of a query, row by row, for the passes over a
// snapshot table while other statements write beside it.
class CDirectCursor
{
public:
    // A prepare failure writes "Can't prepare SQLite statement %s: %s\n" and
    // then the given suffix.
    CDirectCursor(sqlite3 *db, std::string sql, const char *prepareFailureSuffix = "");
    ~CDirectCursor();

    CDirectCursor(const CDirectCursor &) = delete;
    CDirectCursor &operator=(const CDirectCursor &) = delete;

    bool isOpen() const { return m_statement != nullptr; }
    // 1 with the row's value, 0 after the last row, -1 on failure (with the
    // execute message).
    int next(int &value);
    // Finalizes the statement: the snapshot table cannot be dropped while it
    // is still being read.
    void close();

private:
    sqlite3 *m_db;
    std::string m_sql;
    sqlite3_stmt *m_statement = nullptr;
};

// How a registration or deletion procedure ended.
enum class EProcedureEnd
{
    Completed, // every statement succeeded, or failed and was passed over
    Failed,    // some statement failed; the procedure went on to its end
    Aborted,   // the procedure stopped; its transaction must be rolled back
};

// The clone procedure for a new sounder (type, serial, upper-case name) from
// the DDS template of the given name, inside the caller's transaction.
// Completed or Aborted.
EProcedureEnd cloneEchoSounder(CDBoperations &ops, int type, int serial, const std::string &name,
                               const std::string &ddsTemplateName);

// The deletion procedure for the sounder whose DDS has the given pid, inside
// the caller's transaction.
EProcedureEnd deleteEchoSounderRows(CDBoperations &ops, int ddsPid);

// The argument text of a cloned DDS or HDDS: trimmed of blanks, tabs, line
// feeds and carriage returns; when it holds "-logfile", cut after its last
// backslash or "/" (or, with neither, after its last blank) and the name and
// suffix appended. The log file is taken to be the last argument.
std::string rewriteLogFileArgument(const std::string &arguments, const std::string &name, const std::string &suffix);

} // namespace registration
