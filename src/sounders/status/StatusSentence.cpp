/*
 * Reads processing-unit status sentences and builds the "$ORHYX,451" status sentences.
 * parseSounderStatus splits a sentence at commas and matches its third field to a record name to
 * find the sounder. It takes a ping state from "XJ status=" items, and it gives nothing while the
 * detection gate is closed. The operation overload of buildStatusSentence turns a result code text
 * into a body through operationBody, then appends the values and derives a signed button code. The
 * notice overload formats a fixed layout for each kind. Both name a sounder as the vessel id, ":"
 * and the record's name, or "Unknown" when no record matches.
 */
#include "sounders/status/StatusSentence.h"

#include "protocol/Sentence.h"

namespace {

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The field starting at pos, up to the next comma (which must be there), and
// where the next field starts.
std::string_view nextField(std::string_view text, std::size_t &pos)
{
    // With no comma left, pos jumps to the end and the field is empty. This is what ends the item
    // loop in parseSounderStatus.
    const std::size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) {
        pos = text.size();
        return {};
    }
    // For example, text "A,B," with pos 0 gives "A" and leaves pos at 2.
    const std::string_view field = text.substr(pos, comma - pos);
    pos = comma + 1;
    return field;
}

// How an "XJ status" value reads; the passive words go first, so a value
// naming both PINGING and OFF is passive.
std::optional<int> pingStateOf(std::string_view value)
{
    // Matches are substrings and are checked in this order. "SIMULATOR ON" therefore reads as
    // pinging, because "ON" is tested before "SIMULATOR".
    for (std::string_view word : {"OFF", "BIST", "BAD", "PASSIVE"})
        if (contains(value, word))
            return PU_PING_PASSIVE;
    if (contains(value, "PINGING") || contains(value, "ON"))
        return PU_PING_PINGING;
    if (contains(value, "SIMULATOR") || contains(value, "REPLAY"))
        return PU_PING_SIMULATED;
    // An unrecognised value gives nothing, so the caller keeps the state it had.
    return std::nullopt;
}

std::string sounderNameOr(const SounderStatusRecords &records, const tagSEchosounderId &id)
{
    // A miss gives key -1, which find never matches, so the name is "Unknown". A null record also
    // gives "Unknown".
    const auto it = records.find(findSounderIndex(records, id.soundertype, id.serialnumber));
    return it != records.end() && it->second ? it->second->name.str() : std::string("Unknown");
}

// Result code texts "1" to "4" in the order of their columns.
int resultColumn(const std::string &result)
{
    // Only an exact text matches. "12" or " 1" give 0, the no-column case.
    if (result == "1")
        return 1;
    if (result == "2")
        return 2;
    if (result == "3")
        return 3;
    if (result == "4")
        return 4;
    return 0;
}

std::string withError(const char *code, const std::string &error)
{
    // For example, code "3" with error "timeout" gives "3,timeout", and an empty error gives just
    // "3".
    return error.empty() ? std::string(code) : std::string(code) + "," + error;
}

// The body of an operation's status before its values.
std::optional<std::string> operationBody(int kind, const tagOperationTexts &t)
{
    const int column = resultColumn(t.result);
    switch (kind) {
    // For 452, result "2" gives "1" plus the error. Results "1", "3" and "4" give "0", "13" gives
    // "2" plus the error, and anything else gives a fixed unknown-error text.
    case 452:
        if (column == 2)
            return withError("1", t.error);
        if (column != 0)
            return std::string("0");
        if (t.result == "13")
            return withError("2", t.error);
        return std::string("2,Unknown status error. ");
    case 453: {
        // The table is indexed by column. Column 2 returns above and column 0 is never indexed, so
        // the null entries are never read. For example, result "4" gives body "4" here and "6" for
        // kinds 454 and 469.
        static const char *const bodies[] = {nullptr, "5", nullptr, "5", "4"};
        if (column == 2)
            return withError("3", t.error);
        if (column != 0)
            return std::string(bodies[column]);
        return std::string("2,Unknown ping status error. ");
    }
    case 454:
    case 469: {
        static const char *const bodies[] = {nullptr, "7", nullptr, "7", "6"};
        if (column == 2)
            return withError("3", t.error);
        if (column != 0)
            return std::string(bodies[column]);
        // Only kind 469 accepts result "23", which gives body "8".
        if (kind == 469 && t.result == "23")
            return std::string("8");
        return std::string("2,Unknown log status error. ");
    }
    default:
        // Other kinds have no operation body, and the caller then returns an empty sentence.
        return std::nullopt;
    }
}

