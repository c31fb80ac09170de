/*
 * Writes and reads the "type_serial" sounder address. The two writers build "type_serial" and
 * "type_serial:parameters" with std::to_string. parseSounderAddress reads both numbers with
 * readNumber and keeps whatever follows a ':' or ',' separator as rest.
 */
#include "protocol/SounderAddress.h"

#include <limits>

namespace protocol {

namespace {

// Reads decimal digits from `pos`; stops at the first non-digit. Refuses an empty
// number or one that does not fit, so a forged address cannot overflow.
std::optional<std::int32_t> readNumber(std::string_view text, std::size_t &pos)
{
    const std::size_t begin = pos;
    std::int64_t value = 0;
    // The 64-bit accumulator holds one more digit than int32 can, so the check after each step
    // refuses "2147483648" at its last digit before any overflow.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        ++pos;
    }
    if (pos == begin)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

std::string sounderAddressText(std::int32_t soundertype, std::int32_t serialnumber)
{
    return std::to_string(soundertype) + '_' + std::to_string(serialnumber);
}

std::string sounderAddressField(std::int32_t soundertype, std::int32_t serialnumber, std::string_view parameters)
{
    std::string field = sounderAddressText(soundertype, serialnumber);
    field += ':';
    field += parameters;
    return field;
}

std::optional<tagSounderAddress> parseSounderAddress(std::string_view text)
{
    std::size_t pos = 0;
    const std::optional<std::int32_t> type = readNumber(text, pos);
    // The type must be followed directly by '_': "3" alone or "3-17" is refused.
    if (!type || pos >= text.size() || text[pos] != '_')
        return std::nullopt;
    ++pos;
    const std::optional<std::int32_t> serial = readNumber(text, pos);
    if (!serial)
        return std::nullopt;
    tagSounderAddress address;
    address.soundertype = *type;
    address.serialnumber = *serial;
    // Example: "3_17:ON" gives 3, 17 and the rest "ON"; "3_17" leaves the rest empty; "3_17x" is
    // refused.
    if (pos < text.size()) {
        if (text[pos] != ':' && text[pos] != ',')
            return std::nullopt;
        address.rest = std::string(text.substr(pos + 1));
    }
    return address;
}

} // namespace protocol
