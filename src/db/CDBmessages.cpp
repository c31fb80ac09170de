// The message catalogue of the query object: catalogue texts and types, the
// arrivals of raised messages with their repetition filter, and the pop-ups
// an operator switched off.
#include "db/CDBoperations.h"

#include "db/CDBcatalogueRows.h"
#include "db/CGetToken.h"
#include "db/CTranslateChar.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

using namespace catalogue;

namespace {

constexpr std::size_t MessageTextBuffer = 400; // 399 characters and the end
constexpr std::size_t StringTextMax = 400;     // cut of the formatted text stored with an arrival
// The last millisecond of a day (23:59:59.999); an arrival time bumped past it is moved back so
// that it stays within the day.
constexpr int LastMsOfDay = 86399999;
// Stored texts in this language carry escapes for the translator; texts in every other language
// are converted to UTF-8 instead.
constexpr int LanguageWithEscapes = 3;

// Turns the digits of a packed HHMMSS time into milliseconds, with no range checks: 134502 gives
// (13*3600 + 45*60 + 2) * 1000 = 49502000.
int hhmmssToMs(int hhmmss)
{
    return ((hhmmss / 10000) * 3600 + (hhmmss / 100 % 100) * 60 + hhmmss % 100) * 1000;
}

std::string cut(const std::string &text, std::size_t max)
{
    return text.size() > max ? text.substr(0, max) : text;
}

// Default reader of integer tokens. The name is upper-cased before the token store lookup, and a
// failed lookup or a token of another type gives no value.
std::optional<int> tokenStoreInt(const std::string &name)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    TokenValue value;
    if (CGetToken::instance().get_token_value(upper, value) != 0 || value.type != TokenInteger)
        return std::nullopt;
    return value.intValue;
}

// A row of the two arrival queries before the type is decided.
struct tagArrivalRow
{
    std::int32_t date = 0;
    std::int32_t timeMs = 0;
    std::int32_t type = 0;
    std::int32_t typeLogging = 0;
    std::int32_t number = 0;
    std::string text;
};

} // namespace

// A reader set through setMessageTokenReader takes precedence and receives the name unchanged;
// only the token store path upper-cases it.
std::optional<int> CDBoperations::messageToken(const std::string &name) const
{
    return m_messageTokens ? m_messageTokens(name) : tokenStoreInt(name);
}

// A missing row is not a failure: the result is 0 and text becomes the error line ending in CR LF.
// When preparing or fetching fails, text is left untouched.
int CDBoperations::getStoredMessageText(int number, int language, std::string &text)
{
    CDBstatement statement(*this, formatSql("select mess from messages where lang = %d and number = %d", language,
                                            number));
    std::string row;
    if (prepareColumns(statement, TextColumn{row, MessageTextBuffer}) != 0)
        return -1;
    const int fetched = fetchFirstRow(statement);
    if (fetched < 0)
        return -1;
    if (fetched == 0)
        text = "**** Error retrieving message no: " + std::to_string(number) + " from database ****\r\n";
    else
        text = row;
    return 0;
}

int CDBoperations::getMessageText(int number, int language, std::string &text)
{
    std::string stored;
    if (getStoredMessageText(number, language, stored) != 0)
        return -1;
    text = language == LanguageWithEscapes ? translator().translateEscapes(stored) : CTranslateChar::toUtf8(stored);
    return 0;
}

// The query has no language condition, so the types come from the first row the database returns
// for the number, in any language.
int CDBoperations::getMessageTypes(int number, int &type, int &typeLogging)
{
    CDBstatement statement(*this, formatSql("select type,typeLogging from messages where number = %d", number));
    std::int32_t rowType = 0;
    std::int32_t rowLogging = 0;
    if (prepareColumns(statement, rowType, rowLogging) != 0)
        return -1;
    const int fetched = fetchFirstRow(statement);
    if (fetched < 0)
        return -1;
    if (fetched == 0)
        return 1;
    type = rowType;
    typeLogging = rowLogging;
    return 0;
}

