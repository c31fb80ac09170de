#pragma once

#include "db/CatalogueRecords.h"
#include "db/DbRecords.h"
#include "db/MessageRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
class CDBconnection;
class CDBdebugFile;
class CDBstatement;
class CDBstatementCache;
class CTranslateChar;
struct sqlite3_stmt;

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
    // Tokens straight from the database tables, as the installation wrote
    // them (the token store's cache may hold changed values). Names are
    // matched in upper case. The record type is in db/TokenRecords.h.
    //
    // 0 with the record (type 0 when no value table holds the token's value
    // id), or -1 when the name is not a token or a statement fails.
    int getToken(const std::string &name, struct tagTokenRecord &record);
    // The value of an integer token; 0 for any other token or on failure.
    int getTokenInt(const std::string &name);
    // The value of a string token; empty for another type, the name itself
    // when getToken fails.
    std::string getTokenString(const std::string &name);
    // The description in a language, converted by the translator (language 3
    // its escapes, others to UTF-8): 0, the text and flag 0; 0, the name and
    // flag -1 when the name is not a token; 0, "" and flag -1 without a
    // description in that language; -1 when a statement fails.
    int getTokenDescription(const std::string &name, int language, std::string &text, int &flag);
    // The description in the language that the integer token of that name
    // gives (the object's language when none), or the name itself when there
    // is none or the lookup fails.
    std::string getDescription(const std::string &name, const char *languageTokenName = nullptr);
    // --- end of token lookups ---

    // --- Echo-sounder registration ---
    // A sounder seen for the first time gets its own DDS, HDDS, PD, HD and SID
    // processes by cloning the template rows (db/InstantiableSounderTypes.h
    // says which types); deletion removes them again. Messages go to the
    // standard error stream only.
    //
    // With the ODBC hand-over around the direct-handle procedure; 0 at once
    // without a direct handle. Registration: 0, or -1 when it was rolled back
    // or the hand-over failed; the caller need not act on it. Deletion: -1
    // when deleteEchoSounder failed, else 0; either way the dummy sounder's
    // row is then reset through ODBC.
    int instantiateSounder(int type, int serial, const std::string &name, const std::string &ddsTemplateName);
    int deleteSounderInstance(int type, int serial);
    // Several sounders in one transaction, as a processing unit's list brings
    // them: one commit, the counters read and written once, the template read
    // once and every statement prepared once. Each sounder is registered
    // whole or not at all; the result of each is instantiateSounder's.
    struct tagNewSounder
    {
        int type = 0;
        int serial = 0;
        std::string name; // upper case
    };
    std::vector<int> instantiateSounders(const std::vector<tagNewSounder> &sounders,
                                         const std::string &ddsTemplateName);

    // The procedures on the direct handle, each in its own transaction; the
    // ODBC connection must hold no transaction meanwhile. -1 without a direct
    // handle. A registration that aborts is rolled back whole. Deletion: 0
    // when every step succeeded; -1 when a step failed, the type is not
    // instantiable, type or serial is 0, or the sounder is not registered.
    int instantiateEchoSounder(int type, int serial, const std::string &name, const std::string &ddsTemplateName);
    // Several in one transaction, each in a savepoint of its own.
    std::vector<int> instantiateEchoSounders(const std::vector<tagNewSounder> &sounders,
                                             const std::string &ddsTemplateName);
    int deleteEchoSounder(int type, int serial);
    // The next value of a counter of inst_sounders (the value before the
    // increment); -1 on failure.
    int nextPort();
    int nextProcessId();
    int nextSocketId();
    int nextDatagramId();
    // --- end of echo-sounder registration ---

    // --- Query catalogue ---
    // Records in db/CatalogueRecords.h. Names and texts are bound as
    // parameters. Multi-row results replace the vector only on success; an
    // operation whose required row is missing reports it as "505: (SQL_NO_DATA): ".

    // Processes and sockets. The pid_list row of a process name becomes (pid, name).
    int replacePidListEntry(std::uint32_t pid, const std::string &name);
    // 0 and pid 0 when no process has that name.
    int readPidOfProcess(std::uint32_t &pid, const std::string &name);
    // At most 299 characters; none without a row or on failure.
    std::optional<std::string> readProcessNameOfPid(std::uint32_t pid);
    // The sockets of the process named name (upper-cased) with the name of each
    // peer, in the reverse of the rows' order; -1 when it has no sockets.
    int readProcessSockets(const std::string &name, std::vector<tagProcessSocket> &sockets);

    // Sounder registry; the template rows (soundertype 1) are never listed.
    int listSounders(std::vector<tagSounderPair> &sounders);
    int listRealSounders(std::vector<tagSounderPair> &sounders); // without the dummies (serial 99)
    int listSounderProcesses(std::vector<tagSounderProcess> &entries);
    // The sounder's DDS process name after its first underscore. Without a row
    // or an underscore the name is left as it is; 0 all the same.
    int readSounderNameOfDds(std::string &name, int soundertype, int serialnumber);
    int readDdsParams(tagDdsParams &params, const std::string &processName); // -1 without a row
    int insertDetectedSounder(int soundertype, int serialnumber, int heads);
    int deleteDetectedSounder(int soundertype, int serialnumber);

    // Start parameters of the helper processes; -1 without a row.
    int readCcuStartParams(CcuStartParameters &params);
    int readSsvParams(SsvParameters &params);
    int readHddsParams(tagHddsGridParams &params, const std::string &processName);
    int readHddsStartParams(int soundertype, int serialnumber, HddsParameters &params);
    // 0 with id 0 and an empty name when the sounder has no HDDS.
    int readHddsOfSounder(tagHddsOfSounder &entry, int soundertype, int serialnumber);

    // Datagram distribution of a sounder's DDS, in query order.
    int readDatagramDist(int soundertype, int serialnumber, std::vector<tagDatagramDistRow> &entries);
    int deleteDatagramDist(int soundertype, int serialnumber);
    // -1 when the sounder has no DDS row; a DDS id below 1 inserts nothing
    // unless type and serial are both 0.
    int insertDatagramDist(const tagDatagramDistRow &entry);
    int readDistrDgmNewfmt(int soundertype, int serialnumber, tagDistrDgmNewfmt &settings); // -1 without a row
    int deleteDistrDgmNewfmt(int soundertype, int serialnumber);
    // Stored under the sounder's DDS id (settings.dds_id is not used); -1 when
    // the sounder has no DDS row.
    int insertDistrDgmNewfmt(int soundertype, int serialnumber, const tagDistrDgmNewfmt &settings);

    // The status map of a user, on the direct handle (0 and nothing done
    // without one). Failures go to directErrorText() and the debug file.
    int sounder_status_map_clear(const std::string &userName); // an unknown user has no rows: 0
    int sounder_status_map_insert(const std::string &userName, const tagSounderStatusRow &record);
    int sounder_status_map_read_all(const std::string &userName, std::vector<tagSounderStatusRow> &records);
    // --- end of query catalogue ---

    // --- Message catalogue (db/CDBmessages.cpp; records in db/MessageRecords.h) ---
    // Texts are bound; catalogue texts are read up to 399 bytes.
    //
    // The catalogue text translated for showing (language 3 its escapes,
    // others to UTF-8); without a row the "**** Error retrieving message
    // no: N from database ****" text. -1 on a database error.
    int getMessageText(int number, int language, std::string &text);
    // The same text as stored, untranslated: what a formatted text is built
    // from, so that it is translated once, when it is read back.
    int getStoredMessageText(int number, int language, std::string &text);
    // type and typeLogging of the first row of the number; 0, 1 without a
    // row (outputs untouched), -1 on failure.
    int getMessageTypes(int number, int &type, int &typeLogging);
    // Records an arrival unless the repetition filter drops it: the time used
    // (ms since midnight), or 0 when dropped. *inserted says whether the row
    // really went in (a failed insert still returns the time).
    int insertArrivedMessage(int date, int hhmmss, int ms, int number, const std::string &text, bool noText,
                             bool *inserted = nullptr);
    // The formatted text of an arrival, cut to 400 bytes. 0 or -1.
    int insertArrivedMessageString(int date, int timeMs, int language, const std::string &text);
    // Arrivals between the bounds (both inclusive), in the order of (date,
    // time), in the language of the token "pelmar_lang"; *language tells it.
    // 0 with no rows when that token cannot be read; -1 on failure.
    int readArrivedMessages(int fromDate, int fromHHMMSS, int fromMs, int toDate, int toHHMMSS, int toMs,
                            std::vector<tagArrivedMessage> &rows, int *language = nullptr);
    // The same with millisecond bounds and texts cut to 300 characters.
    int readNewArrivals(int fromDate, int fromMs, int toDate, int toMs, std::vector<tagArrivedMessage> &rows,
                        int *language = nullptr);
    // Pop-ups a user switched off. disablePopup: -1 when the user is unknown.
    int disablePopup(const std::string &user, int type, int number, const std::string &text);
    int readDisabledPopups(const std::string &user, std::vector<tagDisabledPopup> &rows);
    int clearDisabledPopups(const std::string &user);
    // Where the message operations read their integer tokens; the token
    // store by default.
    void setMessageTokenReader(MessageTokenReader reader) { m_messageTokens = std::move(reader); }
    std::optional<int> messageToken(const std::string &name) const;
    // --- end of message catalogue ---

    // Autocommit attribute and transaction of the ODBC connection.
    int getAutoCommit(bool &on);
    int setAutoCommitOn();
    int setAutoCommitOff();
    int commitTransaction();
    int rollbackTransaction();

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

    // The statements of the direct handle, each prepared once and kept while
    // the handle is open (db/CDBstatementCache.h).
    CDBstatementCache &directStatements() { return *m_statements; }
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
    int stepForScalar(sqlite3_stmt *statement, const std::string &shownSql, int &outInt, std::string *outText);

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
    std::unique_ptr<CDBstatementCache> m_statements;
    MessageTokenReader m_messageTokens;
};
