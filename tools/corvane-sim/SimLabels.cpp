/*
 * Turns token names into the labels that the browser page shows. readTokenDescriptions reads
 * descriptions from the SQLite catalogue, and useTokenDescriptions installs them into a
 * mutex-guarded global. described looks in that global first, then in the fixed kKnownLabels, and
 * finally makes the name itself readable. elementLabel and pageTitle go through described, while
 * captionTitle and elementUnit look only in their own fixed tables.
 */
#include "corvane-sim/SimLabels.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace sim {

namespace {

// g_mutex ensures that a replacement by useTokenDescriptions never overlaps a lookup in described.
std::mutex g_mutex;
TokenDescriptions g_descriptions;

// The suite's own pages name these in words; the catalogue describes none.
const std::map<std::string_view, std::string_view> kKnownLabels = {
    {"MAIN_WINDOW", "Main window"},
    {"SURVEY", "New survey"},
    {"EDIT_SURVEY_TEMPLATE", "Survey template"},
    {"NEW_SURVEY_PROJECTION", "Survey projection"},
    {"SURVEY_SELECT_DIR", "Survey folder"},
    {"SURVEY_REAL_TIME_CLEANING", "Real-time cleaning"},
    {"MAIN_W_VALUE_LINE_CNT", "Survey line"},
    {"MAIN_W_BUTT_LINE_CNT", "New line"},
    {"SURVEY_NAME_TEXT", "Survey"},
    {"MAIN_W_BUTT_START", "Start"},
    {"MAIN_W_BUTT_PING", "Ping"},
    {"MAIN_W_BUTT_LOG", "Logging"},
    {"MAIN_W_BUTT_WCOL_LOG_OFF", "Water column"},
};

// Keyed by element id; for any id missing here, captionTitle gives an empty string.
const std::map<std::string_view, std::string_view> kCaptionTitles = {
    {"SURVEY_TEMPLATE_PREVIEW_PROJECTION", "Projection"},
    {"SURVEY_TEMPLATE_PREVIEW_CELLSIZE", "Cell size"},
    {"SURVEY_START_NEW_SURVEY", "Current survey"},
};

// Units by element id; they are fixed, so the database is never consulted for them.
const std::map<std::string_view, std::string_view> kUnits = {
    {"SURVEY_TEMPLATE_PREVIEW_CELLSIZE", "m"},
    {"MAIN_W_VALUE_LINE_CNT", "no."},
    {"MAIN_W_LINE_CNT_TIMEOUT", "s"},
};

// Underscores become spaces and every letter becomes lower case, then the first is raised:
// "SURVEY_NAME" gives "Survey name". Bytes pass through unsigned char so that 8-bit characters
// never reach tolower or toupper as negative values.
std::string readable(std::string_view name)
{
    std::string out;
    for (const char c : name)
        out += c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!out.empty())
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// The lock is held only inside the inner block, because the fixed tables and readable need none. A
// token whose description is empty counts as undescribed and falls through to kKnownLabels.
std::string described(std::string_view name)
{
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = g_descriptions.find(std::string(name));
        if (it != g_descriptions.end() && !it->second.empty())
            return it->second;
    }
    const auto known = kKnownLabels.find(name);
    if (known != kKnownLabels.end())
        return std::string(known->second);
    return readable(name);
}

} // namespace

TokenDescriptions readTokenDescriptions(const std::string &dbPath, int language)
{
    TokenDescriptions out;
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so that handle is closed before
    // the empty result is returned.
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    // For up to 2000 ms, a locked database is retried instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt *statement = nullptr;
    // Token names are joined to their description text through descriptions_language, keeping only
    // rows of the language bound to ?1.
    const char *query = "SELECT t.token, d.description FROM token_value t"
                        " JOIN descriptions_language l ON l.id = t.description_id AND l.language = ?1"
                        " JOIN descriptions d ON d.id = l.description_id";
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(statement, 1, language);
        // Stepping stops at the first result that is not a row, an error included, and the rows
        // gathered so far are kept. Rows with a null column are skipped, and when a token appears
        // twice the later row wins.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *token = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 1));
            if (token && text)
                out[token] = text;
        }
    }
    // Finalizing a null statement does nothing, so this holds when the prepare failed too.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

std::string suiteDatabasePath()
{
    // An unset or empty ProgramData gives an empty path rather than a relative one.
    const char *root = std::getenv("ProgramData");
    if (!root || !*root)
        return {};
    return std::string(root) + "/Orvalen Marine/ohyx/ohyx.db";
}

void useTokenDescriptions(TokenDescriptions descriptions)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_descriptions = std::move(descriptions);
}

// A label that is empty or equal to its id is replaced. With id "SURVEY" and label "SURVEY" the
// result is the database text if there is one, else "New survey". An empty id returns the label
// unchanged.
std::string elementLabel(std::string_view id, std::string_view label)
{
    if (!label.empty() && label != id)
        return std::string(label);
    if (id.empty())
        return std::string(label);
    return described(id);
}

std::string pageTitle(std::string_view page)
{
    // An empty descriptor stands for the main window.
    return page.empty() ? std::string("Main window") : described(page);
}

std::string captionTitle(std::string_view id)
{
    const auto it = kCaptionTitles.find(id);
    return it == kCaptionTitles.end() ? std::string() : std::string(it->second);
}

std::string elementUnit(std::string_view id)
{
    const auto it = kUnits.find(id);
    return it == kUnits.end() ? std::string() : std::string(it->second);
}

} // namespace sim
