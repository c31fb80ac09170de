#pragma once

// Shared steps of echo-sounder registration and deletion on the direct
// handle; internal to src/db. Every message goes to the standard error stream
// and nowhere else: the suite's operators read these procedures' traces there.

#include <initializer_list>
#include <string>
#include <vector>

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

// A value of a statement pattern: "%d" in the pattern takes a number and
// '%s' (with its quotes) a text. The pattern is prepared once with "?" in
// their places and run again with each call's values bound; messages show
// the statement with the values written in, as it ran. A pattern is a text
// of static storage (a literal): its "?" text is kept by its address.
class CSqlValue
{
public:
    CSqlValue(int number) : m_number(number) {}
    CSqlValue(const std::string &text) : m_text(&text) {}

    bool isText() const { return m_text != nullptr; }
    int number() const { return m_number; }
    const std::string &text() const { return *m_text; }

private:
    int m_number = 0;
    const std::string *m_text = nullptr; // the caller's, alive for the call
};
using SqlValues = std::initializer_list<CSqlValue>;

// The pattern with "?" for every value, and the pattern with the values
// written in (texts with their quotes doubled).
std::string parameterText(const char *pattern);
std::string shownText(const char *pattern, SqlValues values);

int runStatement(CDBoperations &ops, const char *pattern, SqlValues values);
// As lookup() below, for a pattern.
int lookup(CDBoperations &ops, const char *pattern, SqlValues values, int &value);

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

// The id and port counters of inst_sounders for the registrations of one
// transaction: each counter is read once, its draws are handed out from
// memory, and write() adds them to the table in one statement before the
// commit. The write lock the transaction holds from its start keeps other
// processes from drawing meanwhile, so every value is the one a draw straight
// from the table would have given.
class CCounterDraws
{
public:
    enum ECounter
    {
        Port,
        ProcessId,
        SocketId,
        DatagramId,
        CounterCount
    };
    // What a registration that is rolled back gives back.
    struct tagState
    {
        bool loaded[CounterCount] = {};
        int next[CounterCount] = {};
        int increment[CounterCount] = {};
        int drawn[CounterCount] = {};
    };

    explicit CCounterDraws(CDBoperations &ops) : m_ops(ops) {}

    // The value before the increment; Unavailable when the counter cannot
    // be read (with the message of a draw from the table, at every draw).
    int draw(ECounter counter);
    // 0, or -1 when the table could not be advanced by the draws.
    int write();

    const tagState &state() const { return m_state; }
    void restore(const tagState &state) { m_state = state; }

private:
    CDBoperations &m_ops;
    tagState m_state;
};

// Everything the registrations of one transaction take from the template
// processes, read once: their pids, the fixed processes, and the snapshots
// of the template's sockets and datagrams.
struct tagCloneTemplate
{
    int dds = Unavailable;
    int hdds = Unavailable;
    int pd = Unavailable;
    int hd = Unavailable;
    int sid = Unavailable;
    int ccu = Unavailable;
    // Peers a template socket may name.
    int pdPeer = Unavailable;
    int subscriberPeer = Unavailable;
    int xyzPeer = Unavailable;
    int gridEnginePeer = Unavailable;
    int guiPuPeer = Unavailable;
    int guiPeer = Unavailable;
    // The template processes' sockets and the template DDS's datagrams, in
    // the order the procedure handles them.
    std::vector<int> ddsSockets;
    std::vector<int> hddsSockets;
    std::vector<int> sidSockets;
    std::vector<int> datagrams;
};

// Reads the template of the DDS template process of that name; false (after
// the aborted message) when a lookup statement fails or a snapshot table
// cannot be made, and the transaction must then be rolled back.
bool readCloneTemplate(CDBoperations &ops, const std::string &ddsTemplateName, tagCloneTemplate &found);

// How a registration or deletion procedure ended.
enum class EProcedureEnd
{
    Completed, // every statement succeeded, or failed and was passed over
    Failed,    // some statement failed; the procedure went on to its end
    Aborted,   // the procedure stopped; its transaction must be rolled back
};

// The clone procedure for a new sounder (type, serial, upper-case name) from
// the template read by readCloneTemplate(), inside the caller's transaction,
// drawing its ids from the transaction's counters. Completed or Aborted.
EProcedureEnd cloneEchoSounder(CDBoperations &ops, const tagCloneTemplate &from, CCounterDraws &counters, int type,
                               int serial, const std::string &name);

// The deletion procedure for the sounder whose DDS has the given pid, inside
// the caller's transaction.
EProcedureEnd deleteEchoSounderRows(CDBoperations &ops, int ddsPid);

// The argument text of a cloned DDS or HDDS: trimmed of blanks, tabs, line
// feeds and carriage returns; when it holds "-logfile", cut after its last
// backslash or "/" (or, with neither, after its last blank) and the name and
// suffix appended. The log file is taken to be the last argument.
std::string rewriteLogFileArgument(const std::string &arguments, const std::string &name, const std::string &suffix);

} // namespace registration
