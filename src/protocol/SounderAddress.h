#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

// A sounder as sentences to and from the communication process address it:
// type "_" serial, then ":" and the sentence's own parameters.
struct tagSounderAddress
{
    std::int32_t soundertype = 0;
    std::int32_t serialnumber = 0;
    std::string rest; // everything after the separator that follows the serial

    bool operator==(const tagSounderAddress &other) const
    {
        return soundertype == other.soundertype && serialnumber == other.serialnumber && rest == other.rest;
    }
    bool operator!=(const tagSounderAddress &other) const { return !(*this == other); }
};

// "type_serial", for sentences that follow the address with something else than ":".
std::string sounderAddressText(std::int32_t soundertype, std::int32_t serialnumber);

// "type_serial:" followed by the parameters.
std::string sounderAddressField(std::int32_t soundertype, std::int32_t serialnumber, std::string_view parameters);

// Reads "type_serial" followed by ":" or "," (disk sentences use ",") or by the end
// of the text. Both numbers are plain decimal digits that fit a 32-bit int; signs,
// blanks, empty numbers and anything larger are refused.
std::optional<tagSounderAddress> parseSounderAddress(std::string_view text);

} // namespace protocol
