/*
 * Runs one SQL statement through the sqlite3 command-line tool and returns each nonempty output
 * line, or one line carrying the tool's error output.
 */
#include "integration/ExecutiveFixture.h"

QStringList sqliteColumn(const QString &databaseFile, const QString &sql)
{
    QProcess sqlite;
    // The timeout makes sqlite3 wait up to 20 s while another process holds the database locked.
    sqlite.start("sqlite3", {"-cmd", ".timeout 20000", databaseFile, sql});
    if (!sqlite.waitForFinished(CProgramRun::generousMs) || sqlite.exitCode() != 0)
        return {"<sqlite3 failed: " + QString::fromLocal8Bit(sqlite.readAllStandardError()) + ">"};
    return QString::fromLocal8Bit(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}
