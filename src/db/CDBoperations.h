#pragma once

#include "db/DbRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
class CDBconnection;
class CDBdebugFile;
class CDBstatement;
class CTranslateChar;

// The query object: one per user of the system database, used by one thread
// at a time. It reaches the database through the ODBC data source and, for the
// operations that need explicit transactions or named parameters, through a
// direct SQLite handle on the same file.
//
// Results: 0 success, -1 failure; values come back through output arguments.
// A failing ODBC call is written to the debug file with its step code
// (db/DbStepCodes.h) and statement text; nothing is logged or shown here.
class CDBoperations
{
public:
    static constexpr std::size_t InstanceNameMax = 31;
    static constexpr int BusyTimeoutMs = 10000;

    // Keeps at most InstanceNameMax characters of the name and reads the
    // translator's table from "translate.bin" in the working directory; no
    // database is touched.
    explicit CDBoperations(const std::string &instanceName);
    virtual ~CDBoperations();

    CDBoperations(const CDBoperations &) = delete;
    CDBoperations &operator=(const CDBoperations &) = delete;

    // Connects through the data source, loads the message number index and
    // opens the direct handle on the file the driver names. A null data
    // source, user or password fails at once without any handle. A null
    // instance name keeps the constructor's. 0 (also when only the direct
    // handle could not be opened) or -1.
    int connect(const char *dataSource, const char *user, const char *password,
                const char *instanceName = nullptr);

    // Start-up bookkeeping of the processes the executive started.
    int readPidList(std::vector<tagPidEntry> &entries); // in query order; empty when none
    int clearPidList();
    // Version and name of the last version row; 0 and "" when there is none.
    // -1 at once without a connection.
    int readDbVersion(std::uint32_t &version, std::string &name);

    // --- Token lookups (token store) ---
    // --- end of token lookups ---

    // --- Echo-sounder registration ---
    // --- end of echo-sounder registration ---

    // --- Query catalogue ---
    // --- end of query catalogue ---

    // Autocommit attribute and transaction of the ODBC connection.
    int getAutoCommit(bool &on);
    int setAutoCommitOn();
    int setAutoCommitOff();
    int commitTransaction();

    // 0 when the last ODBC result is success, success with information or no
    // data; otherwise reports the failure (reportFailure) and returns -1.
    int checkLastResult(int step, const std::string &sqlText);
    // Writes "<step>: (SQL_NO_DATA): " or "<step> (<result>): " into the
    // error text and, with the statement text and a newline, to the debug file.
    void reportFailure(int step, const std::string &sqlText);
    // Appends the text to this object's debug file, verbatim.
    void writeDebugFile(const std::string &text);

    // Runs an operation on the direct handle with the ODBC connection out of
    // its way: an open ODBC transaction is committed and autocommit switched
    // on for the operation, then switched off again when it had been off.
    // Without a direct handle the operation is not run and the result is 0;
    // -1 when the hand-over itself fails (the operation is not run).
    int runWithDirectHandle(const std::function<int(sqlite3 *)> &operation);

    // One statement on the direct handle, stepped once. 1 and column 0 of the
    // row, 0 when the statement completed without a row, -1 on failure (with
    // a message on the standard error stream). A null parameter name binds the
    // first parameter of the statement; a name the statement does not have is
    // a failure. Without a direct handle nothing runs and the result is 0.
    int execScalar(const std::string &sqlText, int &out);
    int execScalarBindText(const std::string &sqlText, const char *paramName, const std::string &value,
                           int &out);
    int execScalarBindInt(const std::string &sqlText, const char *paramName, int value, int &out);
    // 1 and column 0 of the first row as text; 0 and "" without a row (or
    // without a direct handle); -1 and "" on failure.
    int querySingleText(std::string &out, const std::string &sqlText, const char *paramName, int value);
    // The integer of the first row; -1 without a row, without a direct handle
    // or on failure. On failure a given error string becomes
    // "Error exec. SQLite statement: <sql>\n".
    int execScalarOrDescribe(const std::string &sqlText, std::string *error);

    bool hasDirectHandle() const { return m_direct != nullptr; }
    sqlite3 *directHandle() const { return m_direct; }

    const std::string &instanceName() const { return m_instanceName; }
    bool isConnected() const;
    const CDBconnection *connection() const { return m_connection.get(); }
    int lastResult() const { return m_lastResult; }
    const std::string &errorText() const { return m_errorText; }
    // Messages composed by the direct-handle operations; cut to DirectErrorMax.
    static constexpr std::size_t DirectErrorMax = 2000;
    const std::string &directErrorText() const { return m_directErrorText; }
    void setDirectErrorText(const std::string &text);
    int language() const { return m_language; }
    void setLanguage(int language) { m_language = language; }
    CTranslateChar &translator() { return *m_translator; }
    tagMessageState &messageState() { return m_messages; }
    const std::string &debugFilePath() const;

private:
    friend class CDBstatement;

    void setLastResult(int result) { m_lastResult = result; }
    void *connectionHandle() const { return m_dbc; }
    int loadMessageIndex();
    void openDirectHandle();
    void openDirectHandleOn(const char *fileName);
    void closeDirectHandle();
    int setAutoCommit(bool on);
    int stepOnce(const std::string &sqlText, const char *paramName, const std::string *text,
                 const int *number, int &outInt, std::string *outText);

    std::unique_ptr<CDBconnection> m_connection;
    void *m_dbc = nullptr;
    int m_lastResult = 0;
    std::string m_errorText;
    std::string m_directErrorText;
    int m_language = 3;
    tagMessageState m_messages;
    std::unique_ptr<CTranslateChar> m_translator;
    std::string m_instanceName;
    std::unique_ptr<CDBdebugFile> m_debugFile;
    sqlite3 *m_direct = nullptr;
};