int CDBoperations::insertArrivedMessage(int date, int hhmmss, int ms, int number, const std::string &text,
                                        bool noText, bool *inserted)
{
    if (inserted)
        *inserted = false;
    tagMessageState &state = m_messages;
    // Arrivals are keyed by date and millisecond, so a time equal to the previous arrival's is
    // moved on by 1 ms. Only the immediately previous arrival is compared, whatever its date. At
    // 86399999 the bump would give 86400000, so it is undone and the time stays equal.
    int time = hhmmssToMs(hhmmss) + ms;
    if (time == state.lastArrivalTime) {
        ++time;
        if (time > LastMsOfDay)
            --time;
    }

    // Repetition filter: a number counts as raised only with a nonzero last time, since
    // loadMessageIndex seeds 0. With the 10000 ms window connect sets, a raise at 50000 followed
    // by one at 55000 differs by 5000. It is dropped when it has no text or the same text as
    // cached; a different text passes and becomes the cached one. Times on both sides of midnight
    // differ by nearly a day and are not filtered.
    const auto known = state.lastRaise.find(number);
    const bool raisedBefore = known != state.lastRaise.end() && known->second != 0;
    if (raisedBefore && std::abs(time - known->second) < state.repetitionWindowMs) {
        if (noText)
            return 0;
        std::string &cached = state.textCache[number];
        if (cached == text)
            return 0;
        cached = text;
    } else if (!raisedBefore && !noText) {
        // The text is cached only on the first raise. A number raised before whose new arrival
        // falls outside the window keeps its earlier cached text.
        state.textCache[number] = text;
    }

    // Both times are updated before the insert, so an arrival whose insert fails still counts for
    // the bump and for the filter.
    state.lastArrivalTime = time;
    state.lastRaise[number] = time;
    const int result = execStatement(
        *this, formatSql("INSERT INTO arrivedMessages(dateYYYYMMDD,millisecSinceMidnight,number) values (%d,%d,%d)",
                         date, time, number));
    if (inserted)
        *inserted = result == 0;
    return time;
}

// The date and time should be those insertArrivedMessage returned: readArrivedMessages pairs a
// formatted text with its arrival by equal date and time.
int CDBoperations::insertArrivedMessageString(int date, int timeMs, int language, const std::string &text)
{
    CDBstatement statement(
        *this, formatSql("INSERT INTO arrivedMessagesString(dateYYYYMMDD,millisecSinceMidnight,lang,mess) values "
                         "(%d,%d,%d,?)",
                         date, timeMs, language));
    if (statement.allocate() != 0 || statement.bindParameter(cut(text, StringTextMax)) != 0)
        return -1;
    return statement.execute();
}

