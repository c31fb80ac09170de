#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The suite folder of this test process, made by scripts/make-suite-folder.sh
// into a fresh temporary folder. Its environment (ProgramData, ODBCSYSINI,
// ODBCINI, TEMP) is set before the first ODBC call of the process, since the
// driver manager reads it only once.
class CDbSuiteFolder
{
public:
    static CDbSuiteFolder &instance();

    bool ready() const { return m_error.empty(); }
    const std::string &error() const { return m_error; }

    const std::string &root() const { return m_root; }
    const std::string &databasePath() const { return m_database; }
    const std::string &tempFolder() const { return m_temp; }

    // Puts the database back as the script made it and empties the TEMP folder.
    void reset();

    // Adds (once) a data source of that name on the same database file to
    // this suite folder's odbc.ini, with the driver's lock timeout in ms, so
    // that a test can give up on a locked file sooner than the installed
    // data source does. False when the file cannot be written.
    bool addDataSource(const std::string &name, int timeoutMs);

    ~CDbSuiteFolder();

private:
    CDbSuiteFolder();

    std::string m_error;
    std::string m_root;
    std::string m_database;
    std::string m_pristine;
    std::string m_temp;
};

// Runs statements on the database file with a handle of the test's own,
// beside the ones under test. Fails the test on an error.
void sqlOnFile(const std::string &path, const std::string &sql);
// The first column of every row, as text.
std::vector<std::string> columnOnFile(const std::string &path, const std::string &sql);
// The whole content of a file; empty when it cannot be read.
std::string fileText(const std::string &path);
bool fileExists(const std::string &path);

// A test of the database layer: a fresh database for every case.
class DbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDbSuiteFolder &suite = CDbSuiteFolder::instance();
        ASSERT_TRUE(suite.ready()) << suite.error();
        suite.reset();
    }

    static CDbSuiteFolder &suite() { return CDbSuiteFolder::instance(); }
    static std::string dbFile() { return CDbSuiteFolder::instance().databasePath(); }
    static std::string temp() { return CDbSuiteFolder::instance().tempFolder(); }
};
