// Token lookups of the query object: a token's value and its descriptions,
// read straight from the database tables through the data source.
#include "db/CDBoperations.h"

#include "db/CDBstatement.h"
#include "db/CTranslateChar.h"
#include "db/TokenRecords.h"

#include <QDebug>
#include <QString>

namespace {

// Bind size for the description column in getTokenDescription; StringValueBuffer is the bind size
// for the varchar value column in getToken.
constexpr std::size_t DescriptionBuffer = 300;
constexpr std::size_t StringValueBuffer = tagTokenRecord::StringMax + 1;

// One-column single-row statements: 1 with the value, 0 without a row, -1 on
// failure. The name, when given, is bound to the statement's one "?".
template <typename T, typename... BufferSize>
int selectOne(CDBoperations &ops, const std::string &sql, const std::string *name, T &out, BufferSize... size)
{
    // The statement object is local, so whatever it allocated is released on every return path,
    // including the early -1.
    CDBstatement statement(ops, sql);
    if (statement.allocate() != 0 || (name && statement.bindParameter(*name) != 0)
        || statement.bindColumn(out, size...) != 0 || statement.execute() != 0)
        return -1;
    // Any failed step before the fetch gives -1, so a 0 from here always means the query ran and
    // matched no row.
    return statement.fetch();
}

std::string idText(std::int32_t id)
{
    // Ids go into the SQL text as quoted literals, so 42 becomes '42', for example in "where id
    // ='42'".
    return "'" + std::to_string(id) + "'";
}

} // namespace

int CDBoperations::getToken(const std::string &name, tagTokenRecord &record)
{
    qDebug().noquote() << QStringLiteral("Get token ") + QString::fromStdString(name);

    std::int32_t valueId = 0;
    if (selectOne(*this, "select value_id from token_value where token=upper(?)", &name, valueId) != 1)
        return -1;

    // The table that holds the value id decides the type.
    const char *const tables[] = {"float_values", "integer_values", "varchar_values"};
    // One probe per table in the order of tables; a slot left at -1 means that table has no row
    // with the value id.
    std::int32_t found[3] = {-1, -1, -1};
    // All three probes must run without error; a single failing query ends the lookup with -1
    // before any value is read.
    for (int i = 0; i < 3; ++i) {
        if (selectOne(*this, std::string("select id from ") + tables[i] + " where id =" + idText(valueId), nullptr,
                      found[i])
            < 0)
            return -1;
    }

    // The value is read into a local record and copied out only at the end, so the caller's record
    // is left untouched on every -1 path.
    tagTokenRecord read;
    int fetched = 0;
    // When the id sits in more than one table, float wins over integer, and integer over string.
    if (found[0] != -1) {
        read.type = TokenFloat;
        fetched = selectOne(*this, "select value from float_values where id=" + idText(valueId), nullptr,
                            read.floatValue);
    } else if (found[1] != -1) {
        read.type = TokenInteger;
        fetched = selectOne(*this, "select value from integer_values where id=" + idText(valueId), nullptr,
                            read.intValue);
    } else if (found[2] != -1) {
        read.type = TokenString;
        fetched = selectOne(*this, "select value from varchar_values where id=" + idText(valueId), nullptr,
                            read.stringValue, StringValueBuffer);
    }
    if (fetched < 0)
        return -1;
    record = read;
    return 0;
}

int CDBoperations::getTokenInt(const std::string &name)
{
    tagTokenRecord record;
    if (getToken(name, record) != 0)
        return 0;
    // A failed lookup gives 0, so 0 cannot be told apart from a stored zero.
    return record.intValue;
}

std::string CDBoperations::getTokenString(const std::string &name)
{
    tagTokenRecord record;
    if (getToken(name, record) != 0)
        return name;
    return record.stringValue;
}

int CDBoperations::getTokenDescription(const std::string &name, int language, std::string &text, int &flag)
{
    flag = -1;
    std::int32_t descriptionId = 0;
    int fetched = selectOne(*this, "select description_id from token_value where token=upper(?)", &name,
                            descriptionId);
    if (fetched < 0)
        return -1;
    // A token with no token_value row counts as success, and its name is used as the text; flag
    // stays -1.
    if (fetched == 0) {
        text = name;
        return 0;
    }

    text.clear();
    std::int32_t textId = 0;
    fetched = selectOne(*this,
                        "select description_id from descriptions_language where id=" + idText(descriptionId)
                            + " and language=" + idText(language),
                        nullptr, textId);
    // A missing language row or description row returns 0 with an empty text and flag -1;
    // getDescription's flag check turns that into the name.
    if (fetched <= 0)
        return fetched;

    std::string description;
    fetched = selectOne(*this, "select description from descriptions where id=" + idText(textId), nullptr,
                        description, DescriptionBuffer);
    if (fetched <= 0)
        return fetched;

    // Language 3 goes through the translator's escape handling; every other language is converted
    // with CTranslateChar::toUtf8.
    text = language == 3 ? translator().translateEscapes(description) : CTranslateChar::toUtf8(description);
    flag = 0;
    return 0;
}

std::string CDBoperations::getDescription(const std::string &name, const char *languageTokenName)
{
    // A named language token picks the language, and a failed lookup of it yields language 0;
    // without a name, the member m_language is used.
    const int language = languageTokenName ? getTokenInt(languageTokenName) : m_language;
    std::string text;
    int flag = -1;
    if (getTokenDescription(name, language, text, flag) != 0 || flag != 0)
        return name;
    return text;
}
