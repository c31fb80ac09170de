#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The sonar controller's numbered "R" sentences read once into a record: the
// items XJX (the sounder type), PLL (a line number) and COM (a comment naming
// the vessel). What they switch belongs to the page service.
namespace protocol {

struct tagControllerSentence
{
    std::optional<int> number;               // bytes 4 and 5 (R00 to R20); absent when not such a sentence
    std::optional<std::int32_t> sounderType; // XJX by its leading digits; absent without the item
    std::string lineNumber;                  // PLL: empty without a ',' after it or when it holds a letter
    std::optional<std::string> vesselName;   // from COM; absent when the comment names neither part

    bool operator==(const tagControllerSentence &other) const
    {
        return number == other.number && sounderType == other.sounderType && lineNumber == other.lineNumber
            && vesselName == other.vesselName;
    }
};

// Every item is read whatever the number: the handlers of R00, R10, R14 and
// R20 use only the sounder type.
tagControllerSentence decodeControllerSentence(std::string_view datagram);

} // namespace protocol
