#pragma once

#include "protocol/CommandSpec.h"

#include <optional>
#include <string_view>
#include <vector>

// The web server's page request, sentence 400, turned into command records.
// Pure text work: the queue, the trigger and what a record asks for belong to
// the page service.
namespace protocol {

// Page command keywords and their codes; the comparison is exact.
namespace pagecmd {
inline constexpr int NewValue = 1;
inline constexpr int Request = 2;
inline constexpr int Ok = 3;
inline constexpr int Cancel = 4;
inline constexpr int Initial = 5;
inline constexpr int DoRescan = 6;
inline constexpr int DoStart = 7;
inline constexpr int DoPing = 8;
inline constexpr int DoLog = 9;
inline constexpr int AlertValue = 10;
inline constexpr int ConfirmValue = 11;
inline constexpr int PromptValue = 12;
} // namespace pagecmd

// The code of a COMMAND keyword, 0 for anything else ("newval" included).
int pageCommandCode(std::string_view keyword);

// The sentence id as the page service reads it: the text between the first
// two commas after the talker word "ORHYX", by its leading digits. Absent when
// the datagram is shorter than five characters or has no talker word.
std::optional<int> pageSentenceId(std::string_view datagram);

// A decoded page request: error 0 and one record per token/value pair (one
// record with empty token and value for the commands without a list), or the
// error code of the first failing check and no records.
struct tagPageRequest
{
    int error = 0;
    std::vector<tagCmdSpec> records;
};
tagPageRequest decodePageRequest(std::string_view datagram);

} // namespace protocol
