#pragma once

namespace platform {

// The value of one hexadecimal digit, or -1 when the character is none: the
// escapes of JSON, INI files and the suite's own texts all spell bytes so.
constexpr int hexDigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

} // namespace platform
