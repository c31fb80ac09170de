#pragma once

#include <string>
#include <vector>

// Why a template connection failed: the four texts every catcher prints, in
// this order, one per line.
struct tagDbError
{
    std::string message;   // the driver's diagnostic text
    std::string statement; // the statement that failed; empty when the connect itself failed
    std::string sqlState;  // five characters
    std::string varInfo;   // the bound variable concerned; none are bound here, so empty
};

// A short-lived ODBC connection by connection text, for the start-up's
// database test and the message catalogue loader. Failures are values, never
// exceptions.
class CDBtemplateConnection
{
public:
    CDBtemplateConnection() = default;
    ~CDBtemplateConnection(); // closes

    CDBtemplateConnection(const CDBtemplateConnection &) = delete;
    CDBtemplateConnection &operator=(const CDBtemplateConnection &) = delete;

    // "DSN=<name>;UID=hyxuser;PWD=quenby5".
    static std::string connectionText(const std::string &dataSource);

    // Connects to the data source; 0 or -1 with error() set.
    int open(const std::string &dataSource);
    // Runs a query and hands back every row as texts (NULL as ""); 0 or -1
    // with error() set and no rows.
    int query(const std::string &sqlText, std::vector<std::vector<std::string>> &rows);
    void close();

    bool isOpen() const { return m_dbc != nullptr; }
    const tagDbError &error() const { return m_error; }

private:
    void setError(int handleType, void *handle, const std::string &statement);

    void *m_env = nullptr;
    void *m_dbc = nullptr;
    tagDbError m_error;
};

// The start-up's database test: connect to the data source and close again.
// True when the database answered; otherwise false with the reason in error.
bool probeDataSource(const std::string &dataSource, tagDbError &error);