// The leading number of a body: every body starts with one digit.
int leadingCode(const std::string &body)
{
    // For example, "2,Unknown ping status error. " gives 2 and "5" gives 5.
    return body.empty() ? 0 : body[0] - '0';
}

} // namespace

std::optional<tagPuStatusReport> parseSounderStatus(std::string_view sentence, const SounderStatusRecords &records,
                                                    bool detectionGateOpen)
{
    // A closed gate gives no report at all, not a report with an unknown sounder.
    if (!detectionGateOpen)
        return std::nullopt;
    // The appended comma lets nextField take the last field, which would otherwise have no comma
    // after it.
    const std::string text = std::string(sentence) + ",";
    std::size_t pos = 0;
    nextField(text, pos); // talker
    nextField(text, pos); // sentence id
    const std::string_view name = nextField(text, pos);

    tagPuStatusReport report;
    // A report without a name names no sounder, not one whose name is empty.
    if (!name.empty()) {
        // The first record in key order whose name equals the field exactly. The field is not
        // trimmed, so surrounding blanks prevent a match.
        for (const auto &entry : records) {
            if (entry.second && entry.second->name == name) {
                report.id = entry.second->id();
                break;
            }
        }
    }
    // A later "XJ status" item overrides an earlier one. Items without "=", or with an
    // unrecognised value, leave pingState as it was.
    while (pos < text.size()) {
        const std::string_view item = nextField(text, pos);
        if (!contains(item, "XJ status"))
            continue;
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (const std::optional<int> state = pingStateOf(item.substr(equals + 1)))
            report.pingState = *state;
    }
    return report;
}

tagStatusSentence buildStatusSentence(int kind, const tagSEchosounderId &id, const tagOperationTexts &texts,
                                      std::string_view vesselId, const SounderStatusRecords &records)
{
    const std::optional<std::string> body = operationBody(kind, texts);
    // An unknown kind gives a default sentence, with empty text and the default code.
    if (!body)
        return {};
    tagStatusSentence sentence;
    std::string values;
    // Kind 452 carries no values and keeps the default code.
    if (kind != 452) {
        values = "," + texts.value;
        if (kind == 469)
            values += "," + texts.value2;
        int code = leadingCode(*body);
        // A plain refusal without a reason leaves the buttons as a success would.
        if (code == 3 && texts.error.empty())
            code = kind == 453 ? 5 : 7;
        // A value of "0" negates the code. For example, kind 453 with result "1" gives body "5"
        // and code 5, or -5 when the value is "0". Result "2" with an empty error gives body "3",
        // and the code becomes 5 for kind 453 and 7 otherwise.
        sentence.code = texts.value == "0" ? -code : code;
    }
    // For example, kind 453, vessel "V1", sounder "S", body "5" and value "1" give
    // "$ORHYX,451,453,V1:S,5,1" followed by the sentence end.
    sentence.text = "$ORHYX,451," + std::to_string(kind) + "," + std::string(vesselId) + ":"
        + sounderNameOr(records, id) + "," + *body + values + std::string(protocol::kSentenceEnd);
    return sentence;
}

std::string buildStatusSentence(int kind, const tagSEchosounderId &id, const tagNoticeTexts &texts,
                                std::string_view vesselId, bool detectionGateOpen,
                                const SounderStatusRecords &records)
{
    const std::string head = "$ORHYX,451," + std::to_string(kind) + ",";
    const std::string end(protocol::kSentenceEnd);
    const auto named = [&] { return std::string(vesselId) + ":" + sounderNameOr(records, id) + ","; };
    switch (kind) {
    case 450:
        // Kind 450 names no sounder. It carries "1" or "0" for the detection gate, then the text.
        return head + (detectionGateOpen ? "1," : "0,") + texts.s1 + end;
    case 451:
        return head + named() + texts.s1 + end;
    case 471:
        // Kind 471 leaves the sounder field empty.
        return head + "," + texts.s1 + end;
    case 456:
    case 457:
    case 458:
    case 459:
    case 460:
    case 461:
        // The text pair fills two fields after the sounder's name.
        return head + named() + texts.s1 + "," + texts.s2 + end;
    case 470:
    case 483:
        // Kinds 470 and 483 put the text straight after the head, with no name field.
        return head + texts.s1 + end;
    case 486:
        // Kind 486 is the head and the sentence end alone.
        return head + end;
    default:
        // Any other kind gives an empty string.
        return std::string();
    }
}
