#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sentences of sounder control: what goes to the CCU and the
// processing-unit side when the operator starts, pings and logs, and the
// readers of what comes back. Every built sentence ends with LF CR unless
// said otherwise.
namespace protocol {

struct tagControlSounder
{
    std::int32_t soundertype = 0;
    std::int32_t serialnumber = 0;

    bool operator==(const tagControlSounder &other) const
    {
        return soundertype == other.soundertype && serialnumber == other.serialnumber;
    }
};

// 13: "type_serial;name:" confirms the start of a sounder.
std::string startConfirmationSentence(const tagControlSounder &sounder, std::string_view name);
// 20: ping and log on line (left-padded with "0" to four digits); D is the
// pending disk-switch flag.
std::string pingLogSentence(const tagControlSounder &sounder, int line, bool diskSwitch);
// 21: ping without logging, the line field "9999".
std::string pingOnlySentence(const tagControlSounder &sounder, bool diskSwitch);
// 22: stop pinging.
std::string pingStopSentence(const tagControlSounder &sounder, bool diskSwitch);
// 60, 61, 62 and 762: "type_serial:" then "1" or "0".
std::string sounderFlagSentence(int id, const tagControlSounder &sounder, bool flag);
// 474 (on) or 475 (off): "type,serial,".
std::string loggingOnlyModeSentence(bool on, const tagControlSounder &sounder);
// 458 (pinging on) or 457 (off) to the processing-unit side: the name, ",".
// Without the end: the relay to the processing-unit side adds it.
std::string puPingSentence(bool on, std::string_view name);
// 755: the disk notice number 2, ",", the text.
std::string diskNoticeSentence(std::string_view text);
// 422: a page-interface timer has expired; the name, ",".
std::string timerExpirySentence(std::string_view timerName);

// The line number as sentences 20 and the main window show it: "%04i".
std::string paddedLineNumber(int line);

// 13 from the CCU: the items after the first ten characters, separated by
// ":", CR or LF, each read as type "_" serial by leading decimal digits. Only
// items with both numbers non-zero are kept, in order.
std::vector<tagControlSounder> startedSounders(std::string_view sentence);

// 39: the third comma-separated field, trimmed of blanks and line ends; empty
// when the sentence has no such field.
std::string startedSounderName(std::string_view sentence);

// 5: from the tenth character on, cut at the first ":", LF or CR; when that
// piece is longer than two characters it is read as type "_" serial (each by
// its leading decimal digits). Absent otherwise.
std::optional<tagControlSounder> addressedSounder(std::string_view sentence);

// 10457 and 10458 from the sonar controller.
struct tagPingRequest
{
    bool on = false;  // 10458
    std::string name; // field 2 trimmed of blanks, tabs, LF and CR
};
// Absent when field 1 is not 10457 or 10458 (not a number included).
std::optional<tagPingRequest> pingRequest(std::string_view sentence);

// The leading decimal number of a text as the C library reads it (leading
// blanks, a sign, then digits; 0 when there are none), held to the int range.
int leadingNumber(std::string_view text);

} // namespace protocol