// Both queries limit the dates in SQL; the time bounds are applied afterwards in code, and only on
// the first and last date. With fromTime 3600000, a row on fromDate at 1000000 is dropped, while a
// row at 1000000 on a later date within the range is kept.
int CDBoperations::readArrivedMessages(int fromDate, int fromHHMMSS, int fromMs, int toDate, int toHHMMSS, int toMs,
                                       std::vector<tagArrivedMessage> &rows, int *language)
{
    rows.clear();
    const int fromTime = hhmmssToMs(fromHHMMSS) + fromMs;
    const int toTime = hhmmssToMs(toHHMMSS) + toMs;

    const std::optional<int> lang = messageToken("pelmar_lang");
    // Without the language token the result is still 0, with rows empty and *language untouched.
    if (!lang)
        return 0;
    if (language)
        *language = *lang;
    // A logging status above 0 makes each row take typeLogging instead of type; a missing token
    // counts as 0.
    const int logging = messageToken("MAIN_W_LOGGING_STATUS_ON_OFF").value_or(0);

    const auto inBounds = [&](const tagArrivalRow &row) {
        if (row.date == fromDate && row.timeMs < fromTime)
            return false;
        return !(row.date == toDate && row.timeMs > toTime);
    };
    const auto translate = [&](const std::string &text) {
        return *lang == LanguageWithEscapes ? translator().translateEscapes(text) : CTranslateChar::toUtf8(text);
    };
    // The columns are bound to one reused row, and collectRows copies each fetched row into all.
    // Rows outside the bounds are then dropped and the rest are translated in the arrival
    // language.
    const auto readRows = [&](const std::string &sql, std::vector<tagArrivalRow> &out) {
        CDBstatement statement(*this, sql);
        tagArrivalRow bound;
        if (prepareColumns(statement, bound.date, bound.timeMs, bound.type, bound.typeLogging, bound.number,
                           TextColumn{bound.text, MessageTextBuffer})
            != 0)
            return -1;
        std::vector<tagArrivalRow> all;
        if (collectRows(statement, bound, all) != 0)
            return -1;
        for (tagArrivalRow &row : all) {
            if (inBounds(row)) {
                row.text = translate(row.text);
                out.push_back(std::move(row));
            }
        }
        return 0;
    };

    std::vector<tagArrivalRow> arrivals;
    // Catalogue texts are joined by number in the arrival language, so an arrival whose number has
    // no text in that language does not appear.
    if (readRows(formatSql("SELECT arrivedMessages.dateYYYYMMDD, arrivedMessages.millisecSinceMidnight, "
                           "messages.type, messages.typeLogging,  messages.number,  messages.mess FROM "
                           "arrivedMessages, messages WHERE arrivedMessages.number = messages.number AND "
                           "messages.lang = %d and arrivedMessages.dateYYYYMMDD >= %d AND "
                           "arrivedMessages.dateYYYYMMDD <= %d ORDER BY arrivedMessages.dateYYYYMMDD, "
                           "arrivedMessages.millisecSinceMidnight",
                           *lang, fromDate, toDate),
                 arrivals)
        != 0)
        return -1;
    std::vector<tagArrivalRow> strings;
    if (readRows(formatSql("select distinct arrivedMessagesString.dateYYYYMMDD, "
                           "arrivedMessagesString.millisecSinceMidnight, messages.type, messages.typeLogging, "
                           "messages.number,  arrivedMessagesString.mess from arrivedMessagesString, messages, "
                           "arrivedMessages where arrivedMessagesString.lang = %d and arrivedMessages.number = "
                           "messages.number and arrivedMessagesString.dateYYYYMMDD = arrivedMessages.dateYYYYMMDD "
                           "and arrivedMessagesString.millisecSinceMidnight = "
                           "arrivedMessages.millisecSinceMidnight and arrivedMessagesString.dateYYYYMMDD >= %d and "
                           "arrivedMessagesString.dateYYYYMMDD <= %d order by arrivedMessagesString.dateYYYYMMDD, "
                           "arrivedMessagesString.millisecSinceMidnight",
                           *lang, fromDate, toDate),
                 strings)
        != 0)
        return -1;

    // Each arrival takes the first unused formatted text with the same date and time, in place of
    // its catalogue text. The used flags keep one formatted row from serving two arrivals.
    std::vector<bool> used(strings.size(), false);
    for (const tagArrivalRow &arrival : arrivals) {
        tagArrivedMessage row;
        row.date = arrival.date;
        row.timeMs = arrival.timeMs;
        row.type = logging > 0 ? arrival.typeLogging : arrival.type;
        row.number = arrival.number;
        row.text = arrival.text;
        for (std::size_t i = 0; i < strings.size(); ++i) {
            if (!used[i] && strings[i].date == arrival.date && strings[i].timeMs == arrival.timeMs) {
                row.text = strings[i].text;
                used[i] = true;
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    return 0;
}

int CDBoperations::readNewArrivals(int fromDate, int fromMs, int toDate, int toMs, std::vector<tagArrivedMessage> &rows,
                                   int *language)
{
    // Inverse of hhmmssToMs for whole seconds: 49502123 ms gives 49502 s and 134502, with 123
    // passed separately as the millisecond part.
    const auto hhmmss = [](int ms) {
        const int seconds = ms / 1000;
        return (seconds / 3600) * 10000 + (seconds / 60 % 60) * 100 + seconds % 60;
    };
    if (readArrivedMessages(fromDate, hhmmss(fromMs), fromMs % 1000, toDate, hhmmss(toMs), toMs % 1000, rows, language)
        != 0)
        return -1;
    for (tagArrivedMessage &row : rows)
        row.text = cut(row.text, tagArrivedMessage::TextMaxList);
    return 0;
}

// The user's id is read first, and a missing user fails through fetchRequiredRow. The same
// statement is then reset to the insert, with the text bound and cut to tagDisabledPopup::TextMax.
int CDBoperations::disablePopup(const std::string &user, int type, int number, const std::string &text)
{
    CDBstatement statement(*this, "SELECT id FROM users WHERE name = ? ");
    std::int32_t id = 0;
    if (prepareColumns(statement, id) != 0 || statement.bindParameter(user) != 0
        || fetchRequiredRow(*this, statement) != 0)
        return -1;
    if (statement.reset(formatSql("INSERT INTO disabled_popup_mess (id, type, number, message) VALUES(%i, %i, %i, ?) ",
                                  int(id), type, number))
            != 0
        || statement.bindParameter(cut(text, tagDisabledPopup::TextMax)) != 0)
        return -1;
    return statement.execute();
}

int CDBoperations::readDisabledPopups(const std::string &user, std::vector<tagDisabledPopup> &rows)
{
    CDBstatement statement(*this, "SELECT disabled_popup_mess.id, type, number, message FROM disabled_popup_mess, "
                                  "users WHERE users.name = ? AND users.id = disabled_popup_mess.id");
    tagDisabledPopup bound;
    // The message buffer is one byte longer than TextMax, like the 400-byte buffer for 399
    // catalogue characters.
    if (prepareColumns(statement, bound.userId, bound.type, bound.number,
                       TextColumn{bound.message, tagDisabledPopup::TextMax + 1})
            != 0
        || statement.bindParameter(user) != 0)
        return -1;
    return collectRows(statement, bound, rows);
}

// Rows are matched through the user's id, so an unknown user deletes nothing.
int CDBoperations::clearDisabledPopups(const std::string &user)
{
    CDBstatement statement(*this, "DELETE FROM disabled_popup_mess WHERE EXISTS (SELECT * FROM users WHERE "
                                  "users.name = ? AND users.id = disabled_popup_mess.id)");
    if (statement.allocate() != 0 || statement.bindParameter(user) != 0)
        return -1;
    return statement.execute();
}
