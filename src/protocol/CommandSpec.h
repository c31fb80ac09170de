#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One command for the page service: what a page request, an operator GUI
// command or one of the page interface's timers asks for. Copied by value into
// and out of the command queue.
struct tagCmdSpec
{
    std::int32_t sounderType = -1;
    std::int32_t sounderSerial = -1;
    std::int32_t requestId = -1;
    std::string pageDescriptor; // "EXTERNAL_GUI" for operator GUI commands
    std::int32_t command = 0;
    std::string token;
    std::string value; // normalised: see normaliseCommandValue
    std::int32_t param = 0;
    // Released by the consumer when present; nothing in this system sets one.
    std::shared_ptr<void> attachment;

    tagCmdSpec() = default;
    tagCmdSpec(std::int32_t type, std::int32_t serial, std::int32_t request, std::string page, std::int32_t code,
               std::string tokenName, std::string tokenValue);
    tagCmdSpec(const tagCmdSpec &other);
    tagCmdSpec &operator=(const tagCmdSpec &other);
    tagCmdSpec(tagCmdSpec &&other) noexcept = default;
    tagCmdSpec &operator=(tagCmdSpec &&other) noexcept = default;
    virtual ~tagCmdSpec() = default;

    bool operator==(const tagCmdSpec &other) const
    {
        return sounderType == other.sounderType && sounderSerial == other.sounderSerial
            && requestId == other.requestId && pageDescriptor == other.pageDescriptor && command == other.command
            && token == other.token && value == other.value && param == other.param;
    }
    bool operator!=(const tagCmdSpec &other) const { return !(*this == other); }
};

// The web server's form encoding as far as page values need it: every '+' is
// a blank and every "%2C" a ','. Nothing else is decoded. A value that ends in
// '*' once trimmed is trimmed and loses its trailing stars (the operator GUI's
// end mark). Applying it twice changes nothing more.
std::string normaliseCommandValue(std::string value);

// Command codes of the page interface's own timers.
namespace cmdcode {
inline constexpr std::int32_t RestoreButtonAccess = 102;
inline constexpr std::int32_t RescanTimeout = 103;
inline constexpr std::int32_t IncrLineCount = 104;
inline constexpr std::int32_t RemainingLineTime = 105;
} // namespace cmdcode
