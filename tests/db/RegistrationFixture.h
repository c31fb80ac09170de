#pragma once

// A connected query object on a fresh database, and whole-database snapshots
// to tell exactly which rows a registration or deletion wrote or removed.

#include "DbSuiteFolder.h"
#include "support/StderrCapture.h"

#include "db/CDBoperations.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>

// Every row of every table as "table|value|value|...", the counters of
// inst_sounders left out (they only grow and are checked on their own).
using Rows = std::multiset<std::string>;

inline Rows databaseRows(const std::string &path)
{
    Rows rows;
    for (const std::string &table :
         columnOnFile(path, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'inst_sounders'")) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &statement, nullptr) != SQLITE_OK)
            ADD_FAILURE() << table << ": " << sqlite3_errmsg(db);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string row = table;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const unsigned char *text = sqlite3_column_text(statement, column);
                row += '|';
                row += text ? reinterpret_cast<const char *>(text) : "NULL";
            }
            rows.insert(row);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    return rows;
}

inline Rows rowsMinus(const Rows &from, const Rows &taken)
{
    Rows rest;
    std::set_difference(from.begin(), from.end(), taken.begin(), taken.end(), std::inserter(rest, rest.end()));
    return rest;
}

// The rows of the given tables only.
inline Rows rowsOf(const Rows &rows, const std::set<std::string> &tables)
{
    Rows kept;
    for (const std::string &row : rows) {
        if (tables.count(row.substr(0, row.find('|'))))
            kept.insert(row);
    }
    return kept;
}

inline std::string counters(const std::string &path)
{
    const auto values = columnOnFile(path, "SELECT curr_port || ' ' || curr_proc_id || ' ' || curr_socket_id || ' ' "
                                           "|| curr_datagram_id FROM inst_sounders");
    return values.empty() ? std::string() : values.front();
}

class RegistrationTest : public DbTest
{
protected:
    static constexpr const char *Template = "DDS_GENERIC_XJ";
    // The demo counters: ports from 6000 by 2, ids from 1000 by 1.
    static constexpr const char *PristineCounters = "6000 1000 1000 1000";

    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        connect();
    }

    // For a table of cases: the database as the script made it, and a query
    // object with its direct handle on the new file.
    void freshDatabase()
    {
        m_ops.reset();
        suite().reset();
        connect();
    }

    CDBoperations &ops() { return *m_ops; }
    Rows rows() const { return databaseRows(dbFile()); }

    // Registration, with its messages kept.
    int instantiate(int type, int serial, const std::string &name, std::string *messages = nullptr,
                    const std::string &ddsTemplate = Template)
    {
        CStderrCapture captured;
        const int result = m_ops->instantiateSounder(type, serial, name, ddsTemplate);
        const std::string text = captured.text();
        if (messages)
            *messages = text;
        return result;
    }

    int remove(int type, int serial, std::string *messages = nullptr)
    {
        CStderrCapture captured;
        const int result = m_ops->deleteSounderInstance(type, serial);
        const std::string text = captured.text();
        if (messages)
            *messages = text;
        return result;
    }

private:
    void connect()
    {
        m_ops = std::make_unique<CDBoperations>("Corvane");
        CStderrCapture quiet;
        ASSERT_EQ(m_ops->connect("OHYXDB", "hyxuser", "quenby5"), 0);
        ASSERT_TRUE(m_ops->hasDirectHandle());
    }

    std::unique_ptr<CDBoperations> m_ops;
};
