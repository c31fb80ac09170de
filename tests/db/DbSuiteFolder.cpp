/*
 * Builds one temporary folder for the whole test program. A setup script fills it with a database
 * and an env file, and the constructor exports the variables that file sets. A pristine copy of
 * the database lets reset restore the file and empty the TEMP folder. The free helpers below open
 * the database file directly through sqlite3, without going through ODBC, so tests can plant data
 * and read it back on their own terms.
 */
#include "DbSuiteFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {
// The order matches the printf arguments and the value indexes; TEMP must stay fourth because
// values[3] is read as the temp folder.
const char *const Variables[] = {"ProgramData", "ODBCSYSINI", "ODBCINI", "TEMP"};
}

CDbSuiteFolder &CDbSuiteFolder::instance()
{
    // A function-local static: built on first use and destroyed at program exit, which removes the
    // folder.
    static CDbSuiteFolder suite;
    return suite;
}

CDbSuiteFolder::CDbSuiteFolder()
{
    // mkdtemp rewrites the XXXXXX in place, so the pattern holds the real path afterwards.
    char pattern[] = "/tmp/corvane-db-XXXXXX";
    if (!::mkdtemp(pattern)) {
        m_error = "cannot make a temporary folder";
        return;
    }
    m_root = pattern;

    const QString script = QStringLiteral(CORVANE_SOURCE_DIR "/scripts/make-suite-folder.sh");
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedChannels);
    make.start(QStringLiteral("bash"), {script, QString::fromStdString(m_root)});
    // Waits up to 120 s. On any failure m_error is set and the remaining members stay empty.
    if (!make.waitForFinished(120000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0) {
        m_error = "make-suite-folder.sh failed for " + m_root;
        return;
    }

    // The env file is shell text: let the shell read it, and print the values
    // separated by zero bytes.
    QProcess read;
    read.start(QStringLiteral("bash"),
               {QStringLiteral("-c"),
                QStringLiteral(". \"$1/env\" && printf '%s\\0' \"$ProgramData\" \"$ODBCSYSINI\" \"$ODBCINI\" \"$TEMP\""),
                QStringLiteral("bash"), QString::fromStdString(m_root)});
    if (!read.waitForFinished(30000) || read.exitCode() != 0) {
        m_error = "cannot read " + m_root + "/env";
        return;
    }
    // printf ends every value with a zero byte, so the split leaves a trailing empty part. An
    // empty value among the first four means the variable is unset.
    const QList<QByteArray> values = read.readAllStandardOutput().split('\0');
    for (int i = 0; i < 4; ++i) {
        if (values.size() <= i || values[i].isEmpty()) {
            m_error = std::string("the env file sets no ") + Variables[i];
            return;
        }
        ::setenv(Variables[i], values[i].constData(), 1);
    }
    m_temp = values[3].toStdString();
    // Each case empties the TEMP folder: never one outside this suite folder.
    if (m_temp.compare(0, m_root.size() + 1, m_root + "/") != 0) {
        m_temp = m_root + "/temp";
        ::setenv("TEMP", m_temp.c_str(), 1);
    }
    QDir().mkpath(QString::fromStdString(m_temp));

    m_database = values[0].toStdString() + "/Orvalen Marine/ohyx/ohyx.db";
    if (!fileExists(m_database)) {
        m_error = "no database at " + m_database;
        return;
    }
    m_pristine = m_root + "/ohyx.db.pristine";
    // QFile::copy does not overwrite, so an existing target also fails here.
    if (!QFile::copy(QString::fromStdString(m_database), QString::fromStdString(m_pristine)))
        m_error = "cannot keep a copy of " + m_database;
}

CDbSuiteFolder::~CDbSuiteFolder()
{
    // An empty root means mkdtemp failed and there is nothing to remove.
    if (!m_root.empty())
        QDir(QString::fromStdString(m_root)).removeRecursively();
}

void CDbSuiteFolder::reset()
{
    const QString database = QString::fromStdString(m_database);
    QFile::remove(database);
    // A leftover journal from an earlier case is removed so it cannot be applied to the fresh
    // copy.
    QFile::remove(database + QStringLiteral("-journal"));
    QFile::copy(QString::fromStdString(m_pristine), database);
    // Gives the owner read and write access and everyone else read-only access to the restored
    // file.
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    QDir temp(QString::fromStdString(m_temp));
    temp.removeRecursively();
    QDir().mkpath(temp.path());
}

// Appends a section to the ODBCINI file unless a section with that name is already there. Returns
// false when ODBCINI is unset. NoCreat = 1 tells the driver not to create a missing file.
bool CDbSuiteFolder::addDataSource(const std::string &name, int timeoutMs)
{
    const char *odbcIni = std::getenv("ODBCINI");
    if (!odbcIni)
        return false;
    const std::string section = "[" + name + "]";
    if (fileText(odbcIni).find(section) != std::string::npos)
        return true;
    std::ofstream out(odbcIni, std::ios::app);
    out << "\n" << section << "\nDriver = SQLite3\nDatabase = " << m_database << "\nTimeout = " << timeoutMs
        << "\nNoCreat = 1\n";
    out.close();
    // The result tells whether the append and the close both succeeded.
    return bool(out);
}

void sqlOnFile(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    // An ASSERT in a void helper only returns from the helper; the calling test goes on running.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Waits up to 5 s for locks held by other connections before failing.
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    // The message is freed before the assertion, which may return early.
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << message;
}

std::vector<std::string> columnOnFile(const std::string &path, const std::string &sql)
{
    std::vector<std::string> values;
    sqlite3 *db = nullptr;
    // The file is opened read-only. An open failure records a non-fatal test failure and returns
    // an empty list.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path;
        return values;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char *text = sqlite3_column_text(statement, 0);
            // A NULL value reads as an empty string.
            values.emplace_back(text ? reinterpret_cast<const char *>(text) : "");
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool fileExists(const std::string &path)
{
    struct stat info;
    // Any successful stat counts, so a directory also exists.
    return ::stat(path.c_str(), &info) == 0;
}
