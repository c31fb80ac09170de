#pragma once

#include <string>

// The ODBC environment and connection of one query object. ODBC types stay in
// the source file: handles are opaque here so that this header can be
// included anywhere without the driver manager's generic names.
class CDBconnection
{
public:
    CDBconnection() = default;
    // Disconnects (committing an open transaction first when the plain
    // disconnect is refused) and frees both handles.
    ~CDBconnection();

    CDBconnection(const CDBconnection &) = delete;
    CDBconnection &operator=(const CDBconnection &) = delete;

    // Replace the stored copy; a null text is refused with -1, else 0.
    int setDataSource(const char *text);
    int setUser(const char *text);
    int setPassword(const char *text);

    // Allocates the handles and connects by data source name, user and
    // password; 0 or -1. On failure the diagnostic fields hold the driver's
    // reason and no handle is kept.
    int open();

    bool isConnected() const { return m_connected; }
    // The connection handle (an SQLHDBC) for the owning query object; null
    // until open succeeded.
    void *connectionHandle() const { return m_connected ? m_dbc : nullptr; }

    int lastResult() const { return m_lastResult; }
    const std::string &sqlState() const { return m_sqlState; }
    int nativeError() const { return m_nativeError; }
    const std::string &diagnosticText() const { return m_diagnosticText; }

    const std::string &dataSource() const { return m_dataSource; }
    const std::string &user() const { return m_user; }

private:
    void readDiagnostic(int handleType, void *handle);
    void freeHandles();

    void *m_env = nullptr;
    void *m_dbc = nullptr;
    bool m_connected = false;
    short m_lastResult = 0;
    std::string m_sqlState;       // five characters
    int m_nativeError = 0;
    std::string m_diagnosticText; // at most 100 characters
    std::string m_dataSource;
    std::string m_user;
    std::string m_password;
};
