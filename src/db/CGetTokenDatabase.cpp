// Building the token store from the system database, through the Qt SQL
// default connection: used only when no process has made the cache yet.
#include "db/CGetToken.h"

#include <QDebug>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Language passed to descriptionFor for every token loaded from the database.
constexpr int DescriptionLanguage = 3;

QSqlDatabase tokenDatabase()
{
    // Passing false hands back the default connection without opening it; openDatabase does the
    // opening.
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

void reportFailure(const QSqlQuery &query)
{
    qDebug().noquote() << query.lastError().text();
}

// Prepares and runs one statement with its values bound; false (reported)
// when it fails.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql)) {
        reportFailure(query);
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        reportFailure(query);
        return false;
    }
    return true;
}

// The integer of the first row of a statement; false when it fails or
// gives no row.
bool firstInt(const QString &sql, const QVariantList &values, int &out)
{
    QSqlQuery query(tokenDatabase());
    if (!run(query, sql, values) || !query.next())
        return false;
    out = query.value(0).toInt();
    return true;
}

} // namespace

bool CGetToken::openDatabase()
{
    QSqlDatabase database = tokenDatabase();
    if (!m_databaseAdded) {
        // The default connection is added only once per store; m_databaseAdded records that so
        // closeDatabase removes only what this store added.
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        m_databaseAdded = true;
    }
    database.setDatabaseName(QFile::decodeName(m_files.database.c_str()));
    // Read only: the store never writes the database, and a read-write open
    // would leave an empty database file where the suite's should be.
    database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // A connection that is already open is reused as it is; the name and options set above take
    // effect only at the next open.
    if (database.isOpen())
        return true;
    if (!database.open()) {
        qDebug().noquote() << database.lastError().text();
        return false;
    }
    return true;
}

void CGetToken::closeDatabase()
{
    if (!m_databaseAdded)
        return;
    {
        // The scope ends this copy of the connection before removeDatabase, since Qt warns when a
        // connection is removed while a QSqlDatabase still refers to it.
        QSqlDatabase database = tokenDatabase();
        database.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    m_databaseAdded = false;
}

int CGetToken::loadAllTokens()
{
    struct Source
    {
        const char *sql;
        int type;
    };
    static const Source sources[] = {
        {"select value_id, token, float_values.value from token_value inner join float_values on "
         "token_value.value_id = float_values.id",
         TokenFloat},
        {"select value_id, token, integer_values.value from token_value inner join integer_values on "
         "token_value.value_id = integer_values.id",
         TokenInteger},
        {"select value_id, token, varchar_values.value from token_value inner join varchar_values on "
         "token_value.value_id = varchar_values.id",
         TokenString},
    };

    for (const Source &source : sources) {
        QSqlQuery query(tokenDatabase());
        // A failing query skips only that table, so tokens from the other tables still load.
        if (!run(query, QLatin1String(source.sql), {}))
            continue;
        while (query.next()) {
            const std::string name = query.value(1).toString().toStdString();
            TokenValue token;
            token.type = source.type;
            if (source.type == TokenFloat) {
                // The value passes through single precision, which tokencache::encode's six
                // significant digits reproduce.
                token.floatValue = double(query.value(2).toFloat());
            } else if (source.type == TokenInteger) {
                token.intValue = query.value(2).toInt();
            } else {
                // Strings are held in the local 8-bit encoding, matching how tokencache decodes
                // and encodes them.
                const QByteArray local = query.value(2).toString().toLocal8Bit();
                token.stringValue.assign(local.constData(), std::size_t(local.size()));
            }
            int flag = -1;
            // One description lookup per token; on failure, flag is ignored and the description
            // stays empty.
            descriptionFor(name, DescriptionLanguage, token.description, flag);

            std::lock_guard<std::mutex> guard(m_mapMutex);
            // A name found in several tables keeps the last source's value: string over integer
            // over float.
            m_tokens[name] = std::move(token);
            m_cacheFile.forget();
        }
    }
    std::lock_guard<std::mutex> guard(m_mapMutex);
    return int(m_tokens.size());
}

void CGetToken::descriptionFor(const std::string &name, int language, std::string &text, int &flag)
{
    text.clear();
    flag = -1;
    // The database is opened on demand for callers that reach this without loadAllTokens.
    if (!m_databaseAdded && !openDatabase())
        return;

    int descriptionId = 0;
    // The name is upper-cased by SQL before comparing, so "abc" matches the row for "ABC".
    if (!firstInt(QStringLiteral("select description_id from token_value where token=upper(?)"),
                  {QString::fromStdString(name)}, descriptionId))
        return;
    int textId = 0;
    if (!firstInt(QStringLiteral("select description_id from descriptions_language where id=? and language=?"),
                  {descriptionId, language}, textId))
        return;

    QSqlQuery query(tokenDatabase());
    if (!run(query, QStringLiteral("select description from descriptions where id=?"), {textId}))
        return;
    bool found = false;
    QString description;
    while (query.next()) { // of several rows the last one counts
        description = query.value(0).toString();
        found = true;
    }
    if (!found)
        return;
    // Unlike token values, descriptions are stored as UTF-8 (QString::toStdString).
    text = description.toStdString();
    flag = 0;
}
