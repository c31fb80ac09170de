#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The alert sentences: 470 (an alert for the operator GUI and the web
// server), 499 (a message from a processing unit or the sonar controller) and
// the operator GUI's answer, command 463 of sentence 450. Texts are the
// suite's 8-bit bytes, passed through as they are.
namespace protocol {

inline constexpr int kAlertSentenceId = 470;
inline constexpr int kPuAlertSentenceId = 499;
inline constexpr int kAlertAnswerCommand = 463;
inline constexpr std::string_view kDefaultAlertTitle = "HYX Message";

// Levels 4 to 100 and above 103 wait for the operator's answer; the severity
// levels up to 3 and 101 to 103 do not.
bool alertAwaitsAnswer(int level);

// "$ORHYX,470,id,time,level,title,text\n\r"; an empty title becomes
// "HYX Message". Neither text is escaped: a comma makes extra fields.
std::string buildAlertSentence(int level, std::string_view title, std::string_view text, std::int64_t timeMs,
                               std::string_view id);

// A 470 read back: the fields the answer path needs (each after a first '='
// when it has one). Absent with fewer than 7 fields.
struct tagAlertFields
{
    int level = 0;
    std::string text;
};
std::optional<tagAlertFields> alertFieldsOf(std::string_view sentence);

// Sentence 499 decoded.
struct tagPuAlert
{
    std::int64_t timeMs = 0; // ms since the epoch; 0 when the field is no number
    int level = 0;
    std::string text;
    std::string title;
    std::string id; // empty: the id is the MD5 digest of the text

    bool operator==(const tagPuAlert &other) const
    {
        return timeMs == other.timeMs && level == other.level && text == other.text && title == other.title
            && id == other.id;
    }
};

// Positional form "$ORHYX,499,time,level,text[,title[,id]]", or, when "XJ"
// occurs anywhere, the tagged form whose fields with '=' give time, level and
// text in that order (a LEVEL of 2 or less is raised by one, a MSG text is
// marked "(O-Controller) "). A sentence with "XJ" that the tagged reading
// refuses is read by position. Absent when the sentence is not a 499, has no
// text, or its level is no number; *why then says what is wrong.
std::optional<tagPuAlert> decodePuAlert(std::string_view datagram, std::string *why = nullptr);

// Command 463 of sentence 450: the vessel id (field 2) and the value, fields
// 4, 5 and 6 joined with "," (those that are there). Absent for any other
// sentence or command.
struct tagAlertAnswerSentence
{
    std::string vesselId;
    std::string value;

    bool operator==(const tagAlertAnswerSentence &other) const
    {
        return vesselId == other.vesselId && value == other.value;
    }
};
std::optional<tagAlertAnswerSentence> decodeAlertAnswerSentence(std::string_view datagram);

// The answer's value split at ',': the alert id, the answer and the disable
// flag, each the part after a first '=' (a field without '=' is taken whole).
// A missing or non-numeric answer or flag reads as 0.
struct tagAlertResponse
{
    std::string id;
    int answer = 0;
    int disable = 0;

    bool operator==(const tagAlertResponse &other) const
    {
        return id == other.id && answer == other.answer && disable == other.disable;
    }
};
tagAlertResponse decodeAlertResponse(const std::vector<std::string> &fields);

} // namespace protocol
